// The export cursor's column binding, row fetching with the system's float formatting, and
// chunked LOB reads.
#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text.h"
#include "source/dbms_quirks.h"
#include "source/export_cursor.h"
#include "source/float_text.h"

namespace tavro {

namespace {

bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Character sizes count characters; a UTF-8 character takes up to four bytes.
constexpr size_t kMaxBytesPerChar = 4;

// The widest text of a 64-bit integer: "-9223372036854775808", "18446744073709551615".
constexpr size_t kWidestIntegerText = 20;
// A time can be a duration: MySQL's TIME runs from -838:59:59 to 838:59:59, a sign and a
// third hour digit more than the size it is described with.
constexpr size_t kTimeDurationExtra = 2;

// The longest text of a double, in SQLite's long form ("-1.79769313486231562234e+308") or
// the system's.
constexpr size_t kExactTextRoom = 40;

// A numeric without precision (PostgreSQL) holds more digits than its described 28: room for
// a thousand; a longer value fails the fetch rather than arriving cut.
constexpr size_t kUnboundedNumericRoom = 1024;

// Bytes a value bound as text may take. The text width (bufferLength) stays what the writers
// lay out; the room only keeps values the driver describes too narrowly from failing the
// fetch: four bytes per character for character data, any 64-bit integer (SQLite3 describes
// every INTEGER as SQL_INTEGER of size 10 and keeps 64-bit values in it), durations, exact
// texts of doubles and long numerics.
size_t TextRoom(const ColumnDesc& c) {
  if (c.unboundedNumeric) return std::max<size_t>(c.bufferLength, kUnboundedNumericRoom);
  if (IsCharType(c.sqlType) || IsLongCharType(c.sqlType)) {
    return std::max<size_t>(c.bufferLength * kMaxBytesPerChar, c.exactText ? kExactTextRoom : 0);
  }
  if (c.exactText) return std::max<size_t>(c.bufferLength, kExactTextRoom);
  if (IsIntegerType(c.sqlType)) return std::max<size_t>(c.bufferLength, kWidestIntegerText);
  if (IsTimeType(c.sqlType)) return c.bufferLength + kTimeDurationExtra;
  return c.bufferLength;
}

}  // namespace

bool IsExcludedColumn(const std::string* list, const std::string& name) {
  if (list == nullptr || list->empty() || name.empty()) return false;
  const std::string upperList = ToUpper(*list);
  const std::string upperName = ToUpper(name);
  // Every occurrence counts: in "XNAME,NAME" the name NAME is found inside XNAME first.
  for (size_t at = upperList.find(upperName); at != std::string::npos;
       at = upperList.find(upperName, at + 1)) {
    size_t end = at + upperName.size();
    bool startsItem = at == 0 || IsSeparator(upperList[at - 1]);
    bool endsItem = end == upperList.size() || IsSeparator(upperList[end]);
    if (startsItem && endsItem) return true;
  }
  return false;
}

void ExportCursor::ForgetBoundColumns() {
  bitColumns_.clear();
  boundTextColumns_.clear();
  formattedFloatColumns_.clear();
  exactTextColumns_.clear();
  lowerCaseColumns_.clear();
}

SQLRETURN ExportCursor::BindColumns(const std::string* excludeList, bool convertFloats) {
  ForgetBoundColumns();
  for (SQLSMALLINT i = 0; i < columnCount; ++i) {
    ColumnDesc& c = columns[static_cast<size_t>(i)];
    c.excluded = false;
    c.floatFormat.clear();
    if (IsExcludedColumn(excludeList, c.name)) {
      c.excluded = true;
      continue;
    }
    if (c.isLob) {
      c.buffer.assign(kLobChunkSize, '\0');
      continue;
    }
    SQLRETURN rc;
    if (c.bitCount > 0) {
      // Raw bytes from the driver; Fetch writes them as the number they hold.
      c.buffer.assign(std::max<size_t>(c.bufferLength, kWidestIntegerText) + 1, '\0');
      rc = SQLBindCol(stmt.get(),
                      /*ColumnNumber=*/static_cast<SQLUSMALLINT>(i + 1),
                      /*TargetType=*/SQL_C_BINARY,
                      /*TargetValuePtr=*/c.bitBytes,
                      /*BufferLength=*/sizeof c.bitBytes,
                      /*StrLen_or_IndPtr=*/&c.indicator);
      bitColumns_.push_back(static_cast<size_t>(i));
    } else if (c.exactText) {
      // Text that holds every digit of the value; Fetch makes it the number's text.
      c.buffer.assign(TextRoom(c) + 1, '\0');
      rc = SQLBindCol(stmt.get(),
                      /*ColumnNumber=*/static_cast<SQLUSMALLINT>(i + 1),
                      /*TargetType=*/SQL_C_CHAR,
                      /*TargetValuePtr=*/c.buffer.data(),
                      /*BufferLength=*/static_cast<SQLLEN>(c.buffer.size()),
                      /*StrLen_or_IndPtr=*/&c.indicator);
      if (convertFloats && IsFloatType(c.sqlType)) c.floatFormat = c.sqlType == SQL_REAL ? "%.7g" : "%.15g";
      boundTextColumns_.push_back(static_cast<size_t>(i));
      exactTextColumns_.push_back(static_cast<size_t>(i));
    } else if (convertFloats && IsFloatType(c.sqlType)) {
      c.buffer.assign(std::max<size_t>(c.bufferLength * 2 + 1, kFloatTextMin), '\0');
      rc = SQLBindCol(stmt.get(),
                      /*ColumnNumber=*/static_cast<SQLUSMALLINT>(i + 1),
                      /*TargetType=*/SQL_C_DOUBLE,
                      /*TargetValuePtr=*/&c.doubleValue,
                      /*BufferLength=*/sizeof c.doubleValue,
                      /*StrLen_or_IndPtr=*/&c.indicator);
      c.floatFormat = c.sqlType == SQL_REAL ? "%.7g" : "%.15g";
      floatsFormatted = true;
      formattedFloatColumns_.push_back(static_cast<size_t>(i));
    } else {
      c.buffer.assign(TextRoom(c) + 1, '\0');
      rc = SQLBindCol(stmt.get(),
                      /*ColumnNumber=*/static_cast<SQLUSMALLINT>(i + 1),
                      /*TargetType=*/SQL_C_CHAR,
                      /*TargetValuePtr=*/c.buffer.data(),
                      /*BufferLength=*/static_cast<SQLLEN>(c.buffer.size()),
                      /*StrLen_or_IndPtr=*/&c.indicator);
      boundTextColumns_.push_back(static_cast<size_t>(i));
      // PostgreSQL writes a uuid in lower case; its driver hands it over upper-cased.
      if (c.sqlType == SQL_GUID && connection_.profile.uuidsUpperCased) lowerCaseColumns_.push_back(static_cast<size_t>(i));
    }
    if (rc != SQL_SUCCESS) {
      connection_.CaptureDiagnostics(3, stmt.get());
      return rc;
    }
  }
  return SQL_SUCCESS;
}

ExportCursor::Binding ExportCursor::CopyBinding() const {
  Binding binding;
  binding.columns = columns;
  binding.columnCount = columnCount;
  binding.hasLob = hasLob;
  binding.lobBeforeNonLob = lobBeforeNonLob;
  binding.floatsFormatted = floatsFormatted;
  binding.exactFloats = exactFloats;
  binding.boundText = boundTextColumns_;
  binding.formattedFloat = formattedFloatColumns_;
  binding.bit = bitColumns_;
  binding.exactText = exactTextColumns_;
  binding.lowerCase = lowerCaseColumns_;
  return binding;
}

SQLRETURN ExportCursor::ReadWithBinding(Binding binding) {
  columns = std::move(binding.columns);
  columnCount = binding.columnCount;
  hasLob = binding.hasLob;
  lobBeforeNonLob = binding.lobBeforeNonLob;
  floatsFormatted = binding.floatsFormatted;
  exactFloats = binding.exactFloats;
  boundTextColumns_ = std::move(binding.boundText);
  formattedFloatColumns_ = std::move(binding.formattedFloat);
  bitColumns_ = std::move(binding.bit);
  exactTextColumns_ = std::move(binding.exactText);
  lowerCaseColumns_ = std::move(binding.lowerCase);
  StmtHandle executed = std::move(stmt);
  return AdoptStatement(std::move(executed));
}

SQLRETURN ExportCursor::AdoptStatement(StmtHandle handle) {
  if (stmt) (void)SQLFreeStmt(stmt.get(), SQL_UNBIND);
  stmt = std::move(handle);
  stmtOpen = static_cast<bool>(stmt);
  auto listed = [](const std::vector<size_t>& list, size_t i) {
    return std::find(list.begin(), list.end(), i) != list.end();
  };
  for (size_t i = 0; i < columns.size(); ++i) {
    ColumnDesc& c = columns[i];
    if (c.excluded || c.isLob) continue;
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc;
    // The same C types and buffers as BindColumns chose.
    if (listed(bitColumns_, i)) {
      rc = SQLBindCol(stmt.get(), number, SQL_C_BINARY, c.bitBytes, sizeof c.bitBytes, &c.indicator);
    } else if (listed(formattedFloatColumns_, i)) {
      rc = SQLBindCol(stmt.get(), number, SQL_C_DOUBLE, &c.doubleValue, sizeof c.doubleValue, &c.indicator);
    } else {
      rc = SQLBindCol(stmt.get(), number, SQL_C_CHAR, c.buffer.data(), static_cast<SQLLEN>(c.buffer.size()),
                      &c.indicator);
    }
    if (rc != SQL_SUCCESS) {
      connection_.CaptureDiagnostics(3, stmt.get());
      return rc;
    }
  }
  return SQL_SUCCESS;
}

// A value read as exact text: a float the system formats becomes its text (one that reads
// back as the same number); any other keeps its digits, in the shortest text that has them.
// A text that is no number (SQLite3 keeps any text in any column) stays as it is.
void ExportCursor::ExactValueText(ColumnDesc& c) {
  if (c.indicator == SQL_NULL_DATA || c.indicator < 0) return;
  char* text = c.buffer.data();
  const size_t n = static_cast<size_t>(c.indicator);
  // An integer (SQLite3 keeps 64-bit integers in any column) keeps its digits: read as a
  // double it would lose them.
  const bool integer = n > 0 && std::strspn(text + (text[0] == '-' ? 1 : 0), "0123456789") + (text[0] == '-' ? 1 : 0) == n;
  if (!c.floatFormat.empty() && n > 0 && !integer) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text + n) {
      c.doubleValue = value;
      c.indicator = static_cast<SQLLEN>(FormatExactFloatText(value, c.sqlType, text, c.buffer.size()));
      return;
    }
  }
  c.indicator = static_cast<SQLLEN>(ShortenExactText(text, n, c.buffer.size()));
}

