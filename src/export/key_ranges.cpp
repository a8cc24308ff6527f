#include "export/key_ranges.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/text.h"
#include "export/data_file.h"
#include "export/export_table.h"
#include "source/catalog_rows.h"

namespace tavro {

// A range after the first: its own connection, and the range's statement executed there.
struct KeyRanges::Range {
  OdbcSource source;
  std::thread thread;
  bool connected = false;
  std::string error;  // why the connection or the statement failed; "" when it ran
  // Read ahead: the binding and the job copied from the table's own, the range's rows in
  // an unnamed file, and what its thread would have shown (its failure, when it failed).
  ExportCursor::Binding binding;
  TableJob job;
  OutputFile part;
  Console::Capture capture;
  int result = 0;  // 0 every row of the range is in part, -1 it failed, 1 it was stopped
};

namespace {

bool IsIntegerKeyType(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits) {
  switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
      return true;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      // A whole number that fits 64 bits (an Oracle NUMBER(10), a DB2 DECIMAL(12,0)).
      return digits == 0 && size > 0 && size <= 18;
    default:
      return false;
  }
}

// The single-column primary key and single-column unique keys of the current table, in
// that order.
std::vector<std::string> KeyCandidates(TableRun& ctx) {
  OdbcSource& source = ctx.source;
  const TableState& table = ctx.job.table;
  // The catalog queries ask for a listed table in the catalog's own spelling.
  if (table.fromCatalog) {
    source.SetListedTable(table.currentTable, table.catalogOwner, table.catalogName);
  } else {
    source.SetListedTable(std::string(), std::string(), std::string());
  }
  std::vector<std::string> candidates;
  {
    PrimaryKeyRow row;
    SQLRETURN rc = source.QueryPrimaryKey(table.currentTable, row);
    std::vector<std::string> columns;
    SQLSMALLINT previous = -1;
    while (rc >= 0 && rc != SQL_NO_DATA) {
      rc = source.FetchPrimaryKey();
      if (rc < 0 || rc == SQL_NO_DATA) break;
      if (row.KEY_SEQ == previous || source.MatchesQualifiedName(table.currentTable, row.TABLE_SCHEM, row.TABLE_NAME,
                                                                  row.TABLE_SCHEMLength, row.TABLE_NAMELength) != 0) {
        continue;
      }
      previous = row.KEY_SEQ;
      columns.emplace_back(row.COLUMN_NAME);
    }
    source.CloseCatalogQuery();
    if (columns.size() == 1) candidates.push_back(columns.front());
  }
  {
    UniqueKeyRow row;
    SQLRETURN rc = source.QueryUniqueKeys(table.currentTable, row);
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    while (rc >= 0 && rc != SQL_NO_DATA) {
      rc = source.FetchCatalogRow();
      if (rc < 0 || rc == SQL_NO_DATA) break;
      if (keys.empty() || keys.back().first != row.CONSTRAINT_NAME) keys.push_back({row.CONSTRAINT_NAME, {}});
      keys.back().second.emplace_back(row.COLUMN_NAME);
    }
    source.CloseCatalogQuery();
    for (const auto& [name, columns] : keys) {
      if (columns.size() == 1) candidates.push_back(columns.front());
    }
  }
  source.SetErrorText(std::string());
  return candidates;
}

// The type of the first result column of sql, which reads no row: true for a whole number.
bool ReadsIntegers(OdbcSource& source, const std::string& sql) {
  StmtHandle handle;
  if (source.AllocStatement(handle) != SQL_SUCCESS) return false;
  if (!SucceededWithInfo(SQLExecDirect(handle.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) return false;
  SQLCHAR name[256];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  if (!SucceededWithInfo(SQLDescribeCol(handle.get(), 1, name, sizeof name, &nameLength, &type, &size, &digits,
                                        &nullable))) {
    return false;
  }
  return IsIntegerKeyType(type, size, digits);
}

// The two whole numbers of the one-row result of sql; false when they cannot be read or
// either is NULL (empty true then).
bool ReadTwoNumbers(OdbcSource& source, const std::string& sql, long long& low, long long& high, bool& empty) {
  empty = false;
  StmtHandle handle;
  if (source.AllocStatement(handle) != SQL_SUCCESS) return false;
  if (!SucceededWithInfo(SQLExecDirect(handle.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) return false;
  if (!SucceededWithInfo(SQLFetch(handle.get()))) return false;
  SQLBIGINT values[2] = {0, 0};
  SQLLEN indicators[2] = {0, 0};
  for (SQLUSMALLINT i = 0; i < 2; ++i) {
    if (!SucceededWithInfo(SQLGetData(handle.get(), i + 1, SQL_C_SBIGINT, &values[i], 0, &indicators[i]))) return false;
  }
  if (indicators[0] == SQL_NULL_DATA || indicators[1] == SQL_NULL_DATA) {
    empty = true;
    return false;
  }
  low = values[0];
  high = values[1];
  return true;
}

// The smallest and largest value of the one-row result of sql; false when it cannot be read
// or the table has no rows (empty true then).
bool ReadBounds(OdbcSource& source, const std::string& sql, long long& low, long long& high, bool& empty) {
  return ReadTwoNumbers(source, sql, low, high, empty) && low <= high;
}

// The rows of the table (where condition holds, when given), for a /PART run's load scripts
// and to find NULL keys; -1 when they cannot be counted.
long CountRows(OdbcSource& source, const std::string& table, const std::string& condition = std::string()) {
  StmtHandle handle;
  if (source.AllocStatement(handle) != SQL_SUCCESS) return -1;
  const std::string sql = "select count(*) from " + table + (condition.empty() ? "" : " where " + condition);
  if (!SucceededWithInfo(SQLExecDirect(handle.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) return -1;
  if (!SucceededWithInfo(SQLFetch(handle.get()))) return -1;
  SQLBIGINT count = 0;
  SQLLEN indicator = 0;
  if (!SucceededWithInfo(SQLGetData(handle.get(), 1, SQL_C_SBIGINT, &count, 0, &indicator)) ||
      indicator == SQL_NULL_DATA) {
    return -1;
  }
  return static_cast<long>(count);
}

// What the writer of a range read ahead reads of the table's job: its names, files, format
// and columns; the range counts its own rows.
void CopyForRange(const TableJob& from, TableJob& to) {
  const TableState& table = from.table;
  TableState& copy = to.table;
  copy.currentTable = table.currentTable;
  copy.fromCatalog = table.fromCatalog;
  copy.catalogOwner = table.catalogOwner;
  copy.catalogName = table.catalogName;
  copy.sourceOwner = table.sourceOwner;
  copy.outSchema = table.outSchema;
  copy.outTable = table.outTable;
  copy.outTableQualified = table.outTableQualified;
  copy.outFilesName = table.outFilesName;
  copy.lastColumn = table.lastColumn;
  copy.lastNonLobColumn = table.lastNonLobColumn;
  to.files = from.files;
  to.counts = from.counts;
  to.counts.rowsExported = 0;
  to.counts.nonFiniteNulls = 0;
  to.loader = from.loader;
  to.format = from.format;
  to.order = from.order;
  to.ranges = nullptr;
}

}  // namespace

KeyRanges::KeyRanges(TableRun& ctx)
    : ctx_(ctx), goTold_(go_.get_future().share()), statementTold_(statement_.get_future().share()) {}

KeyRanges::~KeyRanges() {
  // Ranges still reading ahead stop at their next row; those that wait go no further.
  firstFailed_ = 0;
  TellStatement(std::string());
  Release(false);
  // A statement of a range's connection goes before that connection does.
  if (current_ > 0 && !ahead_) ctx_.source.CloseStatement();
  ctx_.job.ranges = nullptr;
  for (const std::unique_ptr<Range>& range : ranges_) {
    if (range->thread.joinable()) range->thread.join();
    if (range->connected) (void)range->source.Disconnect();
    (void)range->source.FreeEnv();
  }
}

void KeyRanges::OneStream(const std::string& why) {
  const RunOptions& options = ctx_.options;
  std::string text = "\nThe table is read in one stream: " + why;
  if (options.part > 0) {
    // The other parts hold nothing of it, so that the parts together hold every row once.
    text += options.part == 1 ? Format("; part 1 of %ld holds every row", options.split)
                              : Format("; part %ld of %ld holds none", options.part, options.split);
    if (options.part > 1) ctx_.job.rangeClause = " WHERE 1 = 0";
  }
  ctx_.console.LogText(text);
}

void KeyRanges::Plan() {
  const RunOptions& options = ctx_.options;
  if (options.split < 2 || options.ddlOnly || ctx_.job.table.currentTable.empty() ||
      !ctx_.job.table.nameCut.empty()) {
    return;
  }
  OdbcSource& source = ctx_.source;
  const std::string table = SourceTableName(ctx_);
  // The load scripts of a part check the rows of the whole table, loaded from the parts joined.
  if (options.part > 0) ctx_.job.counts.tableRows = CountRows(source, table);
  std::string column;
  for (const std::string& candidate : KeyCandidates(ctx_)) {
    const std::string quoted = SourceColumnName(source, candidate);
    if (ReadsIntegers(source, "select " + quoted + " from " + table + " where 1 = 0")) {
      column = candidate;
      key_ = quoted;
      break;
    }
  }
  if (key_.empty()) {
    OneStream("it has no single-column integer primary or unique key");
    return;
  }
  long long low = 0;
  long long high = 0;
  bool empty = false;
  if (!ReadBounds(source, "select min(" + key_ + "), max(" + key_ + ") from " + table, low, high, empty)) {
    OneStream(empty ? "it has no rows" : "the smallest and largest values of its key " + column + " cannot be read");
    return;
  }
  // Ranges of equal width between the bounds; the first also takes what sorts before them
  // (NULL), the last what sorts after them, so that every row is in one range.
  const __int128 span = static_cast<__int128>(high) - low + 1;
  const long count = span < options.split ? static_cast<long>(span) : options.split;
  if (count < 2) {
    OneStream(Format("its key %s holds one value", column.c_str()));
    return;
  }
  std::vector<long long> bounds;
  for (long i = 1; i < count; ++i) bounds.push_back(static_cast<long long>(low + span * i / count));
  // Rows without a key value go with the first range; asked for only when there are any, as
  // the condition keeps the source from reading the first range by the key alone.
  const bool nullKeys = CountRows(source, table, key_ + " IS NULL") != 0;
  const std::string order = " ORDER BY " + key_;
  for (long i = 0; i < count; ++i) {
    std::string clause;
    if (i == 0) {
      clause = nullKeys ? Format(" WHERE (%s < %lld OR %s IS NULL)", key_.c_str(), bounds.front(), key_.c_str())
                        : Format(" WHERE %s < %lld", key_.c_str(), bounds.front());
    } else if (i + 1 == count) {
      clause = Format(" WHERE %s >= %lld", key_.c_str(), bounds.back());
    } else {
      clause = Format(" WHERE %s >= %lld AND %s < %lld", key_.c_str(), bounds[i - 1], key_.c_str(), bounds[i]);
    }
    clauses_.push_back(clause + order);
  }
  if (options.part > 0) {
    if (options.part > count) {
      ctx_.job.rangeClause = " WHERE 1 = 0";
      ctx_.console.LogText(Format("\nPart %ld of %ld: none of the rows (the key %s holds %ld values)", options.part,
                                  options.split, column.c_str(), count));
      return;
    }
    ctx_.job.rangeClause = clauses_[static_cast<size_t>(options.part - 1)];
    ctx_.console.LogText(Format("\nPart %ld of %ld: the rows%s", options.part, options.split,
                                ctx_.job.rangeClause.c_str()));
    clauses_.clear();
    return;
  }
  // The export statement is first run to describe the columns only, so that the other
  // ranges start before the first is read: a driver that reads a whole result when its
  // statement runs reads them all at once.
  ctx_.job.rangeClause = " WHERE 1 = 0";
  ctx_.console.LogText(Format("\nRead in %ld key ranges of %s (%lld to %lld), each on a connection of its own", count,
                              column.c_str(), low, high));
  // The other ranges' connections are opened while the statement is made.
  Connect();
}

void KeyRanges::Connect() {
  const RunOptions& options = ctx_.options;
  for (size_t i = 1; i < clauses_.size(); ++i) {
    ranges_.push_back(std::make_unique<Range>());
    Range& range = *ranges_.back();
    const std::string clause = clauses_[i];
    const size_t index = ranges_.size();
    range.thread = std::thread([this, &range, &options, clause, index] {
      (void)range.source.AllocEnv();
      if (range.source.Connect(options.dataSource, options.userName, options.password, options.loginTimeout,
                               options.queryTimeout) < 0) {
        range.error = "Connecting to " + options.dataSource + ": " + range.source.ErrorText();
        return;
      }
      range.connected = true;
      if (range.source.SetUtcSession(options.Target().loadsInUtc) < 0) {
        range.error = SourceConnection::kUtcSessionFailed + range.source.ErrorText();
        return;
      }
      // The export statement, once the table's own connection has described it ("" when
      // the table ended before).
      const std::string statement = statementTold_.get();
      if (statement.empty()) return;
      if (range.source.Execute(statement + clause) != SQL_SUCCESS) {
        range.error = range.source.ErrorText();
        return;
      }
      // The writer tells once whether this range is read ahead here or read by it later.
      if (!goTold_.get()) return;
      if (firstFailed_ < index) {
        range.result = 1;
        return;
      }
      ReadAhead(range, index);
    });
  }
}

void KeyRanges::TellStatement(const std::string& statement) {
  if (statementSet_) return;
  statementSet_ = true;
  statement_.set_value(statement);
}

int KeyRanges::Start() {
  if (clauses_.size() < 2) return 0;
  TellStatement(ctx_.job.exportStatement);
  ctx_.job.ranges = this;
  // Now the first range, with the description the statement gave.
  OdbcSource& source = ctx_.source;
  source.CloseStatement();
  if (source.Execute(ctx_.job.exportStatement + clauses_.front()) != SQL_SUCCESS) {
    ctx_.console.ReportError(source.ErrorText());
    return -1;
  }
  return 0;
}

void KeyRanges::Release(bool ahead) {
  if (released_) return;
  released_ = true;
  go_.set_value(ahead);
}

void KeyRanges::Begin(bool ahead, const RowBuffer& rows) {
  if (ranges_.empty()) return;
  if (ahead) {
    // Copied here, before the first range's rows fill the buffers.
    bufferSize_ = rows.size;
    rowHead_ = rows.rowHead;
    valueReserve_ = rows.valueReserve;
    for (const std::unique_ptr<Range>& range : ranges_) {
      range->binding = ctx_.source.CopyBinding();
      CopyForRange(ctx_.job, range->job);
    }
  }
  ahead_ = ahead;
  Release(ahead);
}

// On the range's thread: its rows into its unnamed file, with the writer's binding and a
// row buffer of the same size. What it shows is held, for the writer to show on failure.
void KeyRanges::NoteFailure(size_t index) {
  size_t first = firstFailed_.load();
  while (index < first && !firstFailed_.compare_exchange_weak(first, index)) {
  }
}

void KeyRanges::ReadAhead(Range& range, size_t index) {
  Console::CaptureThread(&range.capture);
  TableRun rangeRun{{ctx_.options, ctx_.console, range.source, ctx_.facts, ctx_.tables, ctx_.settings, nullptr},
                    range.job};
  RowBuffer rows;
  rows.rowHead = rowHead_;
  rows.valueReserve = valueReserve_;
  if (range.source.ReadWithBinding(std::move(range.binding)) != SQL_SUCCESS) {
    ctx_.console.Progress("Failed");
    ctx_.console.ReportError(range.source.ErrorText());
    range.result = -1;
  } else {
    range.result = ExportRangeRows(rangeRun, rows, bufferSize_, range.part, firstFailed_, index);
  }
  // A failed range ends the table: the ranges after it need not read on.
  if (range.result < 0) NoteFailure(index);
  Console::CaptureThread(nullptr);
}

int KeyRanges::AppendRanges(OutputFile& file, const std::string& path) {
  TableCounters& counts = ctx_.job.counts;
  for (size_t i = 0; i < ranges_.size(); ++i) {
    Range& range = *ranges_[i];
    if (range.thread.joinable()) range.thread.join();
    const std::string which = Format("Key range %zu of %zu", i + 2, clauses_.size());
    if (!range.error.empty()) {
      ctx_.console.Progress("Failed");
      ctx_.console.ReportError(which + ": " + range.error);
      Stop();
      return -1;
    }
    if (range.result > 0) {
      // Stopped, though no range before it failed: a fault of the reading ahead itself.
      ctx_.console.Progress("Failed");
      ctx_.console.ReportError(which + ": its rows were not read");
      Stop();
      return -1;
    }
    if (range.result != 0) {
      // The range's own failure as one stream shows it, its rows counted from the table's
      // first; the log says which range it was.
      for (std::string* text : {&range.capture.console, &range.capture.log}) {
        CompleteRangeRows(*text, counts.rowsExported);
      }
      ctx_.console.LogText("\n" + which + ":");
      ctx_.console.Emit(range.capture);
      Stop();
      return -1;
    }
    bool readFailed = false;
    if (range.part.CopyInto(file, readFailed) != 0) {
      const int err = errno;
      ctx_.console.Progress("Failed");
      if (readFailed) {
        ctx_.console.ReportError(ctx_.console.OsErrorText(which + ": reading its rows back", err));
      } else {
        ctx_.console.ReportOsError("Writing to the text file", err, path);
      }
      Stop();
      return -1;
    }
    (void)range.part.Close();
    const TableCounters& rangeCounts = range.job.counts;
    counts.rowsExported += rangeCounts.rowsExported;
    counts.nonFiniteNulls += rangeCounts.nonFiniteNulls;
    // The digits counted for numerics without precision, over every range.
    std::vector<ColumnDesc>& columns = ctx_.source.columns;
    const std::vector<ColumnDesc>& seen = range.source.columns;
    for (size_t c = 0; c < columns.size() && c < seen.size(); ++c) {
      if (!seen[c].digitsCounted) continue;
      columns[c].digitsCounted = true;
      columns[c].integerDigits = std::max(columns[c].integerDigits, seen[c].integerDigits);
      columns[c].scaleDigits = std::max(columns[c].scaleDigits, seen[c].scaleDigits);
    }
  }
  return 0;
}

void KeyRanges::CountDigitsOfWholeTable() {
  if (ctx_.options.part <= 0 || ctx_.job.table.currentTable.empty()) return;
  OdbcSource& source = ctx_.source;
  const std::string table = SourceTableName(ctx_);
  for (ColumnDesc& column : source.columns) {
    if (!column.unboundedNumeric || column.excluded) continue;
    // The digits before and after the point of the values' text, as the writer counts them;
    // only numbers count (not NaN or an infinity).
    const std::string text = SourceColumnName(source, column.name) + "::text";
    const std::string sql = "select max(length(split_part(ltrim(" + text + ", '-'), '.', 1))), max(length(split_part(" +
                            text + ", '.', 2))) from " + table + " where " + text + " ~ '^-?[0-9]'";
    long long integer = 0;
    long long scale = 0;
    bool empty = false;
    if (!ReadTwoNumbers(source, sql, integer, scale, empty) && !empty) {
      // Each part's own digits then, which the log says.
      ctx_.console.LogText(Format("\nThe digits of column %s over the whole table cannot be read: its type is "
                                  "chosen from this part's values",
                                  OneLine(column.name).c_str()));
      continue;
    }
    column.digitsCounted = !empty;
    column.integerDigits = empty ? 0 : static_cast<size_t>(integer);
    column.scaleDigits = empty ? 0 : static_cast<size_t>(scale);
  }
}

int KeyRanges::Next() {
  if (ahead_ || current_ >= ranges_.size()) return 0;
  Range& range = *ranges_[current_];
  ++current_;
  if (range.thread.joinable()) range.thread.join();
  if (!range.error.empty()) {
    ctx_.source.SetErrorText(Format("Key range %zu of %zu: ", current_ + 1, clauses_.size()) + range.error);
    return -1;
  }
  range.source.stmtOpen = false;
  if (ctx_.source.AdoptStatement(std::move(range.source.stmt)) != SQL_SUCCESS) return -1;
  return 1;
}

}  // namespace tavro
