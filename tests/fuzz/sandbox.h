// What every fuzz target shares: a private working directory that is the only place the
// code under test may create or write files, quiet standard streams, and the scripted
// ODBC driver as the source of the targets that run the whole tool.
#pragma once

#include <string>

namespace tavro::fuzz {

// Creates /tmp/tavro-fuzz-XXXXXX once, makes it the current directory, points stdout at
// /dev/null and stdin at /dev/null (no key wait after the usage text), and writes an
// odbcinst.ini/odbc.ini with the data source "fuzz" of the scripted driver playing
// fuzz.fixture in it. Returns the directory, which is removed when the process exits.
const std::string& Sandbox();

// Removes everything in the sandbox except the ODBC files, so long runs do not fill it.
void ClearSandbox();

// Writes a file in the sandbox (name relative to it).
void WriteSandboxFile(const std::string& name, const std::string& bytes);

// While one exists, files can be created or written only inside the sandbox. Held around
// the code under test, so that libFuzzer itself still saves its corpus and crash files.
class SandboxGuard {
 public:
  SandboxGuard();
  ~SandboxGuard();
  SandboxGuard(const SandboxGuard&) = delete;
  SandboxGuard& operator=(const SandboxGuard&) = delete;
};

}  // namespace tavro::fuzz
