// SQL Server and Sybase: ISQL runs the scripts, BCP loads the data file. For SQL Server the
// BCP format file base.fmt describes the fields of the data file; Sybase's BCP runs in
// character mode without one.
#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "source/field_layout.h"
#include "source/names.h"

namespace tavro {

namespace {

// The option that gives BCP the field separator: CSV "-t" and the delimiter, TAB "-t\t"
// (backslash and t, which BCP reads as the tab), FIX none.
std::string SeparatorOption(const RunOptions& options, OutFormat format) {
  if (format == kFormatCsv) return Format("-t%c", options.columnDelimiter);
  if (format == kFormatTab) return "-t\\t";
  return {};
}

// The database that prefixes the BCP table name; with an empty schema one more "." leaves
// the owner out: database..table.
std::string TablePrefix(const LoaderContext& ctx, const char* section) {
  std::string prefix = ctx.settings().Read(section, "database");
  if (ctx.options().emptySchema) prefix += ".";
  return prefix;
}

// " -U user", " -P pwd" and the like, each only when its setting is not empty. A value that
// begins with "-" is written joined to its option ("-U-x"), so the utility never reads it as
// an option of its own.
std::string SettingOption(const LoaderContext& ctx, const char* section, const char* key, const char* option) {
  const std::string value = ctx.settings().Read(section, key);
  if (value.empty()) return {};
  if (value[0] == '-') return " " + ctx.Arg(option + value);
  return std::string(" ") + option + " " + ctx.Arg(value);
}

// "bcp database.owner.table in datafile": the utility, the table and the data file.
std::string BcpTableIn(const LoaderContext& ctx, const char* section) {
  return ctx.Program(ctx.settings().ReadBinDir(section), "bcp.exe", "bcp") + " " +
         ctx.Arg(TablePrefix(ctx, section) + "." +
                 OutputTableReference(ctx.run.source, ctx.job().table, ctx.options().target)) +
         " in " +
         ctx.PathArg(ctx.dataFile);
}

// The separator option and its blank; the shell script leaves out an empty one.
std::string Separator(const LoaderContext& ctx, const RunOptions& options) {
  const std::string separator = SeparatorOption(options, ctx.format());
  if (ctx.posix() && separator.empty()) return {};
  return ctx.Arg(separator) + " ";
}

}  // namespace

namespace mssql {
namespace {

constexpr const char* kSection = "mssql";

bool Trusted(const LoaderContext& ctx) { return ctx.settings().ReadYesNoAuto(kSection, "trusted_connection") == 0; }

// The login: trustedOption for a trusted connection, otherwise user and password as set.
std::string Login(const LoaderContext& ctx, const char* trustedOption) {
  if (Trusted(ctx)) return trustedOption;
  return SettingOption(ctx, kSection, "user", "-U") + SettingOption(ctx, kSection, "pwd", "-P");
}

void WriteScriptCommand(const LoaderContext& ctx, std::string& out, const std::string& script) {
  out += "the Microsoft ISQL utility\n\n";
  // On Linux the SQL Server script utility is sqlcmd, which numbers no input lines (no -n).
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "isql.exe", "sqlcmd") + " -i " + ctx.PathArg(script);
  if (!ctx.posix()) out += " -n";
  out += Login(ctx, " -E");
  out += SettingOption(ctx, kSection, "database", "-d");
  out += SettingOption(ctx, kSection, "server_name", "-S");
}

// Host data length of a field: its width in a FIX file, otherwise the longest value, and 0
// for long data (the field runs to its terminator).
unsigned long HostDataLength(const RunContext& run, OutFormat format, const ColumnDesc& column, bool shortTimestamps) {
  const SQLSMALLINT t = column.sqlType;
  if (t == SQL_LONGVARCHAR || t == SQL_WLONGVARCHAR || t == SQL_LONGVARBINARY) return 0;
  if (t == kSqlBlob && run.source.profile.lobTypeCodes) return 0;
  if (format == kFormatFix) return static_cast<unsigned long>(FixFieldWidth(column, shortTimestamps));
  return static_cast<unsigned long>(column.bufferLength);
}

// One row per field of the data file as written. Excluded columns are not in the data file
// nor in the target table, so the count and the field and column numbers go over the
// included columns only; without exclusions they are the result positions.
std::string FormatFileText(const LoaderContext& ctx) {
  const RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  const OdbcSource& source = run.source;
  const bool shortTimestamps =
      ShortTimestamps(source.profile, options.db2ShortTimestamp, options.mssqlShortDatetime);
  std::string terminator;
  if (ctx.format() == kFormatCsv) {
    terminator = Format("\"%c\"", options.columnDelimiter);
  } else if (ctx.format() == kFormatTab) {
    terminator = "\"\\t\"";
  }

  std::string rows;
  int fields = 0;
  const int last = ctx.job().table.lastColumn;
  for (int i = 0; i < last && i < static_cast<int>(source.columns.size()); ++i) {
    const ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    ++fields;
    const std::string& end = i + 1 == last ? std::string("\"\\r\\n\"") : terminator;
    rows += Format("%-7dSQLCHAR      0       %-7lu%-10s%-7d", fields, HostDataLength(run, ctx.format(), column, shortTimestamps),
                   end.c_str(), fields);
    rows += OneLine(column.name);
    rows += "\n";
  }
  return Format("6.0\n%d\n", fields) + rows;
}

void CreateFormatFile(const LoaderContext& ctx) {
  (void)WriteSideFile(ctx, FormatFileText(ctx), "Creating format file for the BCP",
                      "Writing format file for the BCP");
}

void WriteLoadCommand(LoaderContext& ctx, std::string& out) {
  const RunOptions& options = ctx.options();
  const std::string base = ctx.Arg(ctx.base());
  out += "the Microsoft BCP utility\n\n";
  out += BcpTableIn(ctx, kSection) + " -f " + base + ".fmt " + Separator(ctx, options) + ctx.Arg("-r\\n");
  out += Login(ctx, " -T");
  out += SettingOption(ctx, kSection, "server_name", "-S");
  out += Format(" -b%ld", options.prefetchRows);
  CreateFormatFile(ctx);
}

// sqlcmd without headings (-h -1) and trailing blanks (-W) prints the count alone; the
// batch file's isql.exe takes the same options.
bool WriteRowCount(const LoaderContext& ctx, std::string& out, const std::string& table) {
  const std::string query = "SET NOCOUNT ON; SELECT COUNT(*) FROM " + table;
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "isql.exe", "sqlcmd") + " -h -1 -W -Q ";
  out += ctx.posix() ? ShellWord(query) : "\"" + CommandText(query) + "\"";
  out += Login(ctx, " -E");
  out += SettingOption(ctx, kSection, "database", "-d");
  out += SettingOption(ctx, kSection, "server_name", "-S");
  return true;
}

}  // namespace
}  // namespace mssql

