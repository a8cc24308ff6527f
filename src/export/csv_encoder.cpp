// CSV: values between delimiters. A text holding the delimiter or a double quote stands in
// double quotes, with inner ones doubled; an empty text is one blank in quotes; a NULL is
// nothing. Line breaks become blanks unless the target keeps them (inside the quotes).
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "export/value_encoder.h"

namespace tavro {

namespace {

constexpr char kEmptyText[] = "\" \"";

// The word a loader reading quoted fields takes as NULL when it stands bare.
bool IsNullWord(const char* src, size_t n) { return n == 4 && std::memcmp(src, "NULL", 4) == 0; }

bool AllBlanks(const char* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (src[i] != ' ') return false;
  }
  return n != 0;
}

// The classes of a character value: the delimiter, or any other byte that matters.
uint8_t ScanText(const TableRules& rules, const char* src, size_t n) {
  size_t i = 0;
  uint8_t found = 0;
#ifdef __SSE2__
  const __m128i delimiter = _mm_set1_epi8(rules.delimiter);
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
  if (others != 0) found |= ScanClasses(rules.classes, src, i) & ~kDelimiterByte;
#endif
  return found | ScanClasses(rules.classes, src + i, n - i);
}

// Every CSV value but the short way of a text.
ValueStatus EncodeValue(RowOutput& out, const TableRules& rules, const ColumnPlan& plan, const ValueText& v) {
  ValueShape s = ShapeOf(rules, plan, v);
  if (plan.quoteOnPoint && (s.found & kPointByte)) s.quote = '"';
  // A text of blanks only gets one blank more, which the target's loader takes off again:
  // one blank in quotes stands for the empty text.
  s.extraBlank = plan.marksBlankText && !v.isNull && AllBlanks(s.src, s.n);
  if (s.extraBlank) {
    s.quote = '"';
    s.fieldWidth = s.n + 3;
  } else if (plan.csvText) {
    // Where the target's loader reads an empty field as NULL, an empty LOB is the empty text.
    if (v.isNull || (plan.lobText && s.n == 0 && !rules.emptyLobAsText)) {
      s.fieldWidth = 0;
    } else if (s.n == 0) {
      s.literal = rules.emptyText;
      s.literalLength = rules.emptyLength;
      s.fieldWidth = rules.emptyLength;
    } else if ((s.found & rules.csvQuoteMask) || (plan.quotesNullWord && IsNullWord(s.src, s.n))) {
      s.quote = '"';
      s.fieldWidth = s.n + s.doubled + 2;
    } else {
      s.fieldWidth = s.n;
    }
  }
  return WriteShaped(out, rules, plan, s);
}

// A character value that needs at most its enclosing quotes; anything else (an empty value,
// quotes to double, line breaks) takes the general way.
ValueStatus EncodeText(RowOutput& out, const TableRules& rules, const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  const char* src = column.buffer.data();
  size_t n = 0;
  uint8_t found = 0;
  if (column.indicator != SQL_NULL_DATA) {
    n = ValueLength(column);
    if (plan.trimBlanks) {
      while (n > 0 && src[n - 1] == ' ') --n;
    }
    if (n == 0) return EncodeColumnText(out, rules, plan);
    if ((plan.quotesNullWord && IsNullWord(src, n)) || (plan.marksBlankText && src[n - 1] == ' ')) {
      return EncodeColumnText(out, rules, plan);
    }
    found = ScanText(rules, src, n) & plan.mask;
    if ((found & ~kDelimiterByte) != 0) return EncodeColumnText(out, rules, plan);
  }
  size_t quotes = found != 0 ? 2 : 0;
  size_t need = n + quotes + (plan.last ? out.rowEndRoom : 1);
  int room = out.MakeRoom(n + quotes, need);
  if (room < 0) return ValueStatus::kWriteFailed;
  if (room > 0) return EncodeColumnText(out, rules, plan);
  char* d = out.At();
  if (quotes != 0) *d++ = '"';
  std::memcpy(d, src, n);
  d += n;
  if (quotes != 0) *d++ = '"';
  out.Advance(out.EndValue(d, plan.last));
  return ValueStatus::kOk;
}

void PlanTable(TableRules& rules, RowOutput& out, const TableFacts& facts) {
  PlanCommonTable(rules, out, facts);
  const ValueEscapes& escapes = *rules.escapes;
  rules.classes[static_cast<uint8_t>(rules.delimiter)] |= kDelimiterByte;
  rules.classes[static_cast<uint8_t>('"')] |= kDoubleQuoteByte;
  rules.csvQuoteMask = kDelimiterByte | kDoubleQuoteByte;
  // A line break becomes a blank: with a blank delimiter it must not split the value.
  if (rules.delimiter == ' ' && rules.replaceBreaks) rules.csvQuoteMask |= kLineBreakByte;
  // A target that keeps a text's line breaks reads them inside its quotes.
  if (escapes.csvKeepsLineBreaks) {
    rules.classes[static_cast<uint8_t>('\r')] |= kLineBreakByte;
    rules.classes[static_cast<uint8_t>('\n')] |= kLineBreakByte;
    rules.csvQuoteMask |= kLineBreakByte;
  }
  rules.emptyText = escapes.csvEmptyText != nullptr ? escapes.csvEmptyText : kEmptyText;
  rules.emptyLength = std::char_traits<char>::length(rules.emptyText);
  rules.emptyLobAsText = escapes.csvEmptyLobAsText;
}

void PlanTextRules(ColumnPlan& plan, const TableRules& rules) {
  const ValueEscapes& escapes = *rules.escapes;
  plan.csvText = true;
  plan.mask |= kDelimiterByte | kDoubleQuoteByte;
  plan.doubleMask = kDoubleQuoteByte;
  // A kept line break makes the quotes, whether or not the target's row replaces them
  // elsewhere.
  if (escapes.csvKeepsLineBreaks) {
    plan.blankMask = 0;
    plan.mask |= kLineBreakByte;
    plan.endOfData = escapes.csvEndOfData;
  }
  plan.quotesNullWord = escapes.csvQuotesNullWord;
  plan.marksBlankText = escapes.csvMarksBlankText;
}

void PlanColumn(ColumnPlan& plan, const TableRules& rules, const TableFacts& facts) {
  const ColumnDesc& column = *plan.column;
  SQLSMALLINT type = column.sqlType;
  plan.encodeText = EncodeValue;
  PlanCommonColumn(plan, rules, facts);
  if (plan.lob) {
    plan.binaryInline = plan.lobInline && column.lobKind == 2 && rules.escapes->binaryLobsInline;
    // An empty binary value is the empty text, as an empty text is, unless the target's
    // prefix stands for it.
    plan.binaryPrefix = rules.binaryPrefix.c_str();
    plan.binaryEmpty = rules.binaryPrefix.empty() ? rules.emptyText : "";
    // Characters inline follow the rules of the other texts (their trailing blanks and an
    // empty value stay as they are).
    if (plan.lobText) PlanTextRules(plan, rules);
    return;
  }
  // A target that keeps a VARCHAR's trailing blanks; a CHAR's are padding.
  const bool fixedChar = type == SQL_CHAR || type == SQL_WCHAR;
  plan.trimBlanks = IsCharType(type) && (fixedChar || !rules.escapes->keepsVarcharBlanks);
  if (IsCharType(type) || IsLongCharType(type)) {
    PlanTextRules(plan, rules);
  } else if (IsTimestampType(type) && rules.target->quotesCsvTimestamps) {
    plan.quote = '"';
  }
  // A decimal point equal to the delimiter would split the value into two fields.
  if ((plan.mask & kPointByte) && facts.options.decimalPoint == rules.delimiter) plan.quoteOnPoint = true;
  if (plan.csvText) {
    plan.encode = EncodeText;
  } else if (TakesDigitsWay(plan, facts)) {
    plan.encode = EncodeDigits;
  } else {
    plan.encode = EncodeColumnText;
  }
}

}  // namespace

extern const FormatEncoder kCsvEncoder = {
    .format = kFormatCsv,
    .name = "CSV",
    .planTable = PlanTable,
    .planColumn = PlanColumn,
    .checkTable = nullptr,
    .rowHead = nullptr,
    .valueReserve = 0,
    .roomPerColumn = 0,
};

}  // namespace tavro
