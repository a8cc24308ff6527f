// View definition export: one script per view matched by the /V templates.
#pragma once

#include <string>

#include "source/run_context.h"

namespace tavro {

// Always 0: a failed template is reported and the next one is tried.
int ExportViews(RunContext& ctx);
[[nodiscard]] int ExportViewTemplate(RunContext& ctx, const std::string& templ);

}  // namespace tavro
