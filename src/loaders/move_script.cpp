// The command scripts of the run (name.sh and name.cmd): one command moves every table the
// run exported whole. All tables are created first, then loaded, then get their primary
// and unique keys and checks, then every foreign key, then the indexes, and last the views:
// no foreign key meets a table that does not exist yet or rows not loaded yet, whatever
// order the tables came in and whether their keys refer to each other in a cycle.
#include <cerrno>

#include "core/aside_files.h"
#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "loaders/loaders.h"
#include "options/table_files.h"

namespace tavro {

namespace {

constexpr const char* kSeparator = "--------------------------------------------------------------";

// The usage text: what each task word does, and the word.
constexpr const char* kUsage[][2] = {
    {"To create the tables, import data, add keys, foreign keys and indexes and create the views run:", "all"},
    {"To execute only the DDL statements (tables, keys, foreign keys, indexes, views) run:", "ddl"},
    {"To import data into the tables run:", "import"},
    {"To create the tables only run:", "table"},
    {"To create the tables with their keys and foreign keys run:", "table_cns"},
    {"To add the keys and foreign keys run:", "cns"},
    {"To create the indexes run:", "idx"},
};

// The step files of a table, as GenerateDDL names them.
std::string StepFile(const LoaderContext& ctx, const MovedTable& table, std::string TableFiles::*step) {
  // The member pointer picks one name out of the set built for the table, so this one function
  // serves the create, keys, foreign key and index steps. The names come from table.base, while
  // messages use table.name.
  return NameTableFiles(ctx.options(), table.base).*step;
}

// The command line of a writer's text: what follows its tool text.
std::string CommandOf(const std::string& written) {
  // The writers put a description, a blank line and then the command: "the MySQL utility", an
  // empty line, "mysql ... < file". Skipping the two line breaks at split leaves the command
  // alone, and a text without a blank line is taken whole.
  const size_t split = written.find("\n\n");
  return split == std::string::npos ? written : written.substr(split + 2);
}

// The result depends on the shell kind in ctx: the writers quote words and choose program names
// for the POSIX shell or for the batch file, so both classes can share this function.
std::string ScriptCommand(const LoaderContext& ctx, const std::string& script) {
  std::string text;
  ctx.writers.writeScriptCommand(ctx, text, script);
  return CommandOf(text);
}

std::string Timestamp(const RunContext& run) {
  // A ctime text ends in a line break. It is dropped here because the callers add their own, and a
  // second one would leave an empty line in the header.
  std::string stamp = CtimeText(run.facts.Timestamp());
  if (!stamp.empty() && stamp.back() == '\n') stamp.pop_back();
  return stamp;
}

// ---------------------------------------------------------------- the shell script

class ShellMove {
 public:
  // The context is kept by reference and must outlive this object.
  explicit ShellMove(LoaderContext& ctx) : ctx_(ctx) {}
  std::string Text();

 private:
  // One command of a step: the message, the command, and the stop naming table and step.
  // fail's first word names what failed: "table x" or "view script x".
  void Step(const std::string& table, const char* step, const std::string& message, const std::string& command);
  // index is the table's place in the run counted from 1. It names the shell variable loaded_N
  // that summary() reads back, so both must count the same way.
  void Import(const MovedTable& table, size_t index);
  void Views();

