// Small text helpers used everywhere: bounded formatting, case, trimming and character edits.
// None of them touch the file system or ODBC.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tavro {

// printf-style formatting into a std::string of exactly the needed size.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// Byte-wise comparison ignoring ASCII case; returns <0, 0, >0 like strcmp.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// True when text starts with prefix, ignoring case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Removes trailing characters that are blanks or not printable; returns the text.
std::string& TrimRight(std::string& text);
// Replaces every occurrence of one character by another, in place.
std::string& ReplaceChar(std::string& text, char from, char to);
// Copies source writing every occurrence of ch twice.
std::string DoubleChar(std::string_view source, char ch);
// The text with each line break (CR or LF) as a blank: a name from a catalog placed in a
// comment or message line of a generated script stays on that line.
std::string OneLine(std::string_view text);

// The C library's ctime text: 24 characters and a line feed, local time.
std::string CtimeText(std::time_t when);

// Reads a number as "%ld" does: leading blanks, optional sign, digits. Returns false when no
// number starts the text (the caller keeps its value then).
bool ParseLong(std::string_view text, long& out);

}  // namespace tavro
