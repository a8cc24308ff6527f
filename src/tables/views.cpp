#include "tables/views.h"

#include <cerrno>

#include "core/aside_files.h"
#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "source/dbms_quirks.h"
#include "source/names.h"
#include "tables/table_list.h"

namespace tavro {

namespace {

// Where a view's script goes, inside the output directory: owner_name.sql in lower case
// (the owner trimmed), or the name as it is when the row has no owner. Catalog names never
// lead out of the directory.
std::string ViewFileName(const ViewRow& row) {
  // A line break in a name would split a command line that names the file.
  if (row.ownerLength == SQL_NULL_DATA) return SafeNamePart(OneLine(row.name)) + ".sql";
  std::string owner = row.owner;
  TrimRight(owner);
  return SafeNamePart(ToLower(OneLine(owner))) + "_" + SafeNamePart(ToLower(OneLine(row.name))) + ".sql";
}

bool IsNameChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         u >= 0x80;
}

// The position after the quoted text that begins at `start` with its quote character (a
// doubled quote stays inside; with `backslashEscapes` a backslash escapes the next character);
// the end of the text when the quote is not closed.
size_t QuotedEnd(const std::string& text, size_t start, bool backslashEscapes) {
  const char quote = text[start];
  const size_t n = text.size();
  size_t end = start + 1;
  while (end < n) {
    if (backslashEscapes && text[end] == '\\' && end + 1 < n) {
      end += 2;
    } else if (text[end] != quote) {
      ++end;
    } else if (end + 1 < n && text[end + 1] == quote) {
      end += 2;
    } else {
      return end + 1;
    }
  }
  return n;
}

// The query of a view with every name qualified by the source's schema `owner` (bare in any
// case, or quoted exactly) qualified by `qualifier` instead ("" for none, or the output
// schema and a period). String literals and comments are copied as they are; in the MySQL
// family a backslash escapes inside a literal and a double quote begins one.
// With `names` (a target that reads no backticks, PostgreSQL) a name in backticks is written
// in the target's quotes, and a MySQL-family literal as an escape string where it holds a
// backslash or stands in double quotes (E'...' reads the same escapes).
std::string RequalifiedViewText(const std::string& text, const std::string& owner, const std::string& qualifier,
                                bool mysql, const NameRules* names = nullptr) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  bool afterDot = false;  // the last character that was not a blank is a period
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    const char next = i + 1 < n ? text[i + 1] : '\0';
    size_t end = i + 1;
    bool name = false;
    bool quoted = false;
    if (c == '\'' || (mysql && c == '"')) {
      end = QuotedEnd(text, i, mysql);
    } else if (c == '-' && next == '-') {
      end = text.find('\n', i);
      end = end == std::string::npos ? n : end;
    } else if (c == '/' && next == '*') {
      end = text.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
    } else if (c == '`' || c == '"') {
      name = quoted = true;
      end = QuotedEnd(text, i, false);
    } else if (IsNameChar(c) && !(c >= '0' && c <= '9')) {
      name = true;
      while (end < n && IsNameChar(text[end])) ++end;
    }
    if (name && !afterDot && end < n && text[end] == '.') {
      const std::string token = quoted ? text.substr(i + 1, end - i - 2) : text.substr(i, end - i);
      if (quoted ? token == owner : EqualsNoCase(token, owner)) {
        out += qualifier;
        i = end + 1;
        afterDot = true;
        continue;
      }
    }
    if (names != nullptr && mysql && (c == '\'' || c == '"') && end >= i + 2 && text[end - 1] == c) {
      const std::string body = text.substr(i + 1, end - i - 2);
      if (c == '\'' && body.find('\\') == std::string::npos) {
        out.append(text, i, end - i);
      } else {
        std::string literal = "E'";
        for (size_t k = 0; k < body.size(); ++k) {
          const char b = body[k];
          if (b == '\\' && k + 1 < body.size()) {
            literal += b;
            literal += body[++k];
          } else if (b == c && k + 1 < body.size() && body[k + 1] == c) {
            literal += c == '\'' ? "''" : "\"";  // a doubled quote is one
            ++k;
          } else {
            literal += b == '\'' ? std::string("''") : std::string(1, b);
          }
        }
        out += literal + "'";
      }
    } else if (names != nullptr && c == '`' && end >= i + 2 && text[end - 1] == '`') {
      std::string part;
      for (size_t k = i + 1; k + 1 < end; ++k) {
        part += text[k];
        if (text[k] == '`') ++k;  // a doubled backtick is one
      }
      out += Enclosed(part, *names);
    } else {
      out.append(text, i, end - i);
    }
    if (c == '.') {
      afterDot = true;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      afterDot = false;
    }
    i = end;
  }
  return out;
}

