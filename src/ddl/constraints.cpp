// The constraint scripts: primary key, unique constraints, foreign keys and checks.
#include "ddl/ddl_scripts.h"

namespace tavro {

int CreateConstraintsScript(RunContext& ctx, OutputFile*, const std::string&) {
  ctx.console.TraceText("\nEntered CreateConstraintsScript");
  ctx.console.TraceText("\nLeft CreateConstraintsScript - Ok");
  return 0;
}

}  // namespace tavro
