// The command-line and options-file parser on arbitrary bytes: the input split at NUL bytes
// is the argument vector (an /OPT value names a file of the sandbox or anything readable),
// and the whole input is also parsed as the text of an options file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/sandbox.h"
#include "options/cmd_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavro::fuzz::Sandbox();
  const std::string input(reinterpret_cast<const char*>(data), size);
  // An options file the arguments may name with /OPT=opts.
  tavro::fuzz::WriteSandboxFile("opts", input);

  tavro::fuzz::SandboxGuard guard;
  std::vector<std::string> args = {"tavro"};
  size_t at = 0;
  while (at <= input.size()) {
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    args.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  tavro::CmdLine cmdLine(static_cast<int>(args.size()), argv.data(), "/OPT", tavro::kOptionNames);
  if (cmdLine.Parse() == 0) {
    for (const char* const* name = tavro::kOptionNames; *name != nullptr; ++name) (void)cmdLine.Value(*name);
  }
  tavro::CmdLine fromFile(1, argv.data(), "/OPT", tavro::kOptionNames);
  (void)fromFile.ParseText(input);
  tavro::QuoteBuffer quote;
  (void)quote.Unquote(input);
  return 0;
}
