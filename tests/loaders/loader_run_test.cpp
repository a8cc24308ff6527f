// The loader files as the built tavro writes them after a real export: the load commands
// name the data file actually written, and the FIX positions they describe cut the rows of
// that data file into its values; passwords reach the command file and nothing else.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "export/export_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

using Positions = std::vector<std::pair<size_t, size_t>>;

// The "POSITION (a:b)" ranges of a control file, in order.
Positions ControlPositions(const std::string& ctl) {
  Positions out;
  std::regex re("POSITION \\((\\d+):(\\d+)\\)");
  for (auto it = std::sregex_iterator(ctl.begin(), ctl.end(), re); it != std::sregex_iterator(); ++it) {
    out.emplace_back(std::stoul((*it)[1]), std::stoul((*it)[2]));
  }
  return out;
}

// The pairs of a DB2 "method L (a b,c d) " text.
Positions MethodPositions(const std::string& cmd) {
  Positions out;
  size_t at = cmd.find("method L (");
  if (at == std::string::npos) return out;
  std::string list = cmd.substr(at + 10, cmd.find(')', at) - at - 10);
  std::regex re("(\\d+) (\\d+)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), re); it != std::sregex_iterator(); ++it) {
    out.emplace_back(std::stoul((*it)[1]), std::stoul((*it)[2]));
  }
  return out;
}

std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The values of the first row of a FIX data file, cut at the positions.
std::vector<std::string> CutFirstRow(const std::string& data, const Positions& positions) {
  std::string row = data.substr(0, data.find("\r\n"));
  std::vector<std::string> values;
  for (const auto& [first, last] : positions) {
    if (last > row.size()) return {"(row shorter than " + std::to_string(last) + ": " + row + ")"};
    values.push_back(TrimRightBlanks(row.substr(first - 1, last - first + 1)));
  }
  if (!positions.empty() && positions.back().second != row.size()) values.push_back("(row longer)");
  return values;
}

class LoaderRunTest : public ::testing::Test {
 protected:
  LoaderRunTest() : odbc_(dir_.path()) { mkdir(dir_.File("out").c_str(), 0777); }
  std::string Out(const std::string& name) const { return ReadFile(dir_.File("out/" + name)); }

  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_F(LoaderRunTest, RealSourcesLoadsNameTheDataFileAndItsPositions) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  const std::vector<std::string> wantRow = {"1", "plain", "ab"};
  for (const RealSource& source : RealSources()) {
    for (const char* target : {"DB2", "Oracle", "MSSQL", "Sybase", "MySQL"}) {
      RunResult r = RunTavro(dir_.path(),
                             Join(ConnectArgs(source), {"/DIR=out", "/T=exp_text", std::string("/TARGET=") + target,
                                                        "/OF=FIX", "/OTF=text.dat"}),
                             odbc_.env());
      const std::string what = source.dsn + " " + target;
      ASSERT_EQ(0, r.status) << what << r.out;
      ASSERT_TRUE(FileExists(dir_.File("out/text.dat"))) << what;
      EXPECT_FALSE(FileExists(dir_.File("out/exp_text.txt"))) << what;
      const std::string cmd = Out("exp_text.cmd");
      const std::string data = Out("text.dat");
      if (std::string(target) == "DB2") {
        EXPECT_TRUE(Contains(cmd, "db2 import from text.dat of asc method L (")) << what << cmd;
        EXPECT_EQ(wantRow, CutFirstRow(data, MethodPositions(cmd))) << what << cmd;
      } else if (std::string(target) == "Oracle") {
        const std::string ctl = Out("exp_text.ctl");
        EXPECT_TRUE(Contains(ctl, "INFILE 'text.dat'\r\n")) << what;
        EXPECT_EQ(wantRow, CutFirstRow(data, ControlPositions(ctl))) << what << ctl;
      } else if (std::string(target) == "MySQL") {
        EXPECT_EQ(0u, Out("exp_text.ldi").find("LOAD DATA LOCAL INFILE 'text.dat'\r\n")) << what;
      } else {
        EXPECT_TRUE(Contains(cmd, " in text.dat -")) << what << cmd;
      }
    }
  }
}

