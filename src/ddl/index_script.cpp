// The index script: one CREATE INDEX per index, leaving out those that repeat the primary
// key or a written unique constraint, and the DB2 statistics block.
#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "core/text.h"
#include "ddl/ddl_scripts.h"
#include "source/dbms_quirks.h"
#include "source/names.h"
#include "options/table_files.h"

namespace tavro {

namespace {

constexpr const char kCreateContext[] = "Creating index script file";
constexpr const char kWriteContext[] = "Writing index script file";


// The index being collected: its first line, its columns (by position) and whether a name
// of it did not fit the catalog record.
struct IndexColumn {
  SQLSMALLINT position;
  std::string name;    // quoted for the target
  std::string order;   // " ASC", " DESC" or nothing
};
struct PendingIndex {
  bool open = false;
  bool cut = false;
  std::string qualifier;   // INDEX_QUALIFIER as fetched, to tell indexes apart
  std::string indexName;   // INDEX_NAME as fetched
  std::string noteName;    // the index name for a note
  std::string missing;     // why the target cannot make the index, from its first such column
  std::string firstLine;   // "CREATE ... ON table\n("
  std::string kind;        // "FULLTEXT" or "SPATIAL" for such an index of a MySQL-family source
  std::vector<IndexColumn> columns;
};

class IndexScript {
 public:
  IndexScript(TableRun& ctx, OutputFile* ddlFile, const std::string& ddlTableName)
      : ctx_(ctx), ddlFile_(ddlFile), ddlTableName_(ddlTableName) {}

  int Run();

 private:
  int Finish(PendingIndex& index);
  int AppendRunstats();
  int Open();
  int Write(const std::string& text);
  int Fail(const char* context, int err);
  int CatalogFailed();
  std::string Qualifier(const IndexRow& row) const;

  void ReadIndexKinds();

