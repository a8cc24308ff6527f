// Helpers of the key and index script tests: running tavro in a temp dir with DDL options
// and reading script files with their timestamp line made constant.
#pragma once

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "support/harness.h"

namespace tavro::test {

// The script with its "-- Timestamp: " line written as "-- Timestamp: T".
inline std::string Script(const std::string& path) {
  return std::regex_replace(ReadFile(path), std::regex("-- Timestamp: [^\n]*\n"), "-- Timestamp: T\n");
}

// The three header lines as Script shows them.
inline std::string Header(const std::string& firstLine) {
  return firstLine + "\n-- Tavro Pro 2.9.2\n-- Timestamp: T\n\n";
}

inline std::vector<std::string> Args(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace tavro::test