  LoaderContext& ctx_;
  std::string out_;
};

// A view may read another view that comes later in the run: the views are made in passes,
// each trying those not made yet, until a pass makes none; then the first one left fails
// the run with its error.
void ShellMove::Views() {
  const std::vector<std::string>& views = ctx_.run.facts.ViewScripts();
  if (views.empty()) {
    // A shell function needs at least one command in its body, so ":" stands in when there are no
    // views. The function must exist even then, because the tasks all and ddl call it.
    out_ += "create_views() {\n  :\n}\n\n";
    return;
  }
  out_ += "create_views() {\n";
  // views_left counts the views still to make. With three views where the first reads the third,
  // pass one makes the second and third (3 to 1), pass two makes the first (1 to 0), and the loop
  // ends.
  out_ += Format("  views_left=%zu\n", views.size());
  out_ += "  while [ \"$views_left\" -gt 0 ]; do\n    views_before=$views_left\n";
  for (size_t i = 0; i < views.size(); ++i) {
    const std::string label = OneLine(views[i]);
    // The "-" in ${view_made_N-} gives an empty text for a variable not set yet; without it, set
    // -u would end the script at this test.
    out_ += Format("    if [ -z \"${view_made_%zu-}\" ]; then\n", i + 1);
    // The order of the redirections matters: errors go into the captured text first, then normal
    // output is thrown away. The other way round both would be lost. The assignment takes the
    // status of the command, so the if tests whether the view was made.
    out_ += Format("      if view_error_%zu=$(", i + 1) + ScriptCommand(ctx_, views[i]) + " 2>&1 >/dev/null); then\n";
    out_ += Format("        view_made_%zu=1\n", i + 1);
    out_ += "        views_left=$((views_left - 1))\n";
    out_ += "        echo " + ShellWord("View script " + label + ": the view is created") + "\n";
    out_ += "      fi\n    fi\n";
  }
  // This test stands inside the loop, after a whole pass. An unchanged count means that at least
  // one view is left and no further pass would help, so one of the blocks below calls fail, which
  // exits; otherwise the loop would not end.
  out_ += "    if [ \"$views_left\" = \"$views_before\" ]; then\n";
  for (size_t i = 0; i < views.size(); ++i) {
    const std::string label = OneLine(views[i]);
    out_ += Format("      if [ -z \"${view_made_%zu-}\" ]; then\n", i + 1);
    // The text shown is the one saved in the last pass. Format turns %%s into the %s that printf
    // needs in the script.
    out_ += Format("        printf '%%s\\n' \"$view_error_%zu\" >&2\n", i + 1);
    // The tool's own status was used up by the if in the pass, so a fixed 1 is passed on.
    out_ += "        fail " + ShellWord("view script " + label) + " view 1\n      fi\n";
  }
  out_ += "    fi\n  done\n}\n\n";
}

// The script does not use set -e, so the "|| fail" behind each command is what stops the run. $?
// is expanded while it still holds the command's status, which thereby becomes the exit status of
// the script.
void ShellMove::Step(const std::string& table, const char* step, const std::string& message,
                     const std::string& command) {
  out_ += "  echo " + ShellWord(message) + "\n";
  out_ += "  " + command + " || fail " + ShellWord("table " + table) + " " + ShellWord(step) + " $?\n";
}

// Writes up to two things for a table: the call of its own script, and a comparison of the rows in
// the target with the rows exported. The comparison catches a load that ended with status 0 but
// left another number of rows.
void ShellMove::Import(const MovedTable& table, size_t index) {
  const std::string name = OneLine(table.name);
  // A table without exported data gets no command, and its loaded_N stays unset, which summary()
  // shows as "-".
  if (!table.dataExported) return;
  // The table's own script loads it and stops when rows were lost or refused.
  Step(name, "import", "Table " + name + ": importing data", "sh " + ShellWord("./" + table.base + ".sh") + " import");
  std::string count;
  // The count is optional: a target may have no writer for it, or the writer may refuse for this
  // shell. The load then stands on the status of the table's script alone. The quoted name is
  // passed because it goes into an SQL query.
  if (ctx_.writers.writeRowCount == nullptr || !ctx_.writers.writeRowCount(ctx_, count, table.quotedName)) return;
  const std::string loaded = Format("loaded_%zu", index);
  out_ += "  rows=$(" + count + ") || fail " + ShellWord("table " + name) + " 'row count' $?\n";
  // The client may pad the number or end it with line breaks. Removing blanks, tabs and line ends
  // turns "       42" into "42", which the next test can compare as text.
  out_ += "  " + loaded + "=$(printf '%s' \"$rows\" | tr -d ' \\t\\r\\n')\n";
  // The comparison is of texts, not numbers, so an empty answer or a message in place of the count
  // is a mismatch too and does not upset the test itself.
  out_ += Format("  if [ \"$%s\" != %ld ]; then\n", loaded.c_str(), table.rowsExported);
  // The table name stays inside a quoted shell word, while the loaded count follows in double
  // quotes so that the shell expands the variable.
  out_ += "    echo " + ShellWord("Table " + name + Format(": %ld rows exported,", table.rowsExported)) + " \"$" +
          loaded + " rows in the target\" >&2\n";
  // Status 3 marks a row count that differs, in both scripts, apart from 2 for an unknown task
  // word.
  out_ += "    fail " + ShellWord("table " + name) + " 'row count' 3\n  fi\n";
}

// Builds the script from top to bottom: header, helper functions, one function per step, and then
// the case that calls them. The functions must come before the case, since the shell knows a
// function only after reading its definition.
std::string ShellMove::Text() {
  RunContext& run = ctx_.run;
  const RunOptions& options = run.options;
  const std::string& name = options.moveScriptName;
  const std::vector<MovedTable>& tables = run.facts.MovedTables();
  out_ = "#!/bin/sh\n";
  out_ += "# Moving the tables of the run into " + options.targetName + "\n";
  out_ += std::string("# ") + kProductName + "\n";
  out_ += "# Timestamp: " + Timestamp(run) + "\n";
  out_ += std::string("# ") + kSeparator + "\n";
  out_ += "# How to use this script (run it in the directory that holds it):\n#\n";
  // The usage text is built once and used twice: as comment lines in the header and as the text
  // that usage() prints.
  std::string usage;
  for (const auto& line : kUsage) {
    usage += std::string(line[0]) + "\n\tsh " + OneLine(name) + ".sh " + line[1] + "\n";
  }
  // Each line of usage ends in a line break, so find succeeds on every round. A line that begins
  // with a tab is a command: it becomes "#", the tab and the command, followed by a bare "#" line;
  // other lines get "# " in front.
  for (size_t at = 0; at < usage.size();) {
    const size_t end = usage.find('\n', at);
    const std::string line = usage.substr(at, end - at);
    out_ += line[0] == '\t' ? "#" + line + "\n#\n" : "# " + line + "\n";
    at = end + 1;
  }
  out_ += "# Without a task word only the data import runs.\n";
  out_ += std::string("# ") + kSeparator + "\n\n";
  // With set -u an unset variable ends the script, so each variable that may be missing is read
  // with a default, as in ${1-}.
  out_ += "set -u\n\n";
  // The quotes around EOF keep the shell from expanding anything in the usage text, such as a "$"
  // in the script's name.
  out_ += "usage() {\n  cat <<'EOF'\n" + usage + "EOF\n}\n\n";
  out_ += "started=$(date +%s)\n\n";
  out_ += "# Stops the run at the first step that fails, naming the table and the step.\n";
  // fail is called from the script's own shell and not from a subshell, so its exit ends the whole
  // script. It takes what failed, the step and the status.
  out_ += "fail() {\n  echo \"Stopped at $1, step $2 (status $3)\" >&2\n  exit \"$3\"\n}\n\n";

  // The ":" keeps the body valid if no command follows. The functions below begin with it for the
  // same reason, since their loops may skip every table.
  out_ += "create_tables() {\n  :\n";
  for (const MovedTable& table : tables) {
    const std::string label = OneLine(table.name);
    Step(label, "create", "Table " + label + ": creating the table", ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::createStep)));
  }
  out_ += "}\n\nimport_tables() {\n  :\n";
  // Import gets i + 1 for every table, also for those without data. If the first of two tables has
  // no data, the second still uses loaded_2, the name summary() expects for it.
  for (size_t i = 0; i < tables.size(); ++i) Import(tables[i], i + 1);
  out_ += "}\n\nadd_keys() {\n  :\n";
  for (const MovedTable& table : tables) {
    if (!table.keys) continue;
    const std::string label = OneLine(table.name);
    Step(label, "keys", "Table " + label + ": adding keys and checks", ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::keysStep)));
  }
  out_ += "}\n\nadd_foreign_keys() {\n  :\n";
  for (const MovedTable& table : tables) {
    if (!table.foreignKeys) continue;
    const std::string label = OneLine(table.name);
    Step(label, "foreign keys", "Table " + label + ": adding foreign keys",
         ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::foreignKeysStep)));
  }
  out_ += "}\n\ncreate_indexes() {\n  :\n";
  for (const MovedTable& table : tables) {
    if (!table.indexes) continue;
    const std::string label = OneLine(table.name);
    Step(label, "indexes", "Table " + label + ": creating indexes", ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::indexStep)));
  }
  out_ += "}\n\n";
  Views();
  out_ += "summary() {\n  echo\n  printf '%-40s %12s %12s\\n' Table Exported Loaded\n";
  for (size_t i = 0; i < tables.size(); ++i) {
    const MovedTable& table = tables[i];
    const std::string exported = table.dataExported ? Format("%ld", table.rowsExported) : std::string("-");
    // In ${loaded_N--} the first "-" introduces the default and the second is the default itself,
    // so a table that was not loaded or not counted shows "-".
    out_ += "  printf '%-40s %12s %12s\\n' " + ShellWord(OneLine(table.name)) + " " + exported +
            Format(" \"${loaded_%zu--}\"\n", i + 1);
  }
  // The time is the difference of two readings in seconds, the first taken near the top of the
  // script. The doubled %% leaves one % for date after Format.
  out_ += Format("  echo \"Tables: %zu, time: $(( $(date +%%s) - started )) s\"\n}\n\n", tables.size());

  std::string connect;
  // A target without a connect writer, or whose writer returns false, needs no separate
  // connection; then neither a connect nor a disconnect line is written.
  const bool connected = ctx_.writers.writeConnect != nullptr && ctx_.writers.writeConnect(ctx_, connect);
  out_ += "echo " + ShellWord("Moving the tables of the run into " + options.targetName) + "\n";
  if (connected) {
    while (!connect.empty() && connect.back() == '\n') connect.pop_back();
    // The line breaks at the end of the connect text had to go first, so that "|| fail" stands on
    // the same line as the command it tests.
    out_ += connect + " || fail 'the database' connect $?\n";
  }
  // A missing task word and an empty one both reach the import branch. An unknown word exits with
  // 2 before the summary is printed.
  out_ += "case \"${1-}\" in\n"
          "  all) create_tables; import_tables; add_keys; add_foreign_keys; create_indexes; create_views ;;\n"
          "  ddl) create_tables; add_keys; add_foreign_keys; create_indexes; create_views ;;\n"
          "  import|'') import_tables ;;\n"
          "  table) create_tables ;;\n"
          "  table_cns) create_tables; add_keys; add_foreign_keys ;;\n"
          "  cns) add_keys; add_foreign_keys ;;\n"
          "  idx) create_indexes ;;\n"
          "  *) echo \"Unknown task: $1\" >&2; usage >&2; exit 2 ;;\n"
          "esac\n";
  // The disconnect can come before the summary, because summary() reads shell variables and not
  // the database.
  if (connected && ctx_.writers.writeDisconnect != nullptr) ctx_.writers.writeDisconnect(ctx_, out_);
  out_ += "summary\n";
  // A run that went on past failed tables moved less than it was asked to: say which tables
  // are missing and end as the run did.
  for (const std::string& table : run.facts.TablesLeftOut()) {
    out_ += "echo " + ShellWord("Table " + OneLine(table) + ": not in this script, its export failed") + " >&2\n";
  }
  // The exit stands last, so the summary and the names of the missing tables are printed before
  // the script ends with 1.
  if (!run.facts.TablesLeftOut().empty()) out_ += "exit 1\n";
  return out_;
}

