/*
 * Builds, compares and edits byte strings without keeping state between calls. TrimRight and
 * ReplaceChar change the caller's string and return it; the other editing functions return a new
 * one. LineBreakAt alone decides what counts as a line break, and OneLine, BreaksLine and
 * LineBreakInsideQuotes walk their text with it, so a change there reaches all three.
 */
#include "core/text.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tavro {

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays fresh
  // for the writing pass.
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  // A format error (negative) and an empty result (0) both return an empty string.
  if (needed > 0) {
    out.resize(static_cast<size_t>(needed));
    // The extra byte is for the terminator, which lands on the string's own: "abc" measures 3 and
    // passes 4.
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  }
  va_end(args);
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values other than EOF, which bytes from 0x80 would be where
  // char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  // With no difference in the shared length, the shorter text sorts first: "ab" against "ABC"
  // gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string& TrimRight(std::string& text) {
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text.back());
    // Bytes from 0x80 are parts of UTF-8 characters, not control characters.
    if (c == ' ' || (c < 0x80 && !std::isprint(c))) {
      text.pop_back();
    } else {
      break;
    }
  }
  return text;
}

std::string& ReplaceChar(std::string& text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

// The caller must keep i below text.size(), as the first byte is read unchecked.
size_t LineBreakAt(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if ((c < 0x20 && c != '\t') || c == 0x7f) return 1;
  // NEL is C2 85; LINE SEPARATOR and PARAGRAPH SEPARATOR are E2 80 A8 and E2 80 A9.
  if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const unsigned char last = static_cast<unsigned char>(text[i + 2]);
    if (last == 0xa8 || last == 0xa9) return 3;
  }
  return 0;
}

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = LineBreakAt(text, i);
    if (n == 0) {
      out.push_back(text[i++]);
    } else {
      out.push_back(' ');
      // Steps over the whole character, so the three bytes E2 80 A8 become one blank, while CR LF
      // becomes two.
      i += n;
    }
  }
  return out;
}

bool LineBreakInsideQuotes(std::string_view text) {
  char quote = '\0';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Other quote characters inside an open quote are plain text. A doubled quote, as in 'it''s',
    // closes and reopens at once.
    if (quote == '\0' && (c == '\'' || c == '"' || c == '`')) {
      quote = c;
    } else if (c == quote) {
      quote = '\0';
    } else if (quote != '\0' && LineBreakAt(text, i) != 0) {
      return true;
    }
  }
  return false;
}

bool BreaksLine(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (LineBreakAt(text, i) != 0) return true;
  }
  return false;
}

std::string DoubleChar(std::string_view source, char ch) {
  std::string out;
  out.reserve(source.size());
  for (char c : source) {
    out.push_back(c);
    if (c == ch) out.push_back(c);
  }
  return out;
}

std::string CtimeText(std::time_t when) {
  char buf[64];
  struct tm local;
  localtime_r(&when, &local);
  // Same layout as ctime: "Www Mmm dd hh:mm:ss yyyy\n".
  if (std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y\n", &local) == 0) return "\n";
  return buf;
}

bool ParseLong(std::string_view text, long& out) {
  // strtol needs a terminated string, which a view does not promise.
  std::string copy(text);
  const char* start = copy.c_str();
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(start, &end, 10);
  // No digits were read, so out stays untouched; text after the number is ignored, and "12abc"
  // gives 12.
  if (end == start) return false;
  out = value;
  return true;
}

}  // namespace tavro
