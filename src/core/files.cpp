/*
 * Maps the backslash paths of the system onto this file system, makes directories, reads text
 * input and owns the stdio stream of an output file. What opens or creates something passes its
 * path through MapPath first, so callers keep the backslash form. An OutputFile is opened by one
 * of its Create methods, filled by Write or CopyInto and ended by Close. A file created aside is
 * reported whole only by a Close without error. Failures return -1 with errno, which is why errno
 * is saved around cleanup calls.
 */
#include "core/files.h"

#include "core/aside_files.h"

#include <cerrno>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {

std::string MapPath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string PathFromOutputDir(std::string_view outDir, std::string_view path) {
  const std::string mappedDir = MapPath(outDir);
  const std::string mapped = MapPath(path);
  // Compares the mapped copies, so "out\" also matches "out/T1.csv". Mapping swaps one character
  // for one, so outDir.size() cuts the original path at the same place: 4 characters off leaves
  // "T1.csv", its own backslashes untouched.
  if (!mappedDir.empty() && mapped.size() >= mappedDir.size() && mapped.compare(0, mappedDir.size(), mappedDir) == 0) {
    return std::string(path.substr(outDir.size()));
  }
  // A drive form such as "C:\data" counts as absolute through its colon, although this platform
  // has no drives.
  const bool absolute = !mapped.empty() && (mapped[0] == '/' || (mapped.size() > 1 && mapped[1] == ':'));
  if (absolute || mappedDir.empty()) return std::string(path);
  std::string cwd;
  // With a null buffer getcwd allocates the text, which must be freed here. When it fails, the
  // path goes back as given.
  if (char* here = getcwd(nullptr, 0)) {
    cwd = here;
    free(here);
  }
  if (cwd.empty()) return std::string(path);
  std::string out = cwd;
  // Only the root directory ends in a slash: "/" gives "/a.sql", while "/home" gives
  // "/home\a.sql".
  if (out.back() != '/') out += '\\';
  out += path;
  return out;
}

std::string ShownPath(std::string_view path) {
  std::string out(path);
  if (out.find('/') == std::string::npos) return out;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string SafeNamePart(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  return out;
}

int MakeDirectory(std::string_view path) {
  std::string mapped = MapPath(path);
  while (mapped.size() > 1 && mapped.back() == '/') mapped.pop_back();
  if (mapped.empty()) return 0;
  if (mkdir(mapped.c_str(), 0777) == 0) return 0;
  if (errno == EEXIST) return 0;
  return -1;
}

int MakeExecutable(std::string_view path) {
  std::string mapped = MapPath(path);
  struct stat st;
  if (stat(mapped.c_str(), &st) != 0) return -1;
  // Keeps the permission bits and drops the file type. Each class is judged by its own read bit:
  // 0640 becomes 0750, and others still get nothing.
  mode_t mode = st.st_mode & 07777;
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  return chmod(mapped.c_str(), mode);
}

int MakeDirectories(std::string_view path) {
  std::string mapped = MapPath(path);
  while (mapped.size() > 1 && mapped.back() == '/') mapped.pop_back();
  if (mapped.empty()) return 0;
  struct stat st;
  // An existing path is settled before any parent is touched; one that is not a directory fails
  // with ENOTDIR.
  if (stat(mapped.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 0;
    errno = ENOTDIR;
    return -1;
  }
  // Starts at 1 so that a leading slash does not yield an empty parent. "/a/b/c" makes "/a" and
  // "/a/b" here, and the last level after the loop. EEXIST is accepted because parents usually
  // exist already, or another thread may have just made them.
  for (size_t slash = mapped.find('/', 1); slash != std::string::npos; slash = mapped.find('/', slash + 1)) {
    std::string parent = mapped.substr(0, slash);
    if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  }
  if (mkdir(mapped.c_str(), 0777) == 0 || errno == EEXIST) return 0;
  return -1;
}

// Closes without marking the file whole and drops any write error, so an aside file must go
// through Close to count for the commit.
OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = other.file_;
    path_ = std::move(other.path_);
    aside_ = other.aside_;
    other.file_ = nullptr;
    other.aside_ = false;
  }
  return *this;
}

