// The per-table export: query, output names, data file with LOB values, then the DDL, the
// loader files and the export report.
#pragma once

#include "source/run_context.h"

namespace tavro {

// 0 when all went well; -1 when the query, binding or (without /NSTOP) the data export
// failed; otherwise the result of GenerateDDL.
[[nodiscard]] int ExportTable(RunContext& ctx);

}  // namespace tavro