// ---------------------------------------------------------------- the batch file

class BatchMove {
 public:
  explicit BatchMove(LoaderContext& ctx) : ctx_(ctx) {}
  std::string Text();

 private:
  // A command followed by the stop that names table and step when it fails.
  void Step(const std::string& table, const char* step, const std::string& message, const std::string& command);
  // "Stopped at <what>, step <step>" and the exit; what is "table x" or "view script x".
  void Stop(const std::string& what, const char* step, int status);
  // index counts from 1, as in the shell script, and names TAVRO_LOADED_N for the closing list.
  void Import(const MovedTable& table, size_t index);
  void Views();
  // One counter serves the whole file, so no two steps share a label: goto finds its target by
  // name, and a repeated label would send it to the wrong place. The fixed labels, such as
  // views_done, do not begin with "step_".
  std::string NextLabel() { return Format("step_%d", ++labels_); }

  LoaderContext& ctx_;
  std::string out_;
  std::string connect_;  // the connect line of the target, when it has one
  int labels_ = 0;
};

// Writes the stop without a condition; the caller must first write the jump that passes over it on
// success. "exit /b" ends the batch file with the status but leaves the command window open.
void BatchMove::Stop(const std::string& what, const char* step, int status) {
  out_ += "echo Stopped at " + CommandText(what) + ", step " + step + "\n";
  out_ += Format("exit /b %d\n", status);
}