std::string ViewScript(const RunContext& ctx, const ViewRow& row) {
  const RunOptions& options = ctx.options;
  std::string script = "-- View definition script\n";
  script += Format("-- %s\n", kProductName);
  script += Format("-- Timestamp: %s\n", CtimeText(ctx.facts.Timestamp()).c_str());
  std::string owner;
  if (row.ownerLength != SQL_NULL_DATA) {
    owner = row.owner;
    TrimRight(owner);
  }
  // The names written by the script itself stay on their line.
  const std::string viewName = OneLine(row.name);
  // PostgreSQL and the MySQL family name the tables of a view with the source's schema: for
  // a target, or with /EMPS or /OSN, the view and its tables are named as the table scripts
  // name them, so the view is made next to the tables.
  const bool requalify = ctx.source.profile.viewTextNamesSchema &&
                         row.ownerLength != SQL_NULL_DATA &&
                         (options.HasTarget() || options.emptySchema || !options.outSchemaName.empty());
  if (requalify) {
    const std::string schema = options.emptySchema ? std::string()
                               : !options.outSchemaName.empty() ? options.outSchemaName
                                                                : owner;
    auto part = [&](const std::string& text) {
      return options.HasTarget() ? QuoteIdentifier(text, options.target)
                                              : ViewNamePart(ctx.source, text, false);
    };
    const std::string qualifier = schema.empty() ? std::string() : part(OneLine(schema)) + ".";
    script += "CREATE VIEW " + qualifier + part(viewName) + " AS\n";
    // A target whose names stand in double quotes reads no backticks.
    const NameRules* names = options.Target().viewNamesInOwnQuotes ? &options.Target().names : nullptr;
    script += RequalifiedViewText(row.text, owner, qualifier, ctx.source.profile.viewTextInBackticks, names);
    script += options.statementTerminator;
    return script;
  }
  // Some catalogs keep only the query of a view; the others keep the whole statement.
  if (ctx.source.profile.viewTextIsQueryOnly) {
    if (row.ownerLength == SQL_NULL_DATA) {
      script += Format("CREATE VIEW %s AS\n", ViewNamePart(ctx.source, viewName, false).c_str());
    } else {
      script += Format("CREATE VIEW %s.%s AS\n", ViewNamePart(ctx.source, OneLine(owner), true).c_str(),
                       ViewNamePart(ctx.source, viewName, true).c_str());
    }
  }
  script += row.text;
  script += options.statementTerminator;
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
  std::string text = Format("\nExtracting of view definitions (template %s)...", pattern.c_str());
  console.Progress(text);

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
    const std::string name = ViewFileName(row);
    std::string path = ctx.options.outDir + name;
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
    ctx.facts.AddViewScript(name);
  }
  if (rc == SQL_NO_DATA && !skipped.empty()) {
    console.Progress("Failed");
    console.ReportError(skipped.substr(1));
    return -1;
  }
  if (rc == SQL_NO_DATA) {
    text = Format("Ok (%d views)", count);
    console.Progress(text);
    // A view the job asked for and did not get is not a success.
    if (count == 0) ctx.facts.NoteNothingMatched();
    return 0;
  }
  console.Progress("Failed");
  console.ReportError(source.ErrorText());
  return -1;
}

}  // namespace tavro
