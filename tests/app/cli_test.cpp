// The program as a user meets it: banner, usage, option errors, settings file, connection,
// console and log.
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "support/harness.h"

namespace tavro::test {
namespace {

const char* const kBanner =
    "\nTavro Pro 2.9.2 - Database migration and movement tool. Release on Dec 12, 2001\n";

class CliTest : public ::testing::Test {
 protected:
  CliTest() : odbc_(dir_.path()) {
    db_ = dir_.File("cli.db");
    odbc_.AddSqliteDsn("cli_sqlite", db_);
    OdbcSession s(odbc_, "cli_sqlite");
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s.Execute("create table people (id integer, name varchar(20))")) << s.error();
  }
  RunResult Run(const std::vector<std::string>& args) { return RunTavro(dir_.path(), args, odbc_.env()); }

  TempDir dir_;
  OdbcConfig odbc_;
  std::string db_;
};

TEST_F(CliTest, NoArgumentsShowsUsageAndWaitsForNothingWithoutTerminal) {
  RunResult r = Run({});
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(0u, r.out.find(kBanner)) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\n\nUsage: Tavro.exe /D=DataSourceName [/U=UserName][/P=Password]\n"));
  EXPECT_NE(std::string::npos, r.out.find("\t/LOG    - Logging information file name (default tavro.log)\n"));
  EXPECT_EQ(std::string::npos, r.out.find("/TRACE"));
  const std::string prompt = "\nPress any key to continue...";
  EXPECT_EQ(r.out.size() - prompt.size(), r.out.rfind(prompt));
  EXPECT_FALSE(FileExists(dir_.File("tavro.log")));

  RunResult keyed = RunTavro(dir_.path(), {}, odbc_.env(), "k");
  EXPECT_EQ(255, keyed.status);
}

// On a terminal the usage text waits for one key, read without echo; Ctrl-C is such a key
// too and the terminal gets its settings back.
TEST_F(CliTest, UsageWaitsForOneKeyOnATerminal) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir_.path().c_str()) != 0) _exit(127);
    std::string exe = TavroExe();
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunTimeoutSeconds);
  auto beforeDeadline = [&] { return std::chrono::steady_clock::now() < deadline; };
  std::string out;
  // Everything up to the prompt, then until the terminal is in its no-echo state.
  while (out.find("Press any key to continue...") == std::string::npos && beforeDeadline()) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
  }
  termios t{};
  while (tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0 && beforeDeadline()) poll(nullptr, 0, 10);
  EXPECT_EQ(0u, t.c_lflag & (ECHO | ICANON | ISIG)) << out;
  int status = 0;
  EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the usage text did not wait";
  ASSERT_EQ(1, write(master, "\x03", 1));
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(255, WEXITSTATUS(status));
  ASSERT_EQ(0, tcgetattr(master, &t));
  EXPECT_EQ(static_cast<tcflag_t>(ECHO | ICANON | ISIG), t.c_lflag & (ECHO | ICANON | ISIG));
  close(master);
}

// Closed standard streams: console text never lands in the log, and the usage text still
// ends at once without an input.
TEST_F(CliTest, ClosedStandardStreams) {
  RunResult r = RunProgram("/bin/sh", dir_.path(), {"-c", "exec \"$0\" /D=cli_sqlite /T=people >&- 2>&-", TavroExe()},
                           odbc_.env());
  EXPECT_EQ(0, r.status) << r.out;
  std::string log = ReadFile(dir_.File("tavro.log"));
  EXPECT_EQ(0u, log.find("Tavro Pro 2.9.2 - Database migration")) << log;
  EXPECT_EQ(std::string::npos, log.find("Log saved")) << log;

  r = RunProgram("/bin/sh", dir_.path(), {"-c", "exec \"$0\" <&-", TavroExe()}, odbc_.env());
  EXPECT_EQ(255, r.status);
  EXPECT_NE(std::string::npos, r.out.find("\nPress any key to continue...")) << r.out;
}

