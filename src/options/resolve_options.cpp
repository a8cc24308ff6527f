#include "options/resolve_options.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"
#include "core/text.h"
#include "options/option_values.h"

namespace tavro {

namespace {

// The option's value when given, else the settings key.
std::string OptionOrKey(const CmdLine& cmdLine, const Settings& settings, const char* option,
                        const char* section, const char* key, size_t bufferSize = kTextKeyBuffer) {
  if (const std::string* v = cmdLine.Value(option)) return *v;
  return settings.Read(section, key, bufferSize);
}

std::optional<std::string> OptionalValue(const CmdLine& cmdLine, const char* option) {
  if (const std::string* v = cmdLine.Value(option)) return *v;
  return std::nullopt;
}

// Reads the /SF file into options.selectStatement; 0, or -1 after reporting.
int ReadSelectFile(const std::string& path, RunOptions& options, Console& console) {
  std::string mapped = MapPath(path);
  int fd = open(mapped.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    console.ReportOsError("Open file containing query", err, path);
    return -1;
  }
  struct stat st;
  // A directory opens here but is no file to read, as on a system whose open refuses it.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    console.ReportOsError("Open file containing query", EISDIR, path);
    return -1;
  }
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    console.ReportError("Invalid size of the file containing query");
    return -1;
  }
  std::string text;
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      console.ReportOsError("Read file containing query", err, path);
      return -1;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  FoldCrLf(text);
  // The statement is a C text: it ends at a NUL byte.
  options.selectStatement = text.substr(0, text.find('\0'));
  return 0;
}

void ResolveTarget(const std::string& value, RunOptions& options) {
  if (const TargetDbms* target = FindTargetByWord(value)) ChooseTarget(options, target);
}

void ResolveFormat(const std::string& value, RunOptions& options) {
  static const struct {
    const char* word;
    OutFormat format;
  } kFormats[] = {{"CSV", kFormatCsv}, {"FIX", kFormatFix}, {"TAB", kFormatTab}, {"AUTO", kFormatAuto}, {"INS", kFormatIns}};
  for (const auto& f : kFormats) {
    if (EqualsNoCase(value, f.word)) {
      options.outFormat = f.format;
      return;
    }
  }
}

// "%c" of a character; a NUL character gives nothing, as in a C text.
std::string CharText(char c) { return c == '\0' ? std::string() : std::string(1, c); }

}  // namespace

namespace {

// How /SPLIT and /PART go with the other options. /SPLIT on the command line with a
// statement (which has no key to split by), or with /SROW or /CNROWS (rows counted across
// ranges read at once), is refused; [data] split leaves such a run in one stream.
int CheckSplitOptions(const CmdLine& cmdLine, RunOptions& o, Console& console) {
  const std::string* split = cmdLine.Value("/SPLIT");
  const bool splitGiven = split != nullptr && !split->empty();
  const bool rowsGiven = cmdLine.Value("/SROW") != nullptr || cmdLine.Value("/CNROWS") != nullptr;
  if (o.split > 1 && (o.selectStatement || rowsGiven)) {
    if (splitGiven || o.part > 0) {
      console.ReportError(o.selectStatement
                              ? "Parameter /SPLIT cannot be used with /S or /SF: a statement has no key to split by."
                              : "Parameter /SPLIT cannot be used with /SROW or /CNROWS: the ranges are read at once.");
      return -1;
    }
    o.split = 1;
  }
  if (o.part > 0 && o.split < 2) {
    console.ReportError(Format("Parameter /PART=%ld needs /SPLIT=n (or [data] split=n) with n of 2 or more.", o.part));
    return -1;
  }
  if (o.part > o.split) {
    console.ReportError(Format("Parameter /PART=%ld is not valid: the value must be a whole number from 1 to %ld "
                               "(/SPLIT=%ld).",
                               o.part, o.split, o.split));
    return -1;
  }
  return 0;
}

}  // namespace