void BatchMove::Step(const std::string& table, const char* step, const std::string& message,
                     const std::string& command) {
  const std::string label = NextLabel();
  out_ += "echo " + CommandText(message) + "\n";
  out_ += command + "\n";
  // "if errorlevel 1" is true for 1 and above, so "not" means success here and jumps past the
  // stop. On failure the lines fall through to Stop.
  out_ += "if not errorlevel 1 goto " + label + "\n";
  Stop("table " + table, step, 1);
  out_ += ":" + label + "\n";
}

void BatchMove::Import(const MovedTable& table, size_t index) {
  if (!table.dataExported) return;
  const std::string name = OneLine(table.name);
  // "call" is needed because a batch file started without it does not return, and the remaining
  // tables would not be moved.
  Step(name, "import", "Table " + name + ": importing data", "call " + CommandText(table.base) + ".cmd import");
  // The table's command file ends its own connection (DB2's disconnect line), which is this
  // file's too.
  out_ += connect_;
  std::string count;
  if (ctx_.writers.writeRowCount == nullptr || !ctx_.writers.writeRowCount(ctx_, count, table.quotedName)) return;
  const std::string label = NextLabel();
  // The for loop runs its body for lines of output only. Without this reset, a query that prints
  // nothing would leave the count of the table before in place.
  out_ += "set TAVRO_ROWS=\n";
  // This text does not pass through Format, so %%n reaches the file doubled, as a loop variable in
  // a batch file must be. By default for /f takes the first word of a line, which drops padding
  // around the number.
  out_ += "for /f %%n in ('" + count + "') do set TAVRO_ROWS=%%n\n";
  // The count is copied under the table's own number, since the next table resets TAVRO_ROWS. Here
  // Format reduces each %% to one %.
  out_ += Format("set TAVRO_LOADED_%zu=%%TAVRO_ROWS%%\n", index);
  out_ += Format("if \"%%TAVRO_ROWS%%\"==\"%ld\" goto %s\n", table.rowsExported, label.c_str());
  out_ += "echo Table " + CommandText(name) +
          Format(": %ld rows exported, %%TAVRO_ROWS%% rows in the target\n", table.rowsExported);
  Stop("table " + name, "row count", 3);
  out_ += ":" + label + "\n";
}

