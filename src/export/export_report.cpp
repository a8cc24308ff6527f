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

void WriteExportReport(RunContext& ctx) {
  const RunOptions& options = ctx.options;
  Console& console = ctx.console;

  if (!ctx.table.currentTable.empty()) {
    console.message = Format("\nSource table:     %s", ctx.table.currentTable.c_str());
  } else {
    console.message = "\nSELECT statement: ";
    if (options.selectFile) {
      console.message += Format("see the file %s", options.selectFile->c_str());
    } else if (options.selectStatement) {
      console.message += *options.selectStatement;
    }
  }
  console.LogText(console.message);

  console.message = Format("\nOutput table:     %s", ctx.table.OutputTableName(false).c_str());
  console.LogText(console.message);

  if (options.excludeColumns) {
    console.message = Format("\nExcluded columns: %s", options.excludeColumns->c_str());
    console.LogText(console.message);
  }

  FormatNames names = NamesOf(options.outFormat);
  console.message = Format("\nOutput format:    %s\nOutput data file: %s%s.%s\nTimestamp:        %s",
                           names.name, options.outDir.c_str(), ctx.table.outFilesName.c_str(),
                           names.extension, CtimeText(ctx.run.runTimestamp).c_str());
  console.LogText(console.message);

  console.message = Format("\nStatistics:\n%ld rows exported.\n", ctx.run.rowsExported);
  if (ctx.run.nonFiniteNulls != 0) {
    console.message += Format("%ld infinite or NaN values written as NULL.\n", ctx.run.nonFiniteNulls);
  }
  console.message += Format("Exporting began on %s", CtimeText(ctx.run.startTime).c_str());
  console.message += Format("Exporting ended on %s\n", CtimeText(ctx.run.runTimestamp).c_str());
  console.LogText(console.message);
}

void WriteColumnTrace(RunContext& ctx) {
  Console& console = ctx.console;
  const OdbcSource& source = ctx.source;
  console.message = Format("\nTrace info:\nNumber of columns: %d\n", static_cast<int>(source.columnCount));
  console.LogText(console.message);
  for (const ColumnDesc& column : source.columns) {
    // Sizes are printed unsigned: a 4 GB large object reads as its size, not as -1.
    console.message = Format("%s: Data type=%d, Column size=%lu, Display size=%lu\n", column.name.c_str(),
                             static_cast<int>(column.sqlType), static_cast<unsigned long>(column.columnSize),
                             static_cast<unsigned long>(column.bufferLength));
    console.LogText(console.message);
  }
}

}  // namespace tavro
