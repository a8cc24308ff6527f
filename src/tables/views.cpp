#include "tables/views.h"

#include <cerrno>

#include "core/aside_files.h"
#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "source/dbms_quirks.h"
#include "tables/table_list.h"

namespace tavro {

namespace {

// Where a view's script goes: owner_name.sql in lower case (the owner trimmed), or the
// name as it is when the row has no owner. Catalog names never lead out of the directory.
std::string ViewFilePath(const std::string& outDir, const ViewRow& row) {
  if (row.ownerLength == SQL_NULL_DATA) return outDir + SafeNamePart(row.name) + ".sql";
  std::string owner = row.owner;
  TrimRight(owner);
  return outDir + SafeNamePart(ToLower(owner)) + "_" + SafeNamePart(ToLower(row.name)) + ".sql";
}

std::string ViewScript(const RunContext& ctx, const ViewRow& row) {
  std::string script = "-- View definition script\n";
  script += Format("-- %s\n", kProductName);
  script += Format("-- Timestamp: %s\n", CtimeText(ctx.run.runTimestamp).c_str());
  // Some catalogs keep only the query of a view; the others keep the whole statement.
  if (ViewTextIsQueryOnly(ctx.source)) {
    if (row.ownerLength == SQL_NULL_DATA) {
      script += Format("CREATE VIEW %s AS\n", ViewNamePart(ctx.source, row.name, false).c_str());
    } else {
      std::string owner = row.owner;
      TrimRight(owner);
      script += Format("CREATE VIEW %s.%s AS\n", ViewNamePart(ctx.source, owner, true).c_str(),
                       ViewNamePart(ctx.source, row.name, true).c_str());
    }
  }
  script += row.text;
  script += ctx.options.statementTerminator;
  return script;
}

// Ends a template on a file error: the statement goes, the error is shown.
int FailTemplate(RunContext& ctx, const char* context, int err, const std::string& path) {
  ctx.console.Progress("Failed");
  ctx.source.FreeStatement(ctx.source.viewStatement());
  ctx.console.ReportOsError(context, err, path);
  return -1;
}

}  // namespace

int ExportViews(RunContext& ctx) {
  if (!ctx.options.viewSpec) return 0;
  for (const std::string& item : SplitSpecItems(*ctx.options.viewSpec)) {
    // A failed template has been reported; the next one is tried all the same.
    (void)ExportViewTemplate(ctx, item);
  }
  return 0;
}

int ExportViewTemplate(RunContext& ctx, const std::string& templ) {
  std::string pattern = templ;
  ReplaceChar(pattern, '*', '%');
  Console& console = ctx.console;
  OdbcSource& source = ctx.source;
  console.message = Format("\nExtracting of view definitions (template %s)...", pattern.c_str());
  console.Progress(console.message);

  ViewRow row;
  SQLRETURN rc = source.QueryViews(pattern, row);
  // here rc 100 means the source has no view query: nothing ran, so nothing is fetched
  int count = 0;
  while (rc >= 0 && rc != SQL_NO_DATA) {
    rc = source.FetchView();
    if (rc < 0 || rc == SQL_NO_DATA) break;
    ++count;
    if (row.textLength == SQL_NULL_DATA) continue;
    std::string path = ViewFilePath(ctx.options.outDir, row);
    // Written aside as a table's files are: a view script appears only whole.
    OutputFile file;
    if (file.CreateAside(path) != 0) {
      int err = errno;
      DiscardTableFiles();
      return FailTemplate(ctx, "Creating view file", err, path);
    }
    std::string failedPath;
    if (file.Write(ViewScript(ctx, row)) != 0 || file.Close() != 0 || CommitTableFiles(failedPath) != 0) {
      int err = errno;
      DiscardTableFiles();
      return FailTemplate(ctx, "Writing view file", err, path);
    }
  }
  if (rc == SQL_NO_DATA) {
    console.message = Format("Ok (%d views)", count);
    console.Progress(console.message);
    // A view the job asked for and did not get is not a success.
    if (count == 0) ctx.run.nothingMatched = true;
    return 0;
  }
  console.Progress("Failed");
  console.ReportError(source.ErrorText());
  return -1;
}

}  // namespace tavro
