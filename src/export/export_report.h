// The per-table export report and the column trace of a failed fetch; both go to the log only.
#pragma once

#include "source/run_context.h"

namespace tavro {

// Source, output table, excluded columns, format, data file, times and row count.
void WriteExportReport(TableRun& ctx);

// The description of every result column, excluded ones included.
void WriteColumnTrace(TableRun& ctx);

}  // namespace tavro
