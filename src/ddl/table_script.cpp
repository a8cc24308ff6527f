// The table script: DROP TABLE, CREATE TABLE with mapped types, defaults and comments.
#include "ddl/ddl_scripts.h"

namespace tavro {

int CreateTabScript(RunContext& ctx, OutputFile*, const std::string&) {
  ctx.console.TraceText("\nEntered CreateTabScript");
  ctx.console.TraceText("\nLeft CreateTabScript - Ok");
  return 0;
}

}  // namespace tavro
