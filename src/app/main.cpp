// Entry point: one run of the tool, its result as the exit status.
#include <memory>

#include "app/migration_tool.h"

int main(int argc, char** argv) {
  auto tool = std::make_unique<tavro::MigrationTool>(argc, argv);
  int result = tool->Run();
  tool.reset();
  return result;
}
