// PostgreSQL: psql runs each script file, and the load runs the COPY script base_copy.sql,
// whose one \copy line names the table, its columns and the data file with the format it was
// written in. psql reads no ~/.psqlrc (-X), stops at the first error (ON_ERROR_STOP, exit
// status 3) and runs each file as one transaction, so a failed load leaves no rows. Host,
// port and password come from psql's own conventions (PGHOST, PGPORT, ~/.pgpass, service
// files); the command files name none of them.
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "source/names.h"
#include "targets/identifiers.h"

namespace tavro {

namespace pg {
namespace {

constexpr const char* kSection = "postgresql";

// A value as one word of the command line: in the shell script quoted as the shell reads it,
// in the batch file in double quotes when it holds a blank (a double quote inside cannot be
// carried there and is left as the batch text writes it).
std::string Word(const LoaderContext& ctx, const std::string& text) {
  if (ctx.posix()) return ShellWord(text);
  if (text.find_first_of(" \t") != std::string::npos && text.find('"') == std::string::npos) {
    return CommandText("\"" + text + "\"");
  }
  return CommandText(text);
}

// psql with the options every run needs, the user and the database as set. Each value is
// one word of its own option (--username=..., --dbname=...), so none is read as an option.
std::string Client(const LoaderContext& ctx) {
  const Settings& settings = ctx.settings();
  std::string text = ctx.Program(settings.ReadBinDir(kSection), "psql.exe", "psql");
  text += " -X -q -v ON_ERROR_STOP=1";
  const std::string user = settings.Read(kSection, "user");
  if (!user.empty()) text.append(" ").append(Word(ctx, "--username=" + user));
  const std::string database = settings.Read(kSection, "database");
  if (!database.empty()) text.append(" ").append(Word(ctx, "--dbname=" + database));
  return text;
}

// The session the scripts run in: times with time zone written without an offset are in UTC,
// as the export wrote them, and a string literal keeps its backslashes (INSERT statements).
constexpr const char* kSession = "SET TIME ZONE UTC; SET standard_conforming_strings = on";

// A file run as one transaction: the files are UTF-8, whatever the client's locale says.
std::string RunFile(const LoaderContext& ctx, const std::string& file) {
  std::string text = Client(ctx) + " --single-transaction";
  text += " -c " + (ctx.posix() ? ShellWord("\\encoding UTF8") : std::string("\"\\encoding UTF8\""));
  text += " -c " + (ctx.posix() ? ShellWord(kSession) : "\"" + CommandText(kSession) + "\"");
  return text + " -f " + ctx.PathArg(file);
}

// A statement as one word of the command line: in the batch file in double quotes.
std::string QueryWord(const LoaderContext& ctx, const std::string& query) {
  return ctx.posix() ? ShellWord(query) : "\"" + CommandText(query) + "\"";
}

// After the rows are in, in the same transaction: the sequence of each column the table
// script made an identity goes on after the largest value loaded (at 1 for an empty table),
// so that a row inserted without it gets the next number. The table is named as CREATE TABLE
// names it, inside the text pg_get_serial_sequence parses as a name; the column there is
// taken as it is spelt.
std::string ContinueNumbering(const LoaderContext& ctx) {
  const RunContext& run = ctx.run;
  const DbmsKind target = run.options.target;
  const std::string table = OutputTableReference(run.source, ctx.job().table, target);
  std::string text;
  const int last = ctx.job().table.lastColumn;
  for (int i = 0; i < last && i < static_cast<int>(run.source.columns.size()); ++i) {
    const ColumnDesc& column = run.source.columns[static_cast<size_t>(i)];
    if (column.excluded || !column.carryAutoIncrement) continue;
    const std::string quoted = QuoteIdentifier(column.name, target);
    const std::string query = "SELECT setval(pg_get_serial_sequence('" + DoubleChar(table, '\'') + "', '" +
                              DoubleChar(column.name, '\'') + "'), coalesce(max(" + quoted + "), 0) + 1, false) FROM " +
                              table;
    text += " -c " + QueryWord(ctx, query);
  }
  return text;
}

void WriteScriptCommand(const LoaderContext& ctx, std::string& out, const std::string& script) {
  out += "the PostgreSQL utility psql\n\n";
  out += RunFile(ctx, script);
  // The INSERT statements of the table are its load.
  if (ctx.tableJob != nullptr && ctx.format() == kFormatIns && script == ctx.dataFile) out += ContinueNumbering(ctx);
}

// A one-character COPY option value as a string literal.
std::string CharLiteral(char c) { return "'" + QuotedFileName(std::string(1, c)) + "'"; }

// The \copy line: the table and its exported columns as the table script names them, the
// data file (relative to the output directory, where the command files run) and its format:
// the text format for TAB, CSV with its delimiter, an unquoted empty field as NULL and a
// quoted one as the empty text.
std::string CopyText(const LoaderContext& ctx) {
  const RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  std::string columns;
  const int last = ctx.job().table.lastColumn;
  for (int i = 0; i < last && i < static_cast<int>(run.source.columns.size()); ++i) {
    const ColumnDesc& column = run.source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    if (!columns.empty()) columns += ", ";
    columns += QuoteIdentifier(column.name, options.target);
  }
  std::string text = "\\copy " + OutputTableReference(run.source, ctx.job().table, options.target) + " (" + columns +
                     ") FROM '" + QuotedFileName(ctx.dataFile) + "' WITH (FORMAT ";
  if (ctx.format() == kFormatCsv) {
    text += "csv, DELIMITER " + CharLiteral(options.columnDelimiter) + ", NULL ''";
  } else {
    text += "text";
  }
  return text + ", ENCODING 'UTF8')\n";
}

void WriteLoadCommand(LoaderContext& ctx, std::string& out) {
  out += "the COPY command of psql\n\n";
  out += RunFile(ctx, ctx.loaderFile()) + ContinueNumbering(ctx);
  (void)WriteSideFile(ctx, CopyText(ctx), "Creating COPY script file", "Writing COPY script file");
}

// The count alone: unaligned, without the column name and the row count line.
bool WriteRowCount(const LoaderContext& ctx, std::string& out, const std::string& table) {
  out += Client(ctx) + " -A -t";
  const std::string query = "SELECT COUNT(*) FROM " + table;
  out += " -c " + QueryWord(ctx, query);
  return true;
}

}  // namespace
}  // namespace pg

const LoaderWriters kPostgresWriters = {
    "postgresql", pg::WriteScriptCommand, pg::WriteLoadCommand, nullptr, nullptr, pg::WriteRowCount, false,
};

}  // namespace tavro
