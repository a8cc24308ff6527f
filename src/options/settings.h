// The settings file tavro.ini: read-only, private-profile semantics (section and key ignore
// case, value trimmed and unquoted, missing means empty, value cut to its buffer).
#pragma once

#include <string>
#include <vector>

namespace tavro {

// Buffer sizes of the settings reads: text keys and the short (YES/NO/AUTO, number) keys.
constexpr size_t kTextKeyBuffer = 259;
constexpr size_t kShortKeyBuffer = 10;

class Settings {
 public:
  // path as the system writes it ("\" separators); the file is read on first use.
  explicit Settings(std::string path);
  // path as the system writes it, filePath the same file named on this file system (used
  // as it is, so a directory name holding a "\" stays what it is).
  Settings(std::string path, std::string filePath) : path_(std::move(path)), filePath_(std::move(filePath)) {}
  virtual ~Settings() = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // The value of section/key, cut to bufferSize - 1 characters; empty when missing.
  std::string Read(const std::string& section, const std::string& key, size_t bufferSize = kTextKeyBuffer) const;
  // 0 YES, 1 NO, 2 AUTO, -1 empty or anything else (by the value's first letters).
  short ReadYesNoAuto(const std::string& section, const std::string& key) const;
  // The section's "bin" directory with a trailing "\", or empty.
  std::string ReadBinDir(const std::string& section) const;
  const std::string& path() const { return path_; }
  // The file as this file system names it.
  const std::string& filePath() const { return filePath_; }
  // Whether the run can take its settings from the file: 0 when the file was read as text or
  // does not exist; -1 when it exists but cannot be read (err: the OS error), is no regular
  // file (a directory, a FIFO: err EISDIR or 0, never waiting on it), or holds bytes no text
  // file holds (err 0). reason then says which.
  int CheckReadable(std::string& reason, int& err) const;

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  void Load() const;
  std::string path_;
  std::string filePath_;
  mutable bool loaded_ = false;
  mutable std::vector<Entry> entries_;
};

// One character from an option text: "0x.." is read as hexadecimal (low 8 bits), anything
// else gives its first character.
char ParseCharOption(const std::string& text);

}  // namespace tavro
