// What a run's steps work on: the resolved options (constant from here on), the console and
// log, the source, the run-wide facts and the selected tables; and, for the steps of one
// table, that table's job beside them. Owned by the application.
#pragma once

#include "core/name_list.h"
#include "core/table_state.h"
#include "options/console.h"
#include "options/run_options.h"
#include "options/settings.h"
#include "source/odbc_source.h"
#include "source/table_job.h"

namespace tavro {

struct RunContext {
  const RunOptions& options;
  Console& console;
  // Everything a table's export reads from the source goes through this one object: its
  // connection, its export cursor with the columns of the table in hand and its catalog
  // reader. A second connection would be a second OdbcSource.
  OdbcSource& source;
  RunFacts& facts;       // what the run learns from all its tables
  NameList& tables;      // the selected tables
  const Settings& settings;  // tavro.ini, for the keys the writers read themselves
  // For tables exported side by side: the order in which they claim their output names
  // (none in a sequential run, where the order is the run's own).
  NameTurns* nameTurns = nullptr;
};

// The steps of one table: the run's shared parts and the table's own job.
struct TableRun : RunContext {
  TableJob& job;
};

}  // namespace tavro
