#include "options/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"
#include "core/text.h"

namespace tavro {

namespace {

// Largest settings file read; the rest of a larger one is ignored.
constexpr size_t kSettingsFileLimit = 16u << 20;

std::string Trim(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return std::string(text.substr(b, e - b));
}

// Reads at most limit bytes of the file; false when it cannot be read or is no regular file
// (a FIFO is never waited on).
bool ReadSettingsFile(const std::string& filePath, size_t limit, std::string& text) {
  int fd = open(filePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  char chunk[65536];
  bool ok = true;
  while (text.size() < limit) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (text.size() > limit) text.resize(limit);
  return ok;
}

// A byte that no settings file written as text holds: control characters other than the
// blanks and line ends (and the end-of-file mark some editors leave).
bool IsBinaryByte(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1a) || c == 0x7f;
}

}  // namespace

int Settings::CheckReadable(std::string& reason, int& err) const {
  err = 0;
  // Non-blocking, so that a FIFO in its place never waits for a writer.
  int fd = open(filePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    err = errno;
    if (err == ENOENT || err == ENOTDIR) return 0;
    reason = Format("Reading settings file %s", filePath_.c_str());
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    err = directory ? EISDIR : 0;
    reason = directory ? Format("Reading settings file %s", filePath_.c_str())
                       : Format("Settings file %s is not a regular file", filePath_.c_str());
    return -1;
  }
  char chunk[65536];
  size_t total = 0;
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      close(fd);
      reason = Format("Reading settings file %s", filePath_.c_str());
      return -1;
    }
    if (n == 0 || total >= kSettingsFileLimit) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (IsBinaryByte(static_cast<unsigned char>(chunk[i]))) {
        close(fd);
        reason = Format("Settings file %s is not a text file", filePath_.c_str());
        return -1;
      }
    }
    total += static_cast<size_t>(n);
  }
  close(fd);
  return 0;
}

Settings::Settings(std::string path) : path_(std::move(path)), filePath_(MapPath(path_)) {}

void Settings::Load() const {
  loaded_ = true;
  std::string text;
  if (!ReadSettingsFile(filePath_, kSettingsFileLimit, text)) return;
  FoldCrLf(text);
  // A byte order mark some editors write is not part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::string section;
  bool inSection = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = Trim(std::string_view(text).substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close == std::string::npos) continue;
      section = Trim(std::string_view(line).substr(1, close - 1));
      inSection = true;
      continue;
    }
    size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    std::string key = Trim(std::string_view(line).substr(0, eq));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\''))) {
      value = value.substr(1, value.size() - 2);
    }
    if (key.empty()) continue;
    entries_.push_back({section, key, value});
  }
}

std::string Settings::Read(const std::string& section, const std::string& key, size_t bufferSize) const {
  if (!loaded_) Load();
  for (const Entry& e : entries_) {
    if (EqualsNoCase(e.section, section) && EqualsNoCase(e.key, key)) {
      std::string value = e.value.substr(0, e.value.find('\0'));
      if (bufferSize > 0 && value.size() > bufferSize - 1) value.resize(bufferSize - 1);
      return value;
    }
  }
  return "";
}

short Settings::ReadYesNoAuto(const std::string& section, const std::string& key) const {
  std::string value = Read(section, key, kShortKeyBuffer);
  if (value.empty()) return -1;
  if (StartsWithNoCase(value, "YES")) return 0;
  if (StartsWithNoCase(value, "NO")) return 1;
  if (StartsWithNoCase(value, "AUTO")) return 2;
  return -1;
}

std::string Settings::ReadBinDir(const std::string& section) const {
  std::string dir = Read(section, "bin", kTextKeyBuffer);
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

char ParseCharOption(const std::string& text) {
  if (text.empty()) return 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Read as "%x" reads: leading blanks, a sign and a second "0x" are accepted.
    const char* digits = text.c_str() + 2;
    char* end = nullptr;
    unsigned long value = std::strtoul(digits, &end, 16);
    // "0x" with no hexadecimal digit: the text's first character.
    if (end == digits) return text[0];
    return static_cast<char>(value & 0xFF);
  }
  return text[0];
}

}  // namespace tavro