// The views in passes, as the shell script makes them.
void BatchMove::Views() {
  const std::vector<std::string>& views = ctx_.run.facts.ViewScripts();
  // Text() writes the label views_done itself, so the jump to it is valid even when nothing is
  // added here.
  if (views.empty()) return;
  out_ += Format("set TAVRO_VIEWS_LEFT=%zu\n", views.size());
  // Variables set by a batch file stay in the command window after it ends. Without clearing them,
  // a second run in the same window would take the views as already made.
  for (size_t i = 0; i < views.size(); ++i) out_ += Format("set TAVRO_VIEW_%zu=\n", i + 1);
  // The pass is written as single lines with jumps, not as a block in parentheses: cmd expands
  // %TAVRO_VIEWS_LEFT% when it reads a whole block, so changes made inside it would not be seen.
  out_ += ":views_pass\nset TAVRO_VIEWS_BEFORE=%TAVRO_VIEWS_LEFT%\n";
  for (size_t i = 0; i < views.size(); ++i) {
    const std::string label = NextLabel();
    out_ += Format("if defined TAVRO_VIEW_%zu goto %s\n", i + 1, label.c_str());
    out_ += ScriptCommand(ctx_, views[i]) + " >nul 2>&1\n";
    // A failed view is passed over in silence and keeps its variable undefined, so the next pass
    // tries it again.
    out_ += "if errorlevel 1 goto " + label + "\n";
    out_ += Format("set TAVRO_VIEW_%zu=1\nset /a TAVRO_VIEWS_LEFT-=1\n", i + 1);
    out_ += "echo View script " + CommandText(OneLine(views[i])) + ": the view is created\n";
    out_ += ":" + label + "\n";
  }
  out_ += "if \"%TAVRO_VIEWS_LEFT%\"==\"0\" goto views_done\n";
  // Fewer views left than before means progress, so another pass may succeed. If the count is
  // unchanged, the lines fall through to the blocks that report the error.
  out_ += "if not \"%TAVRO_VIEWS_LEFT%\"==\"%TAVRO_VIEWS_BEFORE%\" goto views_pass\n";
  // No view was made in the last pass: the first one left runs once more to show its error.
  for (size_t i = 0; i < views.size(); ++i) {
    const std::string label = NextLabel();
    out_ += Format("if defined TAVRO_VIEW_%zu goto %s\n", i + 1, label.c_str());
    out_ += ScriptCommand(ctx_, views[i]) + "\n";
    // The stop follows the command whatever its result, so a later block is reached only if the
    // views before it were made.
    Stop("view script " + OneLine(views[i]), "view", 1);
    out_ += ":" + label + "\n";
  }
}

