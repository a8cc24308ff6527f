// MySQL: the client runs each script from its standard input; the load feeds it the LOAD
// DATA file base.ldi, which names the data file and its field and line terminators.
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"

namespace tavro {

namespace mysql {
namespace {

constexpr const char* kSection = "mysql";

// The client and its user and password options, as set.
std::string Client(const LoaderContext& ctx) {
  const Settings& settings = ctx.settings();
  std::string text = CommandText(settings.ReadBinDir(kSection)) + "mysql.exe";
  const std::string user = settings.Read(kSection, "user");
  if (!user.empty()) text += " --user=" + CommandText(user);
  const std::string pwd = settings.Read(kSection, "pwd");
  if (!pwd.empty()) text += " --password=" + CommandText(pwd);
  return text;
}

// " database < file"; an empty database leaves its blank in place.
std::string Input(const LoaderContext& ctx, const std::string& file) {
  return " " + CommandText(ctx.settings().Read(kSection, "database")) + " < " + CommandText(file);
}

void WriteScriptCommand(const LoaderContext& ctx, std::string& out, const std::string& script) {
  out += "the MySQL utility\n\n";
  out += Client(ctx) + Input(ctx, script);
}

// The data file is named relative to the output directory, like every side file's names;
// backslashes and quotes are doubled to stay inside the quoted string.
std::string LoadDataText(const LoaderContext& ctx) {
  const RunOptions& options = ctx.options();
  std::string text = "LOAD DATA INFILE '" + QuotedFileName(DoubleChar(ctx.dataFile, '\\')) + "'\n";
  text += " INTO TABLE " + ctx.run.table.OutputTableName(false) + "\n";
  if (options.outFormat == kFormatCsv) {
    text += Format(" FIELDS TERMINATED BY '%c'\n", options.columnDelimiter);
    text += " OPTIONALLY ENCLOSED BY '\"'\n";
  } else if (options.outFormat == kFormatTab) {
    text += " FIELDS TERMINATED BY '\\t'\n";
  }
  text += " LINES TERMINATED BY '\\n'\n";
  return text;
}

void CreateLoadDataFile(const LoaderContext& ctx) {
  (void)WriteSideFile(ctx, ".ldi", LoadDataText(ctx), "Creating LOAD DATA command file",
                      "Writing LOAD DATA command file");
}

void WriteLoadCommand(LoaderContext& ctx, std::string& out) {
  out += "the MySQL LOAD DATA INFILE command\n\n";
  out += Client(ctx) + Input(ctx, ctx.base() + ".ldi");
  CreateLoadDataFile(ctx);
}

}  // namespace
}  // namespace mysql

const LoaderWriters kMySqlWriters = {
    "mysql", mysql::WriteScriptCommand, mysql::WriteLoadCommand, nullptr, nullptr,
};

}  // namespace tavro
