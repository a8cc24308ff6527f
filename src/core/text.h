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
// The one rule for every text from a catalog (or a setting) that goes into a generated
// script or command file: each character that could start a new line for one of the tools
// that read those files (CR, LF, every other control character but the tab, and the Unicode
// line breaks NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR) becomes a blank, so the text
// stays on the line it was put on.
std::string OneLine(std::string_view text);
// True when OneLine would change the text.
bool BreaksLine(std::string_view text);
// Length of the character at text[i] that OneLine turns into a blank; 0 for any other.
size_t LineBreakAt(std::string_view text, size_t i);
// True when such a character stands inside a quoted part of SQL text ('...', "..." or
// `...`), where no blank can take its place without changing a name or a value.
bool LineBreakInsideQuotes(std::string_view text);

// The C library's ctime text: 24 characters and a line feed, local time.
std::string CtimeText(std::time_t when);

// Reads a number as "%ld" does: leading blanks, optional sign, digits. Returns false when no
// number starts the text (the caller keeps its value then).
bool ParseLong(std::string_view text, long& out);

}  // namespace tavro