std::string BatchMove::Text() {
  RunContext& run = ctx_.run;
  const RunOptions& options = run.options;
  const std::vector<MovedTable>& tables = run.facts.MovedTables();
  const std::string name = CommandText(options.moveScriptName);
  out_ = "@echo off\n";
  out_ += "echo Moving the tables of the run into " + CommandText(options.targetName) + "\n";
  out_ += std::string("rem ") + kProductName + "\n";
  out_ += "rem Timestamp: " + Timestamp(run) + "\n";
  out_ += std::string("rem ") + kSeparator + "\n";
  out_ += "rem How to use this command file:\n\n";
  for (const auto& line : kUsage) out_ += std::string("rem ") + line[0] + "\nrem \t" + name + ".cmd " + line[1] + "\n\n";
  out_ += "rem Without a task word only the data import runs.\n";
  out_ += std::string("rem ") + kSeparator + "\n\n";
  out_ += "set TAVRO_STARTED=%TIME%\n";
  // The task flags are emptied first for the same reason as the view variables: a flag left in the
  // window by an earlier run would start steps nobody asked for.
  out_ += "set TAVRO_CREATE=\nset TAVRO_IMPORT=\nset TAVRO_KEYS=\nset TAVRO_INDEXES=\nset TAVRO_VIEWS=\n";
  // Each & stands directly after the 1, as a blank before it would become part of the value. The
  // joined test for an unknown word leaves out TAVRO_VIEWS, because the words that set it, all and
  // ddl, also set TAVRO_CREATE.
  out_ += "if \"%1\"==\"\" set TAVRO_IMPORT=1\n"
          "if \"%1\"==\"all\" set TAVRO_CREATE=1& set TAVRO_IMPORT=1& set TAVRO_KEYS=1& set TAVRO_INDEXES=1& "
          "set TAVRO_VIEWS=1\n"
          "if \"%1\"==\"ddl\" set TAVRO_CREATE=1& set TAVRO_KEYS=1& set TAVRO_INDEXES=1& set TAVRO_VIEWS=1\n"
          "if \"%1\"==\"import\" set TAVRO_IMPORT=1\n"
          "if \"%1\"==\"table\" set TAVRO_CREATE=1\n"
          "if \"%1\"==\"table_cns\" set TAVRO_CREATE=1& set TAVRO_KEYS=1\n"
          "if \"%1\"==\"cns\" set TAVRO_KEYS=1\n"
          "if \"%1\"==\"idx\" set TAVRO_INDEXES=1\n"
          "if not \"%TAVRO_CREATE%%TAVRO_IMPORT%%TAVRO_KEYS%%TAVRO_INDEXES%\"==\"\" goto run_tasks\n"
          "echo Unknown task: %1\n"
          "exit /b 2\n"
          ":run_tasks\n";
  // An empty connect_ is the sign for "no connection": Import repeats it after each load, and the
  // disconnect at the end depends on it. It is therefore cleared when the writer refuses.
  if (ctx_.writers.writeConnect == nullptr || !ctx_.writers.writeConnect(ctx_, connect_)) connect_.clear();
  out_ += connect_;

  // Each section begins with a jump over itself when its flag is not set, so the order of the
  // sections is fixed and a task word only chooses among them.
  out_ += "\nif not defined TAVRO_CREATE goto create_done\n";
  for (const MovedTable& table : tables) {
    const std::string label = OneLine(table.name);
    Step(label, "create", "Table " + label + ": creating the table", ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::createStep)));
  }
  out_ += ":create_done\n\nif not defined TAVRO_IMPORT goto import_done\n";
  for (size_t i = 0; i < tables.size(); ++i) Import(tables[i], i + 1);
  out_ += ":import_done\n\nif not defined TAVRO_KEYS goto keys_done\n";
  for (const MovedTable& table : tables) {
    if (!table.keys) continue;
    const std::string label = OneLine(table.name);
    Step(label, "keys", "Table " + label + ": adding keys and checks", ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::keysStep)));
  }
  // Foreign keys share the TAVRO_KEYS section, since each task that adds keys adds both. They need
  // a loop of their own: a foreign key may refer to a table whose primary key comes later in the
  // first loop.
  for (const MovedTable& table : tables) {
    if (!table.foreignKeys) continue;
    const std::string label = OneLine(table.name);
    Step(label, "foreign keys", "Table " + label + ": adding foreign keys",
         ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::foreignKeysStep)));
  }
  out_ += ":keys_done\n\nif not defined TAVRO_INDEXES goto indexes_done\n";
  for (const MovedTable& table : tables) {
    if (!table.indexes) continue;
    const std::string label = OneLine(table.name);
    Step(label, "indexes", "Table " + label + ": creating indexes", ScriptCommand(ctx_, StepFile(ctx_, table, &TableFiles::indexStep)));
  }
  out_ += ":indexes_done\n\nif not defined TAVRO_VIEWS goto views_done\n";
  Views();
  out_ += ":views_done\n\necho.\n";
  for (size_t i = 0; i < tables.size(); ++i) {
    const MovedTable& table = tables[i];
    // Format leaves %TAVRO_LOADED_N% in the file, which cmd expands when the line runs; the
    // exported count is written in as a number now.
    out_ += "echo Table " + CommandText(OneLine(table.name)) +
            (table.dataExported ? Format(": %ld rows exported, %%TAVRO_LOADED_%zu%% rows loaded\n", table.rowsExported, i + 1)
                                : std::string(": no data exported\n"));
  }
  out_ += Format("echo Tables: %zu, started at %%TAVRO_STARTED%%, ended at %%TIME%%\n", tables.size());
  for (const std::string& table : run.facts.TablesLeftOut()) {
    out_ += "echo Table " + CommandText(OneLine(table)) + ": not in this command file, its export failed\n";
  }
  if (!connect_.empty() && ctx_.writers.writeDisconnect != nullptr) ctx_.writers.writeDisconnect(ctx_, out_);
  // This exit comes after the disconnect, so the connection is closed before the file ends with 1.
  if (!run.facts.TablesLeftOut().empty()) out_ += "exit /b 1\n";
  return out_;
}