// A run ended by a signal in the middle of its rows leaves a log of everything it did and
// showed up to that moment.
TEST_F(CliTest, ARunKilledDuringItsRowsLeavesTheLogOfWhatItDid) {
  // The rows go to the data file written aside; the run is stopped once it has some.
  const std::string script =
      "\"$0\" /D=cli_sqlite \"/S=with recursive c(x) as (select 1 union all select x+1 from c where x<2000000000) "
      "select x, 'some text' from c\" /OTF=rows.txt >console.txt & p=$!; i=0; "
      "while ! [ -s .tavro-part-$p-rows.txt ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
      "kill -TERM $p; wait $p; echo \"status=$?\"; ls -a";
  RunResult r = RunProgram("/bin/sh", dir_.path(), {"-c", script, TavroExe()}, odbc_.env());
  EXPECT_EQ(0, r.status) << r.out;
  // Stopped cleanly: a failure, and nothing of the unfinished table is left.
  EXPECT_NE(std::string::npos, r.out.find("status=255")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find(".tavro-part-")) << r.out;
  EXPECT_FALSE(FileExists(dir_.File("rows.txt")));
  const std::string log = ReadFile(dir_.File("tavro.log"));
  EXPECT_EQ(0u, log.find("Tavro Pro 2.9.2 - Database migration")) << log;
  EXPECT_NE(std::string::npos, log.find("\n\nConnecting to cli_sqlite...Ok\n")) << log;
  const std::string last =
      "\nExecuting query...Ok\nExporting rows...\n\nError: The run was stopped by SIGTERM: the files of the "
      "unfinished table are removed\n";
  EXPECT_EQ(log.size() - last.size(), log.rfind(last)) << log;
}

// The settings file is found in the current directory whatever its name, also when an
// editor wrote a byte order mark and CR LF line ends.
TEST_F(CliTest, SettingsFileInTheCurrentDirectory) {
  struct Case {
    std::string cwd;
    std::string ini;
  };
  const std::vector<Case> cases = {
      {"plain", "[common]\ndsn=cli_sqlite\n"},
      {"bom", "\xEF\xBB\xBF[Common]\r\n DSN = \"cli_sqlite\" \r\n"},
      {"back\\slash", "[common]\ndsn=cli_sqlite\n"},
  };
  for (const Case& c : cases) {
    std::string cwd = dir_.File(c.cwd);
    ASSERT_EQ(0, mkdir(cwd.c_str(), 0755)) << cwd;
    WriteFile(cwd + "/tavro.ini", c.ini);
    RunResult r = RunTavro(cwd, {"/T=people"}, odbc_.env());
    EXPECT_EQ(0, r.status) << c.cwd << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\n\nConnecting to cli_sqlite...Ok")) << c.cwd << "\n" << r.out;
  }
}

TEST_F(CliTest, OptionErrorsAreReportedOnConsoleAndInTheLog) {
  WriteFile(dir_.File("empty.sql"), "");
  ASSERT_EQ(0, mkdir(dir_.File("sub").c_str(), 0755));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"/X=1"}, "Parameter /X is unknown."},
      {{"/D=a", "/d=b"}, "Parameter is defined more than once - /d."},
      {{"/D="}, "Command line parsing error."},
      {{"/T=people"}, "Datasource name not defined."},
      {{"/D=cli_sqlite"}, "Table or query not defined."},
      {{"/D=cli_sqlite", "/SF=empty.sql"}, "Invalid size of the file containing query"},
      {{"/D=cli_sqlite", "/SF=none.sql"}, "Open file containing query\nOS Error: No such file or directory\n"},
      {{"/D=cli_sqlite", "/SF=sub"}, "Open file containing query\nOS Error: Is a directory\n"},
      {{"/D=cli_sqlite", "/OPT=none.opt"}, "Cannot open options file - none.opt."},
      {{"/D=cli_sqlite", "/OPT=sub"}, "Cannot open options file - sub."},
      {{"/D=x", std::string(300, 'a')}, "Command line is too long."},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    std::string block = "\n\nError: " + c.error + "\n";
    EXPECT_EQ(255, r.status) << block;
    EXPECT_NE(std::string::npos, r.out.find(block)) << r.out;
    std::string log = ReadFile(dir_.File("tavro.log"));
    EXPECT_NE(std::string::npos, log.find(block)) << log;
    EXPECT_EQ(0u, log.find("Tavro Pro 2.9.2 - Database migration")) << log;
    EXPECT_EQ(std::string::npos, r.out.find("Connecting to")) << r.out;
  }
}

TEST_F(CliTest, LogHeaderNamesTheDataSourceAndTarget) {
  RunResult r = Run({"/T=people"});
  std::string log = ReadFile(dir_.File("tavro.log"));
  EXPECT_NE(std::string::npos, log.find("\n\nDatasource alias: \n\nError: Datasource name not defined.\n")) << log;

  r = Run({"/D=cli_sqlite", "/T=people", "/TARGET=ora"});
  log = ReadFile(dir_.File("tavro.log"));
  EXPECT_NE(std::string::npos, log.find("\n\nDatasource alias: cli_sqlite\nTarget database: Oracle\n\nConnecting to"))
      << log;
  r = Run({"/D=cli_sqlite", "/T=people", "/TARGET=oracle8"});
  log = ReadFile(dir_.File("tavro.log"));
  EXPECT_EQ(std::string::npos, log.find("Target database")) << log;
}