  TableRun& ctx_;
  std::map<std::string, std::string> kinds_;  // index name: FULLTEXT or SPATIAL
  OutputFile* ddlFile_;
  const std::string& ddlTableName_;
  OutputFile own_;
  OutputFile* stream_ = nullptr;
  std::string path_;  // the file the statements go to, named in a failure report
};

int IndexScript::Fail(const char* context, int err) {
  ctx_.console.Progress("Failed");
  ctx_.console.ReportOsError(context, err, path_);
  ctx_.console.TraceText("\nLeft CreateIdxScript - Error");
  (void)own_.Close();
  return -1;
}

// The connection went while the indexes were read: the table fails rather than lose them.
int IndexScript::CatalogFailed() {
  ctx_.source.CloseIndexQuery();
  ctx_.console.Progress("Failed");
  ctx_.source.PrefixErrorText("Reading the indexes of the table from the catalog failed");
  ctx_.console.ReportError(ctx_.source.ErrorText());
  ctx_.console.TraceText("\nLeft CreateIdxScript - Error");
  (void)own_.Close();
  return -1;
}

int IndexScript::Write(const std::string& text) {
  if (stream_->Write(text) != 0) {
    const int err = errno;
    return Fail(kWriteContext, err);
  }
  ctx_.job.table.steps.indexes += text;
  return 0;
}

OutputFile* OpenIndexScript(const std::string& path, const std::string& ddlTableName,
                            const std::string& targetName, std::time_t timestamp, OutputFile& file, int& err) {
  const std::string first = Format("-- Indexes creation script for the table %s for %s database\n",
                                   OneLine(ddlTableName).c_str(), targetName.c_str());
  return OpenScriptFile(path, first, timestamp, file, err);
}

// The stream for the first statement: the _ddl.sql file under its heading, or a new _idx.sql.
int IndexScript::Open() {
  const RunOptions& options = ctx_.options;
  const TableFiles& files = ctx_.job.files;
  path_ = options.outDir + (ddlFile_ != nullptr ? files.ddlScript : files.indexScript);
  if (ddlFile_ != nullptr) {
    stream_ = ddlFile_;
    return Write("-- Create index statements\n\n");
  }
  int err = 0;
  stream_ = OpenIndexScript(path_, ddlTableName_, options.targetName, ctx_.job.counts.timestamp, own_, err);
  if (stream_ == nullptr) return Fail(own_.isOpen() ? kWriteContext : kCreateContext, err);
  return 0;
}

// True when the index's column list is that of the primary key or of a written unique
// constraint. Names compare without regard to case: two catalog calls of one source may
// spell a column differently, and the target takes them for the same column.
bool RepeatsKey(const TableState& table, const std::string& columns) {
  return EqualsNoCase(columns, table.primaryKeyColumns) || IsUniqueKeyColumns(table, columns);
}

int IndexScript::Finish(PendingIndex& index) {
  index.open = false;
  // Rows come in column order as a rule; a driver that sends them otherwise still gets
  // its columns in index order.
  std::stable_sort(index.columns.begin(), index.columns.end(),
                   [](const IndexColumn& a, const IndexColumn& b) { return a.position < b.position; });
  std::string columns;
  std::string statement = index.firstLine;
  for (size_t i = 0; i < index.columns.size(); ++i) {
    const char* separator = i == 0 ? "" : ", ";
    columns += separator + index.columns[i].name;
    statement += separator + index.columns[i].name + index.columns[i].order;
  }
  index.columns.clear();
  if (RepeatsKey(ctx_.job.table, columns)) return 0;
  if (stream_ == nullptr && Open() != 0) return -1;
  if (index.cut) {
    return Write(Format("-- Index left out: a name in the catalog is longer than %d characters\n\n",
                        static_cast<int>(kCatalogNameBuffer - 1)));
  }
  if (!index.kind.empty() && !ctx_.options.Target().ownIndexKinds) {
    return Write(NotCarriedNote("Index", index.noteName, "a " + index.kind + " index"));
  }
  if (!index.missing.empty()) {
    return Write(NotCarriedNote("Index", index.noteName, index.missing));
  }
  return Write(statement + ")" + ctx_.options.statementTerminator + "\n\n");
}

// The DB2 statistics block after the index statements.
int IndexScript::AppendRunstats() {
  if (!ctx_.options.Target().statisticsAfterIndexes) return 0;
  return Write("-- Collect statistics for the table\n\n" +
               Format("RUNSTATS ON TABLE %s WITH DISTRIBUTION AND DETAILED INDEXES ALL%s\n\n",
                      ddlTableName_.c_str(), ctx_.options.statementTerminator.c_str()));
}

std::string IndexScript::Qualifier(const IndexRow& row) const {
  const RunOptions& options = ctx_.options;
  const OdbcSource& source = ctx_.source;
  std::string qualifier;
  // SQL Server, Sybase and MySQL take no schema before the index name of CREATE INDEX: the
  // index lives with its table.
  if (options.emptySchema || !options.Target().qualifiesIndexNames) return qualifier;
  if (!ctx_.job.table.outSchema.empty()) {
    qualifier = ctx_.job.table.outSchema;
  } else if (row.INDEX_QUALIFIERLength != SQL_NULL_DATA && !source.profile.indexQualifierIgnored &&
             !source.profile.indexQualifierIsTableOwner) {
    qualifier = row.INDEX_QUALIFIER;
  }
  qualifier = ToUpper(qualifier);
  TrimRight(qualifier);
  if (qualifier.empty()) return qualifier;
  return QuoteIdentifier(qualifier, options.target) + ".";
}

// A FULLTEXT or SPATIAL index of a MySQL-family source is carried as such to a MySQL target
// and named in a note for the others; SQLStatistics does not tell it from a plain one.
void IndexScript::ReadIndexKinds() {
  OdbcSource& source = ctx_.source;
  DefaultRow row;
  SQLRETURN rc = source.QueryOwnIndexTypes(ctx_.job.table.currentTable, row);
  TraceCatalogFailure(ctx_, "QueryOwnIndexTypes", rc);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return;
  while ((rc = source.FetchCatalogRow()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    if (row.COLUMN_NAMELength == SQL_NULL_DATA || row.COLUMN_DEFLength == SQL_NULL_DATA) continue;
    const std::string kind = ToUpper(row.COLUMN_DEF);
    if (kind == "FULLTEXT" || kind == "SPATIAL") kinds_[row.COLUMN_NAME] = kind;
  }
  TraceCatalogFailure(ctx_, "QueryOwnIndexTypes", rc);
}

int IndexScript::Run() {
  OdbcSource& source = ctx_.source;
  const RunOptions& options = ctx_.options;
  const std::string& table = ctx_.job.table.currentTable;
  if (source.profile.ownIndexKinds) ReadIndexKinds();
  IndexRow row;
  SQLRETURN rc = source.QueryIndexes(table, row);
  if (rc < 0 && source.ConnectionLost()) return CatalogFailed();
  if (rc >= 0 && rc != SQL_NO_DATA) {
    PendingIndex index;
    while (true) {
      rc = source.FetchIndex();
      if (rc < 0 && source.ConnectionLost()) return CatalogFailed();
      if (rc < 0 || rc == SQL_NO_DATA) break;
      if (source.MatchesQualifiedName(table, row.TABLE_SCHEM, row.TABLE_NAME, row.TABLE_SCHEMLength,
                                      row.TABLE_NAMELength) != 0 ||
          row.TYPE == SQL_TABLE_STAT || row.COLUMN_NAMELength == SQL_NULL_DATA) {
        continue;
      }
      const std::string qualifier =
          row.INDEX_QUALIFIERLength == SQL_NULL_DATA ? std::string() : std::string(row.INDEX_QUALIFIER);
      const bool sameIndex = index.open && index.indexName == row.INDEX_NAME && index.qualifier == qualifier &&
                             row.ORDINAL_POSITION != 1;
      if (!sameIndex) {
        if (index.open && Finish(index) != 0) {
          source.CloseIndexQuery();
          return -1;
        }
        const std::string rawName = SourceIndexName(source, row.TABLE_NAME, row.INDEX_NAME);
        const std::string name = QuoteIdentifier(SchemaObjectName(ctx_, rawName, ObjectScope::kSchema), options.target);
        const auto kind = kinds_.find(row.INDEX_NAME);
        index.kind = kind == kinds_.end() ? std::string() : kind->second;
        const std::string word = !index.kind.empty() ? index.kind + " " : row.NON_UNIQUE == 0 ? "UNIQUE " : "";
        index.firstLine = Format("CREATE %sINDEX %s%s ON %s\n(", word.c_str(), Qualifier(row).c_str(), name.c_str(),
                                 ddlTableName_.c_str());
        index.qualifier = qualifier;
        index.indexName = row.INDEX_NAME;
        index.noteName = rawName;
        index.missing.clear();
        index.cut = false;
        index.open = true;
      }
      IndexColumn column{row.ORDINAL_POSITION, QuoteIdentifier(row.COLUMN_NAME, options.target), ""};
      // A FULLTEXT or SPATIAL index has no order.
      if (options.Target().sortsIndexColumns && index.kind.empty() && row.ASC_OR_DESCLength == 1) {
        if (row.ASC_OR_DESC[0] == 'A') column.order = " ASC";
        if (row.ASC_OR_DESC[0] == 'D') column.order = " DESC";
      }
      if (index.missing.empty()) index.missing = UnkeyableColumnReason(ctx_, row.COLUMN_NAME);
      index.columns.push_back(std::move(column));
      index.cut = index.cut || source.IndexRowCut();
    }
    if (index.open && Finish(index) != 0) return -1;
  }

  ctx_.job.table.indexScriptWritten = stream_ != nullptr && stream_ != ddlFile_;
  if (stream_ != nullptr) {
    if (AppendRunstats() != 0) return -1;
    if (own_.isOpen()) {
      if (own_.Write(ExitLine(options)) != 0) return Fail(kWriteContext, errno);
      if (own_.Close() != 0) return Fail(kWriteContext, errno);
    }
  }
  ctx_.console.TraceText("\nLeft CreateIdxScript - Ok");
  return 0;
}

}  // namespace

int CreateIdxScript(TableRun& ctx, OutputFile* ddlFile, const std::string& ddlTableName) {
  ctx.console.TraceText("\nEntered CreateIdxScript");
  if (ctx.job.table.currentTable.empty() || !ctx.options.HasTarget()) return 0;
  IndexScript script(ctx, ddlFile, ddlTableName);
  return script.Run();
}

}  // namespace tavro
