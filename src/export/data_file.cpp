#include "export/data_file.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "core/aside_files.h"
#include "core/files.h"
#include "core/text.h"
#include "export/export_report.h"
#include "export/lob_output.h"
#include "export/mysql_values.h"
#include "loaders/loaders.h"
#include "options/settings.h"
#include "source/dbms_quirks.h"
#include "source/field_layout.h"
#include "source/names.h"

namespace tavro {

namespace {

constexpr long kInsertValueReserve = 16;
constexpr size_t kInsertRoomPerColumn = 16;
constexpr size_t kNullTextWidth = 4;
constexpr SQLULEN kOracleLongVarcharWidth = 2000;
constexpr SQLULEN kOracleLongVarcharLimit = 4000;
constexpr char kEmptyCsvValue[] = "\" \"";
constexpr char kRowEnd[] = "\r\n";
constexpr size_t kWriteBlock = size_t{1} << 20;
constexpr char kLobWriteContext[] = "Writing the LOB to the text file";
// A character LOB written inline is held whole up to this size; a longer one is read on into
// a spill file and written out in chunks.
constexpr size_t kInlineLobMemory = 4 * kLobChunkSize;

// What a byte means for the value rules of a table; each column keeps the classes that
// apply to it.
constexpr uint8_t kDelimiterByte = 1;    // CSV: the column delimiter
constexpr uint8_t kDoubleQuoteByte = 2;  // CSV: a double quote, written twice inside quotes
constexpr uint8_t kLineBreakByte = 4;    // CR or LF, written as a blank
constexpr uint8_t kSingleQuoteByte = 8;  // INS: a single quote, written twice
constexpr uint8_t kPointByte = 16;       // float: "." or ",", written as the decimal point
constexpr uint8_t kTabByte = 32;         // TAB: a tab inside a value, written as a blank
constexpr uint8_t kEscapeByte = 64;      // MySQL TAB: a tab or backslash, written escaped
constexpr char kMysqlNull[] = "\\N";    // MySQL TAB: NULL

// Ways of writing a value: the general one, and two short ones for the common cases that
// need no character rule beyond quoting.
enum class ValuePath { kAny, kDigits, kCsvText };

// How one column's values are written, decided once before the first row.
struct ColumnPlan {
  ColumnDesc* column = nullptr;
  ValuePath path = ValuePath::kAny;
  int index = 0;            // from 0, as the source numbers LOB columns
  bool lob = false;
  bool lobInline = false;   // into the data file rather than a LOB file
  bool mysqlInline = false; // a binary LOB in a MySQL-target TAB or CSV file
  bool trimBlanks = false;  // character types outside FIX lose their trailing blanks
  bool shortTimestamp = false;
  bool csvText = false;     // CSV quoting applies
  char quote = 0;           // quote around a non-NULL value
  uint8_t mask = 0;         // byte classes that matter for the column
  uint8_t doubleMask = 0;   // byte classes written twice
  size_t fieldWidth = 0;    // bufferLength, 19 for short timestamps, 130 for LOBs
  bool last = false;        // the column at lastColumn
  bool lobText = false;     // a character LOB written inline: read whole, then the value rules
  bool quoteOnPoint = false;  // CSV float whose decimal point is the delimiter: quoted when it has one
  uint8_t blankMask = kLineBreakByte | kTabByte;  // byte classes written as a blank
  bool finiteCheck = false;   // a number type: an infinity or NaN is refused or written as NULL
  bool countDigits = false;   // a numeric without precision: its digits are counted for the DDL
  bool mysqlText = false;     // MySQL-target CSV text: the word NULL and blank-only texts kept apart
};

// The word a MySQL LOAD DATA with an enclosure reads as NULL when it stands bare.
bool IsNullWord(const char* src, size_t n) { return n == 4 && std::memcmp(src, "NULL", 4) == 0; }

bool AllBlanks(const char* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (src[i] != ' ') return false;
  }
  return n != 0;
}

// Characters of a value for its FIX field: UTF-8 sequences count one each; a value that is
// not valid UTF-8 counts its bytes. Plain ASCII counts its bytes at once.
size_t DisplayWidth(const char* src, size_t n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  if (i == n) return n;
  size_t chars = i;
  while (i < n) {
    unsigned char c = p[i];
    size_t extra;
    if (c < 0x80) {
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return n;
    }
    if (extra >= n - i) return n;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return n;
    }
    i += extra + 1;
    ++chars;
  }
  return chars;
}

bool IsNumberType(SQLSMALLINT t) {
  switch (t) {
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT:
    case SQL_REAL: case SQL_DOUBLE: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT:
      return true;
    default:
      return false;
  }
}

// Number types whose values can be an infinity or NaN (floats, and PostgreSQL's numeric).
bool IsNumericValueType(SQLSMALLINT t) { return IsFloatType(t) || t == SQL_NUMERIC || t == SQL_DECIMAL; }

// Types whose text is digits, signs, points, blanks and date or time separators: outside FIX
// and INS they are copied as they come unless a value holds a line break.
bool HoldsPlainDigits(SQLSMALLINT t) {
  return IsNumberType(t) || IsDateType(t) || IsTimeType(t) || IsTimestampType(t);
}

// An INSERT value in single quotes: character data, dates, times and timestamps, and every
// other type that is not a number (a GUID, an interval, a driver's own date and time types),
// which would not be valid SQL bare.
bool Quoted(SQLSMALLINT t) { return !IsNumberType(t); }

// Adds with a check; false when the sum does not fit.
bool AddChecked(uint64_t& total, uint64_t value) { return !__builtin_add_overflow(total, value, &total); }
bool MulChecked(uint64_t& total, uint64_t value) { return !__builtin_mul_overflow(total, value, &total); }

// A buffer larger than the machine's memory cannot be used even where the system would
// promise it.
uint64_t PhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  uint64_t bytes = static_cast<uint64_t>(pages);
  if (!MulChecked(bytes, static_cast<uint64_t>(pageSize))) return UINT64_MAX;
  return bytes;
}

