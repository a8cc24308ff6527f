// Files and paths: the backslash paths of the system mapped onto this file system, safe file
// name parts from catalog names, and an owned output file whose Close() reports write errors.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace tavro {

// Maps every "\" to "/" at the moment a path is opened or created.
std::string MapPath(std::string_view path);

// A path as the system writes it (backslashes kept), named from the output directory outDir
// (empty or ending in a separator): the part after outDir when it lies inside it, an
// absolute path as it is, and any other path (relative to where the run started) made
// absolute from the current directory. The command files run from the output directory.
std::string PathFromOutputDir(std::string_view outDir, std::string_view path);

// A path as messages show it: with "/" throughout when it is written with any "/", so a
// path joined from a "/" directory and a "\" name shows one separator; else unchanged.
std::string ShownPath(std::string_view path);

// A catalog name made safe as part of a file name: "/", "\" and NUL become "_".
std::string SafeNamePart(std::string_view name);

// Creates one directory (path as the system writes it); an existing one is fine.
// Returns 0, or -1 with errno set.
int MakeDirectory(std::string_view path);

// Adds the execute permission wherever the file has read permission (a script its owner
// alone may read stays so). Returns 0, or -1 with errno set.
int MakeExecutable(std::string_view path);

// Creates a directory and every missing parent (path as the system writes it); existing
// ones are fine. Returns 0, or -1 with errno set.
int MakeDirectories(std::string_view path);

// An owned stdio file. Write and Close return 0 / -1 and leave errno from the failed call.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept
      : file_(other.file_), path_(std::move(other.path_)), aside_(other.aside_) {
    other.file_ = nullptr;
    other.aside_ = false;
  }
  OutputFile& operator=(OutputFile&& other) noexcept;

  // Creates or truncates the file for writing; mode 0600 when privateFile is set.
  [[nodiscard]] int Create(std::string_view path, bool privateFile = false);
  // Creates the file as a file of the current table: written aside, it takes its final name
  // path when the table is done (see aside_files.h), and only when Close succeeded.
  [[nodiscard]] int CreateAside(std::string_view path, bool privateFile = false);
  // A file without a name in directory dir (as the system writes it; empty for the current
  // one), for writing and reading back; gone once closed, or when the process ends.
  [[nodiscard]] int CreateTemporary(std::string_view dir);
  // Writes everything written to this temporary file so far at the end of target; -1 with
  // errno set when reading it back or writing target failed (readFailed tells which).
  [[nodiscard]] int CopyInto(OutputFile& target, bool& readFailed);
  // The path written to (mapped; the aside path of a file created aside), kept after Close.
  const std::string& path() const { return path_; }
  [[nodiscard]] int Write(const void* bytes, size_t count);
  [[nodiscard]] int Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Flushes and closes; a full disk shows up here.
  [[nodiscard]] int Close();
  // Every Write goes to the system at once (for callers that write large blocks and must
  // know what reached the file). Call right after Create.
  void Unbuffered();
  // Flushes the stdio buffer without closing; -1 with errno set when that fails.
  int Flush();
  bool isOpen() const { return file_ != nullptr; }

 private:
  // The stream of an open descriptor (closed when that fails); 0, or -1 with errno set.
  int AdoptDescriptor(int fd, const char* mode);

  std::FILE* file_ = nullptr;
  std::string path_;
  bool aside_ = false;
};

// Reads a whole text-mode input file (CR LF read as LF). Returns 0, or -1 with errno set.
[[nodiscard]] int ReadTextFile(std::string_view path, std::string& out);

// Reads a whole text-mode input file that must be a regular file of at most limit bytes
// (CR LF read as LF). Never waits on a device or a FIFO. Returns 0; -1 with errno set
// (ENOTSUP: not a regular file, EFBIG: larger than limit, or the error of the call).
[[nodiscard]] int ReadRegularTextFile(std::string_view path, size_t limit, std::string& out);

// Converts CR LF pairs to LF in place.
void FoldCrLf(std::string& text);

}  // namespace tavro
