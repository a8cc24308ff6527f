#include "export/mysql_values.h"

#include "export/lob_output.h"

namespace tavro {

bool MysqlEscapedTab(const RunOptions& options, OutFormat format) {
  return options.Target().loadDataRules && format == kFormatTab;
}

const std::string* WriteMysqlBinaryInline(TableRun& ctx, OutputFile& dataFile, const ColumnDesc& column,
                                          int index, std::vector<char>& scratch) {
  const bool tab = ctx.job.format == kFormatTab;
  const bool csv = ctx.job.format == kFormatCsv;
  // CSV: an empty value is one blank in quotes, as an empty text is.
  return WriteLobInline(ctx, dataFile, column, index, scratch, tab ? "\\N" : "", csv ? "\" \"" : "");
}

}  // namespace tavro