// Creates, writes and closes the file aside, sets its mode if asked and then commits it. Returns
// 0, or -1 after reporting the error under the script's final path. A failure before the commit
// discards what was written aside.
int WriteMoveFile(RunContext& run, const std::string& path, const std::string& text, bool privateFile,
                  bool executable) {
  // Written aside as a table's files are: the script appears only whole.
  OutputFile file;
  if (file.CreateAside(path, privateFile) != 0) {
    // errno is saved before the discard, whose own system calls could change it and make the
    // report name the wrong error. The other failure branches keep the same order.
    const int err = errno;
    DiscardTableFiles();
    run.console.ReportOsError("Creating the command scripts of the run", err, path);
    return -1;
  }
  int rc = file.Write(text);
  // Close counts as part of writing, because an error such as a full disk may show only when
  // buffered data goes out.
  if (rc == 0) rc = file.Close();
  if (rc != 0) {
    const int err = errno;
    DiscardTableFiles();
    run.console.ReportOsError("Writing the command scripts of the run", err, path);
    return -1;
  }
  // The mode is set before the commit, so a failure here can still discard the file and no script
  // without the right to run appears under the final name.
  if (executable && MakeExecutable(file.path()) != 0) {
    const int err = errno;
    DiscardTableFiles();
    run.console.ReportOsError("Making the shell script executable", err, path);
    return -1;
  }
  std::string failedPath;
  if (CommitTableFiles(failedPath) != 0) {
    const int err = errno;
    run.console.ReportOsError("Writing the command scripts of the run", err, path);
    return -1;
  }
  return 0;
}

}  // namespace