// The output buffer for prefetchRows rows of width bytes; false when the size overflows or
// the memory is not there.
bool AllocateRowBuffer(long prefetchRows, uint64_t width, RowBuffer& rows) {
  if (prefetchRows < 0) return false;
  uint64_t size = static_cast<uint64_t>(prefetchRows);
  if (!MulChecked(size, width) || size > PhysicalMemory() || size > SIZE_MAX) return false;
  // Not cleared: only the part the rows fill is ever touched.
  rows.data.reset(new (std::nothrow) char[size == 0 ? 1 : size]);
  if (!rows.data) return false;
  rows.size = static_cast<size_t>(size);
  return true;
}

bool DecodeNullCharSetting(const Settings& settings) {
  return StartsWithNoCase(settings.Read("oracle", "fixfmt_decode_nullchar", kShortKeyBuffer), "YES");
}

// Writes the rows of one table; the state of ExportRows.
// The rest of a long character LOB while its bytes are scanned: a file without a name in
// the output directory (or one with an aside name, removed at once), gone when closed.
class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile() {
    if (fd_ >= 0) close(fd_);
  }
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // 0, or -1 with errno set.
  int Open(const std::string& dir) {
    const std::string mapped = dir.empty() ? std::string(".") : MapPath(dir);
    fd_ = open(mapped.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return 0;
    std::string pattern = mapped + "/" + kAsidePrefix + std::to_string(static_cast<long>(getpid())) + "-lob-XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return -1;
    (void)unlink(pattern.c_str());
    return 0;
  }
  int Write(const char* bytes, size_t count) {
    while (count > 0) {
      ssize_t n = write(fd_, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      bytes += n;
      count -= static_cast<size_t>(n);
    }
    return 0;
  }
  int Rewind() { return lseek(fd_, 0, SEEK_SET) == 0 ? 0 : -1; }
  // Bytes read (0 at the end), or -1 with errno set.
  ssize_t Read(char* bytes, size_t count) {
    for (;;) {
      ssize_t n = read(fd_, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

 private:
  int fd_ = -1;
};

class DataFileWriter {
 public:
  DataFileWriter(RunContext& ctx, RowBuffer& rows) : ctx_(ctx), rows_(rows) {}
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;

  int Run();

 private:
  // Results of writing a value: the failed step has reported itself.
  enum Status { kOk = 0, kWriteFailed = -1, kLobFailed = -2, kValueRefused = -3 };

  std::string DataFilePath() const;
  void PlanColumns();
  void AddMysqlClasses();
  void PlanMysqlEscapes(ColumnPlan& plan) const;
  void PlanMysqlText(ColumnPlan& plan) const;
  Status WriteRow();
  Status WriteValue(const ColumnPlan& plan);
  Status CheckNumber(const ColumnPlan& plan);
  Status WriteAnyValue(const ColumnPlan& plan);
  Status WriteLongLobText(const ColumnPlan& plan);
  int WriteLobPiece(const char* src, size_t n, bool transform, const ColumnPlan& plan);
  Status WriteDigits(const ColumnPlan& plan);
  Status WriteCsvText(const ColumnPlan& plan);
  int MakeRoom(size_t fieldWidth, size_t need);
  uint8_t ScanCsvText(const char* src, size_t n) const;
  Status Append(const char* bytes, size_t count);
  char* CopyTransformed(const char* src, size_t n, char* d, const ColumnPlan& plan) const;
  char* WriteRowEnd(char* d);
  size_t ValueLength(const ColumnDesc& column) const;
  uint8_t ScanClasses(const char* src, size_t n) const;
  [[nodiscard]] int Flush();
  int FetchFailed(long row);
  int EndedAfterFailure(Status status);
  void CloseQuietly();

  RunContext& ctx_;
  RowBuffer& rows_;
  OutputFile file_;
  long rowsWritten_ = 0;   // whole rows handed to the file so far: what a failed table reports
  bool ins_ = false;
  bool fix_ = false;
  bool mysqlTab_ = false;  // MySQL-target TAB: escaped fields, NULL as \N
  bool mysqlCsv_ = false;  // MySQL-target CSV: line breaks and trailing blanks of texts kept
  long rowNumber_ = 0;     // of the result, for a refused value's message
  char delimiter_ = ',';
  uint8_t classes_[256] = {};
  uint8_t csvQuoteMask_ = 0;  // classes that make a CSV value need quotes
  std::vector<ColumnPlan> plans_;
  size_t pending_ = 0;        // bytes formed in the buffer, not yet written
  size_t rowStart_ = 0;       // where the current row begins in the buffer; 0 once it was split
  size_t rowEndRoom_ = 0;     // the most bytes a row end takes
  bool commitPending_ = false;  // the last row ended with a COMMIT
  std::string commitText_;      // "\r\nCOMMIT" and the statement terminator
  std::string scratch_;         // a value larger than the whole buffer is formed here
  std::vector<char> hexBuffer_; // encoded chunks of binary LOBs written inline
  std::string lobText_;         // a character LOB written inline: whole, or its start when long
  std::vector<char> pieceBuffer_;  // a chunk of a long character LOB as written
  std::vector<char> lobReadBuffer_;  // a chunk of a long character LOB read back from its spill file
  bool packLobs_ = false;       // LOB values into one file ([data] lob_pack)
  LobPack lobPack_;
};

std::string DataFileWriter::DataFilePath() const {
  // The load commands name the same file.
  return ctx_.options.outDir + DataFileName(ctx_.options, ctx_.table);
}

void DataFileWriter::PlanColumns() {
  const RunOptions& options = ctx_.options;
  OdbcSource& source = ctx_.source;
  bool csv = options.outFormat == kFormatCsv;
  bool replaceBreaks = !options.Target().keepsLineBreaks;
  bool shortTimestamps = ShortTimestamps(source.profile, options.db2ShortTimestamp, options.mssqlShortDatetime);

  if (csv) {
    classes_[static_cast<uint8_t>(delimiter_)] |= kDelimiterByte;
    classes_[static_cast<uint8_t>('"')] |= kDoubleQuoteByte;
  }
  if (replaceBreaks) {
    classes_[static_cast<uint8_t>('\r')] |= kLineBreakByte;
    classes_[static_cast<uint8_t>('\n')] |= kLineBreakByte;
  }
  if (ins_) classes_[static_cast<uint8_t>('\'')] |= kSingleQuoteByte;
  AddMysqlClasses();
  if (options.decimalPoint != 0) {
    classes_[static_cast<uint8_t>('.')] |= kPointByte;
    classes_[static_cast<uint8_t>(',')] |= kPointByte;
  }
  // A tab inside a value would split a TAB row: it becomes a blank, as a line break does.
  bool tab = options.outFormat == kFormatTab;
  if (tab && !mysqlTab_) classes_[static_cast<uint8_t>('\t')] |= kTabByte;
  csvQuoteMask_ = kDelimiterByte | kDoubleQuoteByte;
  // A line break becomes a blank: with a blank delimiter it must not split the value.
  if (delimiter_ == ' ' && replaceBreaks) csvQuoteMask_ |= kLineBreakByte;
  // The MySQL target's CSV keeps a text's line breaks inside its quotes.
  if (mysqlCsv_) csvQuoteMask_ |= kLineBreakByte;

  plans_.clear();
  for (int i = 0; i < ctx_.table.lastColumn && i < source.columnCount; ++i) {
    ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    ColumnPlan plan;
    plan.column = &column;
    plan.index = i;
    plan.last = i + 1 == ctx_.table.lastColumn;
    SQLSMALLINT type = column.sqlType;
    if (column.isLob) {
      plan.lob = true;
      plan.lobInline = options.lobsInFile || (!options.clobConversionType.empty() && column.lobKind == 1);
      plan.mysqlInline = plan.lobInline && options.Target().loadDataRules && !fix_ && column.lobKind == 2;
      plan.fieldWidth = FixFieldWidth(column, shortTimestamps);
      // Characters inline follow the rules of the other character values of the format
      // (their trailing blanks and an empty value stay as they are).
      if (plan.lobInline && column.lobKind == 1) {
        plan.lobText = true;
        if (replaceBreaks) plan.mask |= kLineBreakByte;
        if (tab) plan.mask |= kTabByte;
        if (csv) {
          plan.csvText = true;
          plan.mask |= kDelimiterByte | kDoubleQuoteByte;
          plan.doubleMask = kDoubleQuoteByte;
        }
        PlanMysqlText(plan);
        PlanMysqlEscapes(plan);
      }
      plans_.push_back(plan);
      continue;
    }
    // The MySQL target keeps a VARCHAR's trailing blanks in CSV and TAB; a CHAR's are padding.
    const bool fixedChar = type == SQL_CHAR || type == SQL_WCHAR;
    plan.trimBlanks = !fix_ && IsCharType(type) && (fixedChar || !(mysqlCsv_ || mysqlTab_));
    plan.finiteCheck = IsNumericValueType(type);
    plan.countDigits = column.unboundedNumeric;
    plan.shortTimestamp = shortTimestamps && IsTimestampType(type);
    plan.fieldWidth = FixFieldWidth(column, shortTimestamps);
    // A line break becomes a blank in a value of any type: a source without strict types
    // (SQLite3) hands out whatever text a number or date column holds.
    if (replaceBreaks) plan.mask |= kLineBreakByte;
    if (tab) plan.mask |= kTabByte;
    if (csv && (IsCharType(type) || IsLongCharType(type))) {
      plan.csvText = true;
      plan.mask |= kDelimiterByte | kDoubleQuoteByte;
      plan.doubleMask = kDoubleQuoteByte;
    } else if (csv && IsTimestampType(type) && options.Target().quotesCsvTimestamps) {
      plan.quote = '"';
    } else if (ins_ && Quoted(type)) {
      plan.quote = '\'';
      plan.mask |= kSingleQuoteByte;
      plan.doubleMask = kSingleQuoteByte;
    }
    bool point = options.decimalPoint != 0 && IsFloatType(type);
    if (point) plan.mask |= kPointByte;
    // A decimal point equal to the delimiter would split the value into two fields.
    if (point && csv && options.decimalPoint == delimiter_) plan.quoteOnPoint = true;
    if (plan.csvText) PlanMysqlText(plan);
    if (plan.csvText) {
      plan.path = ValuePath::kCsvText;
    } else if (!ins_ && !fix_ && HoldsPlainDigits(type) && !plan.shortTimestamp && !point) {
      plan.path = ValuePath::kDigits;
    }
    PlanMysqlEscapes(plan);
    plans_.push_back(plan);
  }

  const std::string& terminator = options.statementTerminator;
  commitText_ = "\r\nCOMMIT" + terminator;
  rowEndRoom_ = sizeof kRowEnd - 1;
  if (ins_) rowEndRoom_ += 1 + terminator.size() + commitText_.size();
}

// The MySQL target's LOAD DATA reads its data file back exactly: in an INSERT value a
// backslash is MySQL's escape character and is written twice; in a TAB file a tab or a
// backslash is escaped (\t, \\) and NULL is \N.
void DataFileWriter::AddMysqlClasses() {
  if (!ctx_.options.Target().loadDataRules) return;
  if (ins_) classes_[static_cast<uint8_t>('\\')] |= kSingleQuoteByte;
  if (mysqlTab_) {
    classes_[static_cast<uint8_t>('\\')] |= kEscapeByte;
    classes_[static_cast<uint8_t>('\t')] |= kEscapeByte;
    classes_[static_cast<uint8_t>('\r')] |= kEscapeByte;
    classes_[static_cast<uint8_t>('\n')] |= kEscapeByte;
  }
}

// A MySQL-target CSV text: its line breaks stay (the value is quoted), and its LOAD DATA
// file tells an empty text (one blank in quotes) from a blank-only one (an extra blank).
void DataFileWriter::PlanMysqlText(ColumnPlan& plan) const {
  if (!mysqlCsv_ || !plan.csvText) return;
  plan.mysqlText = true;
  plan.blankMask = 0;
}

void DataFileWriter::PlanMysqlEscapes(ColumnPlan& plan) const {
  if (!mysqlTab_) return;
  // Line breaks are escaped (\r, \n) rather than written as blanks.
  plan.mask &= static_cast<uint8_t>(~kLineBreakByte);
  plan.blankMask = kTabByte;
  plan.mask |= kEscapeByte;
  plan.doubleMask |= kEscapeByte;
  plan.path = ValuePath::kAny;
}

size_t DataFileWriter::ValueLength(const ColumnDesc& column) const {
  if (column.indicator <= 0 || column.buffer.empty()) return 0;
  size_t length = static_cast<size_t>(column.indicator);
  size_t room = column.buffer.size() - 1;  // less the terminator
  return length < room ? length : room;
}

// The classes of all bytes of a value, OR-ed; four lanes keep the loads independent.
uint8_t DataFileWriter::ScanClasses(const char* src, size_t n) const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  uint8_t a = 0, b = 0, c = 0, d = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    a |= classes_[p[i]];
    b |= classes_[p[i + 1]];
    c |= classes_[p[i + 2]];
    d |= classes_[p[i + 3]];
  }
  for (; i < n; ++i) a |= classes_[p[i]];
  return static_cast<uint8_t>(a | b | c | d);
}

// The classes of a CSV character value: the delimiter, or any other byte that matters.
uint8_t DataFileWriter::ScanCsvText(const char* src, size_t n) const {
  size_t i = 0;
  uint8_t found = 0;
#ifdef __SSE2__
  const __m128i delimiter = _mm_set1_epi8(delimiter_);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  int delimiters = 0;
  int others = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    delimiters |= _mm_movemask_epi8(_mm_cmpeq_epi8(x, delimiter));
    others |= _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
  }
  if (delimiters != 0) found |= kDelimiterByte;
  // A line break that is not replaced, or a blank delimiter, is sorted out by the table.
  if (others != 0) found |= ScanClasses(src, i) & ~kDelimiterByte;
#endif
  return found | ScanClasses(src + i, n - i);
}

int DataFileWriter::Flush() {
  if (pending_ == 0) return 0;
  size_t count = pending_;
  pending_ = 0;
  rowStart_ = 0;
  if (WriteBlock(ctx_, file_, rows_.data.get(), count, "Writing to the text file", DataFilePath()) != 0) return -1;
  rowsWritten_ = ctx_.run.rowsExported;
  return 0;
}

// Bytes that do not come from a value (INSERT head, final COMMIT): through the buffer, or
// straight to the file when they are larger than it.
DataFileWriter::Status DataFileWriter::Append(const char* bytes, size_t count) {
  if (pending_ + count > rows_.size && Flush() != 0) return kWriteFailed;
  if (count > rows_.size) {
    return WriteBlock(ctx_, file_, bytes, count, "Writing to the text file", DataFilePath()) == 0 ? kOk : kWriteFailed;
  }
  std::memcpy(rows_.data.get() + pending_, bytes, count);
  pending_ += count;
  return kOk;
}

char* DataFileWriter::CopyTransformed(const char* src, size_t n, char* d, const ColumnPlan& plan) const {
  char point = ctx_.options.decimalPoint;
  for (size_t i = 0; i < n; ++i) {
    char c = src[i];
    uint8_t k = classes_[static_cast<uint8_t>(c)] & plan.mask;
    if (k != 0) {
      if (k & plan.blankMask) {
        c = ' ';
      } else if (k & kEscapeByte) {
        *d++ = '\\';
        if (c == '\t') c = 't';
        if (c == '\r') c = 'r';
        if (c == '\n') c = 'n';
      } else if (k & kPointByte) {
        c = point;
      } else if (k & plan.doubleMask) {
        *d++ = c;
      }
    }
    *d++ = c;
  }
  return d;
}

char* DataFileWriter::WriteRowEnd(char* d) {
  if (ins_) {
    const std::string& terminator = ctx_.options.statementTerminator;
    *d++ = ')';
    std::memcpy(d, terminator.data(), terminator.size());
    d += terminator.size();
    long every = ctx_.options.insertCommitCount;
    commitPending_ = every != 0 && every != -1 && (ctx_.run.rowsExported + 1) % every == 0;
    if (commitPending_) {
      std::memcpy(d, commitText_.data(), commitText_.size());
      d += commitText_.size();
    }
  }
  std::memcpy(d, kRowEnd, sizeof kRowEnd - 1);
  return d + sizeof kRowEnd - 1;
}

// Before a number is written: an infinity or NaN, which no target's number types hold, fails
// the table, or with [data] nonfinite=null becomes NULL and is counted; the digits of a numeric
// without precision are counted for its target type.
DataFileWriter::Status DataFileWriter::CheckNumber(const ColumnPlan& plan) {
  ColumnDesc& column = *plan.column;
  if (column.indicator == SQL_NULL_DATA) return kOk;
  const char* src = column.buffer.data();
  const size_t n = ValueLength(column);
  if (plan.finiteCheck && IsNonFiniteText(src, n)) {
    if (ctx_.options.nonFiniteAsNull) {
      column.indicator = SQL_NULL_DATA;
      ++ctx_.run.nonFiniteNulls;
      return kOk;
    }
    Console& console = ctx_.console;
    console.Progress("Failed");
    console.ReportError(Format("Column %s of row %ld holds %.*s, which the target cannot store (with [data] "
                               "nonfinite=null it is written as NULL)",
                               column.name.c_str(), rowNumber_, static_cast<int>(n), src));
    return kValueRefused;
  }
  if (plan.countDigits && fix_ && n > plan.fieldWidth) {
    // Its field has the described width: a longer value would move the fields after it.
    Console& console = ctx_.console;
    console.Progress("Failed");
    console.ReportError(Format("Column %s of row %ld holds a number of %zu characters, wider than its FIX field of "
                               "%zu: use another format",
                               column.name.c_str(), rowNumber_, n, plan.fieldWidth));
    return kValueRefused;
  }
  if (plan.countDigits) {
    size_t integer = 0;
    size_t scale = 0;
    bool point = false;
    for (size_t i = 0; i < n && src[i] != 'e' && src[i] != 'E'; ++i) {
      if (src[i] == '.') {
        point = true;
      } else if (src[i] >= '0' && src[i] <= '9') {
        ++(point ? scale : integer);
      }
    }
    column.digitsCounted = true;
    if (integer > column.integerDigits) column.integerDigits = integer;
    if (scale > column.scaleDigits) column.scaleDigits = scale;
  }
  return kOk;
}

DataFileWriter::Status DataFileWriter::WriteValue(const ColumnPlan& plan) {
  if (plan.finiteCheck || plan.countDigits) {
    Status status = CheckNumber(plan);
    if (status != kOk) return status;
  }
  switch (plan.path) {
    case ValuePath::kDigits: return WriteDigits(plan);
    case ValuePath::kCsvText: return WriteCsvText(plan);
    default: return WriteAnyValue(plan);
  }
}

// 0 when need bytes fit after the pending ones (written out first when the room the buffer
// keeps for a value of this width is not there), 1 when they are more than the whole
// buffer, -1 when writing out failed.
int DataFileWriter::MakeRoom(size_t fieldWidth, size_t need) {
  bool reserveReached = static_cast<size_t>(rows_.valueReserve) + fieldWidth + pending_ + 3 >= rows_.size;
  if ((reserveReached || pending_ + need > rows_.size) && Flush() != 0) return -1;
  return need > rows_.size ? 1 : 0;
}

// A number, date or time as the driver gives it: copied, quoted when the column says so.
// One that holds a line break after all takes the general way.
DataFileWriter::Status DataFileWriter::WriteDigits(const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  bool isNull = column.indicator == SQL_NULL_DATA;
  size_t n = isNull ? 0 : ValueLength(column);
  if (plan.mask != 0 && (ScanClasses(column.buffer.data(), n) & plan.mask) != 0) return WriteAnyValue(plan);
  char quote = isNull ? 0 : plan.quote;
  size_t need = n + (quote != 0 ? 2 : 0) + (plan.last ? rowEndRoom_ : 1);
  int room = MakeRoom(plan.fieldWidth, need);
  if (room < 0) return kWriteFailed;
  if (room > 0) return WriteAnyValue(plan);
  char* d = rows_.data.get() + pending_;
  if (quote != 0) *d++ = quote;
  std::memcpy(d, column.buffer.data(), n);
  d += n;
  if (quote != 0) *d++ = quote;
  if (plan.last) {
    d = WriteRowEnd(d);
  } else {
    *d++ = delimiter_;
  }
  pending_ = static_cast<size_t>(d - rows_.data.get());
  return kOk;
}

// A CSV character value that needs at most its enclosing quotes; anything else (an empty
// value, quotes to double, line breaks) takes the general way.
DataFileWriter::Status DataFileWriter::WriteCsvText(const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  const char* src = column.buffer.data();
  size_t n = 0;
  uint8_t found = 0;
  if (column.indicator != SQL_NULL_DATA) {
    n = ValueLength(column);
    if (plan.trimBlanks) {
      while (n > 0 && src[n - 1] == ' ') --n;
    }
    if (n == 0) return WriteAnyValue(plan);
    if (plan.mysqlText && (IsNullWord(src, n) || src[n - 1] == ' ')) return WriteAnyValue(plan);
    found = ScanCsvText(src, n) & plan.mask;
    if ((found & ~kDelimiterByte) != 0) return WriteAnyValue(plan);
  }
  size_t quotes = found != 0 ? 2 : 0;
  size_t need = n + quotes + (plan.last ? rowEndRoom_ : 1);
  int room = MakeRoom(n + quotes, need);
  if (room < 0) return kWriteFailed;
  if (room > 0) return WriteAnyValue(plan);
  char* d = rows_.data.get() + pending_;
  if (quotes != 0) *d++ = '"';
  std::memcpy(d, src, n);
  d += n;
  if (quotes != 0) *d++ = '"';
  if (plan.last) {
    d = WriteRowEnd(d);
  } else {
    *d++ = delimiter_;
  }
  pending_ = static_cast<size_t>(d - rows_.data.get());
  return kOk;
}

DataFileWriter::Status DataFileWriter::WriteAnyValue(const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  const char* src = "";
  size_t n = 0;
  bool isNull = false;
  size_t fieldWidth = plan.fieldWidth;

  if (plan.lobText) {
    // As for every inline LOB: what comes before it is written out first, and the value
    // itself goes out at once (its failure reads as a LOB write).
    if (Flush() != 0) return kWriteFailed;
    bool more = false;
    if (!ReadLobTextStart(ctx_, column, plan.index, kInlineLobMemory, lobText_, isNull, more)) return kLobFailed;
    if (more) return WriteLongLobText(plan);
    src = lobText_.data();
    n = lobText_.size();
    if (isNull && mysqlTab_) {
      src = kMysqlNull;
      n = sizeof kMysqlNull - 1;
    }
  } else if (plan.lob) {
    const std::string* reference;
    if (plan.mysqlInline) {
      if (Flush() != 0) return kWriteFailed;
      reference = WriteMysqlBinaryInline(ctx_, file_, column, plan.index, hexBuffer_);
    } else if (plan.lobInline) {
      if (Flush() != 0) return kWriteFailed;
      reference = WriteLobInline(ctx_, file_, column, plan.index, hexBuffer_);
    } else {
      reference = packLobs_ ? lobPack_.Write(ctx_, column, plan.index) : WriteLobFile(ctx_, column, plan.index);
    }
    if (reference == nullptr) return kLobFailed;
    src = reference->data();
    n = reference->size();
  } else if (column.indicator == SQL_NULL_DATA) {
    isNull = true;
    if (ins_) {
      src = "NULL";
      n = kNullTextWidth;
      if (fieldWidth < kNullTextWidth) fieldWidth = kNullTextWidth;
    } else if (mysqlTab_) {
      src = kMysqlNull;
      n = sizeof kMysqlNull - 1;
    }
  } else {
    src = column.buffer.data();
    n = ValueLength(column);
    if (plan.trimBlanks) {
      while (n > 0 && src[n - 1] == ' ') --n;
    }
    if (plan.shortTimestamp && n > kShortTimestampWidth) n = kShortTimestampWidth;
  }

  uint8_t found = 0;
  if (!isNull && plan.mask != 0) found = ScanClasses(src, n) & plan.mask;
  size_t doubled = 0;
  if (found & plan.doubleMask) {
    for (size_t i = 0; i < n; ++i) doubled += (classes_[static_cast<uint8_t>(src[i])] & plan.doubleMask) != 0;
  }

  char quote = isNull ? 0 : plan.quote;
  if (plan.quoteOnPoint && (found & kPointByte)) quote = '"';
  const char* literal = nullptr;
  // A MySQL-target text of blanks only gets one blank more, which its LOAD DATA file takes
  // off again: one blank in quotes stands for the empty text.
  const bool extraBlank = plan.mysqlText && !isNull && AllBlanks(src, n);
  if (extraBlank) {
    quote = '"';
    fieldWidth = n + 3;
  } else if (plan.csvText) {
    // For the MySQL target an empty LOB is one blank in quotes, as other empty texts are: its
    // LOAD DATA file reads an empty field as NULL.
    if (isNull || (plan.lobText && n == 0 && !ctx_.options.Target().loadDataRules)) {
      fieldWidth = 0;
    } else if (n == 0) {
      literal = kEmptyCsvValue;
      fieldWidth = sizeof kEmptyCsvValue - 1;
    } else if ((found & csvQuoteMask_) || (plan.mysqlText && IsNullWord(src, n))) {
      quote = '"';
      fieldWidth = n + doubled + 2;
    } else {
      fieldWidth = n;
    }
  }

  // The exact size of what this value writes: a value whose doubled quotes or reference
  // outgrow the room kept for its width still goes whole, after the pending bytes; one
  // larger than the whole buffer is formed apart and written directly.
  size_t body = literal != nullptr ? sizeof kEmptyCsvValue - 1 : n + doubled + (extraBlank ? 1 : 0);
  // FIX fields are counted in characters, so a value of multibyte characters keeps the
  // fields after it in place; an inline LOB is followed by its whole (empty) reference field.
  size_t padding = 0;
  if (fix_) {
    size_t width = plan.lobText ? 0 : DisplayWidth(src, n);
    if (literal == nullptr && width < fieldWidth) padding = fieldWidth - width;
  }
  size_t need = (quote != 0 ? 2 : 0) + body + padding + (plan.last ? rowEndRoom_ : 1);
  int room = MakeRoom(fieldWidth, need);
  if (room < 0) return kWriteFailed;
  bool apart = room > 0;
  if (apart) scratch_.resize(need);
  char* start = apart ? scratch_.data() : rows_.data.get() + pending_;
  char* d = start;

  if (quote != 0) *d++ = quote;
  if (extraBlank) *d++ = ' ';
  if (literal != nullptr) {
    std::memcpy(d, literal, body);
    d += body;
  } else if ((found & (plan.blankMask | kPointByte | plan.doubleMask)) == 0) {
    // Nothing to replace or double (a delimiter only makes the quotes).
    if (n != 0) std::memcpy(d, src, n);
    d += n;
  } else {
    d = CopyTransformed(src, n, d, plan);
  }
  if (quote != 0) *d++ = quote;
  if (padding != 0) {
    std::memset(d, ' ', padding);
    d += padding;
  }
  if (plan.last) {
    d = WriteRowEnd(d);
  } else {
    *d++ = delimiter_;
  }

  size_t written = static_cast<size_t>(d - start);
  const char* context = plan.lobText ? kLobWriteContext : "Writing to the text file";
  if (apart) return WriteBlock(ctx_, file_, start, written, context) == 0 ? kOk : kLobFailed;
  pending_ += written;
  if (plan.lobText) {
    pending_ = 0;
    rowStart_ = 0;
    if (WriteBlock(ctx_, file_, rows_.data.get(), written, context) != 0) return kLobFailed;
  }
  return kOk;
}

// Writes part of a long character LOB straight to the file, with the value rules applied.
int DataFileWriter::WriteLobPiece(const char* src, size_t n, bool transform, const ColumnPlan& plan) {
  while (n > 0) {
    size_t take = n < kLobChunkSize ? n : kLobChunkSize;
    const char* out = src;
    size_t count = take;
    if (transform) {
      // A byte becomes at most two.
      if (pieceBuffer_.size() < 2 * kLobChunkSize) pieceBuffer_.resize(2 * kLobChunkSize);
      count = static_cast<size_t>(CopyTransformed(src, take, pieceBuffer_.data(), plan) - pieceBuffer_.data());
      out = pieceBuffer_.data();
    }
    if (WriteBlock(ctx_, file_, out, count, kLobWriteContext) != 0) return -1;
    src += take;
    n -= take;
  }
  return 0;
}

// A character LOB longer than kInlineLobMemory: the rest of it goes to a spill file while
// its bytes are scanned, so that it is quoted as a value held whole would be; then it is
// written out in chunks. Memory stays at a few chunks whatever the size of the value.
DataFileWriter::Status DataFileWriter::WriteLongLobText(const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  Console& console = ctx_.console;
  auto osFailure = [&](int err) {
    console.Progress("Failed");
    console.ReportError(console.OsErrorText(kLobWriteContext, err));
    return kLobFailed;
  };
  SpillFile spill;
  if (spill.Open(ctx_.options.outDir) != 0) return osFailure(errno);
  uint8_t found = plan.mask != 0 ? ScanClasses(lobText_.data(), lobText_.size()) & plan.mask : 0;
  for (;;) {
    size_t count = 0;
    bool last = false;
    bool isNull = false;
    if (!ReadLobTextChunk(ctx_, column, plan.index, count, last, isNull)) return kLobFailed;
    if (count != 0) {
      if (plan.mask != 0) found |= ScanClasses(column.buffer.data(), count) & plan.mask;
      if (spill.Write(column.buffer.data(), count) != 0) return osFailure(errno);
    }
    if (last) break;
  }
  if (spill.Rewind() != 0) return osFailure(errno);

  // The rules of WriteAnyValue for a value that is not empty and not NULL.
  char quote = plan.quote;
  if (plan.quoteOnPoint && (found & kPointByte)) quote = '"';
  if (plan.csvText && (found & csvQuoteMask_)) quote = '"';
  const bool transform = (found & (kLineBreakByte | kTabByte | kPointByte | plan.doubleMask)) != 0;
  if (quote != 0 && WriteBlock(ctx_, file_, &quote, 1, kLobWriteContext) != 0) return kLobFailed;
  if (WriteLobPiece(lobText_.data(), lobText_.size(), transform, plan) != 0) return kLobFailed;
  std::vector<char>& chunk = lobReadBuffer_;
  chunk.resize(kLobChunkSize);
  for (;;) {
    ssize_t n = spill.Read(chunk.data(), chunk.size());
    if (n < 0) return osFailure(errno);
    if (n == 0) break;
    if (WriteLobPiece(chunk.data(), static_cast<size_t>(n), transform, plan) != 0) return kLobFailed;
  }
  if (quote != 0 && WriteBlock(ctx_, file_, &quote, 1, kLobWriteContext) != 0) return kLobFailed;
  // FIX: an inline LOB is followed by its whole (empty) reference field.
  if (fix_) {
    static const std::string kBlanks(4096, ' ');
    for (size_t left = plan.fieldWidth; left > 0;) {
      size_t take = left < kBlanks.size() ? left : kBlanks.size();
      if (WriteBlock(ctx_, file_, kBlanks.data(), take, kLobWriteContext) != 0) return kLobFailed;
      left -= take;
    }
  }
  char* start = rows_.data.get();
  char* d = plan.last ? WriteRowEnd(start) : start;
  if (!plan.last) *d++ = delimiter_;
  pending_ = 0;
  rowStart_ = 0;
  if (WriteBlock(ctx_, file_, start, static_cast<size_t>(d - start), kLobWriteContext) != 0) return kLobFailed;
  return kOk;
}

DataFileWriter::Status DataFileWriter::WriteRow() {
  if (ins_) {
    const std::string& prefix = rows_.insertPrefix;
    if (prefix.size() + pending_ + 1 >= rows_.size && Flush() != 0) return kWriteFailed;
    Status status = Append(prefix.data(), prefix.size());
    if (status != kOk) return status;
  }
  for (const ColumnPlan& plan : plans_) {
    Status status = WriteValue(plan);
    if (status != kOk) return status;
  }
  return kOk;
}

void DataFileWriter::CloseQuietly() { (void)file_.Close(); }

// The fetch failed between rows: the whole rows formed so far still reach the file.
// row counts the rows of the result from 1.
int DataFileWriter::FetchFailed(long row) {
  Console& console = ctx_.console;
  console.Progress("Failed");
  const OdbcSource& source = ctx_.source;
  if (source.truncatedColumn >= 0 && static_cast<size_t>(source.truncatedColumn) < source.columns.size()) {
    const ColumnDesc& c = source.columns[static_cast<size_t>(source.truncatedColumn)];
    console.ReportError(source.ErrorText() +
                        Format("\nThe value of column %s in row %ld does not fit its %lu bytes",
                               OneLine(c.name).c_str(), row, static_cast<unsigned long>(c.buffer.size() - 1)));
  } else {
    console.ReportError(source.ErrorText());
  }
  WriteColumnTrace(ctx_);
  if (file_.Write(rows_.data.get(), pending_) == 0 && file_.Close() == 0) rowsWritten_ = ctx_.run.rowsExported;
  CloseQuietly();
  ctx_.run.rowsExported = rowsWritten_;
  return -1;
}

// A value could not be written: the file keeps the whole rows before the failed one.
int DataFileWriter::EndedAfterFailure(Status status) {
  if ((status == kLobFailed || status == kValueRefused) && file_.Write(rows_.data.get(), rowStart_) == 0 &&
      file_.Close() == 0) {
    rowsWritten_ = ctx_.run.rowsExported;
  }
  CloseQuietly();
  ctx_.run.rowsExported = rowsWritten_;
  ctx_.run.runTimestamp = std::time(nullptr);
  return -1;
}

int DataFileWriter::Run() {
  const RunOptions& options = ctx_.options;
  Console& console = ctx_.console;
  RunState& run = ctx_.run;

  console.Progress("\nExporting rows...");
  // A table that fails before its first row reports no rows, not the previous table's.
  run.rowsExported = 0;
  run.nonFiniteNulls = 0;
  ins_ = options.outFormat == kFormatIns;
  fix_ = options.outFormat == kFormatFix;
  packLobs_ = options.PacksLobs();
  mysqlTab_ = MysqlEscapedTab(options);
  mysqlCsv_ = options.Target().loadDataRules && options.outFormat == kFormatCsv;
  delimiter_ = options.columnDelimiter;
  std::string path = DataFilePath();
  // Only the LOB columns the file carries count: excluded ones (/EXC) are never written.
  const auto& columns = ctx_.source.columns;
  const bool writesLob = std::any_of(columns.begin(), columns.end(),
                                     [](const ColumnDesc& c) { return c.isLob && !c.excluded; });
  if (ins_ && writesLob) {
    console.Progress("Failed");
    console.ReportError("Cannot generate INSERT statements for the LOB columns");
    return -1;
  }
  if (fix_ && options.Target().loadDataRules) {
    // A LOB value goes into the row whole, so only the last field can be one: the fields
    // after a LOB would have no fixed position for LOAD DATA to read them from.
    const OdbcSource& source = ctx_.source;
    for (int i = 0; i + 1 < ctx_.table.lastColumn && i < source.columnCount; ++i) {
      const ColumnDesc& column = source.columns[i];
      if (column.excluded || !column.isLob) continue;
      console.Progress("Failed");
      console.ReportError(Format("A FIX file for MySQL holds one LOB column, the last field: exclude "
                                 "the column %s (/EXC) or use another format", column.name.c_str()));
      return -1;
    }
  }
  (void)MakeDirectory(options.outDir);
  if (file_.CreateAside(path) != 0) {
    int err = errno;
    console.Progress("Failed");
    console.ReportOsError("Creating text file", err, path);
    return -1;
  }
  // Rows are written in blocks: what a write took is in the file, so that a table that fails
  // reports the rows that reached it.
  file_.Unbuffered();
  PlanColumns();

  pending_ = 0;
  rowStart_ = 0;
  run.rowsExported = 0;
  rowsWritten_ = 0;
  run.nonFiniteNulls = 0;
  long skipped = 0;
  commitPending_ = false;
  run.startTime = std::time(nullptr);
  // On a terminal the row count shows live; the loop itself only compares a counter.
  long liveDue = console.live().Begin(options.rowCount);

  for (;;) {
    SQLRETURN rc = ctx_.source.Fetch();
    if (rc == SQL_NO_DATA) break;
    if (rc != SQL_SUCCESS) return FetchFailed(skipped + run.rowsExported + 1);
    if (skipped + 1 < options.startRow) {
      ++skipped;
      continue;
    }
    if (options.rowCount != -1 && run.rowsExported == options.rowCount) break;
    rowNumber_ = skipped + run.rowsExported + 1;
    Status status = WriteRow();
    if (status != kOk) return EndedAfterFailure(status);
    ++run.rowsExported;
    if (run.rowsExported >= liveDue) liveDue = console.live().Tick(run.rowsExported);
    rowStart_ = pending_;
    // Whole rows go out in blocks of a few megabytes: the buffer keeps its room for the
    // widest rows, but only its first blocks are ever touched, and they stay in the cache.
    if (pending_ >= kWriteBlock) {
      if (Flush() != 0) return EndedAfterFailure(kWriteFailed);
    }
  }

  long every = options.insertCommitCount;
  if (ins_ && run.rowsExported != 0 && !commitPending_ && every != 0 && every != -1) {
    std::string commit = "COMMIT" + options.statementTerminator;
    if (Append(commit.data(), commit.size()) != kOk) {
      CloseQuietly();
      run.rowsExported = rowsWritten_;
      return -1;
    }
  }
  if (Flush() != 0) {
    CloseQuietly();
    run.rowsExported = rowsWritten_;
    return -1;
  }
  if (lobPack_.Close(ctx_) != 0) {
    CloseQuietly();
    run.rowsExported = rowsWritten_;
    return -1;
  }
  if (file_.Close() != 0) {
    int err = errno;
    run.rowsExported = rowsWritten_;
    console.Progress("Failed");
    console.ReportOsError("Writing to the text file", err, path);
    return -1;
  }
  run.runTimestamp = std::time(nullptr);
  console.Progress(Format("Ok (%ld rows exported)", run.rowsExported));
  if (run.nonFiniteNulls != 0) {
    console.Progress(Format("\n%ld infinite or NaN values written as NULL ([data] nonfinite=null)", run.nonFiniteNulls));
  }
  return 0;
}

}  // namespace

