// The settings reader on an arbitrary tavro.ini: every key the tool reads, with the buffer
// sizes it reads them with, plus a section and key taken from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/sandbox.h"
#include "options/settings.h"

namespace {

// Each row is a section and a key, read as k[0] and k[1]; the loop takes its bound from the array,
// so a new row needs no other change.
const char* const kKeys[][2] = {
    {"common", "dir"},           {"common", "lobdir"},          {"common", "target"},
    {"common", "format"},        {"ddl", "onefile_for_ddl"},    {"ddl", "outschema"},
    {"ddl", "use_constraint_names"}, {"data", "place_lobs_to_end"}, {"data", "odbc_float_conversion"},
    {"db2", "short_timestamp"},  {"mssql", "short_datetime"},   {"oracle", "sqlplus_exit_cmd"},
    {"oracle", "bin"},           {"data", "insert_commit_count"}, {"data", "clob_conversion_type"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = tavro::fuzz::Sandbox();
  FuzzedDataProvider in(data, size);
  // The order and limits of these reads decide how saved inputs are split, so changing them gives
  // an existing corpus another meaning.
  std::string section = in.ConsumeRandomLengthString(64);
  std::string key = in.ConsumeRandomLengthString(64);
  size_t buffer = in.ConsumeIntegralInRange<size_t>(0, 300);
  // Comes last because it takes all that is left; the write truncates the previous input's file,
  // so the sandbox needs no clearing.
  tavro::fuzz::WriteSandboxFile("tavro.ini", in.ConsumeRemainingBytesAsString());

  tavro::fuzz::SandboxGuard guard;
  // On Linux a backslash is an ordinary file name character, so only the second path names the
  // file just written.
  tavro::Settings settings(dir + "\\tavro.ini", dir + "/tavro.ini");
  (void)settings.Read(section, key, buffer);
  (void)settings.ReadYesNoAuto(section, key);
  (void)settings.ReadBinDir(section);
  for (const auto& k : kKeys) {
    (void)settings.Read(k[0], k[1]);
    (void)settings.Read(k[0], k[1], tavro::kShortKeyBuffer);
    (void)settings.ReadYesNoAuto(k[0], k[1]);
  }
  (void)tavro::ParseCharOption(key);
  return 0;
}
