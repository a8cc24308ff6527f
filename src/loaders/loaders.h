// The loader command file of a table (base.cmd) and, through the target's writers, the
// side file its load step reads. Runs after the DDL scripts.
//
// This folder, loaders/, writes the command files and side files that load a table into its
// target (one writer file per target utility) and the command scripts that move the whole
// run. It reads a table from its job and its columns from the source; it stands beside ddl/.
#pragma once

#include <string>

#include "core/table_state.h"
#include "options/run_options.h"
#include "source/run_context.h"

namespace tavro {

// Writes outDir + base.cmd, base.sh and the target's side file; nothing without a target.
// The writers read the table's names, files, format and the facts its export learnt from
// ctx.job.
// Returns 0, or -1 after reporting when one of them could not be created or written: a
// table without the files that load it has not been exported whole.
int WriteLoaderFiles(TableRun& ctx);

// Refuses, before the run connects, a setting that a command line of the target's utilities
// would take as an option and that no form of that utility can carry as a value: a SQL*Plus
// login ([oracle] user) or a BCP database ([mssql] / [sybase] database) that begins with
// "-". Returns 0, or -1 after reporting which setting it is.
[[nodiscard]] int CheckUtilitySettings(RunContext& ctx);

// Writes outDir + moveScriptName + ".sh" and ".cmd", the command scripts that move every
// table of the run noted in the run's facts (and the view scripts written): nothing without a
// target or without such a table. 0, or -1 after a failure was reported.
int WriteMoveScripts(RunContext& ctx);

}  // namespace tavro
