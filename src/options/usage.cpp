/*
 * Writes the command line help to standard output and, for an interactive run, holds it on screen
 * until a key arrives. The text lives in constant pieces that PrintUsageText joins in a fixed
 * order. PrintUsage adds a prompt to that output and then blocks in WaitForKey, which changes the
 * terminal mode only for the length of one read.
 */
#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "options/cmd_line.h"

namespace tavro {

namespace {

constexpr const char* kUsage1 =
    "Usage: tavro /D=DataSourceName [/U=UserName][/P=Password]\n\t\t /T=TableName or /S=SelectClause or /SF=SelectClauseFile or\n\t\t /TF=TableListFile or/and /V=ViewName [/EXC=ExcludeColList]\n\t\t [/SROW=StartRow][/CNROWS=NumRows][/TARGET=TargetDBMS]\n\t\t [/DIR=OutFilesDir][/LOBDIR=LOBFilesDir][/OSN=OutSchemaName]\n\t\t [/OTN=OutTableName][/OFN=OutFilesName][/OTF=OutTextFileName]\n\t\t [/EMPS][/DDL][/OF=OutFormat][/CDEL=ColDel][/DECPT=DecPoint]\n";
// Continues the bracketed list of the piece before it and has no line end of its own; the "\n"
// that opens the next printf in PrintUsageText supplies it.
constexpr const char* kUsage2 =
    "\t\t [/STDEL=StDel][/LOBIN][/TABLST=ListFileName][/R=RowsPrefetch]\n\t\t [/OPT=OptFile][/NSTOP][/LOG=LogFile][/TRACE]\n\t\t [/MOVE=MoveScriptsName][/PAR=Streams]\n\t\t [/SPLIT=Ranges][/PART=Range]\n\t tavro --help | --version";

constexpr const char* kOptions1 =
    "Options:\n\t/D      - Data source name (ODBC alias)\n\t/U      - User name\n\t/P      - Password (/P alone: asked for on the terminal)\n";
constexpr const char* kOptions2 =
    "\t/T      - Table name, list of tables or table template\n\t/V      - View name, list of views or view template\n";
constexpr const char* kOptions3 =
    "\t/S      - SELECT statement\n\t/TF     - File containing a list of tables for converting\n\t/SF     - File containing SELECT statement\n\t/EXC    - List of columns to be excluded from converting (default none)\n\t/SROW   - Start row (default 1)\n\t/CNROWS - Number of rows to be exported (default all rows)\n\t/TARGET - Type of the target database (default none):\n\t\t    Oracle - Oracle database\n\t\t    DB2 - IBM DB2 database\n\t\t    MSSQL - Microsoft SQL Server database\n\t\t    Sybase - Sybase database\n\t\t    MySQL - MySQL database\n\t\t    PG - PostgreSQL database\n\t/DIR    - Directory for the output files (default current)\n\t/LOBDIR - Directory for LOB files (default subdirectory lobs of /DIR)\n\t/OSN    - Output schema (owner) name (default the source schema)\n\t/OTN    - Output table name (default name of the source table)\n\t/OFN    - Output files name (default name of the output table)\n\t/OTF    - Output text file name (possibly with an extension)\n\t/EMPS   - Omit the schema (owner) name in the DDL statements\n\t/DDL    - Generate DDL statements only\n\t/OF     - Output format (default depends on /TARGET):\n\t\t    CSV - Comma delimited (CSV) output format\n\t\t    FIX - Fixed positions output format\n\t\t    TAB - TAB delimited format\n\t\t    INS - SQL INSERT statements\n\t/CDEL   - Column delimiter (default comma)\n\t/DECPT  - Decimal point character (default period)\n\t/STDEL  - Statement termination character (default semicolon)\n\t/LOBIN  - Write the LOB data inside of the text file\n";
constexpr const char* kOptions4 = "\t/TABLST - Generate list of tables available by template /T only\n";
constexpr const char* kOptions5 =
    "\t/R      - Rows prefetch count (default 1000)\n\t/OPT    - Options file (default use command prompt only)\n\t/NSTOP  - Continue when an error occurs\n\t/LOG    - Logging information file name (default tavro.log)\n\t/TRACE  - Write the steps of the DDL generation to the log\n\t/MOVE   - Base name of the command scripts that move the whole run (default tavro_move)\n\t/PAR    - Tables exported at once, each on a connection of its own (default 1)\n\t/SPLIT  - Key ranges a table with an integer key is read in at once (default 1)\n\t/PART   - Only this key range of /SPLIT, into a part file\n\n A sample of running Tavro (see the documentation for more information).\n";
constexpr const char* kOptions6 = " Export all tables of some schema:\n\n\ttavro /d=dsn /u=usr /p=pwd /t=schema1.*\n";

// One key from the terminal without echo; without a terminal at most one byte is read, so
// a run with no or a closed standard input ends at once. Ctrl-C and the other signal keys
// count as key presses here, so the terminal is always given its settings back.
void WaitForKey() {
  char c;
  if (isatty(STDIN_FILENO)) {
    termios saved;
    // When the settings can't be read, nothing has been changed and control falls through to the
    // plain read at the end.
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios raw = saved;
      // Without ICANON the read returns on a single key instead of waiting for Enter.
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
      // One byte is enough and there is no timeout. Both are set explicitly because POSIX lets
      // these slots share storage with the VEOF and VEOL characters of canonical mode.
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      (void)!read(STDIN_FILENO, &c, 1);
      // Runs whatever the read returned, so a failed or interrupted read also restores the
      // terminal. The return after it keeps the second read from asking for another key.
      tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      return;
    }
  }
  (void)!read(STDIN_FILENO, &c, 1);
}

}  // namespace

void PrintUsageText() {
  std::printf("\n\n%s%s", kUsage1, kUsage2);
  // Each piece needs its own %s here. Passing them as arguments also means a percent sign in the
  // help text would print as it is.
  std::printf("\n%s%s%s%s%s%s", kOptions1, kOptions2, kOptions3, kOptions4, kOptions5, kOptions6);
  std::fflush(stdout);
}

void PrintUsage() {
  PrintUsageText();
  std::printf("\nPress any key to continue...");
  // The prompt ends without a newline, so a buffered stdout could hold it back while WaitForKey is
  // already blocking.
  std::fflush(stdout);
  WaitForKey();
}

}  // namespace tavro