namespace sybase {
namespace {

constexpr const char* kSection = "sybase";

void WriteScriptCommand(const LoaderContext& ctx, std::string& out, const std::string& script) {
  out += "the Sybase ISQL utility\n\n";
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "isql.exe", "isql") + " -i " + ctx.PathArg(script);
  // Sybase has no trusted login.
  out += SettingOption(ctx, kSection, "user", "-U");
  out += SettingOption(ctx, kSection, "pwd", "-P");
  out += SettingOption(ctx, kSection, "database", "-D");
  out += SettingOption(ctx, kSection, "server_name", "-S");
}

void WriteLoadCommand(LoaderContext& ctx, std::string& out) {
  const RunOptions& options = ctx.options();
  out += "the Sybase BCP utility\n\n";
  out += BcpTableIn(ctx, kSection) + " -c ";
  const std::string separator = SeparatorOption(options, ctx.format());
  if (!ctx.posix() || !separator.empty()) out += ctx.Arg(separator);
  out += SettingOption(ctx, kSection, "user", "-U");
  out += SettingOption(ctx, kSection, "pwd", "-P");
  out += SettingOption(ctx, kSection, "server_name", "-S");
  out += Format(" -b%ld", options.prefetchRows);
}

// isql without headings (-b) reads the query from its standard input; the shell script only.
bool WriteRowCount(const LoaderContext& ctx, std::string& out, const std::string& table) {
  if (!ctx.posix()) return false;
  out += "printf '%s\\n' 'set nocount on' go " + ShellWord("select count(*) from " + table) + " go | ";
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "isql.exe", "isql") + " -b";
  out += SettingOption(ctx, kSection, "user", "-U");
  out += SettingOption(ctx, kSection, "pwd", "-P");
  out += SettingOption(ctx, kSection, "database", "-D");
  out += SettingOption(ctx, kSection, "server_name", "-S");
  return true;
}

}  // namespace
}  // namespace sybase

const LoaderWriters kSqlServerWriters = {
    "mssql", mssql::WriteScriptCommand, mssql::WriteLoadCommand, nullptr, nullptr, mssql::WriteRowCount, false,
};
const LoaderWriters kSybaseWriters = {
    "sybase", sybase::WriteScriptCommand, sybase::WriteLoadCommand, nullptr, nullptr, sybase::WriteRowCount, false,
};

}  // namespace tavro