// Writes both scripts from the same facts of the run, so it has to be called after the tables have
// been recorded there.
int WriteMoveScripts(RunContext& run) {
  const RunOptions& options = run.options;
  const LoaderWriters* writers = LoaderWritersFor(options.target);
  // A target without writers or a run without moved tables is no error: no script is written and 0
  // is returned.
  if (writers == nullptr || run.facts.MovedTables().empty()) return 0;
  // The commands in the scripts can carry the password from the settings, as the MySQL client's
  // --password option does, so the files are made private when one is set.
  const bool privateFile = !run.settings.Read(writers->section, "pwd").empty();
  const std::string base = options.outDir + options.moveScriptName;
  LoaderContext shell{run, *writers, std::string(), CommandShell::kPosix, false};
  // A failure here does not keep the batch file from being written; the result is -1 if either of
  // the two fails.
  int rc = WriteMoveFile(run, base + ".sh", ShellMove(shell).Text(), privateFile, true);
  // The batch file needs a context of its own, because the shell kind in it decides how the
  // writers quote words and paths.
  LoaderContext batch{run, *writers, std::string(), CommandShell::kBatch, false};
  // The text is built with plain line feeds and converted once at the end, so the methods of
  // BatchMove must not write CR LF themselves.
  if (WriteMoveFile(run, base + ".cmd", WithCrLf(BatchMove(batch).Text()), privateFile, false) != 0) rc = -1;
  return rc;
}

}  // namespace tavro
