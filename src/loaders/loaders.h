// The loader command file and the target loaders' side files.
#pragma once

#include "source/run_context.h"

namespace tavro {

// Writes nothing yet.
void WriteLoaderFiles(RunContext& ctx);

}  // namespace tavro
