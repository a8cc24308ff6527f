// The value writers on arbitrary bytes: each format's encoder (CSV quoting, TAB, FIX padding,
// INSERT quoting) on its own, hex of binary values, LOB files and inline LOBs. The input describes a result set (column
// types and sizes, values of any bytes, NULLs) that the scripted driver plays, and the
// options of one export (format, target, delimiters, decimal point, LOBs inline); the
// whole tool then runs in this process.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/migration_tool.h"
#include "export/encoder_run.h"
#include "export/lob_output.h"
#include "fuzz/sandbox.h"
#include "core/text.h"

namespace {

const char* const kTypes[] = {
    "SQL_CHAR",     "SQL_VARCHAR",  "SQL_LONGVARCHAR", "SQL_WVARCHAR",   "SQL_DECIMAL",   "SQL_NUMERIC",
    "SQL_INTEGER",  "SQL_SMALLINT", "SQL_BIGINT",      "SQL_DOUBLE",     "SQL_FLOAT",     "SQL_REAL",
    "SQL_TYPE_DATE", "SQL_TYPE_TIME", "SQL_TYPE_TIMESTAMP", "SQL_BINARY", "SQL_VARBINARY", "SQL_LONGVARBINARY",
    "SQL_BLOB",     "SQL_CLOB",     "-11",             "-154",           "SQL_TINYINT",   "SQL_BIT",
};
const char* const kDbms[] = {"DB2/LINUXX8664", "Oracle", "Microsoft SQL Server", "MySQL", "ACCESS",
                             "PostgreSQL"};
const char* const kFormats[] = {"CSV", "FIX", "TAB", "INS", "AUTO"};
const char* const kTargets[] = {"ORA", "DB2", "MSSQL", "SYB", "MYSQL", "", "PG"};

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "x\"";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavro::fuzz::Sandbox();
  tavro::fuzz::ClearSandbox();
  FuzzedDataProvider in(data, size);

  // The public helpers straight on the bytes.
  {
    std::string probe(reinterpret_cast<const char*>(data), size);
    const char delimiter = static_cast<char>(size ? data[0] : ',');
    for (tavro::OutFormat format : {tavro::kFormatCsv, tavro::kFormatTab, tavro::kFormatFix, tavro::kFormatIns}) {
      for (tavro::DbmsKind target : {tavro::kDbmsUndefined, tavro::kDbmsMySql, tavro::kDbmsPostgres}) {
        tavro::RunOptions options;
        tavro::ChooseTarget(options, tavro::FindTarget(target));
        options.columnDelimiter = delimiter;
        options.decimalPoint = size > 1 ? static_cast<char>(data[1]) : 0;
        for (SQLSMALLINT type : {SQL_VARCHAR, SQL_CHAR, SQL_DOUBLE, SQL_INTEGER}) {
          const tavro::ColumnDesc column = tavro::EncoderColumn(type, size / 2, probe, false);
          if (tavro::EncodeOneValue(format, options, column) == "<failed>") __builtin_trap();
        }
      }
    }
    std::string hex(2 * size, '\0');
    tavro::HexEncode(data, hex.data(), size);
    (void)tavro::IsHexText(probe.data(), probe.size());
  }

  std::string fixture = std::string("dbms_name ") + in.PickValueInArray(kDbms) + "\n";
  fixture += "statement select * from T\n";
  const int columns = in.ConsumeIntegralInRange<int>(1, 5);
  for (int c = 0; c < columns; ++c) {
    fixture += tavro::Format("column C%d type=%s size=%u digits=%u nullable=%d%s\n", c, in.PickValueInArray(kTypes),
                             in.ConsumeIntegralInRange<unsigned>(0, 100000), in.ConsumeIntegralInRange<unsigned>(0, 30),
                             in.ConsumeBool() ? 1 : 0, in.ConsumeBool() ? " no_total" : "");
  }
  std::vector<std::string> args = {"tavro", "/D=fuzz", "/S=select * from T", "/DIR=out"};
  args.push_back(std::string("/OF=") + in.PickValueInArray(kFormats));
  std::string target = in.PickValueInArray(kTargets);
  if (!target.empty()) args.push_back("/TARGET=" + target);
  if (in.ConsumeBool()) args.push_back(tavro::Format("/CDEL=0x%02X", in.ConsumeIntegralInRange<unsigned>(1, 255)));
  if (in.ConsumeBool()) args.push_back(tavro::Format("/DECPT=0x%02X", in.ConsumeIntegralInRange<unsigned>(1, 255)));
  if (in.ConsumeBool()) args.push_back(tavro::Format("/STDEL=0x%02X", in.ConsumeIntegralInRange<unsigned>(1, 255)));
  if (in.ConsumeBool()) args.push_back("/LOBIN");
  // A small row prefetch keeps the output buffer small for wide columns.
  args.push_back(tavro::Format("/R=%u", in.ConsumeIntegralInRange<unsigned>(1, 3)));

  const int rows = in.ConsumeIntegralInRange<int>(0, 4);
  for (int r = 0; r < rows && in.remaining_bytes() > 0; ++r) {
    fixture += "row ";
    for (int c = 0; c < columns; ++c) {
      if (c > 0) fixture += ", ";
      fixture += in.ConsumeBool() ? "NULL" : Hex(in.ConsumeRandomLengthString(300));
    }
    fixture += "\n";
  }
  tavro::fuzz::WriteSandboxFile("fuzz.fixture", fixture);

  tavro::fuzz::SandboxGuard guard;
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  tavro::MigrationTool tool(static_cast<int>(args.size()), argv.data());
  (void)tool.Run();
  return 0;
}