SQLRETURN ExportCursor::Fetch() {
  SQLRETURN rc = SQLFetch(stmt.get());
  truncatedColumn = -1;
  if (rc != SQL_SUCCESS && rc != SQL_NO_DATA) {
    connection_.CaptureDiagnostics(3, stmt.get());
    // A value cut by the driver: find which one, so the message can name it.
    if (rc == SQL_SUCCESS_WITH_INFO) {
      for (size_t i : boundTextColumns_) {
        const ColumnDesc& c = columns[i];
        if (c.indicator == SQL_NO_TOTAL || (c.indicator >= 0 && static_cast<size_t>(c.indicator) >= c.buffer.size())) {
          truncatedColumn = static_cast<int>(i);
          break;
        }
      }
    }
  }

  if (floatsFormatted) {
    for (size_t i : formattedFloatColumns_) {
      ColumnDesc& c = columns[i];
      if (c.indicator == SQL_NULL_DATA) continue;
      c.indicator = static_cast<SQLLEN>(
          exactFloats ? FormatExactFloatText(c.doubleValue, c.sqlType, c.buffer.data(), c.buffer.size())
                      : FormatFloatText(c.doubleValue, c.sqlType, c.buffer.data(), c.buffer.size()));
    }
  }

  for (size_t i : bitColumns_) {
    ColumnDesc& c = columns[i];
    if (c.indicator == SQL_NULL_DATA) continue;
    size_t count = c.indicator < 0 ? 0 : std::min<size_t>(static_cast<size_t>(c.indicator), sizeof c.bitBytes);
    unsigned long long value = 0;
    for (size_t k = 0; k < count; ++k) value = (value << 8) | c.bitBytes[k];
    int n = std::snprintf(c.buffer.data(), c.buffer.size(), "%llu", value);
    c.indicator = n < 0 ? 0 : n;
  }

  if (rc == SQL_SUCCESS) {
    // Values are read by their length: one that did not fit must never pass as a row, even
    // from a driver that cuts it without a warning.
    for (size_t i : boundTextColumns_) {
      const ColumnDesc& c = columns[i];
      if (c.indicator == SQL_NULL_DATA) continue;
      if (c.indicator < 0 || static_cast<size_t>(c.indicator) >= c.buffer.size()) {
        connection_.SetErrorText(Format("String data, right truncated: the value of column %s does not fit "
                            "its %lu bytes",
                            c.name.c_str(), static_cast<unsigned long>(c.buffer.size() - 1)));
        return SQL_SUCCESS_WITH_INFO;
      }
    }
    for (size_t i : exactTextColumns_) ExactValueText(columns[i]);
    for (size_t i : lowerCaseColumns_) {
      ColumnDesc& c = columns[i];
      if (c.indicator <= 0) continue;
      for (SQLLEN k = 0; k < c.indicator; ++k) {
        char& ch = c.buffer[static_cast<size_t>(k)];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      }
    }
  }
  return rc;
}

SQLRETURN ExportCursor::GetLobChunk(int index, SQLSMALLINT cType) {
  if (index < 0 || index >= columnCount || columns[static_cast<size_t>(index)].buffer.size() < kLobChunkSize) {
    connection_.SetErrorText(Format("Column %d is not read in chunks", index + 1));
    return SQL_ERROR;
  }
  ColumnDesc& c = columns[static_cast<size_t>(index)];
  if (cType == -1) cType = c.lobKind == 2 ? SQL_C_BINARY : SQL_C_CHAR;
  SQLRETURN rc = SQLGetData(stmt.get(),
                            /*Col_or_Param_Num=*/static_cast<SQLUSMALLINT>(index + 1),
                            /*TargetType=*/cType,
                            /*TargetValuePtr=*/c.buffer.data(),
                            /*BufferLength=*/static_cast<SQLLEN>(kLobChunkSize),
                            /*StrLen_or_IndPtr=*/&c.indicator);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) connection_.CaptureDiagnostics(3, stmt.get());
  return rc;
}

}  // namespace tavro
