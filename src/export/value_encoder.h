// The encoders of the data file formats. Each format (CSV, TAB, FIX, INSERT statements) holds
// its value rules in a file of its own (csv_encoder.cpp, tab_encoder.cpp, fix_encoder.cpp,
// ins_encoder.cpp); the data file writer takes one per table from the table of formats
// (EncoderFor), lets it plan the table and each column once, and then hands every value to
// the function the column's plan names. A target's own escapes come from its row
// (TargetDbms::values), never from a test of which target it is.
//
// The encoders form the bytes of a value in RowOutput, the writer's buffer of formed rows:
// room is asked for the exact size first, so a value never splits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/files.h"
#include "source/run_context.h"
#include "targets/targets.h"

namespace tavro {

// What a byte means for the value rules of a table; each column keeps the classes that
// apply to it.
constexpr uint8_t kDelimiterByte = 1;    // CSV: the column delimiter
constexpr uint8_t kDoubleQuoteByte = 2;  // CSV: a double quote, written twice inside quotes
constexpr uint8_t kLineBreakByte = 4;    // CR or LF, written as a blank
constexpr uint8_t kSingleQuoteByte = 8;  // INS: a single quote (or a target's escape), written twice
constexpr uint8_t kPointByte = 16;       // float: "." or ",", written as the decimal point
constexpr uint8_t kTabByte = 32;         // TAB: a tab inside a value, written as a blank
constexpr uint8_t kEscapeByte = 64;      // TAB: a byte the target reads behind a backslash

// Results of writing a value: the failed step has reported itself.
enum class ValueStatus { kOk = 0, kWriteFailed = -1, kLobFailed = -2, kValueRefused = -3 };

struct TableRules;
struct ColumnPlan;
class RowOutput;

// A value the writer hands over: a LOB's reference, or a character LOB read whole.
struct ValueText {
  const char* src = "";
  size_t n = 0;
  bool isNull = false;
};

// Writes the current row's value of a column from its bound buffer.
using EncodeColumnFn = ValueStatus (*)(RowOutput& out, const TableRules& rules, const ColumnPlan& plan);
// Writes a value the writer has read for the column (LOB columns, and the general way of
// the columns' own functions).
using EncodeTextFn = ValueStatus (*)(RowOutput& out, const TableRules& rules, const ColumnPlan& plan,
                                     const ValueText& value);

// How one column's values are written, decided once before the first row: the writer fills
// the facts of the column, the format's encoder its rules.
struct ColumnPlan {
  ColumnDesc* column = nullptr;
  int index = 0;             // from 0, as the source numbers LOB columns
  bool last = false;         // the column at lastColumn
  bool lob = false;
  bool lobInline = false;    // into the data file rather than a LOB file
  bool lobText = false;      // a character LOB written inline: read whole, then the value rules
  bool shortTimestamp = false;
  bool finiteCheck = false;  // a number type: an infinity or NaN is refused or written as NULL
  bool countDigits = false;  // a numeric without precision: its digits are counted for the DDL
  size_t fieldWidth = 0;     // bufferLength, 19 for short timestamps, 130 for LOBs

  // ---- the format's rules for the column
  EncodeColumnFn encode = nullptr;  // a value from the bound buffer
  EncodeTextFn encodeText = nullptr;  // a value the writer hands over
  bool trimBlanks = false;   // trailing blanks go
  bool csvText = false;      // CSV quoting applies
  bool quoteOnPoint = false; // CSV float whose decimal point is the delimiter: quoted when it has one
  bool quotesNullWord = false;   // CSV text: the word NULL stands in quotes
  bool marksBlankText = false;   // CSV text: blanks only get one blank more, in quotes
  bool refusesWider = false; // a number wider than its field fails the table (FIX)
  bool binaryInline = false; // a binary LOB written inline as hexadecimal text in its field
  char quote = 0;            // quote around a non-NULL value
  uint8_t mask = 0;          // byte classes that matter for the column
  uint8_t doubleMask = 0;    // byte classes written twice
  uint8_t blankMask = kLineBreakByte | kTabByte;  // byte classes written as a blank
  size_t lobTrailer = 0;     // blanks after a character LOB written inline (its empty reference field)
  const char* binaryNull = "";   // a NULL binary LOB written inline
  const char* binaryEmpty = "";  // an empty one
  const char* binaryPrefix = ""; // before the hexadecimal text of one that is not NULL
  const char* valuePrefix = "";  // before a value that is not NULL (the target's binary prefix
                                 // before the hexadecimal text of a binary column)
  const char* endOfData = nullptr;  // a text holding a line that is only this fails the table
};

// The rules of one table's data file, decided once by the encoder of its format.
struct TableRules {
  uint8_t classes[256] = {};
  uint8_t csvQuoteMask = 0;  // classes that make a CSV text need quotes
  char delimiter = ',';
  char point = 0;            // the decimal point of floats (/DECPT), or 0 to keep it
  bool replaceBreaks = false;  // line breaks become blanks
  const TargetDbms* target = nullptr;
  const ValueEscapes* escapes = nullptr;  // the target's, or the plain rules
  char escapeLetter[256] = {};  // TAB: the letter after the backslash of an escaped byte
  const char* nullText = "";    // a NULL value of a column
  size_t nullLength = 0;
  const char* emptyText = "";   // CSV: the empty text
  size_t emptyLength = 0;
  bool emptyLobAsText = false;  // CSV: an empty character LOB is the empty text too
  std::string binaryPrefix;     // the target's text before a binary value, as the format writes it
};

// The facts of the table an encoder plans from.
struct TableFacts {
  const RunOptions& options;
  const TargetDbms& target;
};

// The buffer of formed rows of one table: values go in at pending, whole rows are written
// out in blocks. The writer (data_file.cpp) owns it and writes it out.
class RowOutput {
 public:
  // 0 when need bytes fit after the pending ones (written out first when the room the buffer
  // keeps for a value of this width is not there), 1 when they are more than the whole
  // buffer and must be formed apart (Apart), -1 when writing out failed.
  int MakeRoom(size_t fieldWidth, size_t need) {
    bool reserveReached = static_cast<size_t>(valueReserve) + fieldWidth + pending + 3 >= size;
    if ((reserveReached || pending + need > size) && Flush() != 0) return -1;
    return need > size ? 1 : 0;
  }
  char* At() { return data + pending; }
  // Room for a value larger than the whole buffer.
  char* Apart(size_t need) {
    scratch.resize(need);
    return scratch.data();
  }
  // A value formed at At() ends at end.
  void Advance(char* end) { pending = static_cast<size_t>(end - data); }

