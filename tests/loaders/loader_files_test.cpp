// The command file and the side files, byte for byte, written in process from column
// descriptions made by hand: every task layout, each target's lines with the settings present
// and absent, the control, format and LOAD DATA files per format, and the faults.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/aside_files.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "loaders/loaders.h"
#include "support/harness.h"
#include "support/source_kinds.h"

namespace tavro {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The loader files are written aside, as every file of a table is; here they take their
// names at once, as they do when the table is done; when a writer failed, nothing stays, as
// for a table that failed. The job's file names and format are the export's, as it sets them
// before the loader files. Returns 0, or -1.
int WriteAndPlace(TableRun& ctx) {
  // The names and the format are worked out again on every call, so a test may change the options
  // between two writes and get files that follow the new values. EveryLoadNamesTheDataFileWritten
  // relies on this when it switches target and format in a loop.
  ctx.job.files = NameTableFiles(ctx.options, ctx.job.table.outFilesName);
  ctx.job.format = ctx.options.outFormat;
  // A writer that fails leaves its unfinished files aside, so they are discarded here before -1
  // goes back. The commit is not reached in that case, which is why lastPlaced is -1 after a
  // failed write even when the command file itself was complete.
  if (WriteLoaderFiles(ctx) != 0) {
    DiscardTableFiles();
    return -1;
  }
  // CommitTableFiles wants a string for the path it failed on. It is dropped here, because the
  // tests judge a failure by the return code, the console text and the files left in the
  // directory.
  std::string failedPath;
  return CommitTableFiles(failedPath);
}

// The value is 10:11:12 UTC on that day. The expected headers render it with CtimeText instead of
// a literal, so they do not spell out a clock time that would depend on the machine's time zone.
constexpr std::time_t kStamp = 1008151872;  // Dec 12 2001

// Puts a CR before each LF, so "a\nb" of three bytes becomes four. The input has to use bare LF: a
// text that already holds CR LF would come out as CR CR LF. That is why expected texts written
// with \r\n are compared directly and not passed through here.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One table's state, as the export leaves it before the loader files are written.
class LoaderFiles : public ::testing::Test {
 protected:
  // The members are already built when this body runs, and ctx sees what is set here because it
  // works on the same objects. A test may therefore change options, table, job or source at any
  // time before it calls Write.
  LoaderFiles() {
    options.outDir = dir.path() + "\\";
    table.outFilesName = "emp";
    table.outSchema = "HR";
    table.outTable = "EMP";
    table.outTableQualified = "HR.EMP";
    job.counts.timestamp = kStamp;
    // Below the smallest buffer the load line uses: with 10000 the tests expect readsize=65535 and
    // bindsize=65535. 500000 is passed on as it is, and 5000000 is cut to 1048576.
    job.loader.rowBufferSize = 10000;
    test::DescribeAs(source, kDbmsOracle);
  }

  // Sets the target, its shown name, the format and the delimiter, and leaves other options as an
  // earlier step of the test set them. A delimiter of 0 asks for the format's own: a comma for
  // CSV, a TAB for TAB, a blank for the rest. An explicit character wins, as ';' does for CSV.
  void Target(DbmsKind target, const char* name, OutFormat format, char delimiter = 0) {
    ChooseTarget(options, FindTarget(target));
    // Assigned after ChooseTarget, so the name given by the test stands. Several tests pass "x"
    // because they do not look at the name.
    options.targetName = std::string_view(name);
    options.outFormat = format;
    options.columnDelimiter = delimiter != 0                ? delimiter
                              : format == kFormatCsv ? ','
                              : format == kFormatTab ? '\t'
                                                     : ' ';
  }
  // Replaces the whole settings file. The fixture's own settings object reads it once, so a test
  // that goes through Write has to call this before its first Write. A test that changes the
  // settings from case to case builds a new Settings object after each call.
  void Ini(const std::string& text) { WriteFile(dir.File("tavro.ini"), text); }

  // The width is what the FIX layout is counted from: ID with a width of 11 fills positions 1 to
  // 11, a blank stands at 12 and the next column starts at 13. The returned reference points into
  // the vector, so the next Add may leave it dangling; use it at once or not at all.
  ColumnDesc& Add(const char* name, SQLSMALLINT type, SQLULEN size, SQLULEN width, SQLSMALLINT nullable = 1) {
    ColumnDesc column;
    column.name = name;
    column.sqlType = type;
    column.columnSize = size;
    column.bufferLength = width;
    column.nullable = nullable;
    source.columns.push_back(column);
    // The counts depend on the whole list, so they are taken again after each change. Code that
    // alters source.columns directly has to end in an Add, an Exclude or a Recount, as the tests
    // that clear the list do.
    Recount();
    return source.columns.back();
  }
  // The tests pass kind 1 for character objects and 2 for binary ones. The width is that of the
  // field in the data file, not of the object: in the FIX control file DOC takes positions 34 to
  // 163, which is 130 characters. source.hasLob stays true afterwards, even when the column list
  // is cleared.
  ColumnDesc& AddLob(const char* name, SQLSMALLINT type, short kind, SQLSMALLINT nullable = 1) {
    ColumnDesc& column = Add(name, type, 1000000, kLobBufferLength, nullable);
    column.isLob = true;
    column.lobKind = kind;
    source.hasLob = true;
    return column;
  }
  // Marks the columns of that name and leaves them in the list, since the writers are expected to
  // skip them by the flag. A name that matches nothing changes nothing.
  void Exclude(const char* name) {
    for (ColumnDesc& c : source.columns) {
      if (c.name == name) c.excluded = true;
    }
    Recount();
  }
  // columnCount includes excluded columns, while lastColumn is the 1-based position of the last
  // one that is not excluded, or 0 when there is none. With A, B, C, D and both B and D excluded,
  // columnCount is 4 and lastColumn is 3, so C is the column that closes the row.
  void Recount() {
    source.columnCount = static_cast<SQLSMALLINT>(source.columns.size());
    table.lastColumn = 0;
    for (size_t i = 0; i < source.columns.size(); ++i) {
      if (!source.columns[i].excluded) table.lastColumn = static_cast<short>(i + 1);
    }
  }
  // The usual columns: a number, texts, a long text, date, time and timestamp, a NOT NULL char.
  void TypicalColumns() {
    // In the FIX format these widths, with one blank between fields, give the starts 1, 13, 34,
    // 286, 297, 306 and 333 and the row end at 335; the expected positions in the tests come from
    // that. The columns are appended, so a test that calls this in a loop has to clear
    // source.columns first.
    Add("ID", SQL_INTEGER, 10, 11, 0);
    Add("NAME", SQL_VARCHAR, 20, 20);
    Add("NOTE", SQL_VARCHAR, 251, 251);
    Add("BORN", SQL_TYPE_DATE, 10, 10);
    Add("AT", SQL_TYPE_TIME, 8, 8);
    Add("TS", SQL_TYPE_TIMESTAMP, 26, 26);
    Add("CODE", SQL_CHAR, 3, 3, 0);
  }

  // Writes the files; returns what the console showed.
  std::string Write() {
    ::testing::internal::CaptureStdout();
    // The result is kept in a member because the return value is taken up by the console text. A
    // test of a failure looks at both: the message in the text, and -1 here.
    lastPlaced = WriteAndPlace(ctx);
    return ::testing::internal::GetCapturedStdout();
  }
  std::string Out(const std::string& name) const { return ReadFile(dir.File(name)); }
  // The bytes of one step of the command file: from its label line to the separator after it.
  std::string Step(const std::string& label) const {
    std::string cmd = Out("emp.cmd");
    // The colon and the line end make this the label line itself: "goto import_data" has no colon
    // before the name, and ":create_table" cannot match a longer label. A missing label gives a
    // readable "(no ...)" text, which then shows up in the failed comparison.
    size_t at = cmd.find(":" + label + "\r\n");
    if (at == std::string::npos) return "(no " + label + ")";
    // The search starts at the CR LF just before the separator, so that line end is left out. A
    // step that ends in a blank line keeps one CR LF in the result, which is why the expected
    // steps end in a single line end. Without a later separator the rest of the file is returned.
    size_t end = cmd.find("\r\nrem ---", at);
    return cmd.substr(at, end - at);
  }

