#include "export/value_encoder.h"

#include "source/dbms_quirks.h"
#include "source/field_layout.h"

namespace tavro {

namespace {

// The rules of a target whose loader reads the formats as they are.
constexpr ValueEscapes kPlainValues = {};

// Types whose text is digits, signs, points, blanks and date or time separators: outside FIX
// and INS they are copied as they come unless a value holds a line break.
bool HoldsPlainDigits(SQLSMALLINT t) {
  return IsNumberType(t) || IsDateType(t) || IsTimeType(t) || IsTimestampType(t);
}

}  // namespace

bool IsNumberType(SQLSMALLINT t) {
  switch (t) {
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT:
    case SQL_REAL: case SQL_DOUBLE: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT:
      return true;
    default:
      return false;
  }
}

const FormatEncoder& EncoderFor(OutFormat format) {
  // The table of formats.
  static const FormatEncoder* const kFormats[] = {&kCsvEncoder, &kFixEncoder, &kTabEncoder, &kCsvEncoder,
                                                  &kInsEncoder};
  static_assert(kFormatCsv == 0 && kFormatFix == 1 && kFormatTab == 2 && kFormatAuto == 3 && kFormatIns == 4);
  if (format < 0 || static_cast<size_t>(format) >= sizeof kFormats / sizeof kFormats[0]) return kCsvEncoder;
  return *kFormats[format];
}

ValueText ColumnValue(const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  ValueText value;
  if (column.indicator == SQL_NULL_DATA) {
    value.isNull = true;
    return value;
  }
  value.src = column.buffer.data();
  value.n = ValueLength(column);
  if (plan.trimBlanks) {
    while (value.n > 0 && value.src[value.n - 1] == ' ') --value.n;
  }
  if (plan.shortTimestamp && value.n > kShortTimestampWidth) value.n = kShortTimestampWidth;
  return value;
}

void PlanCommonTable(TableRules& rules, RowOutput& out, const TableFacts& facts) {
  const RunOptions& options = facts.options;
  rules.target = &facts.target;
  rules.escapes = facts.target.values != nullptr ? facts.target.values : &kPlainValues;
  rules.delimiter = options.columnDelimiter;
  out.delimiter = options.columnDelimiter;
  rules.point = options.decimalPoint;
  rules.replaceBreaks = !facts.target.keepsLineBreaks;
  if (rules.replaceBreaks) {
    rules.classes[static_cast<uint8_t>('\r')] |= kLineBreakByte;
    rules.classes[static_cast<uint8_t>('\n')] |= kLineBreakByte;
  }
  if (options.decimalPoint != 0) {
    rules.classes[static_cast<uint8_t>('.')] |= kPointByte;
    rules.classes[static_cast<uint8_t>(',')] |= kPointByte;
  }
  out.rowEndRoom = 2;
  if (rules.escapes->binaryPrefix != nullptr) rules.binaryPrefix = rules.escapes->binaryPrefix;
}

void PlanCommonColumn(ColumnPlan& plan, const TableRules& rules, const TableFacts& facts) {
  // A LOB's reference or hexadecimal text has no byte to replace.
  if (plan.lob && !plan.lobText) return;
  // The driver's hexadecimal text of a binary value is the target's binary text after its
  // prefix (TAB: with its escapes).
  if (!plan.lob && IsBinaryType(plan.column->sqlType)) plan.valuePrefix = rules.binaryPrefix.c_str();
  // A line break becomes a blank in a value of any type: a source without strict types
  // (SQLite3) hands out whatever text a number or date column holds.
  if (rules.replaceBreaks) plan.mask |= kLineBreakByte;
  if (!plan.lob && facts.options.decimalPoint != 0 && IsFloatType(plan.column->sqlType)) plan.mask |= kPointByte;
}

bool TakesDigitsWay(const ColumnPlan& plan, const TableFacts& facts) {
  SQLSMALLINT type = plan.column->sqlType;
  bool point = facts.options.decimalPoint != 0 && IsFloatType(type);
  return HoldsPlainDigits(type) && !plan.shortTimestamp && !point;
}

ValueShape ShapeOf(const TableRules& rules, const ColumnPlan& plan, const ValueText& value) {
  ValueShape shape;
  shape.src = value.src;
  shape.n = value.n;
  shape.fieldWidth = plan.fieldWidth;
  if (value.isNull) return shape;
  shape.quote = plan.quote;
  shape.prefix = plan.valuePrefix;
  shape.prefixLength = std::char_traits<char>::length(plan.valuePrefix);
  if (plan.mask != 0) shape.found = ScanClasses(rules.classes, shape.src, shape.n) & plan.mask;
  if (shape.found & plan.doubleMask) {
    for (size_t i = 0; i < shape.n; ++i) {
      shape.doubled += (rules.classes[static_cast<uint8_t>(shape.src[i])] & plan.doubleMask) != 0;
    }
  }
  return shape;
}

char* CopyTransformed(const TableRules& rules, const ColumnPlan& plan, const char* src, size_t n, char* d) {
  const char point = rules.point;
  for (size_t i = 0; i < n; ++i) {
    char c = src[i];
    uint8_t k = rules.classes[static_cast<uint8_t>(c)] & plan.mask;
    if (k != 0) {
      if (k & plan.blankMask) {
        c = ' ';
      } else if (k & kEscapeByte) {
        *d++ = '\\';
        c = rules.escapeLetter[static_cast<uint8_t>(c)];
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

ValueStatus WriteShaped(RowOutput& out, const TableRules& rules, const ColumnPlan& plan, const ValueShape& s) {
  // The exact size of what this value writes: a value whose doubled quotes or reference
  // outgrow the room kept for its width still goes whole, after the pending bytes; one
  // larger than the whole buffer is formed apart and written directly.
  size_t body = s.literal != nullptr ? s.literalLength : s.prefixLength + s.n + s.doubled + (s.extraBlank ? 1 : 0);
  size_t need = (s.quote != 0 ? 2 : 0) + body + s.padding + (plan.last ? out.rowEndRoom : 1);
  int room = out.MakeRoom(s.fieldWidth, need);
  if (room < 0) return ValueStatus::kWriteFailed;
  bool apart = room > 0;
  char* start = apart ? out.Apart(need) : out.At();
  char* d = start;

  if (s.quote != 0) *d++ = s.quote;
  if (s.extraBlank) *d++ = ' ';
  if (s.literal == nullptr && s.prefixLength != 0) {
    std::memcpy(d, s.prefix, s.prefixLength);
    d += s.prefixLength;
  }
  if (s.literal != nullptr) {
    std::memcpy(d, s.literal, body);
    d += body;
  } else if ((s.found & (plan.blankMask | kPointByte | plan.doubleMask)) == 0) {
    // Nothing to replace or double (a delimiter only makes the quotes).
    if (s.n != 0) std::memcpy(d, s.src, s.n);
    d += s.n;
  } else {
    d = CopyTransformed(rules, plan, s.src, s.n, d);
  }
  if (s.quote != 0) *d++ = s.quote;
  if (s.padding != 0) {
    std::memset(d, ' ', s.padding);
    d += s.padding;
  }
  d = out.EndValue(d, plan.last);
  return out.Put(start, d, apart, plan.lobText);
}

char LongTextQuote(const TableRules& rules, const ColumnPlan& plan, uint8_t found) {
  char quote = plan.quote;
  if (plan.quoteOnPoint && (found & kPointByte)) quote = '"';
  if (plan.csvText && (found & rules.csvQuoteMask)) quote = '"';
  return quote;
}

bool LongTextTransforms(const ColumnPlan& plan, uint8_t found) {
  return (found & (kLineBreakByte | kTabByte | kPointByte | plan.doubleMask)) != 0;
}

ValueStatus EncodeDigits(RowOutput& out, const TableRules& rules, const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  bool isNull = column.indicator == SQL_NULL_DATA;
  size_t n = isNull ? 0 : ValueLength(column);
  if (plan.mask != 0 && (ScanClasses(rules.classes, column.buffer.data(), n) & plan.mask) != 0) {
    return plan.encodeText(out, rules, plan, ColumnValue(plan));
  }
  char quote = isNull ? 0 : plan.quote;
  size_t need = n + (quote != 0 ? 2 : 0) + (plan.last ? out.rowEndRoom : 1);
  int room = out.MakeRoom(plan.fieldWidth, need);
  if (room < 0) return ValueStatus::kWriteFailed;
  if (room > 0) return plan.encodeText(out, rules, plan, ColumnValue(plan));
  char* d = out.At();
  if (quote != 0) *d++ = quote;
  std::memcpy(d, column.buffer.data(), n);
  d += n;
  if (quote != 0) *d++ = quote;
  out.Advance(out.EndValue(d, plan.last));
  return ValueStatus::kOk;
}

ValueStatus EncodeColumnText(RowOutput& out, const TableRules& rules, const ColumnPlan& plan) {
  return plan.encodeText(out, rules, plan, ColumnValue(plan));
}

bool HoldsEndOfDataLine(const char* src, size_t n, std::string_view marker) {
  const char* end = src + n;
  for (const char* p = static_cast<const char*>(std::memchr(src, '\n', n)); p != nullptr;
       p = static_cast<const char*>(std::memchr(p + 1, '\n', static_cast<size_t>(end - p - 1)))) {
    const char* line = p + 1;
    if (static_cast<size_t>(end - line) <= marker.size() || std::memcmp(line, marker.data(), marker.size()) != 0) {
      continue;
    }
    const char* after = line + marker.size();
    if (*after == '\n' || (*after == '\r' && after + 1 < end && after[1] == '\n')) return true;
  }
  return false;
}

bool EndOfDataScan::Found(const char* src, size_t n) {
  if (found_ || n == 0) return found_;
  // A line that starts in the bytes kept from before and ends in this piece: the kept bytes
  // and as many of this piece hold it.
  const size_t keep = marker_.size() + 2;
  char joint[2 * (kMarkerLimit + 3)];
  const size_t head = n < keep ? n : keep;
  std::memcpy(joint, tail_, tailLength_);
  std::memcpy(joint + tailLength_, src, head);
  found_ = HoldsEndOfDataLine(joint, tailLength_ + head, marker_) || HoldsEndOfDataLine(src, n, marker_);
  // The last bytes of the kept ones and this piece.
  const size_t total = tailLength_ + n;
  const size_t next = total < keep ? total : keep;
  char last[kMarkerLimit + 3];
  for (size_t i = 0; i < next; ++i) {
    const size_t at = total - next + i;
    last[i] = at < tailLength_ ? tail_[at] : src[at - tailLength_];
  }
  std::memcpy(tail_, last, next);
  tailLength_ = next;
  return found_;
}

const char* NonFiniteSpelling(const char* text, size_t length) {
  if (!IsNonFiniteText(text, length)) return nullptr;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if ((text[i] | 0x20) == 'n') return "NaN";
  return text[0] == '-' ? "-Infinity" : "Infinity";
}

}  // namespace tavro