int ResolveOptions(CmdLine& cmdLine, const Settings& settings, RunOptions& o, Console& console) {
  if (o.argCount == 1) {
    PrintUsage();
    return -1;
  }
  if (cmdLine.Parse() != 0) {
    console.ReportError(cmdLine.error());
    return -1;
  }
  {
    // A settings file that is there but cannot be read would silently give defaults.
    std::string reason;
    int err = 0;
    if (settings.CheckReadable(reason, err) != 0) {
      console.ReportError(err != 0 ? console.OsErrorText(reason, err) : reason);
      return -1;
    }
  }

  if (const std::string* d = cmdLine.Value("/D")) {
    o.dataSource = *d;
  } else {
    o.dataSource = settings.Read("common", "dsn");
    if (o.dataSource.empty()) {
      console.ReportError("Datasource name not defined.");
      return -1;
    }
  }
  o.userName = OptionOrKey(cmdLine, settings, "/U", "common", "user");

  o.tableSpec = OptionalValue(cmdLine, "/T");
  o.viewSpec = OptionalValue(cmdLine, "/V");
  o.tableFileName = OptionalValue(cmdLine, "/TF");
  o.selectStatement = OptionalValue(cmdLine, "/S");
  o.selectFile = OptionalValue(cmdLine, "/SF");

  if (!o.tableSpec && !o.tableFileName && !o.selectStatement && !o.viewSpec) {
    if (!o.selectFile) {
      console.ReportError("Table or query not defined.");
      return -1;
    }
    if (ReadSelectFile(*o.selectFile, o, console) != 0) return -1;
  }

  o.excludeColumns = OptionalValue(cmdLine, "/EXC");
  o.outDir = WithSeparator(OptionOrKey(cmdLine, settings, "/DIR", "common", "dir"));
  o.lobDir = OptionOrKey(cmdLine, settings, "/LOBDIR", "common", "lobdir");
  o.lobDir = o.lobDir.empty() ? WithSeparator(o.outDir + "lobs") : WithSeparator(o.lobDir);

  if (const std::string* v = cmdLine.Value("/OTN")) o.outTableName = *v;
  if (const std::string* v = cmdLine.Value("/OFN")) o.outFilesName = *v;
  o.outTextFile = OptionalValue(cmdLine, "/OTF");
  o.outSchemaName = OptionOrKey(cmdLine, settings, "/OSN", "ddl", "outschema");

  if (const std::string* v = cmdLine.Value("/SROW")) ParseLong(*v, o.startRow);
  if (const std::string* v = cmdLine.Value("/CNROWS")) ParseLong(*v, o.rowCount);

  {
    const std::string* v = cmdLine.Value("/TARGET");
    std::string target = v != nullptr ? *v : settings.Read("common", "target");
    if (!target.empty()) ResolveTarget(target, o);
  }
  o.outFormat = o.Target().defaultFormat;
  {
    const std::string* v = cmdLine.Value("/OF");
    std::string format = v != nullptr ? *v : settings.Read("common", "outformat");
    if (!format.empty()) ResolveFormat(format, o);
  }
  // A target whose utility reads no fixed positions (PostgreSQL's COPY) refuses FIX.
  if (o.outFormat == kFormatFix && o.Target().fixRefused != nullptr) {
    console.ReportError(Format("The FIX format cannot be loaded into %s: %s", o.targetName.c_str(),
                               o.Target().fixRefused));
    return -1;
  }

  o.emptySchema = cmdLine.Value("/EMPS") != nullptr || settings.ReadYesNoAuto("ddl", "empty_schema") == 0;
  o.nonStop = cmdLine.Value("/NSTOP") != nullptr || settings.ReadYesNoAuto("common", "nonstop") == 0;
  o.ddlOnly = cmdLine.Value("/DDL") != nullptr;

  switch (o.outFormat) {
    case kFormatCsv: {
      std::string text = OptionOrKey(cmdLine, settings, "/CDEL", "data", "column_delimiter");
      o.columnDelimiter = text.empty() ? ',' : ParseCharOption(text);
      break;
    }
    case kFormatFix: o.columnDelimiter = ' '; break;
    case kFormatTab: o.columnDelimiter = '\t'; break;
    case kFormatIns: o.columnDelimiter = ','; break;
    default: break;  // AUTO keeps the blank
  }
  {
    std::string text = OptionOrKey(cmdLine, settings, "/DECPT", "data", "decimal_point");
    if (!text.empty()) o.decimalPoint = ParseCharOption(text);
  }
  {
    std::string text = OptionOrKey(cmdLine, settings, "/STDEL", "ddl", "statement_delimiter");
    if (!text.empty()) {
      o.statementDelimiter = ParseCharOption(text);
      o.statementDelimiterDefault = false;
    }
  }
  if (o.Target().statementTerminator != nullptr) {
    o.statementTerminator =
        o.statementDelimiterDefault ? o.Target().statementTerminator : "\n" + CharText(o.statementDelimiter);
  } else {
    o.statementTerminator = CharText(o.statementDelimiter);
  }

  o.listFileName = OptionalValue(cmdLine, "/TABLST");
  if (const std::string* v = cmdLine.Value("/LOG"); v != nullptr && !v->empty()) o.logName = *v;
  {
    std::string text = OptionOrKey(cmdLine, settings, "/MOVE", "common", "move_script");
    if (!text.empty()) o.moveScriptName = text;
  }

  {
    std::string text = OptionOrKey(cmdLine, settings, "/R", "common", "prefetchrows", kShortKeyBuffer);
    if (!text.empty()) ParseLong(text, o.prefetchRows);
  }
  {
    std::string text = OptionOrKey(cmdLine, settings, "/PAR", "common", "parallel", kShortKeyBuffer);
    if (!text.empty()) ParseLong(text, o.parallel);
  }
  {
    std::string text = OptionOrKey(cmdLine, settings, "/SPLIT", "data", "split", kShortKeyBuffer);
    if (!text.empty()) ParseLong(text, o.split);
    if (const std::string* v = cmdLine.Value("/PART"); v != nullptr && !v->empty()) ParseLong(*v, o.part);
  }
  for (auto [key, field] : {std::pair<const char*, long*>{"login_timeout", &o.loginTimeout},
                            std::pair<const char*, long*>{"query_timeout", &o.queryTimeout}}) {
    // Seconds the source may take to answer; a value that is not a number is no setting.
    const std::string text = settings.Read("common", key, kShortKeyBuffer);
    if (text.empty()) continue;
    long seconds = -1;
    if (!ParseLong(text, seconds) || seconds < 0 || text.find_first_not_of(" 0123456789") != std::string::npos) {
      console.ReportError(Format("Invalid value of the setting [common] %s: %s (seconds, 0 for none)", key,
                                 text.c_str()));
      return -1;
    }
    *field = seconds;
  }
  o.useConstraintNames = settings.ReadYesNoAuto("ddl", "use_constraint_names") == 0;
  {
    std::string text = settings.Read("ddl", "insert_commit_count", kShortKeyBuffer);
    if (!text.empty()) ParseLong(text, o.insertCommitCount);
  }
  o.odbcFloatConversion = settings.ReadYesNoAuto("data", "odbc_float_conversion") != 1;
  {
    // An infinity or NaN, which no target's number types hold: the table fails (the
    // default), or with "null" the value is written as NULL and counted.
    // default), or with "null" the value is written as NULL and counted. Another value is
    // refused with the others (CheckOptionValues).
    o.nonFiniteAsNull = EqualsNoCase(settings.Read("data", "nonfinite", kShortKeyBuffer), "null");
  }
  {
    std::string text = settings.Read("data", "clob_conversion_type");
    if (!text.empty()) o.clobConversionType = ToUpper(text);
  }
  // The MySQL client loads only the data file (LOAD DATA LOCAL): LOB values go into it.
  o.lobsInFile = o.Target().lobsInDataFile ||
                 cmdLine.Value("/LOBIN") != nullptr ||
                 settings.ReadYesNoAuto("data", "lobs_infile") == 0;
  o.placeLobsToEnd = settings.ReadYesNoAuto("data", "place_lobs_to_end") != 1;
  o.lobPack = settings.ReadYesNoAuto("data", "lob_pack") == 0;
  o.catalogsAhead = settings.ReadYesNoAuto("common", "catalogs_ahead") != 1;
  {
    short db2 = settings.ReadYesNoAuto("db2", "short_timestamp");
    o.db2ShortTimestamp = db2 == 0 || (o.Target().shortTimestampsByDefault && db2 == -1);
    short mssql = settings.ReadYesNoAuto("mssql", "short_datetime");
    o.mssqlShortDatetime = mssql == 0 || (o.Target().shortTimestampsByDefault && mssql == -1);
  }
  o.sqlplusExitCmd = settings.ReadYesNoAuto("oracle", "sqlplus_exit_cmd") != 1;
  o.oneFileForDdl = settings.ReadYesNoAuto("ddl", "onefile_for_ddl") != 1;
  o.trace = cmdLine.Value("/TRACE") != nullptr;

  // Values the run could not use as given are refused before anything is connected.
  if (CheckOutputDirectories(o, console) != 0 || CheckOptionValues(cmdLine, settings, console) != 0) return -1;
  if (CheckSplitOptions(cmdLine, o, console) != 0) return -1;
  if ((o.tableFileName && o.listFileName) || (o.tableSpec && o.tableFileName)) {
    console.ReportError("Incompatible parameters in the command prompt");
    return -1;
  }
  // Last, so that a password asked for on the terminal is asked only for a run that can go on.
  o.password = ResolvePassword(cmdLine, settings);
  return 0;
}

}  // namespace tavro
