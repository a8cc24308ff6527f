#include "export/export_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "core/aside_files.h"
#include "core/files.h"
#include "core/text.h"
#include "ddl/ddl.h"
#include "export/data_file.h"
#include "export/export_report.h"
#include "export/key_ranges.h"
#include "loaders/loaders.h"
#include "source/dbms_quirks.h"
#include "source/names.h"
#include "options/table_files.h"

namespace tavro {

namespace {

// Executes and describes one statement; reports a failure on the progress line.
int RunStatement(TableRun& ctx, const std::string& sql) {
  OdbcSource& source = ctx.source;
  const auto start = std::chrono::steady_clock::now();
  if (source.Execute(sql) != SQL_SUCCESS ||
      source.DescribeColumns(ctx.options.target, ctx.job.table.currentTable) != SQL_SUCCESS) {
    ctx.console.Progress("Failed");
    std::string error = source.ErrorText();
    const long timeout = ctx.options.queryTimeout;
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // The driver's text may not say that it gave up waiting.
    if (timeout > 0 && waited.count() >= timeout) {
      error += Format("\nThe data source did not answer within the query timeout of %ld seconds "
                      "([common] query_timeout in tavro.ini).",
                      timeout);
    }
    ctx.console.ReportError(error);
    return -1;
  }
  return 0;
}

// Removes what a failed table wrote: nothing of it is left for a loader to take.
void DiscardFiles(TableRun& ctx) {
  if (!TableFilesPending()) return;
  DiscardTableFiles();
  ctx.console.Progress("\nThe files of this table are removed: it did not export whole.");
}

// A table that ends early gives back its statement and columns at once, so that a run
// going on under /NSTOP starts the next table clean.
int Abandon(TableRun& ctx) {
  DiscardFiles(ctx);
  ctx.source.CloseStatement();
  ctx.source.ReleaseColumns();
  return -1;
}

// The command scripts of an earlier run for this table go before anything is written: they
// would load the files of this run before they are all in place, or after the table failed.
void RemoveEarlierScripts(const TableRun& ctx) {
  const TableFiles& files = ctx.job.files;
  for (const std::string* script : {&files.shellScript, &files.commandFile}) {
    const std::string path = MapPath(ctx.options.outDir + *script);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) (void)unlink(path.c_str());
  }
}

// Puts the files of a table that exported whole into place; -1 after the report when one
// of them could not be written whole or renamed (nothing of the table is left then).
int CommitFiles(TableRun& ctx) {
  std::string failedPath;
  if (CommitTableFiles(failedPath) == 0) return 0;
  int err = errno;
  Console& console = ctx.console;
  if (err == EIO) {
    console.ReportError(Format("The file %s could not be written whole", failedPath.c_str()));
  } else {
    console.ReportError(console.OsErrorText(Format("Renaming the file %s into place", failedPath.c_str()), err));
  }
  console.Progress("\nThe files of this table are removed: it did not export whole.");
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// A column name in the statement sent to the source. MySQL and Access read a name in double
// quotes as a text literal, which would export that text in place of the column's values:
// there a name that needs quoting takes the source's own quotes. A name that would read as
// another column bare (a word the source reserves, a case the source folds) is enclosed too.
std::string SourceColumnName(const OdbcSource& source, const std::string& name) {
  // The rules of the source's kind as a target say which names need quotes.
  const DbmsKind kind = source.profile.kind;
  std::string quoted = QuoteSourceIdentifier(name, kind);
  if (quoted == name) return CatalogObjectName(source, std::string(), name);
  if (source.profile.columnQuote == '`') {
    std::string out = "`";
    for (char c : name) {
      out += c;
      if (c == '`') out += c;
    }
    return out + "`";
  }
  if (source.profile.columnQuote == '[') return "[" + name + "]";
  return quoted;
}

namespace {

// Name and type of each column in the order the LOB-last statement must return them.
struct ExpectedColumn {
  std::string name;
  SQLSMALLINT sqlType;
};

std::vector<ExpectedColumn> LobLastOrder(const OdbcSource& source) {
  std::vector<ExpectedColumn> order;
  for (int pass = 0; pass < 2; ++pass) {
    for (const ColumnDesc& column : source.columns) {
      if (column.isLob == (pass == 1)) order.push_back({column.name, column.sqlType});
    }
  }
  return order;
}

bool SameColumns(const OdbcSource& source, const std::vector<ExpectedColumn>& expected) {
  if (source.columns.size() != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    const ColumnDesc& column = source.columns[i];
    if (column.name != expected[i].name || column.sqlType != expected[i].sqlType) return false;
  }
  return true;
}

}  // namespace

// The table in the statement sent to the source: a name from the catalog selects exactly
// that object; a name the user typed keeps the meaning it has in the source's SQL.
std::string SourceTableName(const TableRun& ctx) {
  const TableState& table = ctx.job.table;
  if (table.fromCatalog) return CatalogObjectName(ctx.source, table.catalogOwner, table.catalogName);
  // A typed name is read in the dialect of the source's kind.
  return QuoteTypedName(ctx.source, table.currentTable, ctx.source.profile.kind);
}

namespace {

// The SQL scripts a table of base name `base` writes: its DDL scripts when there is a target,
// and the INSERT data file base.sql. One table's script name may be another's: base x writes
// x_ddl.sql, and so does the INSERT file of base x_ddl.
std::vector<std::string> ScriptFileNames(const RunOptions& options, const std::string& base) {
  std::vector<std::string> names;
  const TableFiles files = NameTableFiles(options, base);
  if (options.HasTarget()) {
    if (options.oneFileForDdl) {
      names.push_back(files.ddlScript);
    } else {
      for (const std::string* name : {&files.tableScript, &files.constraintScript, &files.indexScript}) {
        names.push_back(*name);
      }
    }
    // The step scripts of the whole-run move.
    for (const std::string* name : {&files.createStep, &files.keysStep, &files.foreignKeysStep, &files.indexStep}) {
      names.push_back(*name);
    }
  }
  const bool namedDataFile = options.outTextFile && !options.outTextFile->empty();
  if (options.outFormat == kFormatIns && !options.ddlOnly && !namedDataFile) names.push_back(files.dataFile);
  return names;
}

// The data file must not be one of the table's other output files or the log, which would
// replace its rows or mix with them: a data file named by /OTF (or a log named by /LOG) that
// takes such a name fails the table.
int CheckDataFileName(TableRun& ctx) {
  const RunOptions& options = ctx.options;
  if (options.ddlOnly) return 0;
  const std::string& base = ctx.job.table.outFilesName;
  const TableFiles& files = ctx.job.files;
  const std::string& dataFile = files.dataFile;
  std::vector<std::pair<std::string, const char*>> others = {{options.logName, "the log"}};
  if (options.HasTarget()) {
    for (const std::string& script : ScriptFileNames(options, base)) {
      if (script != base + ".sql") others.emplace_back(script, "a DDL script");
    }
    others.emplace_back(files.commandFile, "the command file");
    others.emplace_back(files.shellScript, "the shell script");
    if (options.outFormat != kFormatIns && !files.loaderFile.empty()) {
      others.emplace_back(files.loaderFile, options.Target().loaderFileKind);
    }
  }
  for (const auto& [name, kind] : others) {
    if (name != dataFile) continue;
    const std::string& owner = ctx.job.table.currentTable;
    ctx.console.ReportError(Format("The data file %s%s%s%s is also %s", options.outDir.c_str(), dataFile.c_str(),
                                   owner.empty() ? "" : " of table ", owner.c_str(), kind));
    return -1;
  }
  return 0;
}

// Two tables of a run never write the same files: a computed base name already taken by an
// earlier table, or one whose SQL scripts an earlier table writes, gets the first free suffix
// "_2", "_3", ...; a data file the user named with /OTF cannot be shared, so the later table
// fails.
int ClaimOutputNames(TableRun& ctx) {
  TableState& table = ctx.job.table;
  const RunOptions& options = ctx.options;
  RunFacts& facts = ctx.facts;
  const std::string& owner = table.currentTable;
  if (options.outTextFile && !options.outTextFile->empty() && !options.ddlOnly) {
    std::string key = "/OTF " + *options.outTextFile;
    if (const std::optional<std::string> holder = facts.HolderOf(key)) {
      ctx.console.ReportError(Format("The data file %s%s of table %s would replace that of table %s",
                                     options.outDir.c_str(), options.outTextFile->c_str(), owner.c_str(),
                                     holder->c_str()));
      return -1;
    }
    facts.Take(key, owner);
  }
  // Script names are kept under "file " (a base name holds no blank), apart from the bases.
  auto clash = [&](const std::string& base, std::string& name) -> std::optional<std::string> {
    if (std::optional<std::string> holder = facts.HolderOf(base)) {
      name = base;
      return holder;
    }
    for (const std::string& script : ScriptFileNames(options, base)) {
      if (std::optional<std::string> holder = facts.HolderOf("file " + script)) {
        name = script;
        return holder;
      }
    }
    return std::nullopt;
  };
  std::string base = table.outFilesName;
  std::string clashing;
  if (const std::optional<std::string> taker = clash(base, clashing)) {
    std::string earlier = *taker;
    std::string ignored;
    for (int n = 2;; ++n) {
      base = Format("%s_%d", table.outFilesName.c_str(), n);
      if (!clash(base, ignored)) break;
    }
    std::string text = Format("\nOutput files of %s are named %s: %s is taken by %s", owner.c_str(),
                                 base.c_str(), clashing.c_str(), earlier.c_str());
    ctx.console.Progress(text);
    table.outFilesName = base;
  }
  facts.Take(base, owner);
  for (const std::string& script : ScriptFileNames(options, base)) facts.Take("file " + script, owner);
  return 0;
}

}  // namespace

std::string QueryTableName(std::string_view query) {
  std::string lower = ToLower(query);
  size_t at = lower.find("from");
  if (at == std::string::npos) return "unknown";
  size_t i = at + 4;
  // A statement file may break the line after "from".
  while (i < query.size() && IsBlank(query[i])) ++i;
  if (i < query.size() && query[i] == '[') {
    size_t close = query.find(']', i + 1);
    if (close == std::string_view::npos) return std::string(query.substr(i)) + "]";
    return std::string(query.substr(i, close - i + 1));
  }
  size_t end = i;
  while (end < query.size()) {
    unsigned char c = static_cast<unsigned char>(query[end]);
    if (c == ',' || c == ' ' || std::iscntrl(c)) break;
    ++end;
  }
  return std::string(query.substr(i, end - i));
}

std::string BuildLobLastSelect(const TableRun& ctx) {
  const OdbcSource& source = ctx.source;
  std::string sql = "select ";
  for (const ColumnDesc& column : source.columns) {
    if (column.isLob) continue;
    sql += SourceColumnName(source, column.name);
    sql += ", ";
  }
  bool first = true;
  for (const ColumnDesc& column : source.columns) {
    if (!column.isLob) continue;
    if (!first) sql += ", ";
    sql += SourceColumnName(source, column.name);
    first = false;
  }
  sql += " from ";
  sql += SourceTableName(ctx);
  return sql;
}

namespace {

// A source whose driver hands out some values with fewer digits than the source holds
// (SQLite3 reals) is asked again for the same columns, those values through the source's
// exact-value expression; the description stays the one of the statement as executed. A
// statement of the user is read as a subquery, by its column names, when they are distinct.
int ReadExactValues(TableRun& ctx, std::string& executed) {
  // A table read in key ranges reads its range of the same statement.
  const std::string clause = ctx.job.table.currentTable.empty() ? std::string() : ctx.job.rangeClause;
  OdbcSource& source = ctx.source;
  bool any = false;
  for (const ColumnDesc& column : source.columns) any |= NeedsExactValueText(source, column);
  if (!any) return 0;
  std::string from;
  if (!ctx.job.table.currentTable.empty()) {
    from = SourceTableName(ctx);
  } else {
    std::string statement = executed;
    while (!statement.empty() && (IsBlank(statement.back()) || statement.back() == ';')) statement.pop_back();
    for (size_t i = 0; i < source.columns.size(); ++i) {
      const std::string& name = source.columns[i].name;
      if (name.empty()) return 0;
      for (size_t k = 0; k < i; ++k) {
        if (EqualsNoCase(name, source.columns[k].name)) return 0;
      }
    }
    // On lines of its own: a comment at its end ends there.
    from = "(\n" + statement + "\n)";
  }
  std::string sql = "select ";
  for (const ColumnDesc& column : source.columns) {
    const std::string name = SourceColumnName(source, column.name);
    if (&column != &source.columns.front()) sql += ", ";
    sql += NeedsExactValueText(source, column) ? ExactValueExpression(source, name) + " AS " + name : name;
  }
  sql += " from " + from;
  source.CloseStatement();
  if (source.Execute(sql + clause) != SQL_SUCCESS) {
    // The driver's digits, as before, rather than no rows.
    if (source.Execute(executed + clause) != SQL_SUCCESS) {
      ctx.console.Progress("Failed");
      ctx.console.ReportError(source.ErrorText());
      return -1;
    }
    source.SetErrorText(std::string());
    return 0;
  }
  for (ColumnDesc& column : source.columns) column.exactText = NeedsExactValueText(source, column);
  executed = sql;
  return 0;
}

}  // namespace

int ExecuteQuery(TableRun& ctx) {
  OdbcSource& source = ctx.source;
  const std::string& table = ctx.job.table.currentTable;
  std::string text = "\nExecuting query";
  std::string sql;
  if (!table.empty()) {
    text += Format(" (%s)", table.c_str());
    sql = "select * from " + SourceTableName(ctx);
  } else if (ctx.options.selectStatement) {
    sql = *ctx.options.selectStatement;
  }
  text += "...";
  ctx.console.Progress(text);
  if (!ctx.job.table.nameCut.empty()) {
    ctx.console.Progress("Failed");
    ctx.console.ReportError(ctx.job.table.nameCut);
    return -1;
  }

  // The catalog queries of the description ask for a listed table in the catalog's own
  // spelling, as those of the scripts do (and find the rows read ahead for it).
  if (ctx.job.table.fromCatalog) {
    source.SetListedTable(table, ctx.job.table.catalogOwner, ctx.job.table.catalogName);
  } else {
    source.SetListedTable(std::string(), std::string(), std::string());
  }
  // A table read in key ranges reads its first range (or its part) here.
  const std::string clause = table.empty() ? std::string() : ctx.job.rangeClause;
  if (RunStatement(ctx, sql + clause) != 0) return -1;
  if (ctx.options.placeLobsToEnd && !table.empty() && source.lobBeforeNonLob) {
    std::string lobLast = BuildLobLastSelect(ctx);
    std::vector<ExpectedColumn> expected = LobLastOrder(source);
    source.CloseStatement();
    source.ReleaseColumns();
    if (RunStatement(ctx, lobLast + clause) != 0) return -1;
    // Every writer trusts the description: a statement that read anything but the table's
    // columns (a name the source took for something else) must not export.
    if (!SameColumns(source, expected)) {
      ctx.console.Progress("Failed");
      ctx.console.ReportError(Format("The statement with the LOB columns last returned other columns: %s",
                                     lobLast.c_str()));
      return -1;
    }
    sql = lobLast;
  }
  if (ReadExactValues(ctx, sql) != 0) return -1;
  ctx.job.exportStatement = sql;
  ctx.console.Progress("Ok");
  return 0;
}

void ResolveOutputNames(TableRun& ctx) {
  const RunOptions& options = ctx.options;
  TableState& table = ctx.job.table;
  std::string nameText;
  if (!options.outTableName.empty()) {
    nameText = options.outTableName;
  } else if (!table.currentTable.empty()) {
    nameText = table.currentTable;
  } else {
    nameText = QueryTableName(options.selectStatement ? *options.selectStatement : std::string());
  }

  size_t dot = nameText.find('.');
  std::string tablePart = nameText;
  std::string ownerPart;
  if (options.outTableName.empty() && table.fromCatalog) {
    // The catalog's parts as they are: a period inside a name does not split it.
    dot = table.catalogOwner.empty() ? std::string::npos : 0;
    if (dot != std::string::npos) ownerPart = table.catalogOwner;
    tablePart = table.catalogName;
  } else if (dot != std::string::npos) {
    ownerPart = nameText.substr(0, dot);
    tablePart = nameText.substr(dot + 1);
  }
  if (dot != std::string::npos) table.sourceOwner = ToUpper(ownerPart);
  if (options.emptySchema) {
    table.outSchema.clear();
  } else if (!options.outSchemaName.empty()) {
    table.outSchema = options.outSchemaName;
  } else if (dot != std::string::npos) {
    // A target that tells databases apart by case (the MySQL family): the owner keeps the
    // case it has in the source, else the output names another database.
    table.outSchema = options.Target().names.keepsCase ? ownerPart : table.sourceOwner;
  } else {
    // The table names no owner: the output table goes unqualified.
    table.outSchema.clear();
  }
  table.outTable = tablePart;
  table.outTableQualified = table.outSchema.empty() ? table.outTable : table.outSchema + "." + table.outTable;
}

void DataFileBaseName(TableState& table) {
  if (!table.outFilesName.empty()) return;
  std::string base = table.outSchema.empty() ? table.outTable : table.outSchema + "_" + table.outTable;
  // A line break in a name would split the command lines that name the files.
  base = ToLower(OneLine(base));
  ReplaceChar(base, ' ', '_');
  // The names come from the source: they must not lead out of the output directory.
  table.outFilesName = SafeNamePart(base);
}

namespace {

// A table's turn at claiming its output names in a run that exports tables side by side:
// taken before the claim, passed after it, or when the table ends before it gets there.
class NameTurn {
 public:
  explicit NameTurn(const TableRun& ctx) : turns_(ctx.nameTurns), order_(ctx.job.order) {}
  ~NameTurn() { Pass(); }
  NameTurn(const NameTurn&) = delete;
  NameTurn& operator=(const NameTurn&) = delete;
  void Take() {
    if (turns_ == nullptr || taken_) return;
    turns_->Wait(order_);
    taken_ = true;
  }
  void Pass() {
    if (turns_ == nullptr || passed_) return;
    Take();
    turns_->Pass(order_);
    passed_ = true;
  }

 private:
  NameTurns* turns_;
  long order_;
  bool taken_ = false;
  bool passed_ = false;
};

// A table whose rows and scripts were all written joins the command scripts of the run.
void NoteMovedTable(TableRun& ctx) {
  if (!ctx.options.HasTarget()) return;
  const TableState& table = ctx.job.table;
  MovedTable moved;
  moved.name = table.OutputTableName(false);
  moved.quotedName = OutputTableReference(ctx.source, table, ctx.options.target);
  moved.base = table.outFilesName;
  moved.dataExported = !ctx.options.ddlOnly;
  moved.rowsExported = moved.dataExported ? ctx.job.counts.LoadedRows() : 0;
  moved.keys = !table.steps.keys.empty();
  moved.foreignKeys = !table.steps.foreignKeys.empty();
  moved.indexes = !table.steps.indexes.empty();
  moved.order = ctx.job.order;
  ctx.job.moved = true;
  ctx.facts.AddMovedTable(std::move(moved));
}

}  // namespace

int ExportTable(TableRun& ctx) {
  const RunOptions& options = ctx.options;
  OdbcSource& source = ctx.source;

  // A table read in key ranges (/SPLIT) finds them first; the ranges after the first start
  // on their own connections once the export statement is known.
  KeyRanges ranges(ctx);
  ranges.Plan();
  NameTurn turn(ctx);
  if (ExecuteQuery(ctx) != 0) return Abandon(ctx);
  if (ranges.Start() != 0) return Abandon(ctx);
  ResolveOutputNames(ctx);
  DataFileBaseName(ctx.job.table);
  turn.Take();
  if (!ctx.job.table.currentTable.empty() && ClaimOutputNames(ctx) != 0) return Abandon(ctx);
  turn.Pass();
  // Every output file name of the table, from here on read from the job.
  ctx.job.files = NameTableFiles(options, ctx.job.table.outFilesName);
  if (CheckDataFileName(ctx) != 0) return Abandon(ctx);

  RemoveEarlierScripts(ctx);

  RowBuffer rows;
  if (PrepareRowBuffer(ctx, rows) != 0) return Abandon(ctx);
  bool& rowsWhole = ctx.job.counts.rowsWhole;
  rowsWhole = true;
  if (!options.ddlOnly) {
    if (ctx.job.format == kFormatAuto) {
      // The first table that reaches its rows settles the format for the rest of the run;
      // the delimiter stays the blank AUTO was given.
      ctx.job.format = ctx.facts.SettleFormat(
          options.Target().fixForLongText && ctx.job.loader.longVarcharSeen ? kFormatFix : kFormatCsv);
    }
    if (ExportRows(ctx, rows) != 0) {
      ranges.Stop();
      if (!options.nonStop) return Abandon(ctx);
      // Under /NSTOP the table gets no DDL, side files or scripts; its report counts the
      // rows that reached the data file before the failure.
      ctx.facts.NoteFailure();
      rowsWhole = false;
      DiscardFiles(ctx);
      source.CloseStatement();
      rows = RowBuffer();
      WriteExportReport(ctx);
      source.ReleaseColumns();
      return 0;
    }
  }
  source.CloseStatement();
  rows = RowBuffer();
  ranges.CountDigitsOfWholeTable();

  int result = GenerateDDL(ctx);
  if (result == 0 && WriteLoaderFiles(ctx) != 0) result = -1;
  if (result == 0) {
    result = CommitFiles(ctx);
  } else {
    DiscardFiles(ctx);
  }
  if (result == 0 && rowsWhole) NoteMovedTable(ctx);
  WriteExportReport(ctx);
  source.ReleaseColumns();
  return result;
}

}  // namespace tavro