TEST_F(CliTest, IncompatibleOptionsGoToTheFinalLogPath) {
  RunTavro(dir_.path(), {"/D=cli_sqlite", "/T=people", "/TF=list.txt", "/DIR=.", "/LOG=job.log"}, odbc_.env());
  RunResult r = Run({"/D=cli_sqlite", "/T=people", "/TF=list.txt", "/DIR=sub", "/LOG=job.log"});
  EXPECT_EQ(255, r.status);
  // sub does not exist: it is made before the log, which holds the error.
  EXPECT_EQ(std::string::npos, r.out.find("Creating log file")) << r.out;
  std::string log = ReadFile(dir_.File("sub/job.log"));
  EXPECT_NE(std::string::npos, log.find("\n\nError: Incompatible parameters in the command prompt\n")) << log;
}

TEST_F(CliTest, ConnectsThroughTheSettingsFileAndLogsTheSourceDatabase) {
  WriteFile(dir_.File("tavro.ini"), "[common]\r\ndsn = cli_sqlite\r\n");
  RunResult r = Run({"/T=people"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\n\nConnecting to cli_sqlite...Ok")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\nDisconnected from cli_sqlite.\nLog saved in tavro.log\n")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Source database")) << r.out;
  std::string log = ReadFile(dir_.File("tavro.log"));
  EXPECT_NE(std::string::npos, log.find("\n\nConnecting to cli_sqlite...Ok\nSource database: ")) << log;
  EXPECT_NE(std::string::npos, log.find(" - SQLite 3.")) << log;
  EXPECT_NE(std::string::npos, log.find("\nDisconnected from cli_sqlite.\n")) << log;
  EXPECT_EQ(std::string::npos, log.find("Log saved")) << log;
}

TEST_F(CliTest, StatementFileIsReadOnlyWhenNothingElseIsGiven) {
  OdbcSession s(odbc_, "cli_sqlite");
  ASSERT_TRUE(s.Execute("insert into people values (7, 'Ann')")) << s.error();
  WriteFile(dir_.File("q.sql"), "select name\r\nfrom people");

  // Alone, the file's statement is exported (its CR LF read as LF).
  RunResult r = Run({"/D=cli_sqlite", "/SF=q.sql"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\nExecuting query...Ok")) << r.out;
  EXPECT_EQ("Ann\r\n", ReadFile(dir_.File("people.txt")));

  // With /T the file is not read and the table is exported.
  std::remove(dir_.File("people.txt").c_str());
  r = Run({"/D=cli_sqlite", "/SF=q.sql", "/T=people"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\nExecuting query (people)...Ok")) << r.out;
  EXPECT_EQ("7,Ann\r\n", ReadFile(dir_.File("people.txt")));

  // With /V only the views are extracted.
  r = Run({"/D=cli_sqlite", "/SF=q.sql", "/V=v"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Executing query")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Extracting of view definitions (template v)...Ok (0 views)")) << r.out;
}

TEST_F(CliTest, UnknownDataSourceFailsWithTheDriverManagerMessage) {
  RunResult r = Run({"/D=no%s_such%d", "/T=people"});
  EXPECT_EQ(255, r.status);
  EXPECT_NE(std::string::npos,
            r.out.find("\n\nConnecting to no%s_such%d...Failed\n\nError: [unixODBC][Driver Manager]Data source name "
                       "not found"))
      << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Log saved")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Disconnected")) << r.out;
}

TEST_F(CliTest, RefusedLoginNeverShowsThePassword) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  WriteFile(dir_.File("tavro.ini"), "[common]\npwd=IniSecret42\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/D=tavro_pg", "/U=tavro", "/P=CmdSecret42", "/T=people"},
        std::vector<std::string>{"/D=tavro_pg", "/U=tavro", "/T=people"},
        std::vector<std::string>{"/D=tavro_maria", "/U=tavro", "/P=CmdSecret42", "/T=people"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(255, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("...Failed\n\nError: ")) << r.out;
    std::string log = ReadFile(dir_.File("tavro.log"));
    for (const std::string& text : {r.out, log}) {
      EXPECT_EQ(std::string::npos, text.find("CmdSecret42")) << text;
      EXPECT_EQ(std::string::npos, text.find("IniSecret42")) << text;
    }
  }
}

TEST_F(CliTest, OptionsFileCarriesLongValues) {
  // A long SELECT statement in an options file; the run then fails on the statement, not on
  // the options.
  std::string select = "select id from people where name <> '" + std::string(2000, 'x') + "'";
  WriteFile(dir_.File("job.opt"), "/D=cli_sqlite /S=\"" + select + "\"");
  RunResult r = Run({"/OPT=job.opt"});
  EXPECT_NE(std::string::npos, r.out.find("\n\nConnecting to cli_sqlite...Ok")) << r.out;
}

}  // namespace
}  // namespace tavro::test
