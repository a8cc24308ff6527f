// The DDL driver: which script files a table gets, their headers and closing lines, and the
// order in which the table, constraint and index writers fill them.
#include "ddl/ddl.h"

#include <cerrno>

#include "core/text.h"
#include "ddl/ddl_scripts.h"
#include "ddl/type_map.h"
#include "source/dbms_quirks.h"
#include "source/names.h"
#include "options/table_files.h"

namespace tavro {

// Nothing is added between firstLine and the program line, so firstLine has to bring its own line
// break.
std::string ScriptHeader(const std::string& firstLine, std::time_t timestamp) {
  std::string header = firstLine;
  header += Format("-- %s\n", kProductName);
  header += Format("-- Timestamp: %s\n", CtimeText(timestamp).c_str());
  return header;
}

OutputFile* OpenScriptFile(const std::string& path, const std::string& firstLine, std::time_t timestamp,
                           OutputFile& file, int& err) {
  // CreateAside runs first and the header is written only if it returned 0. A caller can tell the
  // two failures apart by file.isOpen(), as the index script does to choose its error context.
  if (file.CreateAside(path) != 0 || file.Write(ScriptHeader(firstLine, timestamp)) != 0) {
    err = errno;
    return nullptr;
  }
  return &file;
}

std::string ExitLine(const RunOptions& options) {
  if (!options.Target().exitAfterScript || !options.sqlplusExitCmd) return {};
  // With ";" as the terminator this gives "EXIT;" and an empty line.
  return "EXIT" + options.statementTerminator + "\n\n";
}

std::string NotCarriedNote(const std::string& kind, const std::string& name, const std::string& text) {
  std::string line = "-- " + kind;
  // An unnamed object leaves no double blank: kind "Index" with name "IX_A" starts "-- Index IX_A
  // not carried: ", with an empty name "-- Index not carried: ".
  if (!name.empty()) line += " " + OneLine(name);
  line += " not carried: ";
  std::string flat(text);
  ReplaceChar(flat, '\t', ' ');
  // The note must stay on one line, because a "--" comment ends at the line break and the rest of
  // the text would be run as SQL.
  line += OneLine(flat);
  line += "\n\n";
  return line;
}

bool FlattenCondition(std::string& text) {
  if (!BreaksLine(text)) return true;
  // On one line a "--" comment would take in the rest of the condition.
  if (LineBreakInsideQuotes(text) || text.find("--") != std::string::npos) return false;
  text = OneLine(text);
  return true;
}

namespace {

// The exported table's column of the catalog's name: the same name, or else the same name in
// another case; null when there is none.
const ColumnDesc* CatalogColumn(const OdbcSource& source, const char* name) {
  // Holds the first match that differs in case while the search goes on for an exact one. With
  // columns "id" and "ID", a search for "ID" remembers the first but returns the second.
  const ColumnDesc* found = nullptr;
  for (const ColumnDesc& c : source.columns) {
    if (c.name == name) return &c;
    if (found == nullptr && EqualsNoCase(c.name, name)) found = &c;
  }
  return found;
}

}  // namespace

bool IsExportedColumn(const OdbcSource& source, const char* name) {
  if (source.columns.empty()) return true;
  const ColumnDesc* found = CatalogColumn(source, name);
  return found != nullptr && !found->excluded;
}

std::string UnkeyableColumnReason(const TableRun& ctx, const char* name) {
  if (!IsExportedColumn(ctx.source, name)) return std::string(name) + " is not an exported column";
  const ColumnDesc* column = CatalogColumn(ctx.source, name);
  // Null gets this far only when the table's column list is empty, since IsExportedColumn has
  // turned down other unknown names. Without a column there is no type to judge, so no reason is
  // given.
  if (column == nullptr) return {};
  const TypeMapContext types{ctx.source, ctx.options.clobConversionType};
  // The type tested is the one the column gets in the target, so the same source column can be
  // keyable for one target and not for another.
  if (IsUnindexableType(ctx.options.target, MapColumnType(ctx.options.target, *column, types))) {
    return std::string(name) + " is a large-object column";
  }
  return {};
}

void TraceCatalogFailure(TableRun& ctx, const char* query, SQLRETURN rc) {
  // Only negative codes are errors in ODBC. SQL_NO_DATA, which ends a normal fetch loop, is
  // positive, so callers can pass the loop's last code without checking it.
  if (rc >= 0 || !ctx.source.profile.keepsOwnCatalogs) return;
  ctx.console.TraceText(std::string("\nCatalog query ") + query + " failed: " + ctx.source.ErrorText());
}

namespace {

int LeaveWithError(TableRun& ctx) {
  ctx.console.TraceText("\nLeft GenerateDDL - Error");
  return -1;
}

// The error number comes in as a parameter, so it is taken before the console calls below, which
// could change errno.
int FailFile(TableRun& ctx, const char* context, int err, const std::string& path) {
  ctx.console.Progress("Failed");
  ctx.console.ReportOsError(context, err, path);
  return LeaveWithError(ctx);
}

}  // namespace

namespace {

// The step scripts a whole-run move runs for the table (base_create.sql, base_keys.sql,
// base_fkeys.sql, base_index.sql), each with its header and closing line, also when the
// table has nothing for that step; an exported SELECT statement has only the table's.
// 0, or -1 after "Failed" and the error.
int WriteStepScripts(TableRun& ctx, const std::string& ddlTableName) {
  const RunOptions& options = ctx.options;
  const StepScripts& steps = ctx.job.table.steps;
  const TableFiles& files = ctx.job.files;
  struct Step {
    const std::string& name;
    const char* firstLine;
    const std::string& text;
  };
  const Step list[] = {
      {files.createStep, "-- Table creation script for the table %s for %s database\n", steps.create},
      {files.keysStep, "-- Keys and checks of the table %s for %s database\n", steps.keys},
      {files.foreignKeysStep, "-- Foreign keys of the table %s for %s database\n", steps.foreignKeys},
      {files.indexStep, "-- Indexes creation script for the table %s for %s database\n", steps.indexes},
  };
  for (const Step& step : list) {
    // An exported SELECT statement has an empty currentTable. The address comparison lets only the
    // first entry through, so the creation step must stay first in the list.
    if (ctx.job.table.currentTable.empty() && &step != &list[0]) break;
    const std::string path = options.outDir + step.name;
    const std::string first = Format(step.firstLine, OneLine(ddlTableName).c_str(), options.targetName.c_str());
    OutputFile file;
    int err = 0;
    if (OpenScriptFile(path, first, ctx.job.counts.timestamp, file, err) == nullptr) {
      return FailFile(ctx, "Creating a step script of the run", err, path);
    }
    // Close is checked as well as Write, because buffered output may fail only when the file is
    // closed.
    if (file.Write(step.text + ExitLine(options)) != 0 || file.Close() != 0) {
      const int err = errno;
      return FailFile(ctx, "Writing a step script of the run", err, path);
    }
  }
  return 0;
}

}  // namespace

int GenerateDDL(TableRun& ctx) {
  const RunOptions& options = ctx.options;
  ctx.console.TraceText("\nEntered GenerateDDL");
  // With /DDL but no target the function goes on, to report the undefined database type below.
  if (!options.HasTarget() && !options.ddlOnly) return 0;

  std::string text = "\nGenerating DDL...";
  ctx.console.Progress(text);
  if (!options.HasTarget()) {
    ctx.console.Progress("Failed");
    ctx.console.ReportError("Database type is undefined. Use option /TARGET");
    return -1;
  }

  const std::string ddlTableName = OutputTableReference(ctx.source, ctx.job.table, options.target);
  // The index writer appends to its step text, so anything left from earlier would end up in this
  // table's step script.
  ctx.job.table.steps.Clear();
  // The catalog queries ask for a listed table in the catalog's own spelling.
  const TableState& table = ctx.job.table;
  if (table.fromCatalog) {
    ctx.source.SetListedTable(table.currentTable, table.catalogOwner, table.catalogName);
  } else {
    // The call is made with empty names rather than skipped, so that names set earlier on the same
    // source are replaced.
    ctx.source.SetListedTable(std::string(), std::string(), std::string());
  }

  OutputFile ddlFile;
  if (options.oneFileForDdl) {
    const std::string path = options.outDir + ctx.job.files.ddlScript;
    if (ddlFile.CreateAside(path) != 0) return FailFile(ctx, "Creating DDL script file", errno, path);
    const std::string first = Format("-- DDL scripts file for the table %s for %s database\n",
                                     OneLine(ddlTableName).c_str(), options.targetName.c_str());
    if (ddlFile.Write(ScriptHeader(first, ctx.job.counts.timestamp)) != 0) {
      return FailFile(ctx, "Creating DDL script file", errno, path);
    }
  }
  // Null tells the three writers that there is no common file and that each has to create its own.
  OutputFile* shared = ddlFile.isOpen() ? &ddlFile : nullptr;

  // The order matters: the index writer leaves out an index whose columns match the primary key or
  // a written unique constraint, so the constraints must be done before it. The first failure
  // stops the chain.
  if (CreateTabScript(ctx, shared, ddlTableName) != 0 ||
      CreateConstraintsScript(ctx, shared, ddlTableName) != 0 ||
      CreateIdxScript(ctx, shared, ddlTableName) != 0) {
    (void)ddlFile.Close();
    // The writer that failed has already reported the error, so only the trace line is added here.
    return LeaveWithError(ctx);
  }

  if (shared != nullptr) {
    // The closing line goes in after all three writers are done, since SQL*Plus would not run a
    // statement that follows EXIT.
    int rc = ddlFile.Write(ExitLine(options));
    if (rc == 0) rc = ddlFile.Close();
    if (rc != 0) {
      const int err = errno;
      return FailFile(ctx, "Creating DDL script file", err,
                      options.outDir + ctx.job.files.ddlScript);
    }
  }
  // Runs last because it writes out the text gathered in the table's steps, in one-file and
  // separate-file mode alike. It reports its own failures, so -1 is passed on as it is.
  if (WriteStepScripts(ctx, ddlTableName) != 0) return -1;
  ctx.console.Progress("Ok");
  ctx.console.TraceText("\nLeft GenerateDDL - Ok");
  return 0;
}

}  // namespace tavro
