// Small helpers of the export tests: running tavro against one data source in a temp dir
// and forming expected data file bytes.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace tavro::test {

// Each line followed by CR LF, as data file rows end.
inline std::string CrLfRows(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The connection options for a source: /D, and /U and /P when it has them.
inline std::vector<std::string> ConnectArgs(const RealSource& source) {
  std::vector<std::string> args = {"/D=" + source.dsn};
  if (!source.user.empty()) args.push_back("/U=" + source.user);
  if (!source.password.empty()) args.push_back("/P=" + source.password);
  return args;
}

inline std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace tavro::test
