#include "source/float_text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sql.h>

namespace tavro {

size_t FormatExactFloatText(double value, short sqlType, char* out, size_t size) {
  if (size == 0) return 0;
  const bool real = sqlType == SQL_REAL;
  int n = std::snprintf(out, size, "%.*g", real ? 7 : 15, value);
  if (n < 0 || static_cast<size_t>(n) >= size) n = 0;
  out[n] = '\0';
  double back = std::strtod(out, nullptr);
  bool same = n != 0 && (real ? static_cast<float>(back) == static_cast<float>(value) : back == value);
  if (!same) {
    std::to_chars_result r = real ? std::to_chars(out, out + size - 1, static_cast<float>(value))
                                  : std::to_chars(out, out + size - 1, value);
    n = r.ec == std::errc() ? static_cast<int>(r.ptr - out) : 0;
    out[n] = '\0';
  }
  if (n == 1 && out[0] == '0' && size >= 4) {
    std::memcpy(out, "0.0", 4);
    return 3;
  }
  return static_cast<size_t>(n);
}

}  // namespace tavro
