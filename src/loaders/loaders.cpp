// The command file: a header with the usage text, the task tests, one labelled step per
// task (DDL scripts, import, constraints, indexes) and the end label. What each step runs
// comes from the target's writers.
#include "loaders/loaders.h"

#include <cerrno>

#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "source/names.h"
#include "options/table_files.h"

namespace tavro {

namespace {

constexpr const char* kSeparator = "--------------------------------------------------------------";

void AppendSeparator(std::string& out) {
  out += "rem ";
  out += kSeparator;
  out += "\n";
}

// Each "%s" of a usage text stands for the base name.
void AppendUsage(std::string& out, const char* usage, const std::string& base) {
  for (const char* p = usage; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += base;
      ++p;
    } else {
      out += *p;
    }
  }
}

constexpr const char* kOneFileUsage =
    "rem To execute DDL statements and import data into the table run:\nrem \t%s.cmd all\n\n"
    "rem To execute only DDL statements for the table run:\nrem \t%s.cmd ddl\n\n"
    "rem To import data into the table run:\nrem \t%s.cmd import\n\n";

constexpr const char* kSplitUsage =
    "rem To create table, constraints, import data and create indexes run:\nrem \t%s.cmd all\n\n"
    "rem To create table only run:\nrem \t%s.cmd table\n\n"
    "rem To create table and table constraints run:\nrem \t%s.cmd table_cns\n\n"
    "rem To execute all DDL statements for the table run:\nrem \t%s.cmd ddl\n\n"
    "rem To import data into the table run:\nrem \t%s.cmd import\n\n"
    "rem To create constraints for the table run:\nrem \t%s.cmd cns\n\n"
    "rem To create indexes for the table run:\nrem \t%s.cmd idx\n\n";

void AppendHeader(const LoaderContext& ctx, std::string& out) {
  const RunOptions& options = ctx.options();
  out += "@echo off\n";
  out += "echo Migrating the table " + CommandText(ctx.job().table.OutputTableName(false)) + " into " +
         CommandText(options.targetName) + "\n";
  out += "rem ";
  out += kProductName;
  out += "\n";
  out += "rem Timestamp: " + CtimeText(ctx.job().counts.timestamp) + "\n";
  AppendSeparator(out);
  out += "rem How to use this command file:\n\n";
  AppendUsage(out, options.oneFileForDdl ? kOneFileUsage : kSplitUsage, CommandText(ctx.base()));
  AppendSeparator(out);
  out += "rem Define a task to perform\n\n";
}

std::string ScriptName(const LoaderContext& ctx, std::string TableFiles::*script) {
  return ctx.job().files.*script;
}

// The table as the messages of the command files name it, on one line.
std::string MessageTableName(const LoaderContext& ctx) { return OneLine(ctx.job().table.OutputTableName(false)); }

// The table as the target's statements name it.
std::string TargetTableName(const LoaderContext& ctx) {
  return OutputTableReference(ctx.run.source, ctx.job().table, ctx.options().target);
}

// After the load of a utility that reports refused rows as warnings (the MySQL client):
// its output is kept aside, shown and removed; the rows in the target are counted and
// compared with the rows exported, and a warning in the output fails the load, as does the
// note of a value the target changed (1265, a decimal rounded or a text cut of blanks). Each
// failure ends the batch file with a status that is not 0.
void AppendBatchLoadChecks(LoaderContext& ctx, std::string& out) {
  const std::string table = CommandText(MessageTableName(ctx));
  const long rows = ctx.job().counts.LoadedRows();
  out += " > \"%TAVRO_LOAD_OUTPUT%\"\n";
  out += "set TAVRO_LOAD_STATUS=%errorlevel%\n";
  out += "type \"%TAVRO_LOAD_OUTPUT%\"\n";
  out += "findstr /C:\"Warning (Code\" /C:\"Note (Code 1265)\" \"%TAVRO_LOAD_OUTPUT%\" >nul\n";
  out += "set TAVRO_LOAD_WARNINGS=%errorlevel%\n";
  out += "del \"%TAVRO_LOAD_OUTPUT%\"\n";
  out += "if not \"%TAVRO_LOAD_STATUS%\"==\"0\" exit /b %TAVRO_LOAD_STATUS%\n";
  std::string count;
  (void)ctx.writers.writeRowCount(ctx, count, TargetTableName(ctx));
  out += "set TAVRO_ROWS=\n";
  out += "for /f %%n in ('" + count + "') do set TAVRO_ROWS=%%n\n";
  out += Format("if \"%%TAVRO_ROWS%%\"==\"%ld\" goto rows_loaded\n", rows);
  out += "echo Table " + table + Format(": %ld rows exported, %%TAVRO_ROWS%% rows in the target\n", rows);
  out += "exit /b 3\n";
  out += ":rows_loaded\n";
  // findstr ends with 0 when it found a warning.
  out += "if not \"%TAVRO_LOAD_WARNINGS%\"==\"0\" goto load_without_warnings\n";
  out += "echo The load of table " + table +
         Format(" left warnings: %ld rows exported, %%TAVRO_ROWS%% rows in the target\n", rows);
  out += "exit /b 3\n";
  out += ":load_without_warnings";
}

// The import step's command: the INSERT script through the SQL utility, or the load.
void AppendImport(LoaderContext& ctx, std::string& out) {
  if (ctx.options().ddlOnly) return;
  out += "echo Importing data using ";
  const bool checked = ctx.writers.loadWarningsFail && ctx.writers.writeRowCount != nullptr;
  if (checked) {
    // Only this file's output goes there. The name holds the table's file base name (letters,
    // digits, "_", "-" and "." kept, others as "_", so it stays one word cmd does not expand)
    // and two %RANDOM% draws, so parallel loads of other tables or of another run stay apart.
    std::string text;
    if (ctx.format() == kFormatIns) {
      ctx.writers.writeScriptCommand(ctx, text, ctx.dataFile);
    } else {
      ctx.writers.writeLoadCommand(ctx, text);
    }
    const size_t split = text.find("\n\n");
    const size_t command = split == std::string::npos ? 0 : split + 2;
    out.append(text, 0, command);
    std::string base;
    for (char c : ctx.base()) {
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
      base += keep ? c : '_';
    }
    out += "set TAVRO_LOAD_OUTPUT=%TEMP%\\tavro_load_" + base + "_%RANDOM%_%RANDOM%.txt\n";
    out.append(text, command, std::string::npos);
    AppendBatchLoadChecks(ctx, out);
    return;
  }
  if (ctx.format() == kFormatIns) {
    ctx.writers.writeScriptCommand(ctx, out, ctx.dataFile);
  } else {
    ctx.writers.writeLoadCommand(ctx, out);
  }
}

void AppendOneFileTasks(LoaderContext& ctx, std::string& out) {
  out += "if %1==all goto execute_ddl\nif %1==ddl goto execute_ddl\nif %1==import goto import_data\ngoto end\n\n";
  AppendSeparator(out);
  out += ":execute_ddl\n";
  out += "echo Executing DDL statements using ";
  ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, &TableFiles::ddlScript));
  out += "\n\nif %1==all goto import_data\ngoto end\n\n";
  AppendSeparator(out);
  out += ":import_data\n";
  AppendImport(ctx, out);
}