const char* const kSqlServerFixture = R"(
dbms_name Microsoft SQL Server
dbms_version 15.00.2000

statement select ID, TS, NOTE from T2
column ID type=SQL_INTEGER size=10 nullable=0
column TS type=SQL_TYPE_TIMESTAMP size=23 digits=3
column NOTE type=SQL_VARCHAR size=10
row 7, "2001-12-12 10:11:00.000", "note"
)";

// Short timestamps make the field 19 wide in the data file; the positions follow, and the
// passwords of the settings stay out of the console and the log.
TEST_F(LoaderRunTest, ScriptedSqlServerSourceShortTimestampsAndSecrets) {
  WriteFile(dir_.File("mssql.fixture"), kSqlServerFixture);
  odbc_.AddTestDsn("mssql", dir_.File("mssql.fixture"));
  WriteFile(dir_.File("tavro.ini"),
            "[mssql]\nshort_datetime=YES\nuser=sa\npwd=Mss%1Secret\n"
            "[oracle]\nuser=scott\npwd=OraSecret\n[db2]\ndatabase=SAMPLE\npwd=Db2Secret\n");
  const std::vector<std::string> wantRow = {"7", "2001-12-12 10:11:00", "note"};
  struct Case {
    const char* target;
    const char* secret;
  };
  for (const Case& c : {Case{"Oracle", "OraSecret"}, Case{"DB2", "Db2Secret"}, Case{"MSSQL", "Mss%%1Secret"}}) {
    RunResult r = RunTavro(dir_.path(),
                           {"/D=mssql", "/DIR=out", "/S=select ID, TS, NOTE from T2",
                            std::string("/TARGET=") + c.target, "/OF=FIX"},
                           odbc_.env());
    ASSERT_EQ(0, r.status) << c.target << r.out;
    const std::string cmd = Out("t2.cmd");
    const std::string data = Out("t2.txt");
    if (std::string(c.target) == "Oracle") {
      EXPECT_EQ(wantRow, CutFirstRow(data, ControlPositions(Out("t2.ctl")))) << Out("t2.ctl");
    } else if (std::string(c.target) == "DB2") {
      EXPECT_EQ(wantRow, CutFirstRow(data, MethodPositions(cmd))) << cmd;
    } else {
      EXPECT_TRUE(Contains(Out("t2.fmt"), "2      SQLCHAR      0       19               2      TS\r\n")) << Out("t2.fmt");
    }
    EXPECT_TRUE(Contains(cmd, c.secret)) << cmd;
    struct stat st {};
    ASSERT_EQ(0, stat(dir_.File("out/t2.cmd").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777) << c.target;
    const std::string log = Out("tavro.log");
    for (const char* secret : {"OraSecret", "Db2Secret", "Secret"}) {
      EXPECT_FALSE(Contains(r.out, secret)) << r.out;
      EXPECT_FALSE(Contains(log, secret)) << log;
    }
  }
}

// A catalog table whose name holds line breaks and the batch interpreter's characters: every
// generated script keeps the name inside its comment, message or quoted word, so running the
// shell script starts nothing of the name, and the SQL script's heading stays one comment.
TEST_F(LoaderRunTest, TableNamesWithLineBreaksAndMetacharactersStartNothing) {
  const std::string db = dir_.File("names.db");
  odbc_.AddSqliteDsn("names_sqlite", db);
  const std::string name = "nl\ntouch pwned_1\nEOF\ntouch pwned_2 & x";
  {
    OdbcSession s(odbc_, "names_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.Execute("create table \"" + name + "\" (id integer)")) << s.error();
    ASSERT_TRUE(s.Execute("insert into \"" + name + "\" values (7)")) << s.error();
  }
  RunResult r = RunTavro(dir_.path(), {"/D=names_sqlite", "/T=nl%", "/TARGET=ORACLE", "/DIR=out"}, odbc_.env());
  ASSERT_EQ(0, r.status) << r.out;
  // The file names take the name on one line too.
  const std::string base = "nl_touch_pwned_1_eof_touch_pwned_2_&_x";
  const std::string ddl = Out(base + "_ddl.sql");
  EXPECT_EQ(0u, ddl.find("-- DDL scripts file for the table \"NL TOUCH PWNED_1 EOF TOUCH PWNED_2 & X\" for Oracle "
                         "database\n-- Tavro"))
      << ddl;
  const std::string cmd = Out(base + ".cmd");
  EXPECT_NE(std::string::npos, cmd.find("\r\necho Migrating the table nl touch pwned_1 EOF touch pwned_2 ^& x into Oracle\r\n"))
      << cmd;
  EXPECT_NE(std::string::npos, cmd.find("\r\nsqlplus.exe @nl_touch_pwned_1_eof_touch_pwned_2_^&_x_ddl.sql\r\n")) << cmd;
  RunResult sh = RunProgram("/bin/sh", dir_.File("out"), {base + ".sh", "nonsense"});
  EXPECT_EQ(2, sh.status) << sh.out;
  // The run's script names the table in its messages and words alike.
  RunResult move = RunProgram("/bin/sh", dir_.File("out"), {"tavro_move.sh", "nonsense"});
  EXPECT_EQ(2, move.status) << move.out;
  EXPECT_TRUE(Contains(ReadFile(dir_.File("out/tavro_move.cmd")),
                       "\r\necho Table nl touch pwned_1 EOF touch pwned_2 ^& x: creating the table\r\n"));
  EXPECT_FALSE(FileExists(dir_.File("out/pwned_1")));
  EXPECT_FALSE(FileExists(dir_.File("out/pwned_2")));
}

