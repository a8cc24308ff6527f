#include "tables/views.h"

namespace tavro {

int ExportViews(RunContext&) { return 0; }
int ExportViewTemplate(RunContext&, const std::string&) { return 0; }

}  // namespace tavro