void QuoteCsvValue(std::string_view text, bool isNull, char delimiter, std::string& out) {
  out.clear();
  if (isNull) return;
  if (text.empty()) {
    out = kEmptyCsvValue;
    return;
  }
  if (text.find(delimiter) == std::string_view::npos && text.find('"') == std::string_view::npos) {
    out = text;
    return;
  }
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    out += c;
    if (c == '"') out += c;
  }
  out += '"';
}

int WriteBlock(RunContext& ctx, OutputFile& file, const char* bytes, size_t count, const char* context,
               const std::string& path) {
  if (file.Write(bytes, count) == 0) return 0;
  int err = errno;
  ctx.console.Progress("Failed");
  if (path.empty()) {
    ctx.console.ReportError(ctx.console.OsErrorText(context, err));
  } else {
    ctx.console.ReportOsError(context, err, path);
  }
  return -1;
}

std::string BuildInsertPrefix(const RunContext& ctx) {
  // The table name as the DDL writes it, so names with blanks or reserved words stay valid.
  std::string table = OutputTableReference(ctx.source, ctx.table, ctx.options.target);
  std::string prefix = Format("INSERT INTO %s (", table.c_str());
  const OdbcSource& source = ctx.source;
  for (int i = 0; i < ctx.table.lastColumn && i < source.columnCount; ++i) {
    const ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    prefix += QuoteIdentifier(column.name, ctx.options.target);
    prefix += i + 1 == ctx.table.lastColumn ? ")\n   VALUES (" : ", ";
  }
  return prefix;
}