  // The order of the members matters, since they are built from top to bottom. settings takes a
  // path from dir, console takes options, table refers into job, and ctx ties the others together,
  // so ctx has to stay last and job has to stand before table.
  TempDir dir;
  int lastPlaced = 0;  // what the last Write's CommitTableFiles returned
  RunOptions options;
  Console console{options};
  OdbcSource source;
  RunFacts facts;
  TableJob job;
  TableState& table = job.table;
  NameList tables;
  Settings settings{"tavro.ini", dir.File("tavro.ini")};
  TableRun ctx{{options, console, source, facts, tables, settings}, job};
};

const std::string kRule = "rem --------------------------------------------------------------\n";

// Builds the top of the command file up to the point where the task word is examined. oneFile
// picks the short usage list with all, ddl and import; otherwise the list for split scripts is
// used, which adds table, table_cns, cns and idx.
std::string Header(const char* target, bool oneFile) {
  std::string text = "@echo off\necho Migrating the table HR.EMP into " + std::string(target) +
                     "\nrem Tavro Pro 2.9.2\nrem Timestamp: " + CtimeText(kStamp) + "\n" + kRule +
                     "rem How to use this command file:\n\n";
  if (oneFile) {
    // In these literals "\temp.cmd" is a TAB followed by "emp.cmd", not a name that starts with
    // "temp". The same holds for the list of the split scripts below.
    text +=
        "rem To execute DDL statements and import data into the table run:\nrem \temp.cmd all\n\n"
        "rem To execute only DDL statements for the table run:\nrem \temp.cmd ddl\n\n"
        "rem To import data into the table run:\nrem \temp.cmd import\n\n";
  } else {
    text +=
        "rem To create table, constraints, import data and create indexes run:\nrem \temp.cmd all\n\n"
        "rem To create table only run:\nrem \temp.cmd table\n\n"
        "rem To create table and table constraints run:\nrem \temp.cmd table_cns\n\n"
        "rem To execute all DDL statements for the table run:\nrem \temp.cmd ddl\n\n"
        "rem To import data into the table run:\nrem \temp.cmd import\n\n"
        "rem To create constraints for the table run:\nrem \temp.cmd cns\n\n"
        "rem To create indexes for the table run:\nrem \temp.cmd idx\n\n";
  }
  return text + kRule + "rem Define a task to perform\n\n";
}

// The MySQL import step of the command file: the client's output is kept aside and shown,
// the rows in the target are counted and compared with the rows exported (0 here), and a
// warning in the output fails the load; command is the load or script command line.
std::string CheckedMysqlImport(const std::string& command, const std::string& client =
                                                               "mysql.exe --default-character-set=utf8mb4 --show-warnings") {
  // The output file is named for the table's files and the run, so parallel loads stay apart.
  return "set TAVRO_LOAD_OUTPUT=%TEMP%\\tavro_load_emp_%RANDOM%_%RANDOM%.txt\n" + command +
         " > \"%TAVRO_LOAD_OUTPUT%\"\n"
         "set TAVRO_LOAD_STATUS=%errorlevel%\n"
         "type \"%TAVRO_LOAD_OUTPUT%\"\n"
         "findstr /C:\"Warning (Code\" /C:\"Note (Code 1265)\" \"%TAVRO_LOAD_OUTPUT%\" >nul\n"
         "set TAVRO_LOAD_WARNINGS=%errorlevel%\n"
         "del \"%TAVRO_LOAD_OUTPUT%\"\n"
         "if not \"%TAVRO_LOAD_STATUS%\"==\"0\" exit /b %TAVRO_LOAD_STATUS%\n"
         "set TAVRO_ROWS=\n"
         "for /f %%n in ('" + client + " --batch --skip-column-names -e \"SELECT COUNT(*) FROM HR.EMP\"') do set TAVRO_ROWS=%%n\n"
         "if \"%TAVRO_ROWS%\"==\"0\" goto rows_loaded\n"
         "echo Table HR.EMP: 0 rows exported, %TAVRO_ROWS% rows in the target\n"
         "exit /b 3\n"
         ":rows_loaded\n"
         "if not \"%TAVRO_LOAD_WARNINGS%\"==\"0\" goto load_without_warnings\n"
         "echo The load of table HR.EMP left warnings: 0 rows exported, %TAVRO_ROWS% rows in the target\n"
         "exit /b 3\n"
         ":load_without_warnings";
}

// Compares the whole file, with an empty console as the sign that nothing went wrong. The missing
// task word is tested first and in quotes, because a bare "if %1==all" without an argument is a
// syntax error in a batch file. The two blanks before "<" are where a database name would stand if
// the settings had one.
TEST_F(LoaderFiles, OneFileCommandFile) {
  Target(kDbmsMySql, "MySQL", kFormatTab);
  TypicalColumns();
  EXPECT_EQ("", Write());
  const std::string want = Header("MySQL", true) +
                           "if \"%1\"==\"\" goto import_data\n"
                           "if %1==all goto execute_ddl\nif %1==ddl goto execute_ddl\nif %1==import goto import_data\n"
                           "goto end\n\n" +
                           kRule +
                           ":execute_ddl\n"
                           "echo Executing DDL statements using the MySQL utility\n\n"
                           "mysql.exe --default-character-set=utf8mb4 --show-warnings  < emp_ddl.sql\n\n"
                           "if %1==all goto import_data\ngoto end\n\n" +
                           kRule +
                           ":import_data\n"
                           "echo Importing data using the MySQL LOAD DATA INFILE command\n\n" +
                           CheckedMysqlImport("mysql.exe --default-character-set=utf8mb4 --show-warnings --local-infile=1  < emp.ldi") +
                           "\n\n" + kRule + ":end\n\n";
  EXPECT_EQ(Crlf(want), Out("emp.cmd"));
}

TEST_F(LoaderFiles, SplitCommandFileWithAndWithoutConstraints) {
  Target(kDbmsMySql, "MySQL", kFormatTab);
  // With split scripts the task word decides the path through the steps. "all" goes table,
  // constraints, import, indexes, so the indexes come after the rows; "ddl" goes from the
  // constraints straight to the indexes; "table" ends after the first step. With no word just the
  // import runs, and its own check then jumps to the end.
  options.oneFileForDdl = false;
  TypicalColumns();
  for (bool constraints : {true, false}) {
    // The step keeps its label without a constraints script, since other steps jump to it. It
    // prints a message in place of the client's line and goes on to the same branches, so "all"
    // still reaches the import.
    table.constraintsScriptWritten = constraints;
    Write();
    const std::string cns = constraints ? "echo Creating table constraints using the MySQL utility\n\nmysql.exe --default-character-set=utf8mb4 --show-warnings  < emp_cns.sql"
                                        : "\necho The table has no constraints";
    const std::string want =
        Header("MySQL", false) +
        "if \"%1\"==\"\" goto import_data\n"
        "if %1==all goto create_table\nif %1==table goto create_table\nif %1==table_cns goto create_table\n"
        "if %1==ddl goto create_table\nif %1==import goto import_data\nif %1==cns goto create_cns\n"
        "if %1==idx goto create_idx\ngoto end\n\n" +
        kRule +
        ":create_table\necho Creating table using the MySQL utility\n\nmysql.exe --default-character-set=utf8mb4 --show-warnings  < emp_tab.sql\n\n"
        "if %1==all goto create_cns\nif %1==table_cns goto create_cns\nif %1==ddl goto create_cns\ngoto end\n\n" +
        kRule + ":create_cns\n" + cns +
        "\n\nif %1==all goto import_data\nif %1==ddl goto create_idx\ngoto end\n\n" + kRule +
        ":import_data\necho Importing data using the MySQL LOAD DATA INFILE command\n\n" +
        CheckedMysqlImport("mysql.exe --default-character-set=utf8mb4 --show-warnings --local-infile=1  < emp.ldi") +
        "\n\nif \"%1\"==\"\" goto end\nif %1==all goto create_idx\ngoto end\n\n" +
        kRule + ":create_idx\necho Creating indexes using the MySQL utility\n\nmysql.exe --default-character-set=utf8mb4 --show-warnings  < emp_idx.sql\n\n" + kRule +
        ":end\n\n";
    EXPECT_EQ(Crlf(want), Out("emp.cmd")) << "constraints " << constraints;
  }
}

TEST_F(LoaderFiles, DdlOnlyAndInsertStatementsWriteNoSideFile) {
  struct Case {
    DbmsKind target;
    const char* name;
    bool ddlOnly;
    OutFormat format;
    const char* wantImport;
  };
  // Held in a variable of its own because the table below stores its c_str(), which has to stay
  // valid through the loop. The one extra line end is the blank line that Step keeps.
  const std::string mysqlIns =
      Crlf(":import_data\necho Importing data using the MySQL utility\n\n" +
           CheckedMysqlImport("mysql.exe --default-character-set=utf8mb4 --show-warnings  < emp.sql") + "\n");
  // With ddlOnly the import step is left empty but keeps its label, as the jumps at the top still
  // name it. With the INS format the rows are statements in emp.sql, so each target runs its
  // ordinary script client and needs no description of a data file.
  const Case cases[] = {
      {kDbmsOracle, "Oracle", true, kFormatCsv, ":import_data\r\n\r\n"},
      {kDbmsSqlServer, "Microsoft SQL Server", true, kFormatTab, ":import_data\r\n\r\n"},
      {kDbmsMySql, "MySQL", true, kFormatAuto, ":import_data\r\n\r\n"},
      {kDbmsOracle, "Oracle", false, kFormatIns,
       ":import_data\r\necho Importing data using the Oracle SQL*Plus utility\r\n\r\nsqlplus.exe @emp.sql\r\n"},
      {kDbmsDb2, "IBM DB2", false, kFormatIns,
       ":import_data\r\necho Importing data using the DB2 CLP utility\r\n\r\ndb2 -v -tf emp.sql\r\n"},
      {kDbmsSqlServer, "Microsoft SQL Server", false, kFormatIns,
       ":import_data\r\necho Importing data using the Microsoft ISQL utility\r\n\r\nisql.exe -i emp.sql -n\r\n"},
      {kDbmsMySql, "MySQL", false, kFormatIns, mysqlIns.c_str()},
  };
  TypicalColumns();
  for (const Case& c : cases) {
    Target(c.target, c.name, c.format);
    // Set for each case, since Target does not touch it and a true from an earlier case would
    // empty the import step of the later ones.
    options.ddlOnly = c.ddlOnly;
    Write();
    EXPECT_EQ(c.wantImport, Step("import_data")) << c.name << " ddl " << c.ddlOnly;
    for (const char* side : {"emp.ctl", "emp.fmt", "emp.ldi"}) EXPECT_FALSE(FileExists(dir.File(side))) << side;
  }
}

TEST_F(LoaderFiles, NoTargetWritesNothing) {
  TypicalColumns();
  // A null target stands for an export without a load. The empty directory listing shows that
  // neither of the two command files, nor an unfinished one, was made.
  ChooseTarget(options, nullptr);
  Write();
  EXPECT_EQ(std::vector<std::string>{}, test::ListDir(dir.path()));
}

// The script and load lines of each target with its settings present and absent.
TEST_F(LoaderFiles, CommandLinesPerTargetAndSettings) {
  struct Case {
    DbmsKind target;
    const char* name;
    OutFormat format;
    const char* ini;
    const char* wantDdl;
    const char* wantImport;
  };
  // The bin setting gives the same path with or without its last backslash. For SQL Server
  // trusted_connection=YES gives -E or -T and drops user and password, while AUTO with a user
  // gives -U and -P. BCP takes the database as the first part of the table name, so without one
  // the name starts with a dot: ".HR.EMP". FIX has no delimiter, which leaves two blanks where -t
  // would stand.
  const Case cases[] = {
      {kDbmsDb2, "IBM DB2", kFormatCsv, "",
       "db2 -v -tf emp_ddl.sql",
       "db2 import from emp.txt of del commitcount 1000 insert into HR.EMP\r\n\r\n"
       "rem Loading data using the DB2 LOAD command\r\n"
       "rem db2 load from emp.txt of del savecount 1000 insert into HR.EMP"},
      {kDbmsDb2, "IBM DB2", kFormatTab, "[db2]\nbin=C:\\sqllib\\bin\n",
       "C:\\sqllib\\bin\\db2 -v -tf emp_ddl.sql",
       "C:\\sqllib\\bin\\db2 import from emp.txt of del modified by coldel0x09 chardel0x01 commitcount 1000 insert "
       "into HR.EMP\r\n\r\nrem Loading data using the DB2 LOAD command\r\nrem C:\\sqllib\\bin\\db2 load from emp.txt "
       "of del modified by coldel0x09 chardel0x01 savecount 1000 insert into HR.EMP"},
      {kDbmsOracle, "Oracle", kFormatCsv, "[oracle]\nuser=scott\npwd=tiger\nbin=C:\\ora\n",
       "C:\\ora\\sqlplus.exe scott/tiger @emp_ddl.sql",
       "C:\\ora\\sqlldr.exe userid=scott/tiger control=emp.ctl log=emp.log rows=1000 readsize=65535 bindsize=65535"},
      {kDbmsOracle, "Oracle", kFormatCsv, "[oracle]\nuser=scott\n", "sqlplus.exe scott @emp_ddl.sql",
       "sqlldr.exe userid=scott control=emp.ctl log=emp.log rows=1000 readsize=65535 bindsize=65535"},
      // A password without a user is not written.
      {kDbmsOracle, "Oracle", kFormatCsv, "[oracle]\npwd=tiger\n", "sqlplus.exe @emp_ddl.sql",
       "sqlldr.exe control=emp.ctl log=emp.log rows=1000 readsize=65535 bindsize=65535"},
      {kDbmsSqlServer, "Microsoft SQL Server", kFormatTab,
       "[mssql]\ntrusted_connection=YES\nuser=sa\npwd=secret\ndatabase=sales\nserver_name=srv\n",
       "isql.exe -i emp_ddl.sql -n -E -d sales -S srv",
       "bcp.exe sales.HR.EMP in emp.txt -f emp.fmt -t\\t -r\\n -T -S srv -b1000"},
      {kDbmsSqlServer, "Microsoft SQL Server", kFormatCsv,
       "[mssql]\ntrusted_connection=AUTO\nuser=sa\npwd=secret\n",
       "isql.exe -i emp_ddl.sql -n -U sa -P secret",
       "bcp.exe .HR.EMP in emp.txt -f emp.fmt -t, -r\\n -U sa -P secret -b1000"},
      {kDbmsSqlServer, "Microsoft SQL Server", kFormatFix, "[mssql]\nuser=sa\n", "isql.exe -i emp_ddl.sql -n -U sa",
       "bcp.exe .HR.EMP in emp.txt -f emp.fmt  -r\\n -U sa -b1000"},
      {kDbmsSybase, "Sybase", kFormatTab,
       "[sybase]\nbin=C:\\syb\\\nuser=sa\npwd=secret\ndatabase=sales\nserver_name=srv\n",
       "C:\\syb\\isql.exe -i emp_ddl.sql -U sa -P secret -D sales -S srv",
       "C:\\syb\\bcp.exe sales.HR.EMP in emp.txt -c -t\\t -U sa -P secret -S srv -b1000"},
      {kDbmsSybase, "Sybase", kFormatCsv, "", "isql.exe -i emp_ddl.sql", "bcp.exe .HR.EMP in emp.txt -c -t, -b1000"},
      {kDbmsMySql, "MySQL", kFormatTab, "[mysql]\nbin=C:\\mysql\\bin\ndatabase=sales\nuser=me\npwd=pw\n",
       "C:\\mysql\\bin\\mysql.exe --default-character-set=utf8mb4 --show-warnings --user=me --password=pw sales < emp_ddl.sql",
       "C:\\mysql\\bin\\mysql.exe --default-character-set=utf8mb4 --show-warnings --local-infile=1 --user=me --password=pw sales < emp.ldi"
       " > \"%TAVRO_LOAD_OUTPUT%\""},
      {kDbmsMySql, "MySQL", kFormatTab, "[mysql]\npwd=pw\n", "mysql.exe --default-character-set=utf8mb4 --show-warnings --password=pw  < emp_ddl.sql",
       "mysql.exe --default-character-set=utf8mb4 --show-warnings --local-infile=1 --password=pw  < emp.ldi"
       " > \"%TAVRO_LOAD_OUTPUT%\""},
      // psql: no ~/.psqlrc, the first error stops it, each file one transaction; a password
      // setting is not psql's way (~/.pgpass is) and is not written.
      {kDbmsPostgres, "PostgreSQL", kFormatTab, "[postgresql]\nbin=C:\\pg\\bin\\\nuser=me\ndatabase=sales\npwd=pw\n",
       "C:\\pg\\bin\\psql.exe -X -q -v ON_ERROR_STOP=1 --username=me --dbname=sales --single-transaction "
       "-c \"\\encoding UTF8\" -c \"SET TIME ZONE UTC; SET standard_conforming_strings = on\" -f emp_ddl.sql",
       "C:\\pg\\bin\\psql.exe -X -q -v ON_ERROR_STOP=1 --username=me --dbname=sales --single-transaction "
       "-c \"\\encoding UTF8\" -c \"SET TIME ZONE UTC; SET standard_conforming_strings = on\" -f emp_copy.sql"},
      {kDbmsPostgres, "PostgreSQL", kFormatCsv, "",
       "psql.exe -X -q -v ON_ERROR_STOP=1 --single-transaction -c \"\\encoding UTF8\" -c \"SET TIME ZONE UTC; SET standard_conforming_strings = on\" -f emp_ddl.sql",
       "psql.exe -X -q -v ON_ERROR_STOP=1 --single-transaction -c \"\\encoding UTF8\" -c \"SET TIME ZONE UTC; SET standard_conforming_strings = on\" -f emp_copy.sql"},
  };
  TypicalColumns();
  for (const Case& c : cases) {
    Target(c.target, c.name, c.format);
    Ini(c.ini);
    // Settings are read once per run; a fresh reader per case.
    Settings fresh("tavro.ini", dir.File("tavro.ini"));
    // Differs from ctx in its settings object alone. The job is the fixture's, so the files land
    // in the same directory and Step reads the ones this case has just written.
    TableRun local{{options, console, source, facts, tables, fresh}, job};
    ::testing::internal::CaptureStdout();
    WriteAndPlace(local);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    const std::string ddl = Step("execute_ddl");
    const std::string import = Step("import_data");
    // The line ends on both sides make this a match of the whole line, so an option too many at
    // its end fails as well. The "if" after the blank line shows that the branch to the next step
    // follows directly.
    EXPECT_NE(std::string::npos, ddl.find("\r\n\r\n" + std::string(c.wantDdl) + "\r\n\r\nif")) << c.ini << "\n" << ddl;
    EXPECT_NE(std::string::npos, import.find("\r\n" + std::string(c.wantImport) + "\r\n")) << c.ini << "\n"
                                                                                                << import;
  }
}

TEST_F(LoaderFiles, Db2ConnectLinesAndDelimiters) {
  // A semicolon is not DB2's usual comma, so it has to appear as coldel; in the import line. The
  // statement delimiter '/' is given as -td/ and turns -tf into a separate -f.
  Target(kDbmsDb2, "IBM DB2", kFormatCsv, ';');
  options.statementDelimiter = '/';
  TypicalColumns();
  struct Case {
    const char* ini;
    const char* wantConnect;  // "" for none
  };
  // The connect line hangs on the database: with one set, user and password are added if present,
  // and the file ends in a disconnect. User and password without a database give neither line, as
  // the last case shows.
  const Case cases[] = {
      {"[db2]\ndatabase=SAMPLE\nuser=db2inst1\npwd=pw\nbin=C:\\sqllib\\bin\n",
       "C:\\sqllib\\bin\\db2 connect to SAMPLE user db2inst1 using pw"},
      {"[db2]\ndatabase=SAMPLE\npwd=pw\n", "db2 connect to SAMPLE using pw"},
      {"[db2]\ndatabase=SAMPLE\n", "db2 connect to SAMPLE"},
      {"[db2]\nuser=db2inst1\npwd=pw\n", ""},
  };
  for (const Case& c : cases) {
    Ini(c.ini);
    Settings fresh("tavro.ini", dir.File("tavro.ini"));
    TableRun local{{options, console, source, facts, tables, fresh}, job};
    WriteAndPlace(local);
    const std::string cmd = Out("emp.cmd");
    const std::string before = Crlf("rem Define a task to perform\n\n");
    // rfind with position 0 asks whether the text begins with "C:". The one case that sets bin is
    // recognised this way, and its disconnect line has to carry the same path as its connect line.
    const std::string bin = std::string(c.wantConnect).rfind("C:", 0) == 0 ? "C:\\sqllib\\bin\\" : "";
    if (*c.wantConnect != '\0') {
      EXPECT_NE(std::string::npos, cmd.find(before + c.wantConnect + "\r\n\r\nif \"%1\"")) << c.ini;
      // The first ten characters of the rule are "rem ------", which hold no line end and so match
      // the CR LF file as they are. rfind gives the last rule in the file, and the comparison
      // covers everything from there to the end of the file.
      EXPECT_EQ(Crlf(kRule + ":end\n\n" + bin + "db2 disconnect current\n"), cmd.substr(cmd.rfind(kRule.substr(0, 10))))
          << c.ini;
    } else {
      EXPECT_NE(std::string::npos, cmd.find(before + "if \"%1\"")) << c.ini;
      EXPECT_EQ(Crlf(kRule + ":end\n\n"), cmd.substr(cmd.rfind(kRule.substr(0, 10))));
    }
    EXPECT_NE(std::string::npos, cmd.find("db2 -v -td/ -f emp_ddl.sql")) << c.ini;
    EXPECT_NE(std::string::npos, cmd.find("db2 import from emp.txt of del modified by coldel; commitcount")) << c.ini;
  }
}

// The batch interpreter expands "%" in any line: a password "ab%1c" must reach the
// utility whole, and so must a name.
TEST_F(LoaderFiles, PercentSignsAreDoubledInTheCommandFileOnly) {
  Target(kDbmsMySql, "MySQL", kFormatTab);
  table.outFilesName = "emp";
  table.outTableQualified = "HR.E%P";
  TypicalColumns();
  Ini("[mysql]\nuser=me\npwd=ab%1c\ndatabase=d%b\n");
  Write();
  const std::string cmd = Out("emp.cmd");
  EXPECT_NE(std::string::npos, cmd.find("echo Migrating the table HR.E%%P into MySQL\r\n"));
  // Left single, the %1 would be replaced by the task word: run with "all", the password ab%1c
  // would reach the client as "aballc". The interpreter turns %% back into one percent sign, so
  // the client gets the value from the settings.
  EXPECT_NE(std::string::npos, cmd.find("mysql.exe --default-character-set=utf8mb4 --show-warnings --local-infile=1 --user=me --password=ab%%1c d%%b < emp.ldi"));
  // MySQL reads a name with a percent sign only in quotes.
  EXPECT_NE(std::string::npos, Out("emp.ldi").find(" INTO TABLE `HR`.`E%P`\r\n"));
}

// Catalog names and settings values with the batch interpreter's own characters: each
// reaches its utility as written and none of them starts another command.
TEST_F(LoaderFiles, BatchMetacharactersInNamesAndSettingsRunNothingElse) {
  Target(kDbmsOracle, "Oracle", kFormatCsv);
  table.outFilesName = "a&b|c";
  table.outTableQualified = "HR.A&B>C";
  TypicalColumns();
  // The password holds a double quote on purpose. It is written as ^\" so that it does not open a
  // quoted part; otherwise the \"<\" after it would stand inside quotes, where a caret is an
  // ordinary character and would become part of the password.
  Ini("[oracle]\nbin=\\Program Files\\ora\\\nuser=me\npwd=p&w^d\"x<y\n");
  Write();
  const std::string cmd = Out("a&b|c.cmd");
  EXPECT_NE(std::string::npos, cmd.find("echo Migrating the table HR.A^&B^>C into Oracle\r\n")) << cmd;
  EXPECT_NE(std::string::npos, cmd.find("rem \ta^&b^|c.cmd all\r\n")) << cmd;
  // A program path with a blank is put in quotes as a whole, and the characters inside need no
  // caret. The user, password and file names stand outside quotes, so there each &, |, < and ^ has
  // one before it.
  EXPECT_NE(std::string::npos,
            cmd.find("\"\\Program Files\\ora\\sqlplus.exe\" me/p^&w^^d^\"x^<y @a^&b^|c_ddl.sql\r\n"))
      << cmd;
  EXPECT_NE(std::string::npos,
            cmd.find("\"\\Program Files\\ora\\sqlldr.exe\" userid=me/p^&w^^d^\"x^<y control=a^&b^|c.ctl "
                     "log=a^&b^|c.log rows="))
      << cmd;
}

// Inside a pair of double quotes the interpreter takes every character as it is.
TEST_F(LoaderFiles, BatchTextKeepsQuotedPartsAsTheyAre) {
  EXPECT_EQ("insert into \"HR\".\"A&B\" (1, 2)", CommandText("insert into \"HR\".\"A&B\" (1, 2)"));
  // The first two quotes form a pair, so the & between them stays bare, while the & before and the
  // | after get a caret. The third quote has no partner and is escaped itself, and the caret at
  // the end is doubled.
  EXPECT_EQ("a^&\"b&c\"^|d^\"e^^", CommandText("a&\"b&c\"|d\"e^"));
  EXPECT_EQ("plain %%1 text", CommandText("plain %1 text"));
  EXPECT_EQ("one line", CommandText("one\nline"));
}

// A name that holds line breaks stays within its comment, message or usage line in every
// generated script, so no part of it becomes a command of its own.
TEST_F(LoaderFiles, NamesWithLineBreaksStayOnTheirLines) {
  Target(kDbmsDb2, "IBM DB2", kFormatCsv);
  table.outFilesName = "e\nEOF\ntouch pwned_a";
  // The line break at the end of the name becomes a blank too. That is why the expected messages
  // have two blanks before "into".
  table.outTableQualified = "HR.E\ntouch pwned_b\n";
  TypicalColumns();
  Write();
  // The files really carry the line breaks in their names, so they have to be opened under the
  // unchanged name. The cleaned form appears in the text of the scripts.
  const std::string base = table.outFilesName;
  const std::string sh = Out(base + ".sh");
  EXPECT_NE(std::string::npos, sh.find("# Migrating the table HR.E touch pwned_b  into IBM DB2\n")) << sh;
  EXPECT_NE(std::string::npos, sh.find("#\tsh e EOF touch pwned_a.sh all\n")) << sh;
  // This is the usage text the script prints. A line holding just EOF would close a here-document
  // that uses this word as its end, and the lines after it would run as commands; joined into one
  // line, the name cannot do that.
  EXPECT_NE(std::string::npos, sh.find("\n\tsh e EOF touch pwned_a.sh all\n")) << sh;
  const std::string cmd = Out(base + ".cmd");
  EXPECT_NE(std::string::npos, cmd.find("echo Migrating the table HR.E touch pwned_b  into IBM DB2\r\n")) << cmd;
  EXPECT_NE(std::string::npos, cmd.find("rem \te EOF touch pwned_a.cmd all\r\n")) << cmd;
  EXPECT_NE(std::string::npos, cmd.find("rem db2 load from e EOF touch pwned_a.txt of del")) << cmd;
  // In the shell script a line break may stand inside a quoted word only, kept as it is.
  EXPECT_NE(std::string::npos, sh.find("\n  db2 -v -tf 'e\nEOF\ntouch pwned_a_ddl.sql'\n}\n")) << sh;
  EXPECT_EQ(std::string::npos, cmd.find("\ntouch")) << cmd;
  // The unknown task word makes the script print its usage and stop with 2 before it calls a
  // client, so no DB2 is needed. If a part of a name had become a line of its own, its touch would
  // have left one of the files looked for below.
  test::RunResult r = test::RunProgram("/bin/sh", dir.path(), {base + ".sh", "nonsense"});
  EXPECT_EQ(2, r.status) << r.out;
  EXPECT_FALSE(FileExists(dir.File("pwned_a")));
  EXPECT_FALSE(FileExists(dir.File("pwned_b")));
}

// A setting value that begins with "-" reaches its utility as a value, never as an option:
// in the --opt=value form, or joined to its option letter, in both command files.
TEST_F(LoaderFiles, SettingValuesBeginningWithADashStayValues) {
  struct Case {
    DbmsKind target;
    const char* name;
    OutFormat format;
    const char* ini;
    std::vector<std::string> sh;
    std::vector<std::string> cmd;
  };
  // The form changes with the value. MySQL's database is normally a bare last word, but with a
  // leading dash it is written as --database=. For isql and bcp an ordinary value stands apart, as
  // in "-d app", while one with a dash is joined to its letter, as in "-U-Q". The shell script
  // puts the joined word in quotes when it holds a blank. The BCP lines have no -d, since the
  // database is part of the table name there.
  const std::vector<Case> cases = {
      {kDbmsMySql, "MySQL", kFormatTab, "[mysql]\ndatabase=--execute=system touch pwned\n",
       {" '--database=--execute=system touch pwned' < emp_ddl.sql\n",
        " '--database=--execute=system touch pwned' < emp.ldi",
        " --skip-column-names '--database=--execute=system touch pwned' -e "},
       {" --database=--execute=system touch pwned < emp_ddl.sql\r\n",
        " --database=--execute=system touch pwned < emp.ldi",
        " --skip-column-names --database=--execute=system touch pwned -e "}},
      {kDbmsSqlServer, "Microsoft SQL Server", kFormatTab,
       "[mssql]\nuser=-Q\npwd=-Q drop\ndatabase=app\nserver_name=-o out\n",
       {" -U-Q '-P-Q drop' -d app '-S-o out'\n", " -U-Q '-P-Q drop' '-S-o out' -b"},
       {" -U-Q -P-Q drop -d app -S-o out\r\n", " -U-Q -P-Q drop -S-o out -b"}},
      {kDbmsSybase, "Sybase", kFormatTab, "[sybase]\nuser=-i x\npwd=p\nserver_name=-Jutf8\n",
       {" '-U-i x' -P p -S-Jutf8\n", " '-U-i x' -P p -S-Jutf8 -b"},
       {" -U-i x -P p -S-Jutf8\r\n", " -U-i x -P p -S-Jutf8 -b"}},
      // Each value is one word of its own option.
      {kDbmsPostgres, "PostgreSQL", kFormatTab, "[postgresql]\nuser=-c x's\ndatabase=-f /etc/passwd\nbin=/opt/pg 15/bin\n",
       {"\n  '/opt/pg 15/bin/psql' -X -q -v ON_ERROR_STOP=1 '--username=-c x'\\''s' '--dbname=-f /etc/passwd' "
        "--single-transaction -c '\\encoding UTF8' -c 'SET TIME ZONE UTC; SET standard_conforming_strings = on' -f emp_ddl.sql\n",
        " '--dbname=-f /etc/passwd' -A -t -c 'SELECT COUNT(*) FROM \"HR\".\"EMP\"')\n"},
       {"\"/opt/pg 15/bin\\psql.exe\" -X -q -v ON_ERROR_STOP=1 \"--username=-c x's\" \"--dbname=-f /etc/passwd\" "
        "--single-transaction"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target(c.target, c.name, c.format);
    // TypicalColumns appends, so without this the second case would have fourteen columns and the
    // third twenty-one.
    source.columns.clear();
    TypicalColumns();
    Ini(c.ini);
    Settings fresh("tavro.ini", dir.File("tavro.ini"));
    TableRun local{{options, console, source, facts, tables, fresh}, job};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, WriteAndPlace(local));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    const std::string sh = Out("emp.sh");
    const std::string cmd = Out("emp.cmd");
    for (const std::string& part : c.sh) EXPECT_NE(std::string::npos, sh.find(part)) << part << "\n" << sh;
    for (const std::string& part : c.cmd) EXPECT_NE(std::string::npos, cmd.find(part)) << part << "\n" << cmd;
  }
}

// Where no form of the utility can carry such a value, the run refuses it before it starts.
TEST_F(LoaderFiles, SettingsNoUtilityCanCarryAreRefused) {
  struct Case {
    DbmsKind target;
    const char* ini;
    std::string error;  // "" when the settings are taken
  };
  // What counts is whether the value begins a word of its own. In "user/password" the user does
  // and the password does not, so "scott/-S" is accepted. BCP's table name begins with the
  // database, and there is no option to move it to. MySQL has --database= for the same value, so
  // its case passes.
  const std::vector<Case> cases = {
      {kDbmsOracle, "[oracle]\nuser=-S\n", "[oracle] user begins with \"-\", which SQL*Plus"},
      {kDbmsOracle, "[oracle]\nuser=scott\npwd=-S\n", ""},
      {kDbmsSqlServer, "[mssql]\ndatabase=-i x\n", "[mssql] database begins with \"-\", which BCP"},
      {kDbmsSybase, "[sybase]\ndatabase=-x\n", "[sybase] database begins with \"-\", which BCP"},
      {kDbmsMySql, "[mysql]\ndatabase=-x\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // Set directly, because the check is called without writing a file: no name, format or column
    // is needed, and nothing is placed in the directory.
    options.target = c.target;
    Ini(c.ini);
    Settings fresh("tavro.ini", dir.File("tavro.ini"));
    TableRun local{{options, console, source, facts, tables, fresh}, job};
    ::testing::internal::CaptureStdout();
    const int rc = CheckUtilitySettings(local);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.error.empty() ? 0 : -1, rc) << out;
    if (!c.error.empty()) {
      EXPECT_NE(std::string::npos, out.find("Error: The setting " + c.error)) << out;
    }
  }
}

TEST_F(LoaderFiles, CommandFileWithAPasswordIsPrivateAlsoWhenReplaced) {
  Target(kDbmsOracle, "Oracle", kFormatCsv);
  TypicalColumns();
  // An older file that others may read stands in the way. Writing into it would keep its mode
  // 0644, so the test shows that the new file brings its own mode with it.
  WriteFile(dir.File("emp.cmd"), "old");
  ASSERT_EQ(0, chmod(dir.File("emp.cmd").c_str(), 0644));
  Ini("[oracle]\nuser=scott\npwd=tiger\n");
  // This local variable hides the fixture's console of the same name. Write still works on the
  // member, through ctx.
  std::string console = Write();
  struct stat st {};
  ASSERT_EQ(0, stat(dir.File("emp.cmd").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ(std::string::npos, console.find("tiger"));
  EXPECT_NE(std::string::npos, Out("emp.cmd").find("scott/tiger"));
}

// Without a password the command file is an ordinary file.
TEST_F(LoaderFiles, CommandFileWithoutAPasswordKeepsTheUsualMode) {
  Target(kDbmsOracle, "Oracle", kFormatCsv);
  TypicalColumns();
  Ini("[oracle]\nuser=scott\n");
  // With the mask 022 a file created as 0666 ends up as 0644, whatever mask the test was started
  // with. The old mask is put back before the first ASSERT, which leaves the function on failure
  // and would otherwise pass the changed mask on to later tests.
  mode_t old = umask(022);
  Write();
  umask(old);
  struct stat st {};
  ASSERT_EQ(0, stat(dir.File("emp.cmd").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
}

// ----------------------------------------------------------------- control file

std::string CtlHead() { return "-- Control file for Oracle SQL Loader\n-- Tavro Pro 2.9.2\n-- Timestamp: " + CtimeText(kStamp) + "\n"; }

TEST_F(LoaderFiles, ControlFilePerFormat) {
  TypicalColumns();
  struct Case {
    OutFormat format;
    char delimiter;
    const char* want;
  };
  // The delimited formats name the columns in order and let missing ones at the end be NULL. FIX
  // gives each column its place instead: a field starts two after the end of the one before, so
  // NAME ends at 32 and NOTE starts at 34. NOTE states its length because it is 251, while NAME
  // with 20 does not.
  const Case cases[] = {
      {kFormatCsv, ',',
       "LOAD DATA\nINFILE 'emp.txt'\nINTO TABLE HR.EMP\n"
       "FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' TRAILING NULLCOLS\n"
       "(ID,\n NAME,\n NOTE CHAR(251),\n BORN DATE \"YYYY-MM-DD\",\n AT DATE \"HH24:MI:SS\",\n"
       " TS DATE \"YYYY-MM-DD HH24:MI:SS\",\n CODE)\n"},
      {kFormatTab, '\t',
       "LOAD DATA\nINFILE 'emp.txt'\nINTO TABLE HR.EMP\nFIELDS TERMINATED BY X'09' TRAILING NULLCOLS\n"
       "(ID,\n NAME,\n NOTE CHAR(251),\n BORN DATE \"YYYY-MM-DD\",\n AT DATE \"HH24:MI:SS\",\n"
       " TS DATE \"YYYY-MM-DD HH24:MI:SS\",\n CODE)\n"},
      {kFormatFix, ' ',
       "LOAD DATA\nINFILE 'emp.txt'\nINTO TABLE HR.EMP\n"
       "(ID POSITION (1:11),\n NAME POSITION (13:32),\n NOTE POSITION (34:284) CHAR(251),\n"
       " BORN POSITION (286:295) DATE \"YYYY-MM-DD\",\n AT POSITION (297:304) DATE \"HH24:MI:SS\",\n"
       " TS POSITION (306:331) DATE \"YYYY-MM-DD HH24:MI:SS\",\n CODE POSITION (333:335))\n"},
  };
  for (const Case& c : cases) {
    Target(kDbmsOracle, "Oracle", c.format, c.delimiter);
    Write();
    EXPECT_EQ(Crlf(CtlHead() + c.want), Out("emp.ctl")) << c.format;
  }
}

// A long text that is not a large object (psqlODBC's text of 8190, SQLite3's varchar(300))
// states its length, or SQL*Loader would refuse its values over 255 bytes.
TEST_F(LoaderFiles, ControlFileLongTextsInTheDataFileStateTheirLength) {
  Add("ID", SQL_INTEGER, 10, 11, 0);
  Add("BODY", SQL_LONGVARCHAR, 8190, 8190);
  // Has the same SQL type as BODY but just 200 characters, and gets no CHAR clause. So it is the
  // length that decides, not the type.
  Add("SHORT", SQL_LONGVARCHAR, 200, 200);
  Target(kDbmsOracle, "Oracle", kFormatCsv, ',');
  Write();
  EXPECT_EQ(Crlf(CtlHead() + "LOAD DATA\nINFILE 'emp.txt'\nINTO TABLE HR.EMP\n"
                              "FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' TRAILING NULLCOLS\n"
                              "(ID,\n BODY CHAR(8190),\n SHORT)\n"),
            Out("emp.ctl"));
}

TEST_F(LoaderFiles, ControlFileSettingsAndDecode) {
  Target(kDbmsOracle, "Oracle", kFormatFix);
  Add("ID", SQL_INTEGER, 10, 11, 0);
  Add("CODE", SQL_CHAR, 3, 3, 0);
  Add("BORN", SQL_TYPE_DATE, 10, 10);
  Add("TS", SQL_TYPE_TIMESTAMP, 26, 26);
  // The DECODE goes to CODE, the NOT NULL character column: a field of blanks is read as NULL,
  // which the column would refuse, and the expression puts one blank in its place. ID is NOT NULL
  // as well but is a number and stays plain.
  job.loader.decodeNullChar = true;
  job.loader.decodeNullCharDirect = true;
  job.loader.rowBufferSize = 5000000;
  // The date mask from the settings applies to BORN, while TS keeps the full timestamp mask.
  // load_option is written in capitals on a line of its own after the table name.
  Ini("[oracle]\ndirect=AUTO\nload_option=append\ndate=DD.MM.YYYY\n");
  Write();
  EXPECT_EQ(Crlf(CtlHead() +
                 "OPTIONS(direct=false)\nLOAD DATA\nINFILE 'emp.txt'\nINTO TABLE HR.EMP\nAPPEND\n"
                 "(ID POSITION (1:11),\n CODE POSITION (13:15) \"DECODE (:CODE,NULL,' ',:CODE)\",\n"
                 " BORN POSITION (17:26) DATE \"DD.MM.YYYY\",\n TS POSITION (28:53) DATE \"YYYY-MM-DD HH24:MI:SS\")\n"),
            Out("emp.ctl"));
  EXPECT_NE(std::string::npos, Out("emp.cmd").find("rows=1000 readsize=1048576 bindsize=1048576"));

  struct Case {
    const char* direct;
    OutFormat format;
    const char* want;
  };
  // The decode flags are still set here. AUTO chose false above for FIX, where the DECODE is
  // written, and chooses true for CSV. YES and no are followed as given, in either case of
  // letters, and an unknown word writes no OPTIONS line.
  const Case cases[] = {
      {"AUTO", kFormatCsv, "OPTIONS(direct=true)\n"},
      {"YES", kFormatFix, "OPTIONS(direct=true)\n"},
      {"no", kFormatFix, "OPTIONS(direct=false)\n"},
      {"maybe", kFormatFix, ""},
  };
  job.loader.rowBufferSize = 500000;
  for (const Case& c : cases) {
    Target(kDbmsOracle, "Oracle", c.format);
    Ini(std::string("[oracle]\ndirect=") + c.direct + "\n");
    Settings fresh("tavro.ini", dir.File("tavro.ini"));
    TableRun local{{options, console, source, facts, tables, fresh}, job};
    WriteAndPlace(local);
    // Compares the head of the file alone. The 11 added to the length is "LOAD DATA" with its CR
    // LF, so for the case that wants no OPTIONS line a stray one would show up as a difference.
    EXPECT_EQ(Crlf(CtlHead() + c.want + "LOAD DATA\n"), Out("emp.ctl").substr(0, Crlf(CtlHead() + c.want).size() + 11))
        << c.direct;
    EXPECT_NE(std::string::npos, Out("emp.cmd").find("readsize=500000 bindsize=500000"));
  }
}

TEST_F(LoaderFiles, ControlFileWithLobFiles) {
  // In CSV a large object takes two entries: a filler that reads the file name from the data, and
  // the column that loads that file. DOC may be NULL and gets a NULLIF on an empty file name; PIC
  // is NOT NULL and gets none. The enclosure moves from the FIELDS line to the single columns, so
  // ID has none.
  Add("ID", SQL_INTEGER, 10, 11, 0);
  Add("FIRST NAME", SQL_VARCHAR, 20, 20);
  AddLob("DOC", SQL_LONGVARCHAR, 1, 1);
  AddLob("PIC", SQL_LONGVARBINARY, 2, 0);
  Target(kDbmsOracle, "Oracle", kFormatCsv);
  Write();
  EXPECT_EQ(Crlf(CtlHead() +
                 "LOAD DATA\nINFILE 'emp.txt'\nINTO TABLE HR.EMP\nFIELDS TERMINATED BY ',' TRAILING NULLCOLS\n"
                 "(ID,\n \"FIRST NAME\" OPTIONALLY ENCLOSED BY '\"',\n"
                 " DOC_FILE FILLER OPTIONALLY ENCLOSED BY '\"',\n DOC LOBFILE (DOC_FILE) TERMINATED BY EOF NULLIF "
                 "DOC_FILE='',\n"
                 " PIC_FILE FILLER OPTIONALLY ENCLOSED BY '\"',\n PIC LOBFILE (PIC_FILE) TERMINATED BY EOF)\n"),
            Out("emp.ctl"));

  // In FIX the place of the file name is written with the LOBFILE entry, and both objects take 130
  // characters. The next start is again two after the last end: 163, then 165.
  Target(kDbmsOracle, "Oracle", kFormatFix);
  Write();
  EXPECT_EQ(Crlf(CtlHead() +
                 "LOAD DATA\nINFILE 'emp.txt'\nINTO TABLE HR.EMP\n"
                 "(ID POSITION (1:11),\n \"FIRST NAME\" POSITION (13:32),\n"
                 " DOC_FILE FILLER,\n DOC LOBFILE (DOC_FILE) TERMINATED BY EOF POSITION (34:163),\n"
                 " PIC_FILE FILLER,\n PIC LOBFILE (PIC_FILE) TERMINATED BY EOF POSITION (165:294))\n"),
            Out("emp.ctl"));

  // LOBs inside the data file, or character LOBs converted: plain entries.
  Target(kDbmsOracle, "Oracle", kFormatTab);
  // The conversion concerns character objects, so DOC becomes a plain column while PIC keeps its
  // filler and file. The option stays set for the rest of this test, and the later steps depend on
  // that.
  options.clobConversionType = "VARCHAR2(4000)";
  Write();
  EXPECT_NE(std::string::npos, Out("emp.ctl").find("(ID,\r\n \"FIRST NAME\",\r\n DOC,\r\n PIC_FILE FILLER,\r\n"));
  options.lobsInFile = true;
  Write();
  EXPECT_NE(std::string::npos, Out("emp.ctl").find("(ID,\r\n \"FIRST NAME\",\r\n DOC,\r\n PIC)\r\n"));

  // A character LOB inside a CSV file is quoted there as other texts are; its binary
  // neighbour is hexadecimal text without quotes.
  Target(kDbmsOracle, "Oracle", kFormatCsv);
  Write();
  EXPECT_NE(std::string::npos, Out("emp.ctl").find("FIELDS TERMINATED BY ',' TRAILING NULLCOLS\r\n"
                                                   "(ID,\r\n \"FIRST NAME\" OPTIONALLY ENCLOSED BY '\"',\r\n"
                                                   " DOC OPTIONALLY ENCLOSED BY '\"',\r\n PIC)\r\n"));
  // The conversion set earlier still holds DOC in the data file, so it remains a quoted text. Just
  // the binary PIC goes back to a file of its own.
  options.lobsInFile = false;
  Write();
  EXPECT_NE(std::string::npos, Out("emp.ctl").find(" DOC OPTIONALLY ENCLOSED BY '\"',\r\n PIC_FILE FILLER"));

  // The filler of a LOB whose name holds what a field list reads as syntax is a plain name.
  source.columns.clear();
  Add("ID", SQL_INTEGER, 10, 11, 0);
  // The filler's name is made from the column's: letters become capitals, and the bracket, the
  // blank and the comma each become an underscore, then _FILE is added. The column itself keeps
  // its exact name in double quotes.
  AddLob("pic) BEGINDATA,x", SQL_LONGVARBINARY, 2, 0);
  Target(kDbmsOracle, "Oracle", kFormatTab);
  Write();
  EXPECT_NE(std::string::npos, Out("emp.ctl").find("(ID,\r\n PIC__BEGINDATA_X_FILE FILLER,\r\n \"pic) BEGINDATA,x\" "
                                                   "LOBFILE (PIC__BEGINDATA_X_FILE) TERMINATED BY EOF)\r\n"))
      << Out("emp.ctl");
}

// ----------------------------------------------------------------- format file

TEST_F(LoaderFiles, FormatFilePerFormat) {
  Add("ID", SQL_INTEGER, 10, 11, 0);
  Add("FIRST NAME", SQL_VARCHAR, 20, 20);
  Add("DOC", SQL_LONGVARCHAR, 100000, 100000);
  struct Case {
    OutFormat format;
    char delimiter;
    const char* want;
  };
  // The second line is the number of fields, and then each field has its line. The separator of a
  // field ends it, and the last one ends with the row's CR LF instead. DOC with its 100000
  // characters gets the length 0, while the short columns state their width.
  const Case cases[] = {
      {kFormatTab, '\t',
       "6.0\n3\n"
       "1      SQLCHAR      0       11     \"\\t\"      1      ID\n"
       "2      SQLCHAR      0       20     \"\\t\"      2      FIRST NAME\n"
       "3      SQLCHAR      0       0      \"\\r\\n\"    3      DOC\n"},
      {kFormatCsv, ';',
       "6.0\n3\n"
       "1      SQLCHAR      0       11     \";\"       1      ID\n"
       "2      SQLCHAR      0       20     \";\"       2      FIRST NAME\n"
       "3      SQLCHAR      0       0      \"\\r\\n\"    3      DOC\n"},
      {kFormatFix, ' ',
       "6.0\n3\n"
       "1      SQLCHAR      0       11               1      ID\n"
       "2      SQLCHAR      0       20               2      FIRST NAME\n"
       "3      SQLCHAR      0       0      \"\\r\\n\"    3      DOC\n"},
  };
  for (const Case& c : cases) {
    Target(kDbmsSqlServer, "Microsoft SQL Server", c.format, c.delimiter);
    Write();
    EXPECT_EQ(Crlf(c.want), Out("emp.fmt")) << c.format;
  }
  Target(kDbmsSqlServer, "Microsoft SQL Server", kFormatCsv, ';');
  Write();
  EXPECT_NE(std::string::npos, Out("emp.cmd").find("bcp.exe .HR.EMP in emp.txt -f emp.fmt -t; -r\\n -b1000"));
}

// The data file has no field for an excluded column, and neither has the target table.
TEST_F(LoaderFiles, FormatFileDescribesTheDataFileWithExcludedColumns) {
  // Four columns are described and two are written, so the fields are numbered 1 and 2 without
  // gaps. C takes the row end although D stands after it in the list, because D is excluded.
  Add("A", SQL_INTEGER, 10, 11);
  Add("B", SQL_VARCHAR, 5, 5);
  Add("C", SQL_VARCHAR, 7, 7);
  Add("D", SQL_VARCHAR, 9, 9);
  Exclude("B");
  Exclude("D");
  Target(kDbmsSqlServer, "Microsoft SQL Server", kFormatTab);
  Write();
  EXPECT_EQ(Crlf("6.0\n2\n"
                 "1      SQLCHAR      0       11     \"\\t\"      1      A\n"
                 "2      SQLCHAR      0       7      \"\\r\\n\"    2      C\n"),
            Out("emp.fmt"));
}

TEST_F(LoaderFiles, FormatFileLengthsOfLongDataAndShortTimestamps) {
  test::DescribeAs(source, kDbmsDb2);
  // The option shortens a timestamp to the 19 characters of date and time to the second. The TAB
  // file still states 26 as the length, and the FIX file below states 19. PIC and BIN get the
  // length 0 for their type, as their size of 100 is small.
  options.db2ShortTimestamp = true;
  Add("PIC", kSqlBlob, 100, 100);
  Add("TS", SQL_TYPE_TIMESTAMP, 26, 26);
  Add("BIN", SQL_LONGVARBINARY, 100, 100);
  Target(kDbmsSqlServer, "Microsoft SQL Server", kFormatTab);
  Write();
  EXPECT_EQ(Crlf("6.0\n3\n"
                 "1      SQLCHAR      0       0      \"\\t\"      1      PIC\n"
                 "2      SQLCHAR      0       26     \"\\t\"      2      TS\n"
                 "3      SQLCHAR      0       0      \"\\r\\n\"    3      BIN\n"),
            Out("emp.fmt"));
  // In a FIX file the length is the field's width.
  Target(kDbmsSqlServer, "Microsoft SQL Server", kFormatFix);
  Write();
  EXPECT_NE(std::string::npos, Out("emp.fmt").find("2      SQLCHAR      0       19               2      TS\r\n"));
}

TEST_F(LoaderFiles, EmptySchemaBcpTable) {
  TypicalColumns();
  options.emptySchema = true;
  table.outTableQualified = "EMP";
  // Both sections are written at once, because the fixture's settings are read a single time and
  // the second target would not see a later change.
  Ini("[mssql]\ndatabase=sales\n[sybase]\ndatabase=sales\n");
  for (DbmsKind target : {kDbmsSqlServer, kDbmsSybase}) {
    Target(target, "x", kFormatTab);
    Write();
    // With no schema its place in the three-part name stays empty, which gives two dots. With a
    // single dot BCP would take "sales" for the owner of the table.
    EXPECT_NE(std::string::npos, Out("emp.cmd").find("bcp.exe sales..EMP in emp.txt ")) << target;
  }
}

// ----------------------------------------------------------------- LOAD DATA file

TEST_F(LoaderFiles, LoadDataFilePerFormat) {
  TypicalColumns();
  struct Case {
    OutFormat format;
    char delimiter;
    const char* want;
  };
  // The data file is read by the client, described as written: UTF-8, CR LF row ends, the
  // escapes of TAB, the enclosure of CSV with an empty field as NULL, the positions of FIX.
  const std::string head = "LOAD DATA LOCAL INFILE 'emp.txt'\n INTO TABLE HR.EMP\n CHARACTER SET utf8mb4\n";
  const std::string tab = head + " FIELDS TERMINATED BY '\\t'\n ESCAPED BY '\\\\'\n LINES TERMINATED BY '\\r\\n'\n"
                          " (`ID`, `NAME`, `NOTE`, `BORN`, `AT`, `TS`, `CODE`)\n";
  // The fields go into variables first, since an empty one has to become NULL. For a text, one
  // blank gives SUBSTRING(' ', 2), which is the empty text, and two blanks give one. LENGTH counts
  // bytes, so a lone blank is not mistaken for an empty field, as a comparison with '' could do
  // under a collation that pads.
  const std::string csv = head + " FIELDS TERMINATED BY ','\n OPTIONALLY ENCLOSED BY '\"'\n ESCAPED BY ''\n"
                          " LINES TERMINATED BY '\\r\\n'\n (@f1, @f2, @f3, @f4, @f5, @f6, @f7)\n"
                          " SET `ID` = IF(LENGTH(@f1) = 0, NULL, @f1),\n"
                          // A text: one blank in quotes is the empty text, a blank-only one has a blank more.
                          "     `NAME` = IF(LENGTH(@f2) = 0, NULL, IF(LENGTH(TRIM(@f2)) = 0, SUBSTRING(@f2, 2), @f2)),\n"
                          "     `NOTE` = IF(LENGTH(@f3) = 0, NULL, IF(LENGTH(TRIM(@f3)) = 0, SUBSTRING(@f3, 2), @f3)),\n"
                          "     `BORN` = IF(LENGTH(@f4) = 0, NULL, @f4),\n"
                          "     `AT` = IF(LENGTH(@f5) = 0, NULL, @f5),\n     `TS` = IF(LENGTH(@f6) = 0, NULL, @f6),\n"
                          "     `CODE` = IF(LENGTH(@f7) = 0, NULL, IF(LENGTH(TRIM(@f7)) = 0, SUBSTRING(@f7, 2), @f7))\n";
  // Fields and lines end with the same characters, so a row arrives as one value in @row and is
  // cut up by start and width: NOTE is 251 characters from 34. Trailing blanks are the padding and
  // are trimmed. A field left empty becomes NULL, except for CODE, a NOT NULL text, which has no
  // NULLIF and stays an empty text.
  const std::string fix = head + " FIELDS TERMINATED BY '\\r\\n' ENCLOSED BY '' ESCAPED BY ''\n"
                          " LINES TERMINATED BY '\\r\\n'\n (@row)\n"
                          " SET `ID` = NULLIF(TRIM(TRAILING ' ' FROM SUBSTRING(@row, 1, 11)), BINARY ''),\n"
                          "     `NAME` = NULLIF(TRIM(TRAILING ' ' FROM SUBSTRING(@row, 13, 20)), BINARY ''),\n"
                          "     `NOTE` = NULLIF(TRIM(TRAILING ' ' FROM SUBSTRING(@row, 34, 251)), BINARY ''),\n"
                          "     `BORN` = NULLIF(TRIM(TRAILING ' ' FROM SUBSTRING(@row, 286, 10)), BINARY ''),\n"
                          "     `AT` = NULLIF(TRIM(TRAILING ' ' FROM SUBSTRING(@row, 297, 8)), BINARY ''),\n"
                          "     `TS` = NULLIF(TRIM(TRAILING ' ' FROM SUBSTRING(@row, 306, 26)), BINARY ''),\n"
                          "     `CODE` = TRIM(TRAILING ' ' FROM SUBSTRING(@row, 333, 3))\n";
  // The cases hold pointers into the three strings above, so those have to live as long as the
  // loop.
  const Case cases[] = {{kFormatTab, '\t', tab.c_str()}, {kFormatCsv, ',', csv.c_str()}, {kFormatFix, ' ', fix.c_str()}};
  // The data file is named relative to the output directory, whatever that is.
  options.outDir = dir.path() + "\\";
  for (const Case& c : cases) {
    Target(kDbmsMySql, "MySQL", c.format, c.delimiter);
    Write();
    EXPECT_EQ(Crlf(c.want), Out("emp.ldi")) << c.format;
  }
}

// PostgreSQL's COPY script: one \copy line with the table and its columns as the table
// script names them, the data file and its format (the text format for TAB; CSV with its
// delimiter, an unquoted empty field as NULL), the data UTF-8.
TEST_F(LoaderFiles, CopyScriptPerFormat) {
  TypicalColumns();
  const std::string head =
      "\\copy \"HR\".\"EMP\" (\"ID\", \"NAME\", \"NOTE\", \"BORN\", \"AT\", \"TS\", \"CODE\") FROM 'emp.txt' WITH ";
  // The text format already separates its fields with a TAB, so no delimiter is written for it. In
  // the last case the delimiter is an apostrophe, which has to be doubled inside its quotes and so
  // appears as four in a row.
  const struct {
    OutFormat format;
    char delimiter;
    std::string want;
  } cases[] = {
      {kFormatTab, '\t', head + "(FORMAT text, ENCODING 'UTF8')\n"},
      {kFormatCsv, ',', head + "(FORMAT csv, DELIMITER ',', NULL '', ENCODING 'UTF8')\n"},
      {kFormatCsv, '\'', head + "(FORMAT csv, DELIMITER '''', NULL '', ENCODING 'UTF8')\n"},
  };
  for (const auto& c : cases) {
    Target(kDbmsPostgres, "PostgreSQL", c.format, c.delimiter);
    Write();
    EXPECT_EQ(Crlf(c.want), Out("emp_copy.sql")) << c.format;
  }
}

// ----------------------------------------------------------------- FIX positions, DB2 LOBs

TEST_F(LoaderFiles, Db2MethodPositionsSkipExcludedColumnsAndFollowShortTimestamps) {
  // A fills 1 to 10 and a blank stands at 11. X is excluded and takes no room, so B follows at 12
  // to 16. The short form cuts the timestamp from 23 characters to 19, which gives 18 to 36.
  test::DescribeAs(source, kDbmsSqlServer);
  options.mssqlShortDatetime = true;
  Add("A", SQL_VARCHAR, 10, 10);
  Add("X", SQL_VARCHAR, 50, 50);
  Add("B", SQL_VARCHAR, 5, 5);
  Add("TS", SQL_TIMESTAMP, 23, 23);
  Exclude("X");
  Target(kDbmsDb2, "IBM DB2", kFormatFix);
  Write();
  EXPECT_NE(std::string::npos,
            Out("emp.cmd").find("db2 import from emp.txt of asc method L (1 10,12 16,18 36) commitcount 1000 insert into HR.EMP"));
}

TEST_F(LoaderFiles, Db2LobClauses) {
  Add("ID", SQL_INTEGER, 10, 11);
  AddLob("DOC", kSqlClob, 1);
  options.lobDir = "C:\\out\\lobs\\";
  struct Case {
    OutFormat format;
    char delimiter;
    long lobCounter;
    bool lobsInFile;
    const char* want;
  };
  // The clause for the large objects appears when at least one was written to a file and they are
  // not kept in the data file; a counter of 0 or lobsInFile drops it. Its lobsinfile word shares
  // one "modified by" with the delimiter, and a comma needs no coldel.
  const Case cases[] = {
      {kFormatCsv, ',', 2, false, "of del lobs from C:\\out\\lobs\\ modified by lobsinfile commitcount"},
      {kFormatCsv, ';', 2, false, "of del lobs from C:\\out\\lobs\\ modified by coldel; lobsinfile commitcount"},
      {kFormatTab, '\t', 1, false,
       "of del lobs from C:\\out\\lobs\\ modified by coldel0x09 chardel0x01 lobsinfile commitcount"},
      {kFormatCsv, ',', 0, false, "of del commitcount"},
      {kFormatCsv, ',', 2, true, "of del commitcount"},
  };
  for (const Case& c : cases) {
    Target(kDbmsDb2, "IBM DB2", c.format, c.delimiter);
    table.lobCounter = c.lobCounter;
    options.lobsInFile = c.lobsInFile;
    Write();
    EXPECT_NE(std::string::npos, Out("emp.cmd").find(std::string("db2 import from emp.txt ") + c.want)) << c.want;
  }
}

// ----------------------------------------------------------------- the data file's name

TEST_F(LoaderFiles, EveryLoadNamesTheDataFileWritten) {
  TypicalColumns();
  options.outTextFile = "data o'k.csv";
  struct Case {
    DbmsKind target;
    OutFormat format;
    const char* file;
    const char* want;
  };
  // Inside the quotes of a control or LOAD DATA file the apostrophe is doubled, while on the lines
  // of the command file it stands as it is. In the last case the format is INS, so the named file
  // is itself the script fed to the client.
  const Case cases[] = {
      {kDbmsDb2, kFormatCsv, "emp.cmd", "db2 import from data o'k.csv of del"},
      {kDbmsDb2, kFormatCsv, "emp.cmd", "rem db2 load from data o'k.csv of del"},
      {kDbmsOracle, kFormatCsv, "emp.ctl", "INFILE 'data o''k.csv'\r\n"},
      {kDbmsSqlServer, kFormatTab, "emp.cmd", " in data o'k.csv -f emp.fmt "},
      {kDbmsSybase, kFormatTab, "emp.cmd", " in data o'k.csv -c "},
      {kDbmsMySql, kFormatTab, "emp.ldi", "LOAD DATA LOCAL INFILE 'data o''k.csv'\r\n"},
      {kDbmsMySql, kFormatIns, "emp.cmd", "mysql.exe --default-character-set=utf8mb4 --show-warnings  < data o'k.csv > "},
  };
  for (const Case& c : cases) {
    Target(c.target, "x", c.format);
    Write();
    EXPECT_NE(std::string::npos, Out(c.file).find(c.want)) << c.want;
  }
  // An empty /OTF value names the usual file.
  options.outTextFile = "";
  Target(kDbmsMySql, "MySQL", kFormatTab);
  // Asks for the names directly, without writing: an empty value has to count as no name given, or
  // the data file would be called by an empty name.
  EXPECT_EQ("emp.txt", NameTableFiles(options, table.outFilesName).dataFile);
}

// ----------------------------------------------------------------- many columns

TEST_F(LoaderFiles, HundredsOfColumnsAreNeverCut) {
  constexpr int kColumns = 600;
  std::vector<std::string> names;
  for (int i = 0; i < kColumns; ++i) names.push_back(Format("COLUMN_WITH_A_LONG_NAME_%03d", i));
  for (const std::string& name : names) Add(name.c_str(), SQL_VARCHAR, 100, 100);
  // Each column takes 100 characters and a blank, so column i, counted from 0, starts at i * 101 +
  // 1. The last of the 600 runs from 60500 to 60599. Finding this pair with its closing bracket
  // shows that the list reached its end.
  const std::string lastPair = Format("%d %d)", (kColumns - 1) * 101 + 1, (kColumns - 1) * 101 + 100);

  Target(kDbmsDb2, "IBM DB2", kFormatFix);
  Write();
  const std::string cmd = Out("emp.cmd");
  EXPECT_NE(std::string::npos, cmd.find("method L (1 100,102 201,"));
  EXPECT_NE(std::string::npos, cmd.find(lastPair + " commitcount 1000 insert into HR.EMP\r\n"));
  // The commented LOAD line repeats the whole list, so it has to hold the full length as well.
  EXPECT_NE(std::string::npos, cmd.find(lastPair + " savecount 1000 insert into HR.EMP\r\n"));

  Target(kDbmsOracle, "Oracle", kFormatFix);
  Write();
  const std::string ctl = Out("emp.ctl");
  EXPECT_NE(std::string::npos, ctl.find(Format("\r\n %s POSITION (%d:%d))\r\n", names.back().c_str(),
                                               (kColumns - 1) * 101 + 1, (kColumns - 1) * 101 + 100)));

  Target(kDbmsSqlServer, "Microsoft SQL Server", kFormatTab);
  Write();
  const std::string fmt = Out("emp.fmt");
  EXPECT_EQ(0u, fmt.find("6.0\r\n600\r\n"));
  EXPECT_NE(std::string::npos, fmt.find("600    SQLCHAR      0       100    \"\\r\\n\"    600    " + names.back() + "\r\n"));
}

// ----------------------------------------------------------------- faults

TEST_F(LoaderFiles, CommandFileThatCannotBeCreated) {
  TypicalColumns();
  Target(kDbmsOracle, "Oracle", kFormatCsv);
  // A directory that cannot be made: its parent is a regular file.
  test::WriteFile(dir.File("blocker"), "");
  // Making a directory below a regular file fails with "Not a directory" for whatever user runs
  // the test, which a directory without write permission would not do for root.
  options.outDir = dir.path() + "\\blocker\\sub\\";
  std::string console = Write();
  EXPECT_NE(std::string::npos, console.find("\n\nError: Creating command file\nOS Error: Not a directory\n"))
      << console;
  EXPECT_EQ(std::vector<std::string>{"blocker"}, test::ListDir(dir.path()));
}

TEST_F(LoaderFiles, SideFileThatCannotBeCreatedLeavesTheCommandFileComplete) {
  TypicalColumns();
  struct Case {
    DbmsKind target;
    OutFormat format;
    const char* side;
    const char* error;
  };
  const Case cases[] = {
      {kDbmsOracle, kFormatCsv, "emp.ctl", "Creating control file for SQLLoader"},
      {kDbmsSqlServer, kFormatTab, "emp.fmt", "Creating format file for the BCP"},
      {kDbmsMySql, kFormatTab, "emp.ldi", "Creating LOAD DATA command file"},
  };
  for (const Case& c : cases) {
    // A directory under the final name keeps a file from being created there. It also works for
    // root, and the name is free again after the rmdir at the end of the loop.
    ASSERT_EQ(0, mkdir(dir.File(c.side).c_str(), 0777));
    Target(c.target, "x", c.format);
    std::string console = Write();
    // Compared as a whole, so there must be one message and no second one. It names the final path
    // of the side file.
    EXPECT_EQ("\n\nError: " + std::string(c.error) + "\nOS Error: Is a directory\n" + dir.File(c.side) + "\n", console);
    // The command files are complete, but without their side file they do not take their
    // place: nothing of the table stays.
    EXPECT_EQ(-1, lastPlaced);
    EXPECT_FALSE(FileExists(dir.File("emp.cmd")));
    EXPECT_FALSE(FileExists(dir.File("emp.sh")));
    rmdir(dir.File(c.side).c_str());
  }
}

// A full disk shows at the write: reported, not ignored, and the file never takes its name.
TEST_F(LoaderFiles, WriteFailuresAreReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TypicalColumns();
  Target(kDbmsOracle, "Oracle", kFormatCsv);
  // The files are written aside, under the name that marks them unfinished.
  auto aside = [&](const std::string& name) {
    // Builds the name used before the commit. The writers run inside this test, so the process
    // number in it is the test's own.
    return dir.File(".tavro-part-" + std::to_string(static_cast<long>(getpid())) + "-" + name);
  };
  // The link lets the file be opened and makes the writing fail, since /dev/full answers each
  // write with "No space left on device". This reaches the check after the writing, which the
  // tests above, stopped at creation, do not.
  ASSERT_EQ(0, symlink("/dev/full", aside("emp.cmd").c_str()));
  std::string console = Write();
  EXPECT_NE(std::string::npos, console.find("\n\nError: Writing command file\nOS Error: No space left on device\n"))
      << console;
  EXPECT_EQ(-1, lastPlaced);
  EXPECT_FALSE(FileExists(dir.File("emp.cmd")));
  EXPECT_FALSE(FileExists(dir.File("emp.ctl")));
  // Now the command file is written without trouble and the control file fails. This works because
  // the first run removed its own link: were it still there, the command file would fail again
  // with the other message.
  ASSERT_EQ(0, symlink("/dev/full", aside("emp.ctl").c_str()));
  console = Write();
  EXPECT_EQ("\n\nError: Writing control file for SQLLoader\nOS Error: No space left on device\n" + dir.File("emp.ctl") + "\n",
            console);
  // The finished command file must not be placed either, since it would call SQL*Loader with a
  // control file that does not exist.
  EXPECT_EQ(-1, lastPlaced);
  EXPECT_FALSE(FileExists(dir.File("emp.ctl")));
  EXPECT_FALSE(FileExists(dir.File("emp.cmd")));
  EXPECT_EQ(std::vector<std::string>{"tavro.log"}, test::ListDir(dir.path())) << "nothing is left aside";
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// The shell script: every value from the settings is one shell word whatever it holds, the
// file is its owner's alone (and executable) when it carries a password, also when replaced,
// and an unknown task word prints the usage and ends with status 2.
TEST_F(LoaderFiles, ShellScriptQuotesSettingsAndStopsOnUnknownWords) {
  Target(kDbmsMySql, "MySQL", kFormatTab);
  TypicalColumns();
  WriteFile(dir.File("emp.sh"), "old");
  chmod(dir.File("emp.sh").c_str(), 0644);
  // The bin setting is written with backslashes and a blank, and has to come out as the one quoted
  // word '/opt/my sql/mysql'. The password holds an apostrophe, a blank and a $(x), and the
  // database holds a semicolon, so each would change the command if it were not quoted.
  Ini("[mysql]\nbin=\\opt\\my sql\nuser=me\npwd=a'b $(x)\ndatabase=d;b\n");
  Write();
  const std::string sh = Out("emp.sh");
  // Within single quotes the shell expands nothing, so $(x) stays text. The apostrophe cannot
  // stand there: the quote is closed, \\' adds it, and a new quote is opened. The word --user=me
  // holds nothing special and is left without quotes.
  EXPECT_NE(std::string::npos,
            sh.find("\nimport_data() {\n  echo 'Importing data using the MySQL LOAD DATA INFILE command'\n"
                    "  load_output=$('/opt/my sql/mysql' --default-character-set=utf8mb4 --show-warnings --local-infile=1 "
                    "--user=me '--password=a'\\''b $(x)' 'd;b' < emp.ldi)\n"))
      << sh;
  EXPECT_NE(std::string::npos,
            sh.find("\n  loaded=$('/opt/my sql/mysql' --default-character-set=utf8mb4 --show-warnings --user=me "
                    "'--password=a'\\''b $(x)' --batch --skip-column-names 'd;b' -e 'SELECT COUNT(*) FROM HR.EMP')\n"))
      << sh;
  // The command file needs CR LF, but in the shell a CR would count as part of the last word on
  // its line.
  EXPECT_EQ(std::string::npos, sh.find('\r'));
  struct stat st;
  ASSERT_EQ(0, stat(dir.File("emp.sh").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);
  // Run through the real shell, which also shows that the quoting leaves a script it can read. The
  // unknown word stops it before a client is called, so MySQL need not be installed.
  test::RunResult r = test::RunProgram("/bin/sh", dir.path(), {"emp.sh", "nonsense"});
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.out.find("Unknown task: nonsense")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\tsh emp.sh import\n")) << r.out;
}

}  // namespace
}  // namespace tavro
