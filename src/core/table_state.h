// What one table's export finds and counts (its names, scripts, counters and the facts its
// loader files need), and the run-wide facts that all tables of a run share.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/kinds.h"
#include "core/name_list.h"

namespace tavro {

// A table's DDL statements by the step of a whole-run move that runs them: the table,
// its primary and unique keys and checks, its foreign keys (which must wait until every
// table has its keys), and its indexes. Filled while the DDL scripts are written.
struct StepScripts {
  std::string create;
  std::string keys;
  std::string foreignKeys;
  std::string indexes;
  void Clear() { *this = StepScripts(); }
};

// The names and scripts of one table, as its export finds and writes them. Each table starts
// from a fresh value: nothing is carried over from the table before.
struct TableState {
  std::string currentTable;      // table being processed, as given; empty for a free query
  // A table that came from the catalog (a template): its owner (maybe empty) and name as
  // the catalog gave them, kept apart so that the statement selects exactly that object.
  bool fromCatalog = false;
  std::string catalogOwner;
  std::string catalogName;
  // Why the catalog's name of this table cannot be used (longer than the name buffer, so
  // read cut); the table fails with it. Empty for every other table.
  std::string nameCut;
  std::string sourceOwner;       // owner part of the output name text, upper-cased
  std::string outSchema;         // owner written to the target; empty when the table names none
  std::string outTable;          // output table name without owner
  std::string outTableQualified; // outSchema.outTable, or outTable
  std::string outFilesName;      // base name of every output file; /OFN for the first table
  std::string tableComment;
  std::string primaryKeyColumns;
  NameList uniqueKeyColumns;
  bool constraintsScriptWritten = false;
  bool indexScriptWritten = false;        // a _idx.sql file of its own was made
  long lobCounter = 0;           // LOB files made for this table
  std::string lobFileName;       // text standing for the current LOB value in the data file
  short lastColumn = 0;          // 1-based position of the last non-excluded column
  short lastNonLobColumn = 0;    // 1-based position of the last non-excluded non-LOB column
  StepScripts steps;

  // The output table name bare or qualified.
  const std::string& OutputTableName(bool bare) const { return bare ? outTable : outTableQualified; }
};

// A table the run exported whole, as the command scripts of the run move it.
struct MovedTable {
  std::string name;        // qualified output table name, as the messages show it
  std::string quotedName;  // the same as the target's statements name it
  std::string base;        // base name of its output files
  long rowsExported = 0;
  bool dataExported = false;  // a data file was written (not /DDL)
  long order = 0;             // the table's place in the table list, which the scripts keep
  // Whether base_keys.sql, base_fkeys.sql and base_index.sql hold statements (the files are
  // always written; the command scripts of the run skip the empty ones).
  bool keys = false;
  bool foreignKeys = false;
  bool indexes = false;
};

// How far one table's rows got: counted by the data file writer, read by its report, the
// loader files and the command scripts of the run.
struct TableCounters {
  std::time_t startTime = 0;   // when the row export started (the run's start until then)
  std::time_t timestamp = 0;   // printed in the table's file headers; set again after its rows
  long rowsExported = 0;       // rows written
  long nonFiniteNulls = 0;     // infinities and NaN written as NULL
  bool rowsWhole = true;       // the rows were all written
  // A run that exports one part of the table (/PART): the rows of the whole table, which the
  // load scripts check once the parts are joined; -1 otherwise.
  long tableRows = -1;

  // The rows a load of the table's data file brings into the target.
  long LoadedRows() const { return tableRows >= 0 ? tableRows : rowsExported; }
};

// What the export learns of a table's columns and the loader files of that table need:
// handed to the loaders with the table's job, never left behind for the next table.
struct LoaderFacts {
  bool decodeNullCharDirect = false;  // NOT NULL char column met the fixfmt_decode_nullchar setting
  bool decodeNullChar = false;
  bool longVarcharSeen = false;       // character column over 2000 for an Oracle target
  unsigned long rowBufferSize = 0;    // bytes of the table's output buffer (first the row width)
};

// What the run as a whole learns from its tables and the later writers read: the output
// names taken, whether a table failed under the non-stop option, the tables moved and left
// out, the view scripts written, the format an AUTO run settled on, the time stamp of the
// last file headers. Every table reaches them through this one small interface, each call
// under one lock, so that a run exporting tables side by side shares them safely.
class RunFacts {
 public:
  explicit RunFacts(std::time_t start = 0) : startTime_(start), timestamp_(start) {}
  RunFacts(const RunFacts&) = delete;
  RunFacts& operator=(const RunFacts&) = delete;

