// The application: the object that owns everything for a run and walks the run sequence
// (options, connection, statement or table loop, views, disconnection), making each table's
// job fresh.
//
// This folder, app/, is the top floor: main() and this object, which alone include export/
// and tables/ together.
#pragma once

#include <string>
#include <vector>

#include "core/name_list.h"
#include "core/table_state.h"
#include "options/cmd_line.h"
#include "options/console.h"
#include "options/run_options.h"
#include "options/settings.h"
#include "source/odbc_source.h"
#include "source/run_context.h"
#include "tables/table_list.h"

namespace tavro {

class MigrationTool {
 public:
  // Prints the banner, joins the arguments and notes the start time.
  MigrationTool(int argc, const char* const* argv);
  virtual ~MigrationTool();
  MigrationTool(const MigrationTool&) = delete;
  MigrationTool& operator=(const MigrationTool&) = delete;

  // 0 success, -1 failure, 1 when /NSTOP carried the run past a failed table.
  [[nodiscard]] int Run();

  // How one table of the run ended, for the summary of a multi-table run on a terminal.
  struct TableOutcome {
    std::string name;
    bool ok = false;
    long rows = 0;
    double seconds = 0;
  };

 private:
  // True when the run writes the command scripts that move its tables (a target, no list).
  bool MovesTables() const;
  // The tables of the list exported side by side, up to /PAR at once, each on a connection
  // of its own, each table's texts shown whole in the order of the list. The result as the
  // sequential table loop gives it.
  [[nodiscard]] int ExportTablesSideBySide();
  [[nodiscard]] int ConnectSource();
  void DisconnectSource();
  // Takes the output directory for this run (the lock file, held until the process ends)
  // and removes what an earlier, killed run left aside there. -1 after the report.
  [[nodiscard]] int TakeOutputDirectory();
  // Waits for SIGTERM, SIGINT and SIGHUP (blocked by main) on a thread of its own; at one,
  // removes the files of the unfinished table, says so and ends the process with 255.
  void WatchStopSignals();

  // The descriptor of the lock file; closed (the lock released) with the process.
  struct LockFile {
    int fd = -1;
    ~LockFile();
  };

  // Prints the banner when constructed, before anything is parsed.
  struct Banner {
    Banner();
  };

  // Declared in the order they are needed; destroyed in reverse.
  Banner banner_;
  LockFile lock_;
  RunOptions options_;
  Console console_;
  CmdLine cmdLine_;
  Settings settings_;
  OdbcSource source_;
  NameList tables_;
  RunFacts facts_;
  TableList tableList_;
  // The options are constant once resolved: every step reads them through this context.
  RunContext ctx_;
  std::vector<TableOutcome> outcomes_;
};

}  // namespace tavro
