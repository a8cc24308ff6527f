// The fuzz targets hand arbitrary option texts to the tool, and an option may name any path
// (/DIR, /LOG, /LOBDIR, /OFN). So every call that creates or opens a file for writing, or
// makes a directory, is checked here first: only paths inside the sandbox get through,
// everything else fails with EACCES as a read-only file system would. The functions below
// take the place of the C library's in the fuzz executable; the system calls are made
// directly, since a sanitizer runtime calls some of them before anything is initialised.
#include "fuzz/sandbox.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tavro::fuzz {
namespace {

std::string g_root;    // the sandbox, empty until it exists
bool g_guarded = false;  // a SandboxGuard is alive

// The path made absolute and reduced ("." and ".." resolved by name; the sandbox holds no
// symbolic links, since nothing in the tool creates one).
std::string Normalized(const char* path) {
  std::string full = path[0] == '/' ? path : std::filesystem::current_path().string() + "/" + path;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= full.size()) {
    size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    std::string part = full.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

bool Allowed(const char* path) {
  if (!g_guarded || g_root.empty()) return true;
  if (path == nullptr || path[0] == '\0') return true;  // fails by itself
  std::string normal = Normalized(path);
  return normal.size() > g_root.size() && normal.compare(0, g_root.size(), g_root) == 0 &&
         normal[g_root.size()] == '/';
}

bool Writing(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

// The C library's own function, looked up in libc itself: a sanitizer runtime that
// intercepts the same name would otherwise lead the lookup back here.
template <typename F>
F Real(const char* name) {
  static void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  return reinterpret_cast<F>(dlsym(libc != nullptr ? libc : RTLD_NEXT, name));
}

mode_t ModeArg(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

const std::string& Sandbox() {
  static const std::string root = [] {
    char name[] = "/tmp/tavro-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::string dir = name;
    if (chdir(dir.c_str()) != 0) std::abort();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
    std::string inst = std::string("[ODBC]\nPooling=No\n\n[TavroTest]\nDriver=") + TAVRO_TESTDRIVER_PATH + "\n";
    std::string ini = "[fuzz]\nDriver=TavroTest\nFixture=" + dir + "/fuzz.fixture\n";
    FILE* f = std::fopen((dir + "/odbcinst.ini").c_str(), "w");
    std::fputs(inst.c_str(), f);
    std::fclose(f);
    f = std::fopen((dir + "/odbc.ini").c_str(), "w");
    std::fputs(ini.c_str(), f);
    std::fclose(f);
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    g_root = dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(g_root, ec);
    });
    return dir;
  }();
  return root;
}

SandboxGuard::SandboxGuard() { g_guarded = true; }
SandboxGuard::~SandboxGuard() { g_guarded = false; }

void ClearSandbox() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Sandbox(), ec)) {
    std::string name = entry.path().filename().string();
    if (name == "odbc.ini" || name == "odbcinst.ini" || name == "fuzz.fixture") continue;
    std::filesystem::remove_all(entry.path(), ec);
  }
}

void WriteSandboxFile(const std::string& name, const std::string& bytes) {
  FILE* f = std::fopen((Sandbox() + "/" + name).c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace tavro::fuzz

using tavro::fuzz::Allowed;
using tavro::fuzz::Writing;

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = tavro::fuzz::ModeArg(flags, args);
  va_end(args);
  if (Writing(flags) && !Allowed(path)) {
    errno = EACCES;
    return -1;
  }
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = tavro::fuzz::ModeArg(flags, args);
  va_end(args);
  if (Writing(flags) && !Allowed(path)) {
    errno = EACCES;
    return -1;
  }
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags | O_LARGEFILE, mode));
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = tavro::fuzz::ModeArg(flags, args);
  va_end(args);
  // Relative to another directory is refused for writing: the tool never does it.
  if (Writing(flags) && ((dirfd != AT_FDCWD && path[0] != '/') || !Allowed(path))) {
    errno = EACCES;
    return -1;
  }
  return static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
}

int creat(const char* path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

int mkdir(const char* path, mode_t mode) {
  if (!Allowed(path)) {
    errno = EACCES;
    return -1;
  }
  return static_cast<int>(syscall(SYS_mkdir, path, mode));
}

FILE* fopen(const char* path, const char* mode) {
  if (std::strpbrk(mode, "wa+") != nullptr && !Allowed(path)) {
    errno = EACCES;
    return nullptr;
  }
  return tavro::fuzz::Real<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

}  // extern "C"
