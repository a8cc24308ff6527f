#include "options/cmd_line.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "core/files.h"
#include "core/text.h"

namespace tavro {

const char* const kOptionNames[] = {
    "/D",    "/U",      "/P",     "/T",    "/V",   "/S",     "/TF",    "/SF",
    "/EXC",  "/SROW",   "/CNROWS", "/TARGET", "/DIR", "/LOBDIR", "/OSN", "/OTN",
    "/OFN",  "/OTF",    "/EMPS",  "/DDL",  "/CDEL", "/DECPT", "/STDEL", "/LOBIN",
    "/TABLST", "/R",    "/OPT",   "/OF",   "/NSTOP", "/LOG",  "/TRACE", "/MOVE", "/PAR",  "/SPLIT", "/PART", nullptr,
};

namespace {

constexpr const char* kParseError = "Command line parsing error.";

bool IsBlank(char c) { return c == ' '; }

// Options that mean something without a value: one of them written right after a value
// (/T=a%/NSTOP) begins an option; any other name begins one only with its "=".
bool IsSwitch(const std::string& name) {
  for (const char* s : {"/EMPS", "/DDL", "/LOBIN", "/NSTOP", "/TRACE", "/TABLST", "/TF"}) {
    if (EqualsNoCase(name, s)) return true;
  }
  return false;
}

}  // namespace

bool CmdLine::BeginsOption(const std::string& text, size_t slash) const {
  // After a blank a "/" always begins an option (an unknown one is refused).
  if (slash == 0 || IsBlank(text[slash - 1])) return true;
  size_t end = slash + 1;
  while (end < text.size() && text[end] != '=' && text[end] != '/' && !IsBlank(text[end])) ++end;
  std::string name = text.substr(slash, end - slash);
  if (IndexOf(name) < 0) return false;
  // A known name begins an option when its value follows, or when it is a switch that
  // ends there; so /DIR=out/sub/dir keeps "/dir" in its value.
  if (end < text.size() && text[end] == '=') return true;
  return IsSwitch(name);
}

std::string QuoteBuffer::Unquote(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i >= text.size() || text[i] != '"') return text;
  std::string out;
  for (++i; i < text.size(); ++i) {
    if (text[i] == '"') {
      if (i + 1 < text.size() && text[i + 1] == '"') {
        out.push_back('"');
        ++i;
        continue;
      }
      break;
    }
    out.push_back(text[i]);
  }
  return out;
}

CmdLine::CmdLine(int argc, const char* const* argv, const char* optionsFileOption,
                 const char* const* optionNames)
    : optionsFileOption_(optionsFileOption) {
  for (const char* const* n = optionNames; *n != nullptr; ++n) optionNames_.emplace_back(*n);
  values_.resize(optionNames_.size() + 1);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] != nullptr ? argv[i] : "";
    if (line_.size() + arg.size() >= kCommandLineLimit) {
      tooLong_ = true;
      error_ = "Command line is too long.";
      break;
    }
    line_ += ' ';
    line_ += arg;
  }
}

int CmdLine::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < optionNames_.size(); ++i) {
    if (EqualsNoCase(optionNames_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

int CmdLine::SetValue(const std::string& name, const std::string& value) {
  int index = IndexOf(name);
  if (index < 0) return -1;
  Slot& slot = values_[static_cast<size_t>(index)];
  if (slot.given) {
    error_ = "Parameter is defined more than once - " + name + ".";
    return -1;
  }
  slot.given = true;
  slot.value = value;
  return 0;
}

const std::string* CmdLine::Value(const std::string& name) const {
  int index = IndexOf(name);
  if (index < 0) return nullptr;
  const Slot& slot = values_[static_cast<size_t>(index)];
  return slot.given ? &slot.value : nullptr;
}

int CmdLine::ParseText(const std::string& input) {
  error_ = kParseError;
  // The text ends at its first NUL, as a C string would.
  std::string text = input.substr(0, input.find('\0'));
  if (text.empty()) return 0;
  QuoteBuffer quotes;
  size_t pos = 0;
  const size_t end = text.size();
  for (;;) {
    while (pos < end && IsBlank(text[pos])) ++pos;
    if (pos >= end || text[pos] != '/' || pos + 1 >= end) return -1;
    size_t nameStart = pos;
    ++pos;
    while (pos < end && text[pos] != '=' && !IsBlank(text[pos])) ++pos;
    std::string name = text.substr(nameStart, pos - nameStart);
    if (IndexOf(name) < 0) {
      error_ = "Parameter " + name + " is unknown.";
      return -1;
    }
    while (pos < end && IsBlank(text[pos])) ++pos;
    std::string value;
    if (pos < end && text[pos] == '=') {
      ++pos;
      while (pos < end && IsBlank(text[pos])) ++pos;
      if (pos >= end) return -1;
      size_t valueStart = pos;
      if (text[pos] == '"') {
        // A quoted value runs to its closing quote; a "/" inside it does not end it.
        ++pos;
        while (pos < end) {
          if (text[pos] == '"') {
            if (pos + 1 < end && text[pos + 1] == '"') {
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          ++pos;
        }
      }
      // A "/" inside the value (a path such as out/sub) stays in it unless it begins an option.
      while (pos < end && (text[pos] != '/' || !BeginsOption(text, pos))) ++pos;
      value = text.substr(valueStart, pos - valueStart);
      while (!value.empty() && IsBlank(value.back())) value.pop_back();
      if (value.empty()) return -1;
      value = quotes.Unquote(value);
    }
    if (SetValue(name, value) != 0) return -1;
    if (pos >= end) return 0;
  }
}

int CmdLine::Parse() {
  if (tooLong_) return -1;
  if (ParseText(line_) != 0) return -1;
  const std::string* path = Value(optionsFileOption_);
  if (path == nullptr) return 0;
  std::FILE* f = std::fopen(MapPath(*path).c_str(), "rb");
  struct stat st;
  // A directory opens here but is no file to read, as on a system whose open refuses it.
  if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    f = nullptr;
  }
  if (f == nullptr) {
    error_ = "Cannot open options file - " + *path + ".";
    return -1;
  }
  error_ = kParseError;
  std::string text;
  bool ok = fstat(fileno(f), &st) == 0 && (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) <= kOptionsFileLimit);
  if (ok) {
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
      text.append(chunk, n);
      if (text.size() > kOptionsFileLimit) {
        ok = false;
        break;
      }
    }
    if (std::ferror(f)) ok = false;
  }
  std::fclose(f);
  if (!ok) return -1;
  FoldCrLf(text);
  return ParseText(text);
}

}  // namespace tavro
