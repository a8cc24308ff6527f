// Helpers of the table-selection tests: the files a run leaves and the header time stamps.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace tavro::test {

// The text with its one "<prefix>Timestamp: " line (a ctime text) replaced by
// "<prefix>Timestamp: T\n"; a missing or malformed time fails the test.
inline std::string WithoutTimestamp(const std::string& text, const std::string& prefix) {
  static const std::regex kCtime(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
  const std::string head = prefix + "Timestamp: ";
  size_t at = text.find(head);
  if (at == std::string::npos || at + head.size() + 25 > text.size()) {
    ADD_FAILURE() << "no time stamp line in:\n" << text;
    return text;
  }
  std::string stamp = text.substr(at + head.size(), 25);
  EXPECT_TRUE(std::regex_match(stamp, kCtime)) << "time stamp: [" << stamp << "]";
  return text.substr(0, at) + head + "T\n" + text.substr(at + head.size() + 25);
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace tavro::test
