// DDL scripts for the target: table, constraints and indexes.
#pragma once

#include "source/run_context.h"

namespace tavro {

// 0 or -1; writes nothing yet.
[[nodiscard]] int GenerateDDL(RunContext& ctx);

}  // namespace tavro
