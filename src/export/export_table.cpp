#include "export/export_table.h"

namespace tavro {

int ExportTable(RunContext&) { return 0; }

}  // namespace tavro