  // When the run started.
  std::time_t StartTime() const { return startTime_; }

  // The table that holds name already, or nothing when it is free (then nothing is taken).
  std::optional<std::string> HolderOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = taken_.find(name);
    if (it == taken_.end()) return std::nullopt;
    return it->second;
  }
  // Takes name for owner; a name taken already keeps its first owner.
  void Take(const std::string& name, const std::string& owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_.emplace(name, owner);
  }
  // Takes name for owner when it is free, in one step; false when it was taken.
  bool TakeIfFree(const std::string& name, const std::string& owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_.emplace(name, owner).second;
  }

  void NoteFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    failureSeen_ = true;
  }
  bool FailureSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failureSeen_;
  }

  // A table template or view name matched nothing: the run ends with 1.
  void NoteNothingMatched() {
    std::lock_guard<std::mutex> lock(mutex_);
    nothingMatched_ = true;
  }
  bool NothingMatched() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nothingMatched_;
  }

  void AddMovedTable(MovedTable table) {
    std::lock_guard<std::mutex> lock(mutex_);
    moved_.push_back(std::move(table));
  }
  size_t MovedTableCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return moved_.size();
  }
  // In the order of the table list (tables exported side by side end in any order); read
  // once the tables are done.
  std::vector<MovedTable> MovedTables() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<MovedTable> moved = moved_;
    std::stable_sort(moved.begin(), moved.end(),
                     [](const MovedTable& a, const MovedTable& b) { return a.order < b.order; });
    return moved;
  }

  // A table that failed under the non-stop option: the command scripts of the run name it
  // and end with status 1, as the run did.
  void LeaveOut(const std::string& table) {
    std::lock_guard<std::mutex> lock(mutex_);
    leftOut_.push_back(table);
  }
  std::vector<std::string> TablesLeftOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return leftOut_;
  }

  void AddViewScript(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    viewScripts_.push_back(name);
  }
  // Inside the output directory.
  std::vector<std::string> ViewScripts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return viewScripts_;
  }

  // The format an AUTO run writes: the first table that reaches its rows settles it for
  // the whole run, and every later table reads it back. Returns the settled format.
  OutFormat SettleFormat(OutFormat format) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!settledFormat_) settledFormat_ = format;
    return *settledFormat_;
  }
  std::optional<OutFormat> SettledFormat() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settledFormat_;
  }

  // The time stamp of the file headers written last: a table's rows set it when they end,
  // and the files written after them (the next table's, the views', the run's scripts) show it.
  void NoteTimestamp(std::time_t stamp) {
    std::lock_guard<std::mutex> lock(mutex_);
    timestamp_ = stamp;
  }
  std::time_t Timestamp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timestamp_;
  }

 private:
  mutable std::mutex mutex_;
  const std::time_t startTime_;
  std::time_t timestamp_;
  // Base names of the output files (and data files named by /OTF, and SQL script names)
  // taken by the tables of the run so far, each with the table that took it: no table
  // writes over another's files.
  std::map<std::string, std::string> taken_;
  bool failureSeen_ = false;
  bool nothingMatched_ = false;
  std::vector<MovedTable> moved_;
  std::vector<std::string> leftOut_;
  std::vector<std::string> viewScripts_;
  std::optional<OutFormat> settledFormat_;
};

// The turns of the tables of a run exported side by side at the step that claims their
// output names: each table (numbered from 1 in the order of the table list) waits for the
// tables before it, so that every table gets the names a sequential run gives it.
class NameTurns {
 public:
  // Waits until every table before order has passed.
  void Wait(long order) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return next_ >= order; });
  }
  // The table order has claimed its names (or failed before it could): the next one may.
  void Pass(long order) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ == order) next_ = order + 1;
    }
    changed_.notify_all();
  }
  // Tables up to order are done with their names (run before the others, one at a time).
  void PassUpTo(long order) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ <= order) next_ = order + 1;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  long next_ = 1;
};

}  // namespace tavro
