// TAB: values between tabs. A tab or line break inside a value becomes a blank; a target
// whose loader reads backslash escapes gets them (each byte it lists behind a backslash) and
// its own text for NULL.
#include "export/value_encoder.h"

namespace tavro {

namespace {

ValueStatus EncodeValue(RowOutput& out, const TableRules& rules, const ColumnPlan& plan, const ValueText& v) {
  ValueShape s = ShapeOf(rules, plan, v);
  if (v.isNull && rules.nullLength != 0) {
    s.src = rules.nullText;
    s.n = rules.nullLength;
  }
  return WriteShaped(out, rules, plan, s);
}

void PlanTable(TableRules& rules, RowOutput& out, const TableFacts& facts) {
  PlanCommonTable(rules, out, facts);
  const ValueEscapes& escapes = *rules.escapes;
  if (escapes.tabEscapes != nullptr) {
    for (const char* p = escapes.tabEscapes; p[0] != 0 && p[1] != 0; p += 2) {
      rules.classes[static_cast<uint8_t>(p[0])] |= kEscapeByte;
      rules.escapeLetter[static_cast<uint8_t>(p[0])] = p[1];
    }
  }
  // A tab inside a value would split the row: it becomes a blank, as a line break does,
  // unless the target reads it escaped.
  if (rules.escapeLetter[static_cast<uint8_t>('\t')] == 0) rules.classes[static_cast<uint8_t>('\t')] |= kTabByte;
  // The prefix of a binary value is text like any other: escaped where its bytes are.
  std::string prefix;
  for (char c : rules.binaryPrefix) {
    char letter = rules.escapeLetter[static_cast<uint8_t>(c)];
    if (letter != 0) prefix += '\\';
    prefix += letter != 0 ? letter : c;
  }
  rules.binaryPrefix = prefix;
  if (escapes.tabNull != nullptr) {
    rules.nullText = escapes.tabNull;
    rules.nullLength = std::char_traits<char>::length(escapes.tabNull);
  }
}

// The target's escapes: the bytes it lists go behind a backslash; line breaks it lists are
// escaped rather than written as blanks.
void PlanEscapes(ColumnPlan& plan, const TableRules& rules) {
  if (rules.escapes->tabEscapes == nullptr) return;
  if (rules.escapeLetter[static_cast<uint8_t>('\n')] != 0 || rules.escapeLetter[static_cast<uint8_t>('\r')] != 0) {
    plan.mask &= static_cast<uint8_t>(~kLineBreakByte);
    plan.blankMask &= static_cast<uint8_t>(~kLineBreakByte);
  }
  plan.mask |= kEscapeByte;
  plan.doubleMask |= kEscapeByte;
}

void PlanColumn(ColumnPlan& plan, const TableRules& rules, const TableFacts& facts) {
  const ColumnDesc& column = *plan.column;
  SQLSMALLINT type = column.sqlType;
  plan.encodeText = EncodeValue;
  PlanCommonColumn(plan, rules, facts);
  if (plan.lob) {
    plan.binaryInline = plan.lobInline && column.lobKind == 2 && rules.escapes->binaryLobsInline;
    plan.binaryNull = rules.nullText;
    plan.binaryPrefix = rules.binaryPrefix.c_str();
    if (plan.lobText) {
      plan.mask |= kTabByte;
      PlanEscapes(plan, rules);
    }
    return;
  }
  // A target that keeps a VARCHAR's trailing blanks; a CHAR's are padding.
  const bool fixedChar = type == SQL_CHAR || type == SQL_WCHAR;
  plan.trimBlanks = IsCharType(type) && (fixedChar || !rules.escapes->keepsVarcharBlanks);
  plan.mask |= kTabByte;
  // Numbers and dates are copied as they come, unless a NULL has a text or bytes are escaped.
  const bool plainValues = rules.nullLength == 0 && rules.escapes->tabEscapes == nullptr;
  plan.encode = plainValues && TakesDigitsWay(plan, facts) ? EncodeDigits : EncodeColumnText;
  PlanEscapes(plan, rules);
}

}  // namespace

extern const FormatEncoder kTabEncoder = {
    .format = kFormatTab,
    .name = "TAB",
    .planTable = PlanTable,
    .planColumn = PlanColumn,
    .checkTable = nullptr,
    .rowHead = nullptr,
    .valueReserve = 0,
    .roomPerColumn = 0,
};

}  // namespace tavro