int PrepareRowBuffer(RunContext& ctx, RowBuffer& rows) {
  RunOptions& options = ctx.options;
  OdbcSource& source = ctx.source;
  RunState& run = ctx.run;

  // For the MySQL target floats are formatted here, with a text that reads back as the same
  // number: a driver's text may have fewer digits than the value needs.
  const bool mysql = options.Target().loadDataRules;
  source.exactFloats = mysql;
  SQLRETURN rc = source.BindColumns(options.excludeColumns ? &*options.excludeColumns : nullptr,
                                    !options.odbcFloatConversion || mysql);
  if (rc != SQL_SUCCESS) {
    ctx.console.ReportError(source.ErrorText());
    return -1;
  }

  uint64_t width = 0;
  bool widthOverflow = false;
  short lastColumn = 0;
  short lastNonLobColumn = 0;
  for (int i = 0; i < source.columnCount; ++i) {
    const ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    short position = static_cast<short>(i + 1);
    if (!column.isLob) {
      widthOverflow |= !AddChecked(width, column.bufferLength);
      lastNonLobColumn = position;
    }
    if (options.Target().readsNullCharColumns) {
      bool fixed = options.outFormat == kFormatFix || options.outFormat == kFormatAuto;
      if (fixed && column.nullable == SQL_NO_NULLS && (column.sqlType == SQL_CHAR || column.sqlType == SQL_WCHAR) &&
          !run.decodeNullChar && DecodeNullCharSetting(ctx.settings)) {
        run.decodeNullCharDirect = true;
        run.decodeNullChar = true;
      }
      bool longText = column.sqlType == SQL_VARCHAR ||
                      (column.sqlType == SQL_LONGVARCHAR && column.columnSize < kOracleLongVarcharLimit);
      if (longText && column.columnSize > kOracleLongVarcharWidth) run.longVarcharSeen = true;
    }
    lastColumn = position;
  }
  ctx.table.lastColumn = lastColumn;
  ctx.table.lastNonLobColumn = lastNonLobColumn;
  if (lastColumn == 0) {
    // Rows without a value would be empty lines or INSERT heads without an end.
    ctx.console.ReportError("All columns of the result set are excluded");
    return -1;
  }
  run.rowBufferSize = static_cast<unsigned long>(width);
  if (options.ddlOnly) return 0;

  uint64_t columnCount = static_cast<uint64_t>(source.columnCount);
  widthOverflow |= !MulChecked(width, 2) || !AddChecked(width, columnCount + 1);
  rows.insertPrefix.clear();
  rows.valueReserve = 0;
  if (options.outFormat == kFormatIns) {
    rows.insertPrefix = BuildInsertPrefix(ctx);
    rows.valueReserve = kInsertValueReserve;
    widthOverflow |= !AddChecked(width, rows.insertPrefix.size()) ||
                     !AddChecked(width, columnCount * kInsertRoomPerColumn);
  }
  if (widthOverflow || !AllocateRowBuffer(options.prefetchRows, width, rows)) {
    ctx.console.ReportError(ctx.console.OsErrorText("Data buffer allocation failed.", ENOMEM));
    ctx.console.PrintResponse("Possibly row prefetch count is very large.");
    return -1;
  }
  run.rowBufferSize = static_cast<unsigned long>(rows.size);
  return 0;
}

int ExportRows(RunContext& ctx, RowBuffer& rows) {
  DataFileWriter writer(ctx, rows);
  return writer.Run();
}

}  // namespace tavro