int OutputFile::Create(std::string_view path, bool privateFile) {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  aside_ = false;
  std::string mapped = MapPath(path);
  path_ = mapped;
  int fd = open(mapped.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, privateFile ? 0600 : 0666);
  if (fd < 0) return -1;
  // An existing file keeps its mode through O_TRUNC: a file that is to hold a secret is made
  // private before anything is written, or not used at all.
  if (privateFile && fchmod(fd, 0600) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return AdoptDescriptor(fd, "w");
}

// Owns fd from the call on: the stream holds it on success, and it is closed on failure, so
// callers must not close it again.
int OutputFile::AdoptDescriptor(int fd, const char* mode) {
  file_ = fdopen(fd, mode);
  if (file_ == nullptr) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return 0;
}

int OutputFile::CreateAside(std::string_view path, bool privateFile) {
  // Registered first: a file that cannot be made is a file of the table that is not whole.
  bool directory = false;
  const std::string aside = BeginAsideFile(path, &directory);
  // A directory in the way fails at once, as a file opened there would: the rename into
  // place would fail only after all was written.
  if (directory) {
    errno = EISDIR;
    return -1;
  }
  if (Create(aside, privateFile) != 0) return -1;
  // Set only after Create, which clears the flag; set earlier, it would be lost and Close would
  // not mark the file whole.
  aside_ = true;
  return 0;
}

int OutputFile::CreateTemporary(std::string_view dir) {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  aside_ = false;
  const std::string mapped = dir.empty() ? std::string(".") : MapPath(dir);
  // Holds the directory, not a file, since a temporary file has no lasting name.
  path_ = mapped;
  int fd = open(mapped.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files: a named one, removed at once.
    std::string pattern = mapped + "/" + kAsidePrefix + std::to_string(static_cast<long>(getpid())) + "-part-XXXXXX";
    // mkostemp writes the chosen name into pattern, so the unlink that follows removes the file
    // really made. The descriptor stays usable after that.
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    (void)unlink(pattern.c_str());
  }
  return AdoptDescriptor(fd, "w+");
}

int OutputFile::CopyInto(OutputFile& target, bool& readFailed) {
  // Blames the reading side until a step shows that target is at fault.
  readFailed = true;
  if (file_ == nullptr || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    if (file_ == nullptr) errno = EBADF;
    return -1;
  }
  if (target.file_ == nullptr || std::fflush(target.file_) != 0) {
    readFailed = false;
    if (target.file_ == nullptr) errno = EBADF;
    return -1;
  }
  // In the kernel where it can, from one file's pages to the other's.
  const int from = fileno(file_);
  const int to = fileno(target.file_);
  bool copied = false;
  for (;;) {
    // Null offsets make the call use and advance both descriptors' own positions, which is why
    // both streams were flushed and the source rewound first. One call may copy less than the 1
    // GiB asked for, so it repeats until 0 marks the end.
    const ssize_t n = copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (n > 0) {
      copied = true;
      continue;
    }
    if (n == 0) {
      readFailed = false;
      // The stream goes on writing where the copy ended.
      return std::fseek(target.file_, 0, SEEK_END) == 0 ? 0 : -1;
    }
    if (errno == EINTR) continue;
    // A file system or kernel that cannot: by reading and writing, from where it stopped.
    if (copied || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
      // A full disk, an exhausted quota or a file grown too large can only come from target; other
      // errors count as reading.
      readFailed = errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
      return -1;
    }
    break;
  }
  std::vector<char> chunk(size_t{1} << 20);
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
    if (n == 0) {
      if (std::ferror(file_)) {
        if (errno == 0) errno = EIO;
        return -1;
      }
      break;
    }
    if (target.Write(chunk.data(), n) != 0) {
      readFailed = false;
      return -1;
    }
  }
  readFailed = false;
  return 0;
}

int OutputFile::Write(const void* bytes, size_t count) {
  if (file_ == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (count == 0) return 0;
  // A stream flushed at once (a device) may take the bytes and fail the write behind them.
  if (std::fwrite(bytes, 1, count, file_) != count || std::ferror(file_)) return -1;
  return 0;
}

int OutputFile::Close() {
  if (file_ == nullptr) return 0;
  int rc = 0;
  int saved = 0;
  if (std::ferror(file_)) {
    // An earlier write failed: the file is not whole.
    rc = -1;
    // The errno of that earlier write may be long overwritten, so a general I/O error stands for
    // it.
    saved = EIO;
  }
  if (std::fflush(file_) != 0 && rc == 0) {
    rc = -1;
    saved = errno;
  }
  // Runs even after a failure, since the stream must be released; the first error is the one
  // reported.
  if (std::fclose(file_) != 0 && rc == 0) {
    rc = -1;
    saved = errno;
  }
  file_ = nullptr;
  if (rc != 0) {
    errno = saved;
  } else if (aside_) {
    MarkAsideWhole(path_);
  }
  aside_ = false;
  return rc;
}

void OutputFile::Unbuffered() {
  if (file_ != nullptr) (void)std::setvbuf(file_, nullptr, _IONBF, 0);
}

int OutputFile::Flush() {
  if (file_ == nullptr) return 0;
  return std::fflush(file_) != 0 ? -1 : 0;
}

// Compacts in place: w never passes r, so no unread character is overwritten. Only a CR directly
// before LF goes: "a\r\nb\rc" becomes "a\nb\rc".
void FoldCrLf(std::string& text) {
  size_t w = 0;
  for (size_t r = 0; r < text.size(); ++r) {
    if (text[r] == '\r' && r + 1 < text.size() && text[r + 1] == '\n') continue;
    text[w++] = text[r];
  }
  text.resize(w);
}

int ReadTextFile(std::string_view path, std::string& out) {
  std::string mapped = MapPath(path);
  std::FILE* f = std::fopen(mapped.c_str(), "rb");
  if (f == nullptr) return -1;
  out.clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  int failed = std::ferror(f);
  int saved = errno;
  std::fclose(f);
  if (failed) {
    errno = saved;
    return -1;
  }
  // Folded over the whole text, not by chunk, because a CR LF pair may be split between two reads.
  FoldCrLf(out);
  return 0;
}

int ReadRegularTextFile(std::string_view path, size_t limit, std::string& out) {
  std::string mapped = MapPath(path);
  // Non-blocking open: a FIFO without a writer must not stop the run here.
  int fd = open(mapped.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // Checks the open descriptor rather than the path, so the file examined is the one read.
  if (fstat(fd, &st) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
    return -1;
  }
  out.clear();
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    if (n == 0) break;
    // Counts bytes as read, before folding: with limit 10, eight letters and two CR LF pairs make
    // 12 bytes and fail, though they would fold to 10. Counting while reading also stops a file
    // that grows meanwhile.
    if (out.size() + static_cast<size_t>(n) > limit) {
      close(fd);
      out.clear();
      errno = EFBIG;
      return -1;
    }
    out.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  FoldCrLf(out);
  return 0;
}

}  // namespace tavro
