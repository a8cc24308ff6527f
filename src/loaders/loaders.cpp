#include "loaders/loaders.h"

namespace tavro {

void WriteLoaderFiles(RunContext&) {}

}  // namespace tavro
