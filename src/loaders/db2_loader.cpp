// DB2: the command line processor runs the scripts, IMPORT loads the data file (a LOAD
// command stands beside it as a comment); connect and disconnect lines frame the tasks
// when [db2] database is set. No side file.
#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "source/field_layout.h"
#include "source/names.h"

namespace tavro {

namespace db2 {
namespace {

constexpr const char* kSection = "db2";

bool WriteDb2Connect(const LoaderContext& ctx, std::string& out) {
  const Settings& settings = ctx.settings();
  const std::string bin = settings.ReadBinDir(kSection);
  const std::string database = settings.Read(kSection, "database");
  if (database.empty()) return false;
  out += ctx.Program(bin, "db2", "db2") + " connect to " + ctx.Arg(database);
  const std::string user = settings.Read(kSection, "user");
  if (!user.empty()) out += " user " + ctx.Arg(user);
  // The password goes in whenever it is set, also without a user.
  const std::string pwd = settings.Read(kSection, "pwd");
  if (!pwd.empty()) out += " using " + ctx.Arg(pwd);
  out += "\n\n";
  return true;
}

void WriteDb2Disconnect(const LoaderContext& ctx, std::string& out) {
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "db2", "db2") + " disconnect current\n";
}

void WriteScriptCommand(const LoaderContext& ctx, std::string& out, const std::string& script) {
  const std::string bin = ctx.settings().ReadBinDir(kSection);
  // The processor splits the script at the character the DDL writers end statements with.
  const char delimiter = ctx.options().statementDelimiter;
  const std::string option = delimiter == ';' ? std::string("-tf") : Format("-td%c -f", delimiter);
  out += "the DB2 CLP utility\n\n";
  out += ctx.Program(bin, "db2", "db2") + " -v " + ctx.Arg(option) + " " + ctx.PathArg(script);
}

// "method L (first last,...) " with the positions of the FIX data file.
std::string MethodText(const LoaderContext& ctx) {
  const RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  const bool shortTimestamps =
      ShortTimestamps(run.source.profile, options.db2ShortTimestamp, options.mssqlShortDatetime);
  std::string text = "method L (";
  size_t start = 1;
  bool first = true;
  for (int i = 0; i < ctx.job().table.lastColumn && i < static_cast<int>(run.source.columns.size()); ++i) {
    const ColumnDesc& column = run.source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    FixPosition p = NextFixPosition(start, FixFieldWidth(column, shortTimestamps));
    if (!first) text += ",";
    text += Format("%zu %zu", p.first, p.last);
    first = false;
  }
  text += ") ";
  return text;
}

void WriteLoadCommand(LoaderContext& ctx, std::string& out) {
  const RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  const char* fileType = ctx.format() == kFormatFix ? "asc" : "del";
  const std::string bin = ctx.settings().ReadBinDir(kSection);
  const std::string table = OutputTableReference(run.source, ctx.job().table, options.target);

  std::string modifier;
  if (ctx.format() == kFormatCsv && options.columnDelimiter != ',') {
    modifier = Format("modified by coldel%c ", options.columnDelimiter);
  } else if (ctx.format() == kFormatTab) {
    modifier = "modified by coldel0x09 chardel0x01 ";
  }
  const std::string method = ctx.format() == kFormatFix ? MethodText(ctx) : std::string();

  // LOB files exist only when at least one was written for this table.
  std::string lobs;
  if (run.source.hasLob && !options.lobsInFile && ctx.job().table.lobCounter > 0) {
    // Named from the output directory, where the command file runs.
    if (!options.lobDir.empty()) lobs = "lobs from " + PathFromOutputDir(options.outDir, options.lobDir) + " ";
    modifier += modifier.empty() ? "modified by lobsinfile " : "lobsinfile ";
  }

  const std::string target = " insert into " + table;
  const std::string import = "import from " + ctx.dataFile + " of " + fileType + " " + lobs + modifier + method +
                             Format("commitcount %ld", options.prefetchRows) + target;
  const std::string load = "load from " + ctx.dataFile + " of " + fileType + " " + lobs + modifier + method +
                           Format("savecount %ld", options.prefetchRows) + target;
  const std::string db2 = ctx.Program(bin, "db2", "db2") + " ";
  out += "the DB2 IMPORT command\n\n";
  // The shell script hands the processor each command as one word, with "/" in its paths:
  // parentheses and quotes of the command stay the processor's.
  out += db2 + (ctx.posix() ? ShellWord(MapPath(import)) : CommandText(import));
  out += "\n\n";
  out += std::string(ctx.Comment()) + "Loading data using the DB2 LOAD command\n";
  out += ctx.Comment() + OneLine(db2 + (ctx.posix() ? ShellWord(MapPath(load)) : CommandText(load)));
}

// The processor without its headings and messages (-x) prints the count alone.
bool WriteRowCount(const LoaderContext& ctx, std::string& out, const std::string& table) {
  const std::string query = "select count(*) from " + table;
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "db2", "db2") + " -x ";
  out += ctx.posix() ? ShellWord(query) : "\"" + CommandText(query) + "\"";
  return true;
}

}  // namespace
}  // namespace db2

const LoaderWriters kDb2Writers = {
    "db2", db2::WriteScriptCommand, db2::WriteLoadCommand, db2::WriteDb2Connect, db2::WriteDb2Disconnect, db2::WriteRowCount, false,
};

}  // namespace tavro
