/*
 * Turns the state a table's export leaves in TableRun into text for the log, formatting and
 * counting nothing of the data itself. The report goes out in blocks, one LogText call each:
 * source, output table, excluded columns, format and file, then statistics. It reads the job's
 * final names, format and counts, so ExportTable calls it after those are settled and before it
 * releases the columns. The column trace instead walks the source's column descriptions, which
 * must still be held then.
 */
#include "export/export_report.h"

#include "core/text.h"

namespace tavro {

namespace {

struct FormatNames {
  const char* name;
  const char* extension;
};

// CSV also stands for an AUTO format that was never resolved (DDL only).
FormatNames NamesOf(OutFormat format) {
  switch (format) {
    case kFormatFix: return {"FIX (fixed length)", "txt"};
    case kFormatTab: return {"TAB (tab delimited)", "txt"};
    case kFormatIns: return {"INSERT statements", "sql"};
    default: return {"CSV (comma delimited)", "txt"};
  }
}

}  // namespace

void WriteExportReport(TableRun& ctx) {
  const RunOptions& options = ctx.options;
  Console& console = ctx.console;

  std::string text;
  // An empty currentTable means the rows came from a statement. The file is tested before the
  // text, so a statement with a file set is logged by its path alone.
  if (!ctx.job.table.currentTable.empty()) {
    text = Format("\nSource table:     %s", ctx.job.table.currentTable.c_str());
  } else {
    text = "\nSELECT statement: ";
    if (options.selectFile) {
      text += Format("see the file %s", options.selectFile->c_str());
    } else if (options.selectStatement) {
      text += *options.selectStatement;
    }
  }
  console.LogText(text);

  text = Format("\nOutput table:     %s", ctx.job.table.OutputTableName(false).c_str());
  console.LogText(text);

  if (options.excludeColumns) {
    text = Format("\nExcluded columns: %s", options.excludeColumns->c_str());
    console.LogText(text);
  }

  FormatNames names = NamesOf(ctx.job.format);
  // outDir is joined with no separator, so it must bring its own: "out/", base "a_b" and INS print
  // "out/a_b.sql".
  text = Format("\nOutput format:    %s\nOutput data file: %s%s.%s\nTimestamp:        %s",
                           names.name, options.outDir.c_str(), ctx.job.table.outFilesName.c_str(),
                           names.extension, CtimeText(ctx.job.counts.timestamp).c_str());
  console.LogText(text);

  text = Format("\nStatistics:\n%ld rows exported.\n", ctx.job.counts.rowsExported);
  if (ctx.job.counts.nonFiniteNulls != 0) {
    text += Format("%ld infinite or NaN values written as NULL.\n", ctx.job.counts.nonFiniteNulls);
  }
  text += Format("Exporting began on %s", CtimeText(ctx.job.counts.startTime).c_str());
  // The end time is the same counts.timestamp printed as Timestamp above.
  text += Format("Exporting ended on %s\n", CtimeText(ctx.job.counts.timestamp).c_str());
  console.LogText(text);
}

void WriteColumnTrace(TableRun& ctx) {
  Console& console = ctx.console;
  const OdbcSource& source = ctx.source;
  std::string text = Format("\nTrace info:\nNumber of columns: %d\n", static_cast<int>(source.columnCount));
  console.LogText(text);
  // The "Display size" label shows bufferLength.
  for (const ColumnDesc& column : source.columns) {
    // Sizes are printed unsigned: a 4 GB large object reads as its size, not as -1.
    text = Format("%s: Data type=%d, Column size=%lu, Display size=%lu\n", column.name.c_str(),
                             static_cast<int>(column.sqlType), static_cast<unsigned long>(column.columnSize),
                             static_cast<unsigned long>(column.bufferLength));
    console.LogText(text);
  }
}

}  // namespace tavro
