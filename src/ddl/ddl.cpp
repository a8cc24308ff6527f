#include "ddl/ddl.h"

namespace tavro {

int GenerateDDL(RunContext&) { return 0; }

}  // namespace tavro
