// State of the run that the export, DDL and loader writers share: the per-table names and
// counters that NextTable clears, and the few run-wide values that outlive a table.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// Per-table state; cleared by NextTable as noted per field.
struct TableState {
  std::string currentTable;      // table being processed, as given; empty when none is left
  // A table that came from the catalog (a template): its owner (maybe empty) and name as
  // the catalog gave them, kept apart so that the statement selects exactly that object.
  bool fromCatalog = false;      // cleared
  std::string catalogOwner;      // cleared
  std::string catalogName;       // cleared
  // Why the catalog's name of this table cannot be used (longer than the name buffer, so
  // read cut); the table fails with it. Empty for every other table; cleared.
  std::string nameCut;
  std::string sourceOwner;       // owner part of the output name text, upper-cased; cleared
  std::string outSchema;         // owner written to the target; NOT cleared between tables
  std::string outTable;          // output table name without owner
  std::string outTableQualified; // outSchema.outTable, or outTable
  std::string outFilesName;      // base name of every output file; /OFN for the first table; cleared
  std::string tableComment;      // cleared
  std::string primaryKeyColumns; // cleared
  NameList uniqueKeyColumns;     // cleared
  bool constraintsScriptWritten = false;  // cleared
  bool indexScriptWritten = false;        // a _idx.sql file of its own was made; cleared
  long lobCounter = 0;           // LOB files made for this table; cleared
  std::string lobFileName;       // text standing for the current LOB value in the data file
  short lastColumn = 0;          // 1-based position of the last non-excluded column
  short lastNonLobColumn = 0;    // 1-based position of the last non-excluded non-LOB column
  StepScripts steps;             // cleared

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
  // Whether base_keys.sql, base_fkeys.sql and base_index.sql hold statements (the files are
  // always written; the command scripts of the run skip the empty ones).
  bool keys = false;
  bool foreignKeys = false;
  bool indexes = false;
};

// What the run as a whole learns from its tables and the later writers read: the output
// names taken, whether a table failed under the non-stop option, the tables moved and left
// out, the view scripts written. Every table reaches them through this one small interface,
// so that a run exporting tables side by side can guard them in one place.
class RunFacts {
 public:
  // The table that holds name already, or nullptr when it is free (then nothing is taken).
  const std::string* HolderOf(const std::string& name) const {
    auto it = taken_.find(name);
    return it == taken_.end() ? nullptr : &it->second;
  }
  // Takes name for owner; a name taken already keeps its first owner.
  void Take(const std::string& name, const std::string& owner) { taken_.emplace(name, owner); }

  void NoteFailure() { failureSeen_ = true; }
  bool FailureSeen() const { return failureSeen_; }

  void AddMovedTable(MovedTable table) { moved_.push_back(std::move(table)); }
  const std::vector<MovedTable>& MovedTables() const { return moved_; }  // in the order exported

  // A table that failed under the non-stop option: the command scripts of the run name it
  // and end with status 1, as the run did.
  void LeaveOut(const std::string& table) { leftOut_.push_back(table); }
  const std::vector<std::string>& TablesLeftOut() const { return leftOut_; }

  void AddViewScript(const std::string& name) { viewScripts_.push_back(name); }
  const std::vector<std::string>& ViewScripts() const { return viewScripts_; }  // inside the output directory

 private:
  // Base names of the output files (and data files named by /OTF, and SQL script names)
  // taken by the tables of the run so far, each with the table that took it: no table
  // writes over another's files.
  std::map<std::string, std::string> taken_;
  bool failureSeen_ = false;
  std::vector<MovedTable> moved_;
  std::vector<std::string> leftOut_;
  std::vector<std::string> viewScripts_;
};

// Run-wide values set while exporting and read by later writers and reports.
struct RunState {
  std::time_t startTime = 0;      // set when a row export starts
  std::time_t runTimestamp = 0;   // printed in file headers; set again after a table's rows
  long rowsExported = 0;          // rows written for the current table
  long nonFiniteNulls = 0;        // infinities and NaN of the current table written as NULL
  bool nothingMatched = false;    // a table template or view name matched nothing: ends with 1
  bool decodeNullCharDirect = false;  // NOT NULL char column met the fixfmt_decode_nullchar setting
  bool decodeNullChar = false;
  bool longVarcharSeen = false;   // character column over 2000 for an Oracle target
  unsigned long rowBufferSize = 0;  // bytes of the last table's output buffer (first the row width)
  RunFacts facts;                       // what the run learns from all its tables
  bool rowsWhole = true;                // the current table's rows were all written
};

}  // namespace tavro
