// DDL scripts for the target: table, constraints and indexes.
//
// This folder, ddl/, writes a table's DDL scripts from its columns and the source's catalog,
// with the type rules per target (type_map) and the target's row for the rest. It stands
// beside loaders/ and includes neither export/ nor tables/.
#pragma once

#include "source/run_context.h"

namespace tavro {

// Writes the table's DDL scripts for the target (nothing without a target unless /DDL):
// 0, or -1 after "Failed" and the error were reported; the table's result.
[[nodiscard]] int GenerateDDL(TableRun& ctx);

}  // namespace tavro
