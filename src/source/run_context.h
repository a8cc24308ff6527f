// What a run's steps work on: the resolved options, the console and log, the source, the
// per-table state, the run-wide state and the selected tables. Owned by the application.
#pragma once

#include "core/name_list.h"
#include "core/table_state.h"
#include "options/console.h"
#include "options/run_options.h"
#include "options/settings.h"
#include "source/odbc_source.h"

namespace tavro {

struct RunContext {
  RunOptions& options;  // AUTO output format is resolved in place at the first export
  Console& console;
  OdbcSource& source;
  TableState& table;
  RunState& run;
  NameList& tables;     // the selected tables
  const Settings& settings;  // tavro.ini, for the keys the writers read themselves
};

}  // namespace tavro