  // After a value: the delimiter, or the end of the row.
  char* EndValue(char* d, bool last) {
    if (!last) {
      *d++ = delimiter;
      return d;
    }
    return EndRow(d);
  }
  char* EndRow(char* d) {
    if (!rowClose.empty()) {
      std::memcpy(d, rowClose.data(), rowClose.size());
      d += rowClose.size();
      commitPending = commitEvery != 0 && (*rowsDone + 1) % commitEvery == 0;
      if (commitPending) {
        std::memcpy(d, commitText.data(), commitText.size());
        d += commitText.size();
      }
    }
    std::memcpy(d, "\r\n", 2);
    return d + 2;
  }

  // A value formed from start to end: at At(), or apart. A character LOB inline and a value
  // formed apart go out at once (their failure reads as a LOB write).
  ValueStatus Put(char* start, char* end, bool apart, bool lobText);

  // Writes out the pending bytes; -1 after reporting a failure.
  [[nodiscard]] int Flush();

  char* data = nullptr;
  size_t size = 0;
  size_t pending = 0;        // bytes formed, not yet written
  size_t rowStart = 0;       // where the current row begins; 0 once it was split
  long valueReserve = 0;     // extra room kept free per value
  char delimiter = ',';
  size_t rowEndRoom = 2;     // the most bytes a row end takes
  std::string rowHead;       // before the first value of every row (INS)
  std::string rowClose;      // before the line end of every row (INS)
  long commitEvery = 0;      // a COMMIT after every so many rows (INS), or 0
  std::string commitText;    // that COMMIT with its line break and terminator
  bool commitPending = false;  // the last row ended with a COMMIT
  const long* rowsDone = nullptr;  // rows of the table written before the current one
  long rowsWritten = 0;      // whole rows handed to the file so far
  std::string scratch;       // a value larger than the whole buffer is formed here

  // Where the buffer goes; used only to write out.
  TableRun* ctx = nullptr;
  OutputFile* file = nullptr;
  std::string path;
};

// One data file format: its value rules, chosen once per table.
struct FormatEncoder {
  OutFormat format;
  const char* name;
  // Fills the rules of a table (its byte classes, NULL and empty texts, row framing).
  void (*planTable)(TableRules& rules, RowOutput& out, const TableFacts& facts);
  // Fills the format's rules of a column whose facts the writer has filled.
  void (*planColumn)(ColumnPlan& plan, const TableRules& rules, const TableFacts& facts);
  // Refuses a table the format cannot hold, after reporting it; nullptr: every table.
  int (*checkTable)(TableRun& ctx);
  // The head of every row (the INSERT head), or nullptr for none.
  std::string (*rowHead)(const TableRun& ctx);
  long valueReserve;      // extra room the buffer keeps free per value
  size_t roomPerColumn;   // extra room a row takes per column
};

// The encoder of a format (AUTO: CSV's, until the table decides).
const FormatEncoder& EncoderFor(OutFormat format);

// The encoders' shared parts (value_encoder.cpp).

// The types whose values are numbers (bare in an INSERT).
bool IsNumberType(SQLSMALLINT t);

// The classes of all bytes of a value, OR-ed; four lanes keep the loads independent.
inline uint8_t ScanClasses(const uint8_t* classes, const char* src, size_t n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  uint8_t a = 0, b = 0, c = 0, d = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    a |= classes[p[i]];
    b |= classes[p[i + 1]];
    c |= classes[p[i + 2]];
    d |= classes[p[i + 3]];
  }
  for (; i < n; ++i) a |= classes[p[i]];
  return static_cast<uint8_t>(a | b | c | d);
}

