#include "core/aside_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/files.h"

namespace tavro {

namespace {

struct AsideEntry {
  std::string aside;    // mapped path written to
  std::string final;    // mapped path it is renamed to
  bool whole = false;   // closed without a failed write
  bool direct = false;  // a device or FIFO written in place: never renamed or removed
};

struct AsideState {
  std::mutex mutex;
  std::vector<AsideEntry> files;
  std::string lobAside;  // the table's aside LOB folder, "" when none was made
  std::string lobFinal;  // the LOB directory it empties into
  std::vector<std::string> lobMoved;  // LOB files put into place while the table is committed
  size_t number = 1;  // which thread's state (from 1), naming its LOB folder
};

// Every thread that exports a table keeps its own table's files: the states of all of
// them, for the stop signal, which discards what every running table wrote.
struct AsideRegistry {
  std::mutex mutex;
  std::vector<AsideState*> states;
};

AsideRegistry& Registry() {
  static AsideRegistry* registry = new AsideRegistry;  // never destroyed, as the states
  return *registry;
}

// The state of the calling thread's table; the first thread's LOB folder keeps the plain
// name ("lobs"), the others' are numbered ("lobs-2", ...).
AsideState& State() {
  thread_local AsideState* state = nullptr;
  if (state == nullptr) {
    AsideRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    state = new AsideState;  // never destroyed: a stopping thread may hold it
    registry.states.push_back(state);
    state->number = registry.states.size();
  }
  return *state;
}

std::string AsideName(std::string_view name) {
  return std::string(kAsidePrefix) + std::to_string(static_cast<long>(getpid())) + "-" + std::string(name);
}

std::string LobFolderName(const AsideState& s) {
  return s.number <= 1 ? std::string("lobs") : "lobs-" + std::to_string(s.number);
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The names of the entries of a directory; empty when it cannot be read.
std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void DiscardLocked(AsideState& s) {
  for (const AsideEntry& e : s.files) {
    if (e.direct) continue;
    (void)unlink(e.aside.c_str());
    (void)unlink(e.final.c_str());
  }
  s.files.clear();
  if (!s.lobAside.empty()) {
    for (const std::string& name : EntryNames(s.lobAside)) (void)unlink((s.lobFinal + "/" + name).c_str());
    RemoveTree(s.lobAside);
  }
  for (const std::string& path : s.lobMoved) (void)unlink(path.c_str());
  s.lobMoved.clear();
  s.lobAside.clear();
  s.lobFinal.clear();
}

bool IsCommandScript(const std::string& path) {
  auto endsWith = [&](const char* suffix) {
    std::string_view s(suffix);
    return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
  };
  return endsWith(".sh") || endsWith(".cmd");
}

}  // namespace

std::string BeginAsideFile(std::string_view finalPath, bool* finalIsDirectory) {
  std::string final = MapPath(finalPath);
  // A device or FIFO the user named (/dev/null, a pipe) is written in place, as before:
  // there is nothing to put into place, and it must never be replaced or removed.
  struct stat st;
  const bool exists = stat(final.c_str(), &st) == 0;
  if (finalIsDirectory != nullptr) *finalIsDirectory = exists && S_ISDIR(st.st_mode);
  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    AsideState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.files.push_back({final, final, false, true});
    return final;
  }
  size_t slash = final.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : final.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? final : final.substr(slash + 1);
  std::string aside = dir + AsideName(name);
  AsideState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.files.push_back({aside, final, false, false});
  return aside;
}

void MarkAsideWhole(const std::string& asidePath) {
  AsideState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (AsideEntry& e : s.files) {
    if (e.aside == asidePath) e.whole = true;
  }
}

std::string AsideLobPath(std::string_view lobDir, std::string_view name) {
  AsideState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.lobAside.empty()) {
    std::string final = WithoutTrailingSlashes(MapPath(lobDir));
    // A LOB directory given with its parents makes them too.
    if (MakeDirectories(final) != 0) return {};
    std::string aside = final + "/" + AsideName(LobFolderName(s));
    if (mkdir(aside.c_str(), 0777) != 0 && errno != EEXIST) return {};
    s.lobFinal = final;
    s.lobAside = aside;
  }
  return s.lobAside + "/" + std::string(name);
}

int CommitTableFiles(std::string& failedPath) {
  AsideState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  failedPath.clear();
  int err = 0;
  for (const AsideEntry& e : s.files) {
    if (!e.whole) {
      failedPath = e.final;
      err = EIO;
      break;
    }
  }
  // The LOB files come first and the command scripts last: a data file never stands without
  // its LOB files, and a script that loads the table appears only when everything it reads did.
  if (err == 0 && !s.lobAside.empty()) {
    std::vector<std::string>& moved = s.lobMoved;
    for (const std::string& name : EntryNames(s.lobAside)) {
      std::string final = s.lobFinal + "/" + name;
      if (rename((s.lobAside + "/" + name).c_str(), final.c_str()) != 0) {
        err = errno;
        failedPath = final;
        break;
      }
      moved.push_back(std::move(final));
    }
    if (err == 0) (void)rmdir(s.lobAside.c_str());
  }
  for (int pass = 0; pass < 2 && err == 0; ++pass) {
    for (const AsideEntry& e : s.files) {
      if (e.direct || IsCommandScript(e.final) != (pass == 1)) continue;
      if (rename(e.aside.c_str(), e.final.c_str()) != 0) {
        err = errno;
        failedPath = e.final;
        break;
      }
    }
  }
  if (err != 0) {
    DiscardLocked(s);
    errno = err;
    return -1;
  }
  s.files.clear();
  s.lobMoved.clear();
  s.lobAside.clear();
  s.lobFinal.clear();
  return 0;
}

void DiscardTableFiles() {
  AsideState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  DiscardLocked(s);
}

bool TableFilesPending() {
  AsideState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return !s.files.empty() || !s.lobAside.empty();
}

void RemoveLeftovers(std::string_view dir) {
  std::string mapped = dir.empty() ? std::string(".") : WithoutTrailingSlashes(MapPath(dir));
  const std::string_view prefix(kAsidePrefix);
  for (const std::string& name : EntryNames(mapped)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    size_t i = prefix.size();
    long pid = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000) pid = pid * 10 + (name[i++] - '0');
    if (i == prefix.size() || i >= name.size() || name[i] != '-') continue;
    // Another run that still writes (into a shared LOB directory) keeps its files.
    bool gone = pid == static_cast<long>(getpid()) || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if (gone) RemoveTree(mapped + "/" + name);
  }
}

void DiscardForStop() {
  AsideRegistry& registry = Registry();
  registry.mutex.lock();  // held until the process ends, as each state's lock
  for (AsideState* s : registry.states) {
    s->mutex.lock();
    DiscardLocked(*s);
  }
}

}  // namespace tavro
