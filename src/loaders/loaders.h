// The loader command file of a table (base.cmd) and, through the target's writers, the
// side file its load step reads. Runs after the DDL scripts; never changes a table's result.
#pragma once

#include <string>

#include "core/table_state.h"
#include "options/run_options.h"
#include "source/run_context.h"

namespace tavro {

// Writes outDir + base.cmd and the target's side file; nothing without a target. Failures
// are reported and leave the table's result as it was.
void WriteLoaderFiles(RunContext& ctx);

// Writes outDir + moveScriptName + ".sh" and ".cmd", the command scripts that move every
// table of the run noted in movedTables (and the view scripts written): nothing without a
// target or without such a table. 0, or -1 after a failure was reported.
int WriteMoveScripts(RunContext& ctx);

// Name of the table's data file inside the output directory: the /OTF name when given and
// not empty, otherwise the base name with ".sql" for INSERT statements or ".txt". The data
// file writer creates outDir + this name, and every load command names it.
std::string DataFileName(const RunOptions& options, const TableState& table);

}  // namespace tavro