// The length of the fetched value of a column (0 for NULL).
inline size_t ValueLength(const ColumnDesc& column) {
  if (column.indicator <= 0 || column.buffer.empty()) return 0;
  size_t length = static_cast<size_t>(column.indicator);
  size_t room = column.buffer.size() - 1;  // less the terminator
  return length < room ? length : room;
}

// A column's value from its bound buffer, as the general way of each format takes it.
ValueText ColumnValue(const ColumnPlan& plan);

// The common planning of every format: the byte classes of line breaks and the decimal point.
void PlanCommonTable(TableRules& rules, RowOutput& out, const TableFacts& facts);
// The common rules of a column: line breaks and points.
void PlanCommonColumn(ColumnPlan& plan, const TableRules& rules, const TableFacts& facts);

// The shape of one value as its format decided it.
struct ValueShape {
  const char* src = "";
  size_t n = 0;
  uint8_t found = 0;        // classes among its bytes that matter
  size_t doubled = 0;       // bytes written twice
  char quote = 0;
  bool extraBlank = false;  // one blank more inside the quotes
  const char* literal = nullptr;  // written instead of the value
  size_t literalLength = 0;
  const char* prefix = "";  // written before the value, inside its quotes
  size_t prefixLength = 0;
  size_t padding = 0;       // blanks after it
  size_t fieldWidth = 0;    // the width the buffer keeps room for
};

// The shape of a value before its format's own rules: its bytes, the classes among them,
// the bytes written twice, the column's quote (none for NULL) and field width.
ValueShape ShapeOf(const TableRules& rules, const ColumnPlan& plan, const ValueText& value);
// Writes a value of the given shape, and its delimiter or row end.
ValueStatus WriteShaped(RowOutput& out, const TableRules& rules, const ColumnPlan& plan, const ValueShape& shape);
// Copies n bytes with the column's byte rules; d has room for 2 * n.
char* CopyTransformed(const TableRules& rules, const ColumnPlan& plan, const char* src, size_t n, char* d);
// The classes of a long character LOB's bytes, read in pieces: OR-ed over the pieces.
inline uint8_t ScanPiece(const TableRules& rules, const ColumnPlan& plan, const char* src, size_t n) {
  return plan.mask != 0 ? ScanClasses(rules.classes, src, n) & plan.mask : 0;
}
// The quote of a long character LOB whose bytes hold the classes found.
char LongTextQuote(const TableRules& rules, const ColumnPlan& plan, uint8_t found);
// True when the bytes of such a LOB go through CopyTransformed.
bool LongTextTransforms(const ColumnPlan& plan, uint8_t found);
// True when the column's values take the plain way: copied as they come.
bool TakesDigitsWay(const ColumnPlan& plan, const TableFacts& facts);
// A number, date or time as the driver gives it: copied, quoted when the column says so;
// one that holds a byte of its classes, or does not fit, takes the format's general way.
ValueStatus EncodeDigits(RowOutput& out, const TableRules& rules, const ColumnPlan& plan);
// The general way of a column: its value handed to the format's text encoder.
ValueStatus EncodeColumnText(RowOutput& out, const TableRules& rules, const ColumnPlan& plan);

// True when the text holds a line that is only `marker` (after a LF, up to a LF or CR LF):
// a loader that reads such a line as the end of its data would stop there.
bool HoldsEndOfDataLine(const char* src, size_t n, std::string_view marker);

// The same for a text read in pieces (a long LOB); the marker is at most kMarkerLimit bytes.
class EndOfDataScan {
 public:
  static constexpr size_t kMarkerLimit = 8;
  explicit EndOfDataScan(std::string_view marker) : marker_(marker.substr(0, kMarkerLimit)) {}
  // True once a piece so far, with those before it, held such a line.
  bool Found(const char* src, size_t n);

 private:
  std::string_view marker_;
  char tail_[kMarkerLimit + 3] = {};  // the last bytes of the pieces so far, that a line may start in
  size_t tailLength_ = 0;
  bool found_ = false;
};

// The spelling of an infinity or NaN text for a target whose number types hold them
// ("Infinity", "-Infinity", "NaN"); nullptr for any other text.
const char* NonFiniteSpelling(const char* text, size_t length);

// The encoders of the formats, as the table of formats lists them.
extern const FormatEncoder kCsvEncoder;
extern const FormatEncoder kTabEncoder;
extern const FormatEncoder kFixEncoder;
extern const FormatEncoder kInsEncoder;

}  // namespace tavro