// A command file, shell script or side file that cannot be made (a folder holds its name)
// fails the table: the run does not end as a success with a table nobody can load.
TEST_F(LoaderRunTest, ALoaderFileThatCannotBeCreatedFailsTheTable) {
  const std::string db = dir_.File("plain.db");
  odbc_.AddSqliteDsn("plain_sqlite", db);
  {
    OdbcSession s(odbc_, "plain_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"create table people (id integer)", "insert into people values (1)"})) << s.error();
  }
  struct Case {
    const char* file;
    const char* target;
    const char* error;
  };
  const Case cases[] = {
      {"people.sh", "MySQL", "Creating shell script\nOS Error: Is a directory\n"},
      {"people.cmd", "DB2", "Creating command file\nOS Error: Is a directory\n"},
      {"people.ldi", "MySQL", "Creating LOAD DATA command file\nOS Error: Is a directory\n"},
      {"people.ctl", "Oracle", "Creating control file for SQLLoader\nOS Error: Is a directory\n"},
      {"people.fmt", "MSSQL", "Creating format file for the BCP\nOS Error: Is a directory\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string cwd = dir_.File("f" + std::to_string(++n));
    ASSERT_EQ(0, mkdir(cwd.c_str(), 0755));
    ASSERT_EQ(0, mkdir((cwd + "/out").c_str(), 0755));
    ASSERT_EQ(0, mkdir((cwd + "/out/" + c.file).c_str(), 0755));
    RunResult r = RunTavro(cwd, {"/D=plain_sqlite", "/T=people", std::string("/TARGET=") + c.target, "/DIR=out"},
                           odbc_.env());
    EXPECT_EQ(255, r.status) << c.file << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\n\nError: " + std::string(c.error))) << c.file << "\n" << r.out;
  }
}

// [mysql] database=--execute=system ... reaches the MySQL client as the name of a database
// (which it does not find), never as an option that runs a command in place of the load.
TEST_F(LoaderRunTest, AMysqlDatabaseSettingNeverRunsACommand) {
  REQUIRE_REAL_SOURCES();
  const std::string db = dir_.File("plain.db");
  odbc_.AddSqliteDsn("plain_sqlite", db);
  {
    OdbcSession s(odbc_, "plain_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"create table people (id integer)", "insert into people values (1)"})) << s.error();
  }
  WriteFile(dir_.File("tavro.ini"), "[mysql]\ndatabase=--execute=system touch pwned\n");
  RunResult r = RunTavro(dir_.path(), {"/D=plain_sqlite", "/T=people", "/TARGET=MySQL", "/DIR=out"}, odbc_.env());
  ASSERT_EQ(0, r.status) << r.out;
  const std::string home = MakeMariaClientHome(dir_.File("home"));
  for (const char* task : {"ddl", "import"}) {
    RunResult load = RunProgram("/bin/sh", dir_.File("out"), {"people.sh", task}, {{"HOME", home}});
    EXPECT_NE(0, load.status) << task << "\n" << load.out;
    EXPECT_NE(std::string::npos, load.out.find("--execute=system touch pwned")) << task << "\n" << load.out;
    EXPECT_FALSE(FileExists(dir_.File("out/pwned"))) << task;
  }
}

// Where a text from after a line break starts a line of a file: the file's name and the
// marker, for each occurrence of marker right after CR, LF, another control character or a
// Unicode line break.
std::vector<std::string> LinesStartingWith(const std::string& dir, const std::string& marker) {
  std::vector<std::string> found;
  for (const std::string& name : ListDir(dir)) {
    if (name == "tavro.log") continue;
    const std::string text = ReadFile(dir + "/" + name);
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
      const unsigned char before = at > 0 ? static_cast<unsigned char>(text[at - 1]) : '\n';
      const bool control = (before < 0x20 && before != '\t') || before == 0x7f;
      const bool unicode = (before == 0x85 && at >= 2 && static_cast<unsigned char>(text[at - 2]) == 0xc2) ||
                           ((before == 0xa8 || before == 0xa9) && at >= 3 &&
                            static_cast<unsigned char>(text[at - 3]) == 0xe2);
      if (control || unicode) found.push_back(name + ": " + text.substr(at, text.find_first_of("\r\n", at) - at));
    }
  }
  return found;
}

// Catalog names (table, columns, index, key and check names) and catalog texts (a default
// and a check that are not carried, an expression index) holding CR, LF, a vertical tab and a
// Unicode line separator: every writer of every target, in one file or three, keeps each of
// them on its line, so no line of any script or side file starts with what follows a break.
TEST_F(LoaderRunTest, CatalogTextsWithLineBreaksStayOnTheirLinesInEveryScript) {
  const std::string table = "t\n\\! touch PWNED_T";
  const std::string id = "id\r\nPWNED_ID";
  const std::string col = "c\vPWNED_C";
  const std::string text = "d\xE2\x80\xA8PWNED_D";
  // The INSERT data file takes no large objects: its source has none.
  for (const bool withLob : {true, false}) {
    const std::string dsn = withLob ? "hostile_sqlite" : "hostile_ins_sqlite";
    odbc_.AddSqliteDsn(dsn, dir_.File(dsn + ".db"));
    OdbcSession s(odbc_, dsn);
    ASSERT_TRUE(s.ok()) << s.error();
    std::vector<std::string> statements = {
        "create table \"" + table + "\" (\"" + id + "\" integer primary key, \"" + col +
            "\" varchar(10) default (abs(-3)), \"" + text + "\" varchar(20) default 'a\nPWNED_DEFAULT' "
            "constraint \"ck\nPWNED_CK\" check (\"" + text + "\" <> 'x\nPWNED_LITERAL'), "
            "ref integer constraint \"fk\nPWNED_FK\" references \"" + table + "\" (\"" + id + "\"), "
            "constraint \"uq\nPWNED_UQ\" unique (ref))",
        "create index \"ix\nPWNED_IX\" on \"" + table + "\" (\"" + col + "\")",
        "create index \"ex\nPWNED_EX\" on \"" + table + "\" (abs(ref))",
        "insert into \"" + table + "\" values (1, 'a', 'b', null)",
        "create view \"v\nPWNED_V\" as select 1 as one",
        "create view plain_v as select\n  2 as two",
    };
    if (withLob) {
      // An index on a large-object column: named in a "not carried" note where the target
      // cannot index one.
      statements.push_back("alter table \"" + table + "\" add column \"n\nPWNED_N\" text");
      statements.push_back("create index \"nx\nPWNED_NX\" on \"" + table + "\" (\"n\nPWNED_N\")");
    }
    ASSERT_TRUE(s.ExecuteAll(statements)) << s.error();
  }
  struct Case {
    const char* target;
    const char* onefile;
    const char* format;
  };
  const Case cases[] = {
      {"DB2", "yes", "CSV"},   {"DB2", "no", "FIX"},   {"Oracle", "yes", "CSV"}, {"Oracle", "no", "TAB"},
      {"MSSQL", "yes", "TAB"}, {"MSSQL", "no", "CSV"}, {"Sybase", "no", "TAB"},  {"Sybase", "yes", "INS"},
      {"MySQL", "yes", "TAB"}, {"MySQL", "no", "CSV"}, {"MySQL", "no", "INS"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string cwd = dir_.File("run" + std::to_string(++n));
    ASSERT_EQ(0, mkdir(cwd.c_str(), 0755));
    WriteFile(cwd + "/tavro.ini", std::string("[ddl]\nuse_constraint_names=yes\nonefile_for_ddl=") + c.onefile + "\n");
    const bool ins = std::string(c.format) == "INS";
    RunResult r = RunTavro(cwd, {ins ? "/D=hostile_ins_sqlite" : "/D=hostile_sqlite", "/T=t%",
                                 std::string("/TARGET=") + c.target, std::string("/OF=") + c.format, "/DIR=out"},
                           odbc_.env());
    const std::string what = std::string(c.target) + " onefile=" + c.onefile + " " + c.format;
    ASSERT_EQ(0, r.status) << what << "\n" << r.out;
    const std::vector<std::string> files = ListDir(cwd + "/out");
    EXPECT_LE(4u, files.size()) << what;
    const std::vector<std::string> found = LinesStartingWith(cwd + "/out", "PWNED");
    EXPECT_TRUE(found.empty()) << what << "\n" << ::testing::PrintToString(found);
    // The names are there, each on one line.
    std::string all;
    for (const std::string& f : files) all += ReadFile(cwd + "/out/" + f);
    for (const char* name : {"PWNED_T", "PWNED_ID", "PWNED_C", "PWNED_D", "PWNED_IX", "PWNED_NX"}) {
      if (ins && std::string(name).find("PWNED_NX") != std::string::npos) continue;
      EXPECT_NE(std::string::npos, all.find(name)) << what << " " << name;
    }
    if (std::string(c.target) == "Oracle") {
      EXPECT_NE(std::string::npos, all.find("\n-- Index nx PWNED_NX not carried: ")) << what;
      EXPECT_NE(std::string::npos, all.find("\n-- Default of column c PWNED_C not carried: abs(-3)\n")) << what;
    }
    RunResult sh = RunProgram("/bin/sh", cwd + "/out", {"t_\\!_touch_pwned_t.sh", "nonsense"});
    EXPECT_EQ(2, sh.status) << what << "\n" << sh.out;
    EXPECT_FALSE(FileExists(cwd + "/out/PWNED_T")) << what;
  }
  // The view scripts: a definition is the source's own SQL and keeps its lines; one whose
  // quoted name holds a line break gets no script, and the step says so.
  const std::string cwd = dir_.File("views");
  ASSERT_EQ(0, mkdir(cwd.c_str(), 0755));
  RunResult r = RunTavro(cwd, {"/D=hostile_sqlite", "/V=%v%", "/DIR=out"}, odbc_.env());
  EXPECT_NE(std::string::npos,
            r.out.find("...Failed\n\nError: View v PWNED_V: its definition holds a line break inside a quoted name or "
                       "text; no script is written for it.\n"))
      << r.out;
  EXPECT_NE(std::string::npos, ReadFile(cwd + "/out/plain_v.sql").find("CREATE VIEW plain_v as select\n  2 as two"));
  EXPECT_TRUE(LinesStartingWith(cwd + "/out", "PWNED").empty());
}

// When the run's command scripts are written and under which name: /MOVE, [common]
// move_script, a table of the same name giving way, and no scripts for a list-only run, a run
// without target or a run that stopped at a failed table.
TEST_F(LoaderRunTest, TheRunsScriptsTakeTheirNameAndOnlyWholeRuns) {
  const std::string db = dir_.File("move.db");
  odbc_.AddSqliteDsn("move_sqlite", db);
  {
    OdbcSession s(odbc_, "move_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.Execute("create table tavro_move (id integer)")) << s.error();
    ASSERT_TRUE(s.Execute("create table other (id integer)")) << s.error();
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* ini;
    int status;
    std::vector<std::string> files;    // of the output directory that must exist
    std::vector<std::string> missing;  // and must not
  };
  const std::vector<Case> cases = {
      {"/MOVE", {"/T=other", "/TARGET=MySQL", "/MOVE=whole"}, "", 0, {"whole.sh", "whole.cmd"}, {"tavro_move.sh"}},
      {"settings", {"/T=other", "/TARGET=MySQL"}, "[common]\nmove_script=from_ini\n", 0, {"from_ini.sh", "from_ini.cmd"},
       {"tavro_move.sh"}},
      {"a table of the same name", {"/T=tavro_move,other", "/TARGET=MySQL"}, "", 0,
       {"tavro_move.sh", "tavro_move.cmd", "tavro_move_2.sh", "tavro_move_2.txt"}, {}},
      {"list only", {"/T=%", "/TARGET=MySQL", "/TABLST"}, "", 0, {"tavro.lst"}, {"tavro_move.sh", "tavro_move.cmd"}},
      {"no target", {"/T=other"}, "", 0, {"other.txt"}, {"tavro_move.sh", "tavro_move.cmd"}},
      {"a failed table", {"/T=other,nosuch", "/TARGET=MySQL"}, "", 255, {"other.sh"}, {"tavro_move.sh", "tavro_move.cmd"}},
      {"a failed table under /NSTOP", {"/T=nosuch,other", "/TARGET=MySQL", "/NSTOP"}, "", 1,
       {"tavro_move.sh", "tavro_move.cmd"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string work = dir_.File(std::string("name_") + std::to_string(&c - cases.data()));
    mkdir(work.c_str(), 0777);
    WriteFile(work + "/tavro.ini", c.ini);
    RunResult r = RunTavro(work, Join({"/D=move_sqlite", "/DIR=out"}, c.args), odbc_.env());
    EXPECT_EQ(c.status, r.status) << r.out;
    for (const std::string& f : c.files) EXPECT_TRUE(FileExists(work + "/out/" + f)) << f;
    for (const std::string& f : c.missing) EXPECT_FALSE(FileExists(work + "/out/" + f)) << f;
    if (std::string(c.what) == "a table of the same name") {
      EXPECT_TRUE(Contains(r.out, "\nOutput files of tavro_move are named tavro_move_2: tavro_move is taken by the "
                                  "command scripts of the run"))
          << r.out;
      const std::string move = ReadFile(work + "/out/tavro_move.sh");
      EXPECT_TRUE(Contains(move, "sh ./tavro_move_2.sh import")) << move;
      EXPECT_TRUE(Contains(move, "sh ./other.sh import")) << move;
    }
    if (std::string(c.what) == "a failed table under /NSTOP") {
      // The scripts move what the run exported and then say what is missing: like the run,
      // they do not end as a success.
      const std::string fakes = work + "/fakes";
      mkdir(fakes.c_str(), 0755);
      WriteFile(fakes + "/mysql", "#!/bin/sh\ncase \"$*\" in *'COUNT(*)'*) echo 0 ;; esac\nexit 0\n");
      chmod((fakes + "/mysql").c_str(), 0755);
      KeyValues env = odbc_.env();
      env.emplace_back("PATH", fakes + ":/usr/bin:/bin");
      RunResult move = RunProgram("/bin/sh", work + "/out", {"tavro_move.sh", "all"}, env);
      EXPECT_EQ(1, move.status) << move.out;
      EXPECT_TRUE(Contains(move.out, "Table other: importing data\n")) << move.out;
      EXPECT_TRUE(Contains(move.out, "\nTable nosuch: not in this script, its export failed\n")) << move.out;
      const std::string cmd = ReadFile(work + "/out/tavro_move.cmd");
      EXPECT_TRUE(Contains(cmd, "\r\necho Table nosuch: not in this command file, its export failed\r\nexit /b 1\r\n"))
          << cmd;
    }
  }
}

// Stand-ins for the utilities of the targets that cannot run here: each exits 0, and one
// asked for a row count (on its command line or its standard input) prints $FAKE_ROWS
// among blanks, as the real ones print it.
void WriteFakeUtilities(const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  for (const char* name : {"db2", "sqlplus", "sqlldr", "sqlcmd", "bcp", "isql"}) {
    const std::string path = dir + "/" + name;
    WriteFile(path,
              "#!/bin/sh\ninput=\nif [ ! -t 0 ]; then input=$(cat); fi\n"
              "case \"$* $input\" in *'count(*)'*|*'COUNT(*)'*) printf '\\n   %s  \\n\\n' \"$FAKE_ROWS\" ;; esac\n"
              "exit 0\n");
    chmod(path.c_str(), 0755);
  }
}

// For every target the table's script and the run's script count the rows after the load
// with the target's own client, read the count out of its output, and stop with status 3
// naming the table and both counts when they differ; every script is valid shell.
TEST_F(LoaderRunTest, EveryTargetsScriptsCompareTheRowsLoaded) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  RealSource sqlite;
  for (const RealSource& source : RealSources()) {
    if (source.dsn == kSqliteDsn) sqlite = source;
  }
  const std::string fakes = dir_.File("fakes");
  WriteFakeUtilities(fakes);
  KeyValues env = odbc_.env();
  env.emplace_back("PATH", fakes + ":/usr/bin:/bin");
  struct Target {
    const char* name;
    const char* dialect;
  };
  for (const Target& t : {Target{"DB2", "db2"}, Target{"Oracle", "oracle"}, Target{"MSSQL", "tsql"},
                          Target{"Sybase", "tsql"}}) {
    const char* target = t.name;
    for (const char* oneFile : {"YES", "NO"}) {
      const std::string what = std::string(target) + " onefile_for_ddl=" + oneFile;
      const std::string work = dir_.File(std::string("rows_") + target + oneFile);
      mkdir(work.c_str(), 0777);
      WriteFile(work + "/tavro.ini", std::string("[ddl]\nonefile_for_ddl=") + oneFile + "\n");
      RunResult r = RunTavro(work, Join(ConnectArgs(sqlite), {"/T=mv_%", std::string("/TARGET=") + target, "/DIR=out"}),
                             odbc_.env());
      ASSERT_EQ(0, r.status) << what << r.out;
      // The step files of the run's script parse in the target's dialect (they are the
      // same in both modes).
      std::vector<std::string> steps;
      for (const std::string& file : ListDir(work + "/out")) {
        for (const char* suffix : {"_create.sql", "_keys.sql", "_fkeys.sql", "_index.sql"}) {
          const size_t n = std::strlen(suffix);
          if (file.size() > n && file.compare(file.size() - n, n, suffix) == 0) steps.push_back(work + "/out/" + file);
        }
        if (file.size() < 3 || file.compare(file.size() - 3, 3, ".sh") != 0) continue;
        RunResult syntax = RunProgram("/bin/sh", work + "/out", {"-n", file});
        EXPECT_EQ(0, syntax.status) << what << " " << file << syntax.out;
      }
      EXPECT_EQ(32u, steps.size()) << what;
      if (std::string(oneFile) == "YES") {
        ToolResult parsed = ParseWithSqlfluff(t.dialect, steps);
        EXPECT_EQ(0, parsed.status) << what << parsed.output;
      }
      KeyValues three = env;
      three.emplace_back("FAKE_ROWS", "3");
      RunResult table = RunProgram("/bin/sh", work + "/out", {"mv_country.sh", "all"}, three);
      EXPECT_EQ(0, table.status) << what << table.out;
      table = RunProgram("/bin/sh", work + "/out", {"mv_store.sh", "import"}, three);
      EXPECT_EQ(3, table.status) << what << table.out;
      EXPECT_TRUE(Contains(table.out, "Table mv_store: 2 rows exported, 3 rows in the target\n")) << what << table.out;
      // The run's script gets as far as the first table of two rows.
      RunResult move = RunProgram("/bin/sh", work + "/out", {"tavro_move.sh", "all"}, three);
      EXPECT_EQ(3, move.status) << what << move.out;
      EXPECT_TRUE(Contains(move.out, "Table mv_employee: importing data\n")) << what << move.out;
      EXPECT_TRUE(Contains(move.out, "Stopped at table mv_store, step import (status 3)\n")) << what << move.out;
    }
  }
}

}  // namespace
}  // namespace tavro::test