void AppendSplitTasks(LoaderContext& ctx, std::string& out) {
  out += "if %1==all goto create_table\nif %1==table goto create_table\nif %1==table_cns goto create_table\n"
         "if %1==ddl goto create_table\nif %1==import goto import_data\nif %1==cns goto create_cns\n"
         "if %1==idx goto create_idx\ngoto end\n\n";
  AppendSeparator(out);
  out += ":create_table\n";
  out += "echo Creating table using ";
  ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, &TableFiles::tableScript));
  out += "\n\nif %1==all goto create_cns\nif %1==table_cns goto create_cns\nif %1==ddl goto create_cns\ngoto end\n\n";
  AppendSeparator(out);
  out += ":create_cns\n";
  if (ctx.job().table.constraintsScriptWritten) {
    out += "echo Creating table constraints using ";
    ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, &TableFiles::constraintScript));
  } else {
    out += "\necho The table has no constraints";
  }
  out += "\n\nif %1==all goto import_data\nif %1==ddl goto create_idx\ngoto end\n\n";
  AppendSeparator(out);
  out += ":import_data\n";
  AppendImport(ctx, out);
  out += "\n\nif \"%1\"==\"\" goto end\nif %1==all goto create_idx\ngoto end\n\n";
  AppendSeparator(out);
  out += ":create_idx\n";
  out += "echo Creating indexes using ";
  // Named whether or not the table has indexes.
  ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, &TableFiles::indexScript));
}

