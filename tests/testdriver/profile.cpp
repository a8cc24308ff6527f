// Kept apart from the driver because odbcinst.h defines macros (EXPORT among them) that
// must not leak into the ODBC entry points.
#include "profile.h"

#include <odbcinst.h>

#include <vector>

namespace testdriver {

std::string ReadDsnKey(const std::string& dsn, const char* key) {
  std::vector<char> buffer(1024);
  while (true) {
    int n = SQLGetPrivateProfileString(dsn.c_str(), key, "", buffer.data(),
                                       static_cast<int>(buffer.size()), "odbc.ini");
    if (n < 0) return std::string();
    // A value that filled the buffer may have been cut: read again with more room.
    if (static_cast<size_t>(n) + 1 < buffer.size()) return std::string(buffer.data(), n);
    if (buffer.size() >= (size_t{1} << 20)) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace testdriver
