// The command file: a header with the usage text, the task tests, one labelled step per
// task (DDL scripts, import, constraints, indexes) and the end label. What each step runs
// comes from the target's writers.
#include "loaders/loaders.h"

#include <cerrno>

#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"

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
  out += "echo Migrating the table " + CommandText(ctx.run.table.OutputTableName(false)) + " into " +
         CommandText(options.targetName) + "\n";
  out += "rem ";
  out += kProductName;
  out += "\n";
  out += "rem Timestamp: " + CtimeText(ctx.run.run.runTimestamp) + "\n";
  AppendSeparator(out);
  out += "rem How to use this command file:\n\n";
  AppendUsage(out, options.oneFileForDdl ? kOneFileUsage : kSplitUsage, CommandText(ctx.base()));
  AppendSeparator(out);
  out += "rem Define a task to perform\n\n";
}

std::string ScriptName(const LoaderContext& ctx, const char* suffix) { return ctx.base() + suffix + ".sql"; }

// The import step's command: the INSERT script through the SQL utility, or the load.
void AppendImport(LoaderContext& ctx, std::string& out) {
  if (ctx.options().ddlOnly) return;
  out += "echo Importing data using ";
  if (ctx.options().outFormat == kFormatIns) {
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
  ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, "_ddl"));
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
  ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, "_tab"));
  out += "\n\nif %1==all goto create_cns\nif %1==table_cns goto create_cns\nif %1==ddl goto create_cns\ngoto end\n\n";
  AppendSeparator(out);
  out += ":create_cns\n";
  if (ctx.run.table.constraintsScriptWritten) {
    out += "echo Creating table constraints using ";
    ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, "_cns"));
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
  ctx.writers.writeScriptCommand(ctx, out, ScriptName(ctx, "_idx"));
}

// The file carries the target's password when the settings give one: only its owner may
// read it then.
bool CarriesPassword(const LoaderContext& ctx) {
  return !ctx.settings().Read(ctx.writers.section, "pwd").empty();
}

}  // namespace

std::string DataFileName(const RunOptions& options, const TableState& table) {
  if (options.outTextFile && !options.outTextFile->empty()) return *options.outTextFile;
  return table.outFilesName + (options.outFormat == kFormatIns ? ".sql" : ".txt");
}

void WriteLoaderFiles(RunContext& run) {
  const RunOptions& options = run.options;
  const LoaderWriters* writers = LoaderWritersFor(options.target);
  if (writers == nullptr) return;
  LoaderContext ctx{run, *writers, DataFileName(options, run.table)};

  OutputFile file;
  const std::string path = options.outDir + run.table.outFilesName + ".cmd";
  if (file.Create(path, CarriesPassword(ctx)) != 0) {
    int err = errno;
    run.console.ReportError(run.console.OsErrorText("Creating command file", err));
    return;
  }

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
    run.console.ReportError(run.console.OsErrorText("Writing command file", err));
  }
}

}  // namespace tavro
