#include "tables/views.h"

#include <cerrno>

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
  // A line break in a name would split a command line that names the file.
  if (row.ownerLength == SQL_NULL_DATA) return outDir + SafeNamePart(OneLine(row.name)) + ".sql";
  std::string owner = row.owner;
  TrimRight(owner);
  return outDir + SafeNamePart(ToLower(OneLine(owner))) + "_" + SafeNamePart(ToLower(OneLine(row.name))) + ".sql";
}

std::string ViewScript(const RunContext& ctx, const ViewRow& row) {
  std::string script = "-- View definition script\n";
  script += Format("-- %s\n", kProductName);
  script += Format("-- Timestamp: %s\n", CtimeText(ctx.run.runTimestamp).c_str());
  // Some catalogs keep only the query of a view; the others keep the whole statement.
  if (ViewTextIsQueryOnly(ctx.source)) {
    if (row.ownerLength == SQL_NULL_DATA) {
      script += Format("CREATE VIEW %s AS\n", ViewNamePart(ctx.source, OneLine(row.name), false).c_str());
    } else {
      std::string owner = OneLine(row.owner);
      TrimRight(owner);
      script += Format("CREATE VIEW %s.%s AS\n", ViewNamePart(ctx.source, owner, true).c_str(),
                       ViewNamePart(ctx.source, OneLine(row.name), true).c_str());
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
  std::string skipped;  // the views that got no script, and why
  while (rc >= 0 && rc != SQL_NO_DATA) {
    rc = source.FetchView();
    if (rc < 0 || rc == SQL_NO_DATA) break;
    ++count;
    if (row.textLength == SQL_NULL_DATA) continue;
    const bool nameCut = row.nameLength == SQL_NO_TOTAL || row.nameLength >= kCatalogNameBuffer ||
                         row.ownerLength == SQL_NO_TOTAL || row.ownerLength >= kCatalogNameBuffer;
    if (nameCut) {
      // A cut name would write the script of this view under another view's name.
      skipped += Format("\nView %s...: its name in the catalog is longer than %d bytes; no script is written for it.",
                        OneLine(std::string(row.name).substr(0, 60)).c_str(), static_cast<int>(kCatalogNameBuffer - 1));
      continue;
    }
    if (LineBreakInsideQuotes(row.text)) {
      // A line break inside a quoted name or text of the definition would start a line of
      // the script with what follows it: the view gets no script.
      skipped += Format("\nView %s: its definition holds a line break inside a quoted name or text; no script is "
                        "written for it.",
                        OneLine(row.name).c_str());
      continue;
    }
    std::string path = ViewFilePath(ctx.options.outDir, row);
    OutputFile file;
    if (file.Create(path) != 0) return FailTemplate(ctx, "Creating view file", errno, path);
    if (file.Write(ViewScript(ctx, row)) != 0 || file.Close() != 0) {
      return FailTemplate(ctx, "Writing view file", errno, path);
    }
  }
  if (rc == SQL_NO_DATA && !skipped.empty()) {
    console.Progress("Failed");
    console.ReportError(skipped.substr(1));
    return -1;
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
