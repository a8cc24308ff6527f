// Option resolution on arbitrary inputs: a command line, the settings file, the options file
// it may name (/OPT=opts), the statement file (/SF=stmt) and the table-list file (/TF=list)
// all come from the input. Errors are reported through the console and may open a log,
// which the sandbox keeps inside its directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/sandbox.h"
#include "options/cmd_line.h"
#include "options/console.h"
#include "options/resolve_options.h"
#include "options/run_options.h"
#include "options/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = tavro::fuzz::Sandbox();
  tavro::fuzz::ClearSandbox();
  FuzzedDataProvider in(data, size);
  std::vector<std::string> args = {"tavro"};
  int count = in.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < count; ++i) args.push_back(in.ConsumeRandomLengthString(300));
  tavro::fuzz::WriteSandboxFile("tavro.ini", in.ConsumeRandomLengthString(2000));
  tavro::fuzz::WriteSandboxFile("opts", in.ConsumeRandomLengthString(2000));
  tavro::fuzz::WriteSandboxFile("list", in.ConsumeRandomLengthString(2000));
  tavro::fuzz::WriteSandboxFile("stmt", in.ConsumeRemainingBytesAsString());

  tavro::fuzz::SandboxGuard guard;
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  tavro::RunOptions options;
  tavro::Console console(options);
  tavro::CmdLine cmdLine(static_cast<int>(args.size()), argv.data(), "/OPT", tavro::kOptionNames);
  tavro::Settings settings(dir + "\\tavro.ini", dir + "/tavro.ini");
  (void)tavro::ResolveOptions(cmdLine, settings, options, console);
  console.CloseLog();
  return 0;
}
