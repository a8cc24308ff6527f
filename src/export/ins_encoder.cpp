// INS: one INSERT statement a row. Values that are not numbers stand in single quotes, with
// inner ones doubled (and the bytes the target escapes besides); a NULL is the word NULL;
// every so many rows ([ins] commit count) a COMMIT follows.
#include "core/text.h"
#include "export/data_file.h"
#include "export/value_encoder.h"
#include "source/names.h"

namespace tavro {

namespace {

constexpr char kNullText[] = "NULL";
constexpr long kInsertValueReserve = 16;
constexpr size_t kInsertRoomPerColumn = 16;

ValueStatus EncodeValue(RowOutput& out, const TableRules& rules, const ColumnPlan& plan, const ValueText& v) {
  ValueShape s = ShapeOf(rules, plan, v);
  if (v.isNull) {
    s.src = rules.nullText;
    s.n = rules.nullLength;
    if (s.fieldWidth < s.n) s.fieldWidth = s.n;
  }
  return WriteShaped(out, rules, plan, s);
}

void PlanTable(TableRules& rules, RowOutput& out, const TableFacts& facts) {
  PlanCommonTable(rules, out, facts);
  const RunOptions& options = facts.options;
  rules.classes[static_cast<uint8_t>('\'')] |= kSingleQuoteByte;
  if (rules.escapes->insDoubled != nullptr) {
    for (const char* p = rules.escapes->insDoubled; *p != 0; ++p) {
      rules.classes[static_cast<uint8_t>(*p)] |= kSingleQuoteByte;
    }
  }
  rules.nullText = kNullText;
  rules.nullLength = sizeof kNullText - 1;
  const std::string& terminator = options.statementTerminator;
  out.rowClose = ")" + terminator;
  long every = options.insertCommitCount;
  out.commitEvery = every != 0 && every != -1 ? every : 0;
  out.commitText = "\r\nCOMMIT" + terminator;
  out.rowEndRoom = 2 + out.rowClose.size() + out.commitText.size();
}

void PlanColumn(ColumnPlan& plan, const TableRules& rules, const TableFacts& facts) {
  SQLSMALLINT type = plan.column->sqlType;
  plan.encodeText = EncodeValue;
  plan.encode = EncodeColumnText;
  PlanCommonColumn(plan, rules, facts);
  // A CHAR's trailing blanks are padding; a VARCHAR's go too unless the target keeps them.
  const bool fixedChar = type == SQL_CHAR || type == SQL_WCHAR;
  plan.trimBlanks = !plan.lob && IsCharType(type) && (fixedChar || !rules.escapes->insKeepsVarcharBlanks);
  // Character data, dates, times and timestamps, and every other type that is not a number
  // (a GUID, an interval, a driver's own date and time types), which would not be valid SQL
  // bare; every value where the target reads a quoted literal as any type.
  if (!plan.lob && (!IsNumberType(type) || rules.escapes->insQuotesEveryValue)) {
    plan.quote = '\'';
    plan.mask |= kSingleQuoteByte;
    plan.doubleMask = kSingleQuoteByte;
  }
}

int CheckTable(TableRun& ctx) {
  // Only the LOB columns the file carries count: excluded ones (/EXC) are never written.
  for (const ColumnDesc& column : ctx.source.columns) {
    if (!column.isLob || column.excluded) continue;
    ctx.console.Progress("Failed");
    ctx.console.ReportError("Cannot generate INSERT statements for the LOB columns");
    return -1;
  }
  return 0;
}

}  // namespace

std::string BuildInsertPrefix(const TableRun& ctx) {
  // The table name as the DDL writes it, so names with blanks or reserved words stay valid.
  std::string table = OutputTableReference(ctx.source, ctx.job.table, ctx.options.target);
  std::string prefix = Format("INSERT INTO %s (", table.c_str());
  const OdbcSource& source = ctx.source;
  for (int i = 0; i < ctx.job.table.lastColumn && i < source.columnCount; ++i) {
    const ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    prefix += QuoteIdentifier(column.name, ctx.options.target);
    prefix += i + 1 == ctx.job.table.lastColumn ? ")\n   VALUES (" : ", ";
  }
  return prefix;
}

extern const FormatEncoder kInsEncoder = {
    .format = kFormatIns,
    .name = "INS",
    .planTable = PlanTable,
    .planColumn = PlanColumn,
    .checkTable = CheckTable,
    .rowHead = BuildInsertPrefix,
    .valueReserve = kInsertValueReserve,
    .roomPerColumn = kInsertRoomPerColumn,
};

}  // namespace tavro