// The file carries the target's password when the settings give one: only its owner may
// read it then.
bool CarriesPassword(const LoaderContext& ctx) {
  return !ctx.settings().Read(ctx.writers.section, "pwd").empty();
}

int WriteBatchFile(LoaderContext& ctx, bool privateFile);

// ---------------------------------------------------------------- the Linux shell script

// One step of the shell script: a function that says what it runs and runs it. The writer's
// text is its tool text, an empty line and its command lines.
void AppendShellStep(std::string& out, const char* function, const char* what, const std::string& written,
                     const std::string& tail = std::string()) {
  out += std::string(function) + "() {\n";
  size_t split = written.find("\n\n");
  std::string tool = split == std::string::npos ? written : written.substr(0, split);
  std::string command = split == std::string::npos ? std::string() : written.substr(split + 2);
  out += "  echo " + ShellWord(std::string(what) + tool) + "\n";
  // Each line of the command is indented; a line break inside a quoted word belongs to the
  // word and is kept as it is.
  std::string line;
  bool quoted = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '\n' && !quoted) {
      if (!line.empty()) out += "  " + line + "\n";
      line.clear();
      continue;
    }
    line += c;
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == '\\' && !quoted && i + 1 < command.size()) {
      line += command[++i];
    }
  }
  if (!line.empty()) out += "  " + line + "\n";
  out += tail;
  out += "}\n\n";
}

std::string ScriptStep(LoaderContext& ctx, std::string TableFiles::*script) {
  std::string text;
  ctx.writers.writeScriptCommand(ctx, text, ScriptName(ctx, script));
  return text;
}

std::string ImportStep(LoaderContext& ctx) {
  std::string text;
  if (ctx.format() == kFormatIns) {
    ctx.writers.writeScriptCommand(ctx, text, ctx.dataFile);
  } else {
    ctx.writers.writeLoadCommand(ctx, text);
  }
  if (ctx.writers.loadWarningsFail) {
    // The utility reports refused rows as warnings: its output is kept and shown, and the
    // end of the step (ShellRowCheck) fails on a warning in it.
    const size_t split = text.find("\n\n");
    if (split != std::string::npos) {
      const std::string command = text.substr(split + 2);
      text.erase(split + 2);
      text += "load_output=$(" + command + ")\n";
      text += "[ -z \"$load_output\" ] || printf '%s\\n' \"$load_output\"";
    }
  }
  return text;
}

// The end of the import step: the rows in the target are counted and compared with the
// rows exported, and a load whose utility reports refused rows as warnings fails on a
// warning; either names the table and both counts and ends the script with 3.
std::string ShellRowCheck(LoaderContext& ctx) {
  std::string count;
  if (ctx.writers.writeRowCount == nullptr || !ctx.writers.writeRowCount(ctx, count, TargetTableName(ctx))) return {};
  const long rows = ctx.job().counts.LoadedRows();
  const std::string table = MessageTableName(ctx);
  std::string out = "  loaded=$(" + count + ")\n";
  out += "  loaded=$(printf '%s' \"$loaded\" | tr -d ' \\t\\r\\n')\n";
  out += Format("  if [ \"$loaded\" != %ld ]; then\n", rows);
  out += "    echo " + ShellWord("Table " + table + Format(": %ld rows exported,", rows)) +
         " \"$loaded rows in the target\" >&2\n";
  out += "    exit 3\n  fi\n";
  if (ctx.writers.loadWarningsFail) {
    out += "  case $load_output in *'Warning (Code'*|*'Note (Code 1265)'*)\n";
    out += "    echo " + ShellWord("The load of table " + table + Format(" left warnings: %ld rows exported,", rows)) +
           " \"$loaded rows in the target\" >&2\n";
    out += "    exit 3 ;;\n  esac\n";
  }
  return out;
}

constexpr const char* kShellOneFileUsage =
    "# To execute DDL statements and import data into the table run:\n#\tsh %s.sh all\n#\n"
    "# To execute only DDL statements for the table run:\n#\tsh %s.sh ddl\n#\n"
    "# To import data into the table run:\n#\tsh %s.sh import\n";

