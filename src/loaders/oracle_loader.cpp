// Oracle: SQL*Plus runs the scripts, SQL*Loader loads the data file with the control file
// base.ctl, which describes the data file as the data file writer wrote it: delimiters,
// enclosure, fixed positions, date masks and LOB file references.
#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "source/field_layout.h"
#include "source/names.h"

namespace tavro {

namespace oracle {
namespace {

constexpr const char* kSection = "oracle";
// SQL*Loader's read and bind buffers follow the export's row buffer within these bounds.
constexpr unsigned long kMinLoaderBuffer = 65535;
constexpr unsigned long kMaxLoaderBuffer = 1048576;

// " user" and "/pwd" (the password only with a user), after the given lead text.
std::string Credentials(const LoaderContext& ctx, const char* lead) {
  const std::string user = ctx.settings().Read(kSection, "user");
  if (user.empty()) return {};
  std::string login = user;
  const std::string pwd = ctx.settings().Read(kSection, "pwd");
  if (!pwd.empty()) {
    login += '/';
    login += pwd;
  }
  return lead + ctx.Arg(login);
}

// A file name as the command file names it: with "/" in the shell script.
std::string MapPathFor(const LoaderContext& ctx, const std::string& name) {
  return ctx.posix() ? MapPath(name) : name;
}

void WriteScriptCommand(const LoaderContext& ctx, std::string& out, const std::string& script) {
  out += "the Oracle SQL*Plus utility\n\n";
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "sqlplus.exe", "sqlplus") + Credentials(ctx, " ");
  out.append(" ").append(ctx.Arg(std::string("@").append(MapPathFor(ctx, script))));
}

unsigned long LoaderBufferSize(unsigned long rowBufferSize) {
  if (rowBufferSize <= kMinLoaderBuffer) return kMinLoaderBuffer;
  if (rowBufferSize > kMaxLoaderBuffer) return kMaxLoaderBuffer;
  return rowBufferSize;
}

// Whether the column's field holds the name of a LOB file rather than its value.
bool InLobFile(const RunOptions& options, const ColumnDesc& column) {
  if (!column.isLob || options.lobsInFile) return false;
  return options.clobConversionType.empty() || column.lobKind != 1;
}

std::string DateMask(const Settings& settings, SQLSMALLINT type) {
  const char* key = nullptr;
  const char* fallback = nullptr;
  if (IsDateType(type)) {
    key = "date";
    fallback = "YYYY-MM-DD";
  } else if (IsTimeType(type)) {
    key = "time";
    fallback = "HH24:MI:SS";
  } else if (IsTimestampType(type)) {
    key = "timestamp";
    fallback = "YYYY-MM-DD HH24:MI:SS";
  } else {
    return {};
  }
  std::string mask = settings.Read(kSection, key);
  return mask.empty() ? std::string(fallback) : mask;
}

// The name of the field that holds a LOB file's name: the column's name upper-cased, with
// "_" for a blank and for every other character that a bare field name cannot hold, so a
// name from the catalog cannot end the field list or add clauses to the control file.
std::string FillerName(const std::string& name) {
  std::string filler = ToUpper(name);
  for (char& c : filler) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '$' || c == '#' || u >= 0x80;
    if (!plain) c = '_';
  }
  return filler;
}

constexpr const char* kEnclosure = " OPTIONALLY ENCLOSED BY '\"'";

// One column's entry, its clauses in a fixed order: name or filler part, LOBFILE part,
// NULLIF, POSITION, CHAR, DATE, DECODE, enclosure.
std::string ColumnEntry(const LoaderContext& ctx, const ColumnDesc& column, FixPosition position,
                        bool perColumnEnclosure) {
  const RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  const bool fix = ctx.format() == kFormatFix;
  const std::string quoted = QuoteIdentifier(column.name, options.target);
  std::string entry;
  if (!InLobFile(options, column)) {
    entry = quoted;
  } else if (options.PacksLobs(ctx.format())) {
    // The field is a LOB location specifier: file, offset and length of the value in the
    // table's packed LOB file (length -1 for NULL).
    entry = quoted;
    if (perColumnEnclosure) entry += kEnclosure;
    entry += " LLS";
  } else {
    std::string filler = FillerName(column.name);
    entry = filler + "_FILE FILLER";
    if (perColumnEnclosure) entry += kEnclosure;
    entry += ",\n " + quoted + " LOBFILE (" + filler + "_FILE) TERMINATED BY EOF";
    if (ctx.format() == kFormatCsv && column.nullable == SQL_NULLABLE) entry += " NULLIF " + filler + "_FILE=''";
  }
  if (fix) entry += Format(" POSITION (%zu:%zu)", position.first, position.last);
  // SQL*Loader reads a field of no stated length as at most 255 bytes: a long text kept in
  // the data file (not a large object) states its length like the other texts.
  if (column.columnSize > 250 && (IsCharType(column.sqlType) || (IsLongCharType(column.sqlType) && !column.isLob))) {
    entry += Format(" CHAR(%lu)", static_cast<unsigned long>(column.columnSize));
  }
  const std::string mask = DateMask(ctx.settings(), column.sqlType);
  if (!mask.empty()) entry += " DATE \"" + mask + "\"";
  if (fix && column.nullable == SQL_NO_NULLS && (column.sqlType == SQL_CHAR || column.sqlType == SQL_WCHAR) &&
      ctx.job().loader.decodeNullChar) {
    // An empty field loads as one blank into the NOT NULL column.
    entry += " \"DECODE (:" + quoted + ",NULL,' ',:" + quoted + ")\"";
  }
  // A character LOB inside the data file is quoted there like any other text, so its
  // entry declares the enclosure too.
  const bool inlineText = column.isLob && column.lobKind == 1 && !InLobFile(options, column);
  if (perColumnEnclosure && (!column.isLob || inlineText) &&
      (IsCharType(column.sqlType) || IsLongCharType(column.sqlType) || IsTimestampType(column.sqlType) ||
       inlineText)) {
    entry += kEnclosure;
  }
  return entry;
}

std::string DirectWord(const LoaderContext& ctx) {
  switch (ctx.settings().ReadYesNoAuto(kSection, "direct")) {
    case 0:
      return "true";
    case 1:
      return "false";
    case 2:
      return ctx.format() == kFormatFix && ctx.job().loader.decodeNullCharDirect ? "false" : "true";
    default:
      return {};
  }
}

std::string ControlFileText(const LoaderContext& ctx) {
  const RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  const OdbcSource& source = run.source;
  std::string text = "-- Control file for Oracle SQL Loader\n";
  text += "-- ";
  text += kProductName;
  text += "\n";
  text += "-- Timestamp: " + CtimeText(ctx.job().counts.timestamp) + "\n";
  const std::string direct = DirectWord(ctx);
  if (!direct.empty()) text += "OPTIONS(direct=" + direct + ")\n";
  text += "LOAD DATA\n";
  text += "INFILE '" + QuotedFileName(ctx.dataFile) + "'\n";
  text += "INTO TABLE " + OutputTableReference(source, ctx.job().table, options.target) + "\n";
  const std::string loadOption = ctx.settings().Read(kSection, "load_option");
  if (!loadOption.empty()) text += ToUpper(loadOption) + "\n";

  // With LOB columns in a CSV file the enclosure is declared per column.
  const bool perColumnEnclosure = ctx.format() == kFormatCsv && source.hasLob;
  if (ctx.format() == kFormatCsv) {
    text += Format("FIELDS TERMINATED BY '%c'", options.columnDelimiter);
    if (!perColumnEnclosure) text += kEnclosure;
  } else if (ctx.format() == kFormatTab) {
    text += "FIELDS TERMINATED BY X'09'";
  }
  if (ctx.format() != kFormatFix) text += " TRAILING NULLCOLS\n";
  text += "(";

  const bool shortTimestamps =
      ShortTimestamps(source.profile, options.db2ShortTimestamp, options.mssqlShortDatetime);
  size_t start = 1;
  const int last = ctx.job().table.lastColumn;
  for (int i = 0; i < last && i < static_cast<int>(source.columns.size()); ++i) {
    const ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    FixPosition position = NextFixPosition(start, FixFieldWidth(column, shortTimestamps));
    text += ColumnEntry(ctx, column, position, perColumnEnclosure);
    if (i + 1 < last) text += ",\n ";
  }
  text += ")\n";
  return text;
}

void CreateControlFile(const LoaderContext& ctx) {
  (void)WriteSideFile(ctx, ControlFileText(ctx), "Creating control file for SQLLoader",
                      "Writing control file for SQLLoader");
}

void WriteLoadCommand(LoaderContext& ctx, std::string& out) {
  const RunOptions& options = ctx.options();
  const unsigned long buffer = LoaderBufferSize(ctx.job().loader.rowBufferSize);
  out += "the Oracle SQL*Loader utility\n\n";
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "sqlldr.exe", "sqlldr") + Credentials(ctx, " userid=");
  out.append(" ").append(ctx.Arg(std::string("control=").append(ctx.loaderFile())));
  out.append(" ").append(ctx.Arg(std::string("log=").append(ctx.base()).append(".log")));
  out += Format(" rows=%ld readsize=%lu bindsize=%lu", options.prefetchRows, buffer, buffer);
  CreateControlFile(ctx);
}

// SQL*Plus in silent mode reads the query from its standard input and prints the count
// alone; the shell script only (a batch file has no such pipe of several lines).
bool WriteRowCount(const LoaderContext& ctx, std::string& out, const std::string& table) {
  if (!ctx.posix()) return false;
  out += "printf '%s\\n' 'set heading off feedback off pagesize 0' " +
         ShellWord("select count(*) from " + table + ";") + " 'exit' | ";
  out += ctx.Program(ctx.settings().ReadBinDir(kSection), "sqlplus.exe", "sqlplus") + " -S -L" + Credentials(ctx, " ");
  return true;
}

}  // namespace
}  // namespace oracle

const LoaderWriters kOracleWriters = {
    "oracle", oracle::WriteScriptCommand, oracle::WriteLoadCommand, nullptr, nullptr, oracle::WriteRowCount, false,
};

}  // namespace tavro
