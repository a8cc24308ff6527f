// DDL scripts for the target: table, constraints and indexes.
#pragma once

#include "source/run_context.h"

namespace tavro {

// Writes the table's DDL scripts for the target (nothing without a target unless /DDL):
// 0, or -1 after "Failed" and the error were reported; the table's result.
[[nodiscard]] int GenerateDDL(TableRun& ctx);

}  // namespace tavro
