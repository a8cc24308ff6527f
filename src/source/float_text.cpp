#include "source/float_text.h"

#include <charconv>
#include <cstdlib>

#include "source/export_cursor.h"

namespace tavro {

size_t FormatExactFloatText(double value, short sqlType, char* out, size_t size) {
  size_t n = FormatFloatText(value, sqlType, out, size);
  if (size == 0) return 0;
  const bool real = sqlType == SQL_REAL;
  const double back = std::strtod(out, nullptr);
  if (n != 0 && (real ? static_cast<float>(back) == static_cast<float>(value) : back == value)) return n;
  // The system's text has fewer digits than the value needs: the shortest one that has them.
  std::to_chars_result r = real ? std::to_chars(out, out + size - 1, static_cast<float>(value))
                                : std::to_chars(out, out + size - 1, value);
  n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
  out[n] = '\0';
  return n;
}

}  // namespace tavro