constexpr const char* kShellSplitUsage =
    "# To create table, constraints, import data and create indexes run:\n#\tsh %s.sh all\n#\n"
    "# To create table only run:\n#\tsh %s.sh table\n#\n"
    "# To create table and table constraints run:\n#\tsh %s.sh table_cns\n#\n"
    "# To execute all DDL statements for the table run:\n#\tsh %s.sh ddl\n#\n"
    "# To import data into the table run:\n#\tsh %s.sh import\n#\n"
    "# To create constraints for the table run:\n#\tsh %s.sh cns\n#\n"
    "# To create indexes for the table run:\n#\tsh %s.sh idx\n";

// The Linux twin of the command file: the same tasks and task words, each step a shell
// function, stopping at the first step that fails with that step's status. A task word the
// script does not know prints the usage and ends with status 2.
std::string ShellScriptText(LoaderContext& ctx) {
  const RunOptions& options = ctx.options();
  const bool oneFile = options.oneFileForDdl;
  std::string out = "#!/bin/sh\n";
  // Comment lines and the usage text hold names on one line each, whatever the names hold.
  out += "# Migrating the table " + OneLine(ctx.job().table.OutputTableName(false)) + " into " + options.targetName + "\n";
  out += "# ";
  out += kProductName;
  out += "\n";
  std::string stamp = CtimeText(ctx.job().counts.timestamp);
  if (!stamp.empty() && stamp.back() == '\n') stamp.pop_back();
  out += "# Timestamp: " + stamp + "\n";
  out += "# ";
  out += kSeparator;
  out += "\n# How to use this script (run it in the directory that holds it):\n#\n";
  std::string usage;
  AppendUsage(usage, oneFile ? kShellOneFileUsage : kShellSplitUsage, OneLine(ctx.base()));
  out += usage;
  out += "# Without a task word only the data import runs.\n";
  out += "# ";
  out += kSeparator;
  out += "\n\nset -eu\n\n";

  out += "usage() {\n  cat <<'EOF'\n";
  // The usage lines without their comment signs.
  size_t at = 0;
  while (at < usage.size()) {
    size_t end = usage.find('\n', at);
    std::string line = usage.substr(at, end - at);
    line.erase(0, line.size() > 1 && line[1] == '\t' ? 1 : (line.size() > 1 ? 2 : 1));
    out += line + "\n";
    at = end + 1;
  }
  out += "EOF\n}\n\n";

  out += "echo " + ShellWord("Migrating the table " + OneLine(ctx.job().table.OutputTableName(false)) + " into " +
                             options.targetName) + "\n\n";
  bool connected = false;
  if (ctx.writers.writeConnect != nullptr) {
    std::string connect;
    connected = ctx.writers.writeConnect(ctx, connect);
    out += connect;
  }

  auto importStep = [&]() {
    if (options.ddlOnly) {
      out += "import_data() {\n  :\n}\n\n";
    } else {
      AppendShellStep(out, "import_data", "Importing data using ", ImportStep(ctx), ShellRowCheck(ctx));
    }
  };
  if (oneFile) {
    AppendShellStep(out, "execute_ddl", "Executing DDL statements using ", ScriptStep(ctx, &TableFiles::ddlScript));
    importStep();
    out += "case \"${1-}\" in\n"
           "  all) execute_ddl; import_data ;;\n"
           "  ddl) execute_ddl ;;\n"
           "  import|'') import_data ;;\n"
           "  table|table_cns|cns|idx) ;;\n";
  } else {
    AppendShellStep(out, "create_table", "Creating table using ", ScriptStep(ctx, &TableFiles::tableScript));
    if (ctx.job().table.constraintsScriptWritten) {
      AppendShellStep(out, "create_cns", "Creating table constraints using ", ScriptStep(ctx, &TableFiles::constraintScript));
    } else {
      out += "create_cns() {\n  echo 'The table has no constraints'\n}\n\n";
    }
    importStep();
    // The script stops at a step that fails: a table without indexes has no _idx.sql to run.
    if (ctx.job().table.indexScriptWritten) {
      AppendShellStep(out, "create_idx", "Creating indexes using ", ScriptStep(ctx, &TableFiles::indexScript));
    } else {
      out += "create_idx() {\n  echo 'The table has no indexes'\n}\n\n";
    }
    out += "case \"${1-}\" in\n"
           "  all) create_table; create_cns; import_data; create_idx ;;\n"
           "  table) create_table ;;\n"
           "  table_cns) create_table; create_cns ;;\n"
           "  ddl) create_table; create_cns; create_idx ;;\n"
           "  import|'') import_data ;;\n"
           "  cns) create_cns ;;\n"
           "  idx) create_idx ;;\n";
  }
  out += "  *) echo \"Unknown task: $1\" >&2; usage >&2; exit 2 ;;\n"
         "esac\n";
  if (connected && ctx.writers.writeDisconnect != nullptr) {
    out += "\n";
    ctx.writers.writeDisconnect(ctx, out);
  }
  return out;
}

