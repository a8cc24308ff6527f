// The table-list file (/TF) and the statement file (/SF) read by a whole run of the tool in
// this process, against the scripted driver: the input is the file, the first byte says
// which one, and a second part of the input is the /T value (names, lists, templates).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/migration_tool.h"
#include "fuzz/sandbox.h"

namespace {

// A source that answers a few tables and the template of all of them; everything else
// fails as an unknown statement or catalog call.
const char* const kFixture = R"(dbms_name DB2/LINUXX8664
statement select * from APP.T1
column ID type=SQL_INTEGER size=10
column NAME type=SQL_VARCHAR size=20
row 1, "one"
statement select * from T2
column DOC type=SQL_CLOB size=100000
column ID type=SQL_INTEGER size=10
row "doc", 2
statement select ID, DOC from T2
column ID type=SQL_INTEGER size=10
column DOC type=SQL_CLOB size=100000
row 2, "doc"
catalog SQLTables(NULL,"APP","%","'TABLE'")
column TABLE_CAT type=SQL_VARCHAR size=128
column TABLE_SCHEM type=SQL_VARCHAR size=128
column TABLE_NAME type=SQL_VARCHAR size=128
column TABLE_TYPE type=SQL_VARCHAR size=128
column REMARKS type=SQL_VARCHAR size=254
row NULL, "APP", "T1", "TABLE", NULL
row NULL, "APP", "T/../../x", "TABLE", NULL
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavro::fuzz::Sandbox();
  tavro::fuzz::ClearSandbox();
  static const bool fixture = (tavro::fuzz::WriteSandboxFile("fuzz.fixture", kFixture), true);
  (void)fixture;
  FuzzedDataProvider in(data, size);
  const bool statementFile = in.ConsumeBool();
  const bool listOnly = in.ConsumeBool();
  std::string spec = in.ConsumeRandomLengthString(200);
  tavro::fuzz::WriteSandboxFile("input", in.ConsumeRemainingBytesAsString());

  tavro::fuzz::SandboxGuard guard;
  std::vector<std::string> args = {"tavro", "/D=fuzz", "/DIR=out", "/TARGET=ORA"};
  if (statementFile) {
    args.push_back("/SF=input");
  } else if (listOnly) {
    args.push_back("/T=" + spec);
    args.push_back("/TABLST=tables.lst");
  } else {
    args.push_back("/TF=input");
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  tavro::MigrationTool tool(static_cast<int>(args.size()), argv.data());
  (void)tool.Run();
  return 0;
}
