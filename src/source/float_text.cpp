#include "source/float_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "source/export_cursor.h"

namespace tavro {

namespace {

// Room for the longest "%.15g" text of a double ("-1.23456789012346e-308") and any "nan".
constexpr size_t kFloatScratch = 64;

// True when the text reads back as value (for SQL_REAL as the same float). from_chars reads
// as strtod does in the "C" locale; a text it leaves (out of range, no number) is read by
// strtod, so that such texts compare exactly as they always have.
bool ReadsBack(const char* text, size_t n, double value, bool real) {
  double back = 0.0;
  const std::from_chars_result r = std::from_chars(text, text + n, back);
  if (r.ec != std::errc()) back = std::strtod(text, nullptr);
  return real ? static_cast<float>(back) == static_cast<float>(value) : back == value;
}

}  // namespace

size_t FormatFloatText(double value, SQLSMALLINT sqlType, char* out, size_t size) {
  if (size == 0) return 0;
  const int precision = sqlType == SQL_REAL ? 7 : 15;
  // The text of printf's "%.*g" in the "C" locale, without its format parsing.
  char scratch[kFloatScratch];
  const std::to_chars_result r =
      std::to_chars(scratch, scratch + sizeof scratch, value, std::chars_format::general, precision);
  size_t n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - scratch) : 0;
  if (n == 1 && scratch[0] == '0' && size >= 4) {
    std::memcpy(out, "0.0", 4);
    return 3;
  }
  // A buffer too small gets the text cut to fit, as snprintf cuts it.
  n = std::min(n, size - 1);
  std::memcpy(out, scratch, n);
  out[n] = '\0';
  return n;
}

size_t FormatExactFloatText(double value, short sqlType, char* out, size_t size) {
  size_t n = FormatFloatText(value, sqlType, out, size);
  if (size == 0) return 0;
  const bool real = sqlType == SQL_REAL;
  if (n != 0 && ReadsBack(out, n, value, real)) return n;
  // The system's text has fewer digits than the value needs: the shortest one that has them.
  std::to_chars_result r = real ? std::to_chars(out, out + size - 1, static_cast<float>(value))
                                : std::to_chars(out, out + size - 1, value);
  n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
  out[n] = '\0';
  return n;
}

}  // namespace tavro