// Writes outDir + base.sh, executable by its owner (and, without a password, readable by
// others as the umask allows).
int WriteShellScript(LoaderContext& ctx, bool privateFile) {
  Console& console = ctx.run.console;
  const std::string path = ctx.options().outDir + ctx.job().files.shellScript;
  OutputFile file;
  if (file.CreateAside(path, privateFile) != 0) {
    int err = errno;
    console.ReportOsError("Creating shell script", err, path);
    return -1;
  }
  int rc = file.Write(ShellScriptText(ctx));
  if (rc == 0) rc = file.Close();
  if (rc != 0) {
    int err = errno;
    console.ReportOsError("Writing shell script", err, path);
    return -1;
  }
  if (MakeExecutable(file.path()) != 0) {
    int err = errno;
    console.ReportOsError("Making the shell script executable", err, path);
  }
  return 0;
}

}  // namespace

int CheckUtilitySettings(RunContext& ctx) {
  struct Refused {
    DbmsKind target;
    const char* section;
    const char* key;
    const char* utility;
  };
  static const Refused kRefused[] = {
      {kDbmsOracle, "oracle", "user", "SQL*Plus"},
      {kDbmsSqlServer, "mssql", "database", "BCP"},
      {kDbmsSybase, "sybase", "database", "BCP"},
  };
  for (const Refused& r : kRefused) {
    if (r.target != ctx.options.target) continue;
    const std::string value = ctx.settings.Read(r.section, r.key);
    if (value.empty() || value[0] != '-') continue;
    ctx.console.ReportError(Format("The setting [%s] %s begins with \"-\", which %s would read as an option: "
                                   "no command file is written with it",
                                   r.section, r.key, r.utility));
    return -1;
  }
  return 0;
}

int WriteLoaderFiles(TableRun& run) {
  const RunOptions& options = run.options;
  const LoaderWriters* writers = LoaderWritersFor(options.target);
  if (writers == nullptr) return 0;
  LoaderContext ctx{run, *writers, run.job.files.dataFile};
  ctx.tableJob = &run.job;

  const bool privateFile = CarriesPassword(ctx);
  int rc = WriteBatchFile(ctx, privateFile);
  LoaderContext shell{run, *writers, ctx.dataFile, CommandShell::kPosix, !ctx.sideFilesTried};
  shell.tableJob = &run.job;
  if (WriteShellScript(shell, privateFile) != 0) rc = -1;
  return rc != 0 || ctx.fileFailed || shell.fileFailed ? -1 : 0;
}

namespace {

// The Windows command file outDir + base.cmd. Its load step writes the side files.
int WriteBatchFile(LoaderContext& ctx, bool privateFile) {
  RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  const LoaderWriters* writers = &ctx.writers;
  OutputFile file;
  const std::string path = options.outDir + ctx.job().files.commandFile;
  if (file.CreateAside(path, privateFile) != 0) {
    int err = errno;
    run.console.ReportOsError("Creating command file", err, path);
    return -1;
  }
  ctx.sideFilesTried = true;

  std::string out;
  AppendHeader(ctx, out);
  bool connected = writers->writeConnect != nullptr && writers->writeConnect(ctx, out);
  // Without an argument only the data import runs.
  out += "if \"%1\"==\"\" goto import_data\n";
  if (options.oneFileForDdl) {
    AppendOneFileTasks(ctx, out);
  } else {
    AppendSplitTasks(ctx, out);
  }
  out += "\n\n";
  AppendSeparator(out);
  out += ":end\n\n";
  if (connected && writers->writeDisconnect != nullptr) writers->writeDisconnect(ctx, out);

  int rc = file.Write(WithCrLf(out));
  if (rc == 0) rc = file.Close();
  if (rc != 0) {
    int err = errno;
    run.console.ReportOsError("Writing command file", err, path);
    return -1;
  }
  return 0;
}

}  // namespace

}  // namespace tavro
