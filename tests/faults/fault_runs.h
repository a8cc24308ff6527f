// Helpers of the failure-injection tests: the files a run left with their times masked, and
// the console's account of each table's steps.
#pragma once

#include <filesystem>
#include <map>
#include <cctype>
#include <string>
#include <vector>

#include "support/harness.h"

namespace tavro::test {

// Every ctime text ("Fri Dec 14 10:11:12 2001") replaced by "T".
inline std::string MaskTimes(const std::string& text) {
  // "Aaa Aaa _d dd:dd:dd dddd": A upper, a lower, d digit, _ blank or digit, rest literal.
  static const char kShape[] = "Aaa Aaa _d dd:dd:dd dddd";
  const size_t length = sizeof kShape - 1;
  auto matches = [&](size_t at) {
    for (size_t i = 0; i < length; ++i) {
      unsigned char c = static_cast<unsigned char>(text[at + i]);
      bool ok = kShape[i] == 'A'   ? std::isupper(c)
                : kShape[i] == 'a' ? std::islower(c)
                : kShape[i] == 'd' ? std::isdigit(c)
                : kShape[i] == '_' ? (c == ' ' || std::isdigit(c))
                                   : c == static_cast<unsigned char>(kShape[i]);
      if (!ok) return false;
    }
    return true;
  };
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (i + length <= text.size() && matches(i)) {
      out += "T";
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The regular files under dir by relative path ("lobs/app_t1.0"), bytes with times masked.
inline std::map<std::string, std::string> FilesUnder(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    files[fs::relative(it->path(), dir).string()] = MaskTimes(ReadFile(it->path().string()));
  }
  return files;
}

// The console text of one table: from its "Executing query (NAME)" line to the next table's
// or the end of the run; "" when the table was not processed.
inline std::string TableBlock(const std::string& out, const std::string& table) {
  size_t from = out.find("\nExecuting query (" + table + ")");
  if (from == std::string::npos) return "";
  size_t to = out.find("\nExecuting query (", from + 1);
  if (to == std::string::npos) to = out.find("\nDisconnected from ", from);
  return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// True when every step of the table's block ended Ok (the table is reported done).
inline bool TableReportedOk(const std::string& block) {
  return !block.empty() && block.find("Failed") == std::string::npos &&
         block.find("\nError: ") == std::string::npos && block.find("...Ok (") != std::string::npos;
}

// The last line that is not empty: how a complete script ends.
inline std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace tavro::test
