// Float values as text that reads back as the same number.
#pragma once

#include <cstddef>

namespace tavro {

// The text of value as the system writes it ("%.15g", for SQL_REAL "%.7g", a lone 0 as
// "0.0") when that reads back as the same double (for SQL_REAL the same float), otherwise the
// shortest text that does. Writes at most size bytes into out, terminated; returns the length.
size_t FormatExactFloatText(double value, short sqlType, char* out, size_t size);

}  // namespace tavro
