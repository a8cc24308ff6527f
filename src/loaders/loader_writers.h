// The per-target writers of the command file: each target has one entry of function
// pointers, chosen once per table, that write its script and load command lines (and the
// side file a load reads). The command file writer in loaders.cpp supplies every line end
// around them.
#pragma once

#include <string>
#include <string_view>

#include "source/run_context.h"
#include "options/table_files.h"

namespace tavro {

struct LoaderWriters;

// The command interpreter a command file is written for: the Windows batch file base.cmd or
// its Linux twin base.sh, a POSIX shell script.
enum class CommandShell { kBatch, kPosix };

// What the writers of one command file share.
struct LoaderContext {
  RunContext& run;
  const LoaderWriters& writers;
  std::string dataFile;  // the data file as written, named relative to the output directory
  CommandShell shell = CommandShell::kBatch;
  // Side files are written once per table, by the first command file that names them.
  bool writeSideFiles = true;
  bool sideFilesTried = false;  // set once a command file's load step was written
  mutable bool fileFailed = false;  // a side file could not be created or written (reported)
  // The table whose files are written, with what its export learnt for them; null for the
  // command scripts of the run, which name the tables from the run's facts.
  const TableJob* tableJob = nullptr;

  const Settings& settings() const { return run.settings; }
  const RunOptions& options() const { return run.options; }
  const TableJob& job() const { return *tableJob; }
  const std::string& base() const { return job().table.outFilesName; }
  // The format of the table's data file.
  OutFormat format() const { return job().format; }
  // The target loader's side file (base.ctl, base.fmt, base.ldi), relative to the output
  // directory.
  const std::string& loaderFile() const { return job().files.loaderFile; }

  bool posix() const { return shell == CommandShell::kPosix; }
  // One word of a command line: CommandText in a batch file, ShellWord in a shell script.
  std::string Arg(std::string_view text) const;
  // A path inside a command line: the shell script names it with "/".
  std::string PathArg(std::string_view path) const;
  // A utility in the directory bin (empty or ending in a separator): windowsName in a batch
  // file, linuxName in a shell script.
  std::string Program(const std::string& bin, const char* windowsName, const char* linuxName) const;
  // The start of a comment line: "rem " or "# ".
  const char* Comment() const { return posix() ? "# " : "rem "; }
};

// One target's writers. Each appends, at the end of out, a short tool text that completes
// the preceding echo line and ends with "\n\n", then its command line without a line end.
struct LoaderWriters {
  const char* section;  // settings section of the target ([db2], [oracle], ...)
  // Runs the SQL script file `script` (a name inside the output directory).
  void (*writeScriptCommand)(const LoaderContext& ctx, std::string& out, const std::string& script);
  // Loads the data file; may write a side file next to the command file (a failure there is
  // reported by the writer, and the command line stays).
  void (*writeLoadCommand)(LoaderContext& ctx, std::string& out);
  // Optional (null for most targets): a connect line after the task header, returning
  // whether one was written, and the matching disconnect line after ":end".
  bool (*writeConnect)(const LoaderContext& ctx, std::string& out);
  void (*writeDisconnect)(const LoaderContext& ctx, std::string& out);
  // A command line that prints the number of rows of `table` (as the target's statements
  // name it) on standard output and nothing else but blanks; false, writing nothing, when
  // the command file's shell has none for this target.
  bool (*writeRowCount)(const LoaderContext& ctx, std::string& out, const std::string& table);
  // The load utility reports refused rows as warnings and ends with success (the MySQL
  // client's LOAD DATA LOCAL): the command files treat its warnings as a failed load.
  bool loadWarningsFail;
};

// The writers of a target; null for an undefined or unknown target.
const LoaderWriters* LoaderWritersFor(DbmsKind target);

// A value as the command file must hold it, so that the batch interpreter passes it on and
// runs nothing else: each "%" is written twice, "&|<>^" outside double quotes get a caret,
// a double quote without its partner is written as ^", and a line break becomes a blank.
std::string CommandText(std::string_view text);

// A value as a POSIX shell reads it as one word, whatever it holds: bare when it consists of
// letters, digits and "_-.,/:=@+" only, otherwise in single quotes (a quote inside written
// as '\'').
std::string ShellWord(std::string_view text);

// Text written "\n" per line end, as the utilities' files store it: CR LF.
std::string WithCrLf(std::string_view text);

// Creates outDir + the loader's side file (replacing it), writes text with CR LF line ends
// and closes it. A file that cannot be created is reported with createContext, a failed
// write with writeContext; returns 0 or -1 after reporting.
int WriteSideFile(const LoaderContext& ctx, const std::string& text,
                  const char* createContext, const char* writeContext);

// A name inside a single-quoted string of a side file (SQL*Loader, LOAD DATA): a quote is
// doubled so that it stays inside the string.
std::string QuotedFileName(std::string_view name);

// The writers of each target (defined in db2_loader.cpp, oracle_loader.cpp, bcp_loader.cpp
// mysql_loader.cpp and pg_loader.cpp).
extern const LoaderWriters kDb2Writers;
extern const LoaderWriters kOracleWriters;
extern const LoaderWriters kSqlServerWriters;
extern const LoaderWriters kSybaseWriters;
extern const LoaderWriters kMySqlWriters;
extern const LoaderWriters kPostgresWriters;

// The 1-based first and last position of each included column of a FIX data file, in the
// widths the data file writer pads to.
struct FixPosition {
  size_t first = 0;
  size_t last = 0;
};
// Positions start at 1; one delimiter character lies between fixed fields.
inline FixPosition NextFixPosition(size_t& start, size_t width) {
  FixPosition p{start, start + width - 1};
  start = p.last + 2;
  return p;
}

}  // namespace tavro
