// FIX: every value in a field of its column's width, padded with blanks. Widths count
// characters, so a value of multibyte characters keeps the fields after it in place; a NULL
// is a field of blanks. Line breaks become blanks.
#include "core/text.h"
#include "export/value_encoder.h"

namespace tavro {

namespace {

// Characters of a value for its field: UTF-8 sequences count one each; a value that is not
// valid UTF-8 counts its bytes. Plain ASCII counts its bytes at once.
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

ValueStatus EncodeValue(RowOutput& out, const TableRules& rules, const ColumnPlan& plan, const ValueText& v) {
  ValueShape s = ShapeOf(rules, plan, v);
  // An inline LOB is followed by its whole (empty) reference field.
  size_t width = plan.lobText ? 0 : DisplayWidth(s.src, s.n);
  if (width < s.fieldWidth) s.padding = s.fieldWidth - width;
  return WriteShaped(out, rules, plan, s);
}

void PlanTable(TableRules& rules, RowOutput& out, const TableFacts& facts) { PlanCommonTable(rules, out, facts); }

void PlanColumn(ColumnPlan& plan, const TableRules& rules, const TableFacts& facts) {
  plan.encodeText = EncodeValue;
  plan.encode = EncodeColumnText;
  PlanCommonColumn(plan, rules, facts);
  if (plan.lobText) plan.lobTrailer = plan.fieldWidth;
  // Its field has the described width: a longer number would move the fields after it.
  plan.refusesWider = plan.countDigits;
}

// A LOB value goes into the row whole where the target's loader reads it so, and then only
// the last field can be one: the fields after it would have no fixed position.
int CheckTable(TableRun& ctx) {
  const ValueEscapes* escapes = ctx.options.Target().values;
  if (escapes == nullptr || !escapes->lobLastInFix) return 0;
  const OdbcSource& source = ctx.source;
  for (int i = 0; i + 1 < ctx.job.table.lastColumn && i < source.columnCount; ++i) {
    const ColumnDesc& column = source.columns[i];
    if (column.excluded || !column.isLob) continue;
    ctx.console.Progress("Failed");
    ctx.console.ReportError(Format("A FIX file for %s holds one LOB column, the last field: exclude "
                                   "the column %s (/EXC) or use another format",
                                   ctx.options.Target().displayName, column.name.c_str()));
    return -1;
  }
  return 0;
}

}  // namespace

extern const FormatEncoder kFixEncoder = {
    .format = kFormatFix,
    .name = "FIX",
    .planTable = PlanTable,
    .planColumn = PlanColumn,
    .checkTable = CheckTable,
    .rowHead = nullptr,
    .valueReserve = 0,
    .roomPerColumn = 0,
};

}  // namespace tavro
