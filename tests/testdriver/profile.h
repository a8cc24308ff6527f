// Reading the keys of a data source from the driver manager's odbc.ini files.
#pragma once

#include <string>

namespace testdriver {

// The value of `key` in the data source `dsn` (user odbc.ini first, then the system one);
// empty when the key is missing.
std::string ReadDsnKey(const std::string& dsn, const char* key);

}  // namespace testdriver
