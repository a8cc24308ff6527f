#include "export/mysql_values.h"

#include "export/lob_output.h"

namespace tavro {

bool MysqlEscapedTab(const RunOptions& options) {
  return options.Target().loadDataRules && options.outFormat == kFormatTab;
}

const std::string* WriteMysqlBinaryInline(RunContext& ctx, OutputFile& dataFile, const ColumnDesc& column,
                                          int index, std::vector<char>& scratch) {
  const bool tab = ctx.options.outFormat == kFormatTab;
  const bool csv = ctx.options.outFormat == kFormatCsv;
  // CSV: an empty value is one blank in quotes, as an empty text is.
  return WriteLobInline(ctx, dataFile, column, index, scratch, tab ? "\\N" : "", csv ? "\" \"" : "");
}

}  // namespace tavro
