// The DDL driver: which script files a table gets, their headers and closing lines, and the
// order in which the table, constraint and index writers fill them.
#include "ddl/ddl.h"

#include <cerrno>

#include "core/text.h"
#include "ddl/ddl_scripts.h"
#include "source/dbms_quirks.h"
#include "source/names.h"

namespace tavro {

std::string ScriptHeader(const std::string& firstLine, std::time_t timestamp) {
  std::string header = firstLine;
  header += Format("-- %s\n", kProductName);
  header += Format("-- Timestamp: %s\n", CtimeText(timestamp).c_str());
  return header;
}

std::string ExitLine(const RunOptions& options) {
  if (options.target != kDbmsOracle || !options.sqlplusExitCmd) return {};
  return "EXIT" + options.statementTerminator + "\n\n";
}

std::string NotCarriedNote(const std::string& kind, const std::string& name, const std::string& text) {
  std::string line = "-- " + kind;
  if (!name.empty()) line += " " + name;
  line += " not carried: ";
  for (char c : text) line.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
  return line + "\n\n";
}

void TraceCatalogFailure(RunContext& ctx, const char* query, SQLRETURN rc) {
  if (rc >= 0 || !KeepsOwnCatalogs(ctx.source)) return;
  ctx.console.TraceText(std::string("\nCatalog query ") + query + " failed: " + ctx.source.ErrorText());
}

namespace {

int LeaveWithError(RunContext& ctx) {
  ctx.console.TraceText("\nLeft GenerateDDL - Error");
  return -1;
}

int FailFile(RunContext& ctx, const char* context, int err) {
  ctx.console.Progress("Failed");
  ctx.console.ReportError(ctx.console.OsErrorText(context, err));
  return LeaveWithError(ctx);
}

}  // namespace

int GenerateDDL(RunContext& ctx) {
  const RunOptions& options = ctx.options;
  ctx.console.TraceText("\nEntered GenerateDDL");
  if (options.target == kDbmsUndefined && !options.ddlOnly) return 0;

  ctx.console.message = "\nGenerating DDL...";
  ctx.console.Progress(ctx.console.message);
  if (options.target == kDbmsUndefined) {
    ctx.console.Progress("Failed");
    ctx.console.ReportError("Database type is undefined. Use option /TARGET");
    return -1;
  }

  const std::string ddlTableName =
      QuoteQualifiedName(ctx.source, ctx.table.outTableQualified, options.target);

  OutputFile ddlFile;
  if (options.oneFileForDdl) {
    const std::string path = options.outDir + ctx.table.outFilesName + "_ddl.sql";
    if (ddlFile.Create(path) != 0) return FailFile(ctx, "Creating DDL script file", errno);
    const std::string first = Format("-- DDL scripts file for the table %s for %s database\n",
                                     OneLine(ddlTableName).c_str(), options.targetName.c_str());
    if (ddlFile.Write(ScriptHeader(first, ctx.run.runTimestamp)) != 0) {
      return FailFile(ctx, "Creating DDL script file", errno);
    }
  }
  OutputFile* shared = ddlFile.isOpen() ? &ddlFile : nullptr;

  if (CreateTabScript(ctx, shared, ddlTableName) != 0 ||
      CreateConstraintsScript(ctx, shared, ddlTableName) != 0 ||
      CreateIdxScript(ctx, shared, ddlTableName) != 0) {
    (void)ddlFile.Close();
    return LeaveWithError(ctx);
  }

  if (shared != nullptr) {
    int rc = ddlFile.Write(ExitLine(options));
    if (rc == 0) rc = ddlFile.Close();
    if (rc != 0) return FailFile(ctx, "Creating DDL script file", errno);
  }
  ctx.console.Progress("Ok");
  ctx.console.TraceText("\nLeft GenerateDDL - Ok");
  return 0;
}

}  // namespace tavro
