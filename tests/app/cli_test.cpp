// The program as a user meets it: banner, usage, option errors, settings file, connection,
// console and log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <pty.h>
#include <cstdio>
#include <filesystem>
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
  EXPECT_NE(std::string::npos, r.out.find("\n\nUsage: tavro /D=DataSourceName [/U=UserName][/P=Password]\n"));
  EXPECT_NE(std::string::npos, r.out.find("\t/LOG    - Logging information file name (default tavro.log)\n"));
  EXPECT_NE(std::string::npos, r.out.find("\t/R      - Rows prefetch count (default 1000)\n"));
  EXPECT_NE(std::string::npos, r.out.find("(default subdirectory lobs of /DIR)\n"));
  EXPECT_EQ(std::string::npos, r.out.find(".exe"));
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

// A settings file that is there but cannot be read as one stops the run, naming the file,
// instead of giving defaults; a FIFO in its place is not waited on.
TEST_F(CliTest, SettingsFileThatCannotBeReadStopsTheRun) {
  struct Case {
    std::string name;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"directory", "Reading settings file %s\nOS Error: Is a directory\n"},
      {"fifo", "Settings file %s is not a regular file"},
      {"binary", "Settings file %s is not a text file"},
  };
  for (const Case& c : cases) {
    const std::string cwd = dir_.File(c.name);
    ASSERT_EQ(0, mkdir(cwd.c_str(), 0755));
    const std::string ini = cwd + "/tavro.ini";
    if (c.name == "directory") {
      ASSERT_EQ(0, mkdir(ini.c_str(), 0755));
    } else if (c.name == "fifo") {
      ASSERT_EQ(0, mkfifo(ini.c_str(), 0644));
    } else {
      WriteFile(ini, std::string("[common]\ndsn=cli_sqlite\n\x7f" "ELF\x02\x01\x01\0\0\0", 32));
    }
    RunResult r = RunTavro(cwd, {"/D=cli_sqlite", "/T=people"}, odbc_.env());
    std::string error = c.error;
    error.replace(error.find("%s"), 2, ini);
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(255, r.status) << c.name << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\n\nError: " + error + "\n")) << c.name << "\n" << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Connecting to")) << c.name << "\n" << r.out;
  }
  // A readable file with Latin-1 text and a form feed is text.
  const std::string cwd = dir_.File("latin");
  ASSERT_EQ(0, mkdir(cwd.c_str(), 0755));
  WriteFile(cwd + "/tavro.ini", "; Einstellungen f\xFCr den Lauf\f\n[common]\ndsn=cli_sqlite\n");
  RunResult r = RunTavro(cwd, {"/T=people"}, odbc_.env());
  EXPECT_EQ(0, r.status) << r.out;
}

// /LOG with an absolute path names the log wherever the output goes; a log name that is a
// folder fails the run, which then has no log.
TEST_F(CliTest, LogNamedByAnAbsolutePathOrTakenByAFolder) {
  const std::string logs = dir_.File("logs");
  ASSERT_EQ(0, mkdir(logs.c_str(), 0755));
  // Written with "/" and with "\\".
  std::string backslashed = logs + "/job2.log";
  for (char& ch : backslashed) ch = ch == '/' ? '\\' : ch;
  RunResult r;
  for (const std::string& logPath : {logs + "/job.log", backslashed}) {
    r = Run({"/D=cli_sqlite", "/T=people", "/DIR=out", "/LOG=" + logPath});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nLog saved in " + logPath + "\n")) << r.out;
  }
  for (const char* name : {"/job.log", "/job2.log"}) {
    EXPECT_NE(std::string::npos, ReadFile(logs + name).find("Connecting to cli_sqlite...Ok")) << name;
  }
  EXPECT_EQ((std::vector<std::string>{"people.txt", "tavro.lock"}), ListDir(dir_.File("out")));

  ASSERT_EQ(0, mkdir(dir_.File("out/x.log").c_str(), 0755));
  r = Run({"/D=cli_sqlite", "/T=people", "/DIR=out", "/LOG=x.log"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\n\nError: Creating log file out\\x.log\nOS Error: Is a directory\n")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Log saved")) << r.out;
}

// A server that takes the connection and never says a word: connecting ends after the login
// timeout of the settings file, for the PostgreSQL and the MariaDB driver alike, and says so.
TEST_F(CliTest, AServerThatNeverAnswersEndsTheConnectingStep) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_LE(0, listener);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(listener, 8));  // never accepted: the kernel completes the handshake
  socklen_t length = sizeof address;
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  const std::string port = std::to_string(ntohs(address.sin_port));
  odbc_.AddDsn("silent_pg", {{"Driver", kPgDriver}, {"Servername", "127.0.0.1"}, {"Port", port}, {"Database", "x"}});
  odbc_.AddDsn("silent_maria", {{"Driver", kMariaDriver}, {"Server", "127.0.0.1"}, {"Port", port}, {"Database", "x"}});
  WriteFile(dir_.File("tavro.ini"), "[common]\nlogin_timeout=1\nquery_timeout=5\n");
  for (const char* dsn : {"silent_pg", "silent_maria"}) {
    RunResult r = Run({std::string("/D=") + dsn, "/U=u", "/P=secret", "/T=t"});
    EXPECT_FALSE(r.timedOut) << dsn;
    EXPECT_EQ(255, r.status) << dsn << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find(std::string("\n\nConnecting to ") + dsn + "...Failed\n\nError: ")) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("\nThe data source did not answer within the login timeout of 1 seconds ([common] "
                         "login_timeout in tavro.ini).\n"))
        << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("secret")) << r.out;
  }
  close(listener);
  // A timeout is a number of seconds.
  for (const char* bad : {"login_timeout=soon", "query_timeout=-1", "login_timeout=5s"}) {
    WriteFile(dir_.File("tavro.ini"), std::string("[common]\n") + bad + "\n");
    RunResult r = Run({"/D=cli_sqlite", "/T=people"});
    EXPECT_EQ(255, r.status) << bad << "\n" << r.out;
    const std::string key(bad, std::strchr(bad, '='));
    EXPECT_NE(std::string::npos, r.out.find("\n\nError: Invalid value of the setting [common] " + key + ": " +
                                            (std::strchr(bad, '=') + 1) + " (seconds, 0 for none)\n"))
        << r.out;
  }
}

// A statement the server does not answer in time ends its table after the query timeout,
// for PostgreSQL (the server cancels it) and MariaDB (the client stops waiting), and says so.
TEST_F(CliTest, AStatementThatTakesTooLongEndsAfterTheQueryTimeout) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  WriteFile(dir_.File("tavro.ini"), "[common]\nquery_timeout=1\n");
  for (const RealSource& source : RealSources()) {
    if (source.dsn == kSqliteDsn) continue;
    const std::string sleep = source.dsn == kPgDsn ? "pg_sleep(30)" : "sleep(30)";
    RunResult r = Run({"/D=" + source.dsn, "/U=" + source.user, "/P=" + source.password,
                       "/S=select " + sleep + " as s", "/OTF=slow.txt"});
    EXPECT_FALSE(r.timedOut) << source.dsn;
    EXPECT_EQ(255, r.status) << source.dsn << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nExecuting query...Failed\n\nError: ")) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("\nThe data source did not answer within the query timeout of 1 seconds ([common] "
                         "query_timeout in tavro.ini).\n"))
        << r.out;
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
      {{"/D=cli_sqlite", "/SF=none.sql"}, "Open file containing query\nOS Error: No such file or directory\nnone.sql"},
      {{"/D=cli_sqlite", "/SF=sub"}, "Open file containing query\nOS Error: Is a directory\nsub"},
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

  // With /V only the views are extracted (none is named v: the run ends with 1).
  r = Run({"/D=cli_sqlite", "/SF=q.sql", "/V=v"});
  EXPECT_EQ(1, r.status) << r.out;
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

// ---------------------------------------------------------------- what went wrong

// Command lines and settings files the run cannot use as given: each is refused with its
// message and status before anything is connected; the log in the current directory holds
// the same block.
TEST_F(CliTest, ValuesTheRunCannotUseAreRefusedBeforeConnecting) {
  WriteFile(dir_.File("afile"), "x");
  const std::string targets = "one of DB2, ORA, Oracle, MSSQL, Sybase, MySQL, PG or PostgreSQL (in any case).";
  const std::string formats = "one of CSV, FIX, TAB, AUTO or INS (in any case).";
  const std::string chars = "one character, or 0x followed by one or two hexadecimal digits.";
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::string error;  // the error block's text
  };
  const std::vector<Case> cases = {
      {{"/TARGET=Postgres"}, "", "Parameter /TARGET=Postgres is not valid: the value must be " + targets},
      {{"/TARGET=Orac"}, "", "Parameter /TARGET=Orac is not valid: the value must be " + targets},
      {{"/TARGET=MariaDB"}, "", "Parameter /TARGET=MariaDB is not valid: the value must be " + targets},
      {{"/OF=JSON"}, "", "Parameter /OF=JSON is not valid: the value must be " + formats},
      {{"/OF=INSERT"}, "", "Parameter /OF=INSERT is not valid: the value must be " + formats},
      {{"/CNROWS=abc"}, "", "Parameter /CNROWS=abc is not valid: the value must be a whole number, 0 or more."},
      {{"/SROW=-5"}, "", "Parameter /SROW=-5 is not valid: the value must be a whole number, 1 or more."},
      {{"/CDEL=;;"}, "", "Parameter /CDEL=;; is not valid: the value must be " + chars},
      {{}, "[common]\ntarget=Postgres\n",
       "Setting [common] target=Postgres in tavro.ini is not valid: the value must be " + targets},
      {{}, "[common]\noutformat=JSON\n",
       "Setting [common] outformat=JSON in tavro.ini is not valid: the value must be " + formats},
      {{}, "[data]\ncolumn_delimiter=;;\n",
       "Setting [data] column_delimiter=;; in tavro.ini is not valid: the value must be " + chars},
      {{}, "[common]\nprefetchrows=abc\n",
       "Setting [common] prefetchrows=abc in tavro.ini is not valid: the value must be a whole number, 0 or more."},
      {{"/DIR=afile"}, "", "The output directory is not a directory\nOS Error: Not a directory\nafile"},
      {{"/DIR=afile/sub"}, "", "The output directory is not a directory\nOS Error: Not a directory\nafile/sub"},
      {{"/LOBDIR=afile"}, "", "The LOB directory is not a directory\nOS Error: Not a directory\nafile"},
      {{}, "[common]\nlobdir=afile/lobs\n", "The LOB directory is not a directory\nOS Error: Not a directory\nafile/lobs"},
      // COPY reads no fixed positions.
      {{"/TARGET=pg", "/OF=FIX"}, "",
       "The FIX format cannot be loaded into PostgreSQL: COPY reads no fixed positions: use /OF=TAB, CSV or INS for "
       "PostgreSQL"},
      {{"/TARGET=PostgreSQL"}, "[common]\noutformat=fix\n",
       "The FIX format cannot be loaded into PostgreSQL: COPY reads no fixed positions: use /OF=TAB, CSV or INS for "
       "PostgreSQL"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/D=cli_sqlite", "/T=people"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    WriteFile(dir_.File("tavro.ini"), c.ini);
    std::remove(dir_.File("tavro.log").c_str());
    RunResult r = Run(args);
    const std::string block = "\n\nError: " + c.error + "\n";
    EXPECT_EQ(255, r.status) << r.out;
    EXPECT_EQ(r.out.size() - block.size(), r.out.rfind(block)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Connecting to")) << r.out;
    EXPECT_NE(std::string::npos, ReadFile(dir_.File("tavro.log")).find(block));
    EXPECT_FALSE(FileExists(dir_.File("people.txt")));
  }
}

// Runs that did not do what they were asked end with a non-zero status: a list file that
// cannot be read fails (255); a template or view name that matches nothing ends with 1,
// keeping its "Ok (0 ...)" line; a SQLite3 template owner other than main matches nothing.
TEST_F(CliTest, NothingDoneIsNotSuccess) {
  {
    OdbcSession s(odbc_, "cli_sqlite");
    ASSERT_TRUE(s.Execute("create view people_v as select id from people")) << s.error();
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string console;  // a part of the console
  };
  const std::vector<Case> cases = {
      {{"/TF=missing.lst"}, 255,
       "\nReading the list of tables (missing.lst)...Failed\n\nError: Reading the table list file\nOS Error: No such "
       "file or directory\nmissing.lst\n\nDisconnected from cli_sqlite.\nLog saved in tavro.log\n"},
      {{"/T=nosuch.%"}, 1, "\nRetrieving the list of tables (template nosuch.%)...Ok (0 tables)\nDisconnected"},
      {{"/T=nosuch.*", "/TABLST"}, 1, "\nRetrieving the list of tables (template nosuch.%)...Ok (0 tables)\nDisconnected"},
      {{"/V=nosuchview"}, 1, "\nExtracting of view definitions (template nosuchview)...Ok (0 views)\nDisconnected"},
      {{"/T=peo%", "/V=nosuchview"}, 1, "...Ok (0 views)\nDisconnected from cli_sqlite.\nLog saved in tavro.log\n"},
      {{"/T=main.peo%"}, 0, "\nRetrieving the list of tables (template main.peo%)...Ok (1 tables)\nExecuting query (people)"},
      {{"/T=M%.peo%"}, 0, "(template M%.peo%)...Ok (1 tables)\nExecuting query (people)"},
      {{"/T=%.peo%"}, 0, "(template %.peo%)...Ok (1 tables)\nExecuting query (people)"},
      {{"/V=people_v"}, 0, "(template people_v)...Ok (1 views)\nDisconnected"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/D=cli_sqlite"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    EXPECT_EQ(c.status, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.console)) << r.out;
  }
}

// INSERT statements cannot hold LOB values; a table whose LOB columns are all excluded
// writes them all the same.
TEST_F(CliTest, InsertStatementsOfATableWithItsLobColumnsExcluded) {
  {
    OdbcSession s(odbc_, "cli_sqlite");
    ASSERT_TRUE(s.ExecuteAll({"create table docs (id integer, title varchar(10), body text, photo blob)",
                              "insert into docs values (1, 'a', 'long', x'00ff')"}))
        << s.error();
  }
  RunResult r = Run({"/D=cli_sqlite", "/T=docs", "/OF=INS"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Error: Cannot generate INSERT statements for the LOB columns")) << r.out;
  r = Run({"/D=cli_sqlite", "/T=docs", "/OF=INS", "/EXC=body,photo"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\nExporting rows...Ok (1 rows exported)")) << r.out;
  EXPECT_EQ("INSERT INTO docs (id, title)\n   VALUES (1,'a');\r\n", ReadFile(dir_.File("docs.sql")));
}

// --help and --version as Linux users type them: no key is awaited, no log is left.
TEST_F(CliTest, HelpAndVersion) {
  for (const char* word : {"--help", "-h", "-?"}) {
    RunResult r = RunTavro(dir_.path(), {word}, odbc_.env(), "k");
    EXPECT_EQ(0, r.status) << word;
    EXPECT_EQ(0u, r.out.find(kBanner)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\n\nUsage: tavro /D=DataSourceName")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\n\ttavro /d=dsn /u=usr /p=pwd /t=schema1.*\n")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Press any key")) << r.out;
  }
  for (const char* word : {"--version", "-V"}) {
    RunResult r = RunTavro(dir_.path(), {word}, odbc_.env());
    EXPECT_EQ(0, r.status) << word;
    EXPECT_EQ("Tavro Pro 2.9.2\n", r.out);
  }
  EXPECT_FALSE(FileExists(dir_.File("tavro.log")));
  // As an option value these words are the value.
  RunResult r = Run({"/D=cli_sqlite", "/T=-h"});
  EXPECT_EQ(255, r.status);
  EXPECT_NE(std::string::npos, r.out.find("Executing query (-h)...Failed")) << r.out;
}

// Paths written with "/" on the command line: a "/" that does not begin an option stays in
// the value, and the messages show the paths with "/" alone.
TEST_F(CliTest, PathsWithSlashesOnTheCommandLine) {
  {
    OdbcSession s(odbc_, "cli_sqlite");
    ASSERT_TRUE(s.ExecuteAll({"create table notes (id integer, body text)", "insert into notes values (1, 'x')"}))
        << s.error();
  }
  RunResult r = Run({"/D=cli_sqlite", "/T=notes", "/DIR=new/sub/dir", "/LOBDIR=out/lobs"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(FileExists(dir_.File("new/sub/dir/notes.txt"))) << r.out;
  EXPECT_EQ("x", ReadFile(dir_.File("out/lobs/notes.0")));
  EXPECT_NE(std::string::npos, r.out.find("\nLog saved in new/sub/dir/tavro.log\n")) << r.out;

  ASSERT_EQ(0, mkdir(dir_.File("lists").c_str(), 0755));
  WriteFile(dir_.File("lists/a.lst"), "notes\n");
  // The list is read from the output directory, here an absolute one.
  r = Run({"/D=cli_sqlite", "/TF=lists/a.lst", "/DIR=" + dir_.path() + "/copy"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\nReading the list of tables (" + dir_.path() + "/copy/lists/a.lst)...Failed"))
      << r.out;
  r = Run({"/D=cli_sqlite", "/TF=lists/a.lst"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\nReading the list of tables (lists/a.lst)...\nExecuting query (notes)")) << r.out;
  // A file named like the default LOB directory fails only a table with LOB files to write.
  std::filesystem::remove_all(dir_.File("lobs"));
  WriteFile(dir_.File("lobs"), "x");
  r = Run({"/D=cli_sqlite", "/T=people"});
  EXPECT_EQ(0, r.status) << r.out;
  r = Run({"/D=cli_sqlite", "/T=notes"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Error: Writing to the LOB file\nOS Error: Not a directory\nlobs\\notes.0\n"))
      << r.out;
  // A "/" after a blank still begins an option, and an unknown one is refused.
  r = Run({"/D=cli_sqlite", "/T=notes /sub"});
  EXPECT_EQ(255, r.status);
  EXPECT_NE(std::string::npos, r.out.find("\n\nError: Parameter /sub is unknown.\n")) << r.out;
}

// A password typed as /P=value is blanked out of the process's arguments once they are read:
// ps and /proc show it no longer while the run goes on.
TEST_F(CliTest, APasswordOnTheCommandLineLeavesTheProcessArguments) {
  const std::string script =
      "\"$0\" /D=cli_sqlite /P=CmdSecret42 \"/S=with recursive c(x) as (select 1 union all select x+1 from c "
      "where x<2000000000) select x from c\" /OTF=rows.txt >console.txt & p=$!; i=0; "
      "while [ ! -s rows.txt ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
      "tr '\\0' ' ' </proc/$p/cmdline; kill -TERM $p; wait $p";
  RunResult r = RunProgram("/bin/sh", dir_.path(), {"-c", script, TavroExe()}, odbc_.env());
  EXPECT_NE(std::string::npos, r.out.find(" /D=cli_sqlite /P=xxxxxxxxxxx /S=with recursive")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("CmdSecret42")) << r.out;
  EXPECT_EQ(std::string::npos, ReadFile(dir_.File("console.txt")).find("CmdSecret42"));
  EXPECT_EQ(std::string::npos, ReadFile(dir_.File("tavro.log")).find("CmdSecret42"));
}

// The password from each place it may come from, first found wins: /P=value, /P alone on a
// terminal (asked for with echo off), TAVRO_PASSWORD, [common] pwd, the data source's own.
// None of it reaches the console, the log or the process arguments.
TEST_F(CliTest, PasswordFromEachPlaceNeverShown) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  const std::string secret = EnvValue("TAVRO_PG_PASSWORD");
  ASSERT_FALSE(secret.empty());
  odbc_.AddDsn("nopw_pg", {{"Driver", kPgDriver},
                           {"Servername", EnvValue("TAVRO_PG_HOST")},
                           {"Port", EnvValue("TAVRO_PG_PORT")},
                           {"Database", EnvValue("TAVRO_PG_DB")},
                           {"Username", EnvValue("TAVRO_PG_USER")}});
  KeyValues env = odbc_.env();
  auto withPassword = [&](const std::string& value) {
    KeyValues e = env;
    e.emplace_back("TAVRO_PASSWORD", value);
    return e;
  };
  struct Case {
    const char* label;
    std::vector<std::string> args;
    KeyValues env;
    std::string ini;
    bool connects;
  };
  const std::vector<Case> cases = {
      {"odbc.ini Password", {"/D=tavro_pg"}, env, "", true},
      {"none anywhere", {"/D=nopw_pg"}, env, "", false},
      {"environment", {"/D=nopw_pg"}, withPassword(secret), "", true},
      {"settings", {"/D=nopw_pg"}, env, "[common]\npwd=" + secret + "\n", true},
      {"environment before settings", {"/D=nopw_pg"}, withPassword(secret), "[common]\npwd=wrong\n", true},
      {"option before environment", {"/D=nopw_pg", "/P=wrong"}, withPassword(secret), "", false},
      {"/P alone without a terminal", {"/D=nopw_pg", "/P"}, withPassword(secret), "[common]\npwd=wrong\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(dir_.File("tavro.ini"), c.ini);
    std::vector<std::string> args = c.args;
    args.push_back("/T=public.people");
    RunResult r = RunTavro(dir_.path(), args, c.env);
    EXPECT_EQ(c.connects ? 0 : 255, r.status) << r.out;
    EXPECT_EQ(c.connects, r.out.find("Connecting to " + c.args[0].substr(3) + "...Ok") != std::string::npos) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find(secret));
    EXPECT_EQ(std::string::npos, ReadFile(dir_.File("tavro.log")).find(secret));
  }
  std::remove(dir_.File("tavro.ini").c_str());

  // /P alone on a terminal: asked for with echo off; the terminal gets its settings back.
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir_.path().c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    unsetenv("TAVRO_PASSWORD");
    std::string exe = TavroExe();
    execl(exe.c_str(), exe.c_str(), "/D=nopw_pg", "/P", "/T=public.people", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunTimeoutSeconds);
  std::string out;
  auto readUntil = [&](const std::string& text) {
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
      }
    }
  };
  readUntil("Password: ");
  termios t{};
  while (tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0 && std::chrono::steady_clock::now() < deadline) {
    poll(nullptr, 0, 10);
  }
  EXPECT_EQ(0u, t.c_lflag & ECHO) << out;
  std::string cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  EXPECT_NE(std::string::npos, cmdline.find("/D=nopw_pg")) << cmdline;
  EXPECT_EQ(std::string::npos, cmdline.find(secret)) << cmdline;
  ASSERT_EQ(static_cast<ssize_t>(secret.size() + 1), write(master, (secret + "\n").c_str(), secret.size() + 1));
  readUntil("Log saved in tavro.log");
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(std::string::npos, out.find("Connecting to nopw_pg...Ok")) << out;
  // The prompt stands on a line of its own, and the run goes on one blank line below it.
  EXPECT_NE(std::string::npos, out.find("reserved.\r\nPassword: \r\n\r\nConnecting to nopw_pg")) << out;
  EXPECT_EQ(std::string::npos, out.find(secret)) << out;
  EXPECT_EQ(std::string::npos, ReadFile(dir_.File("tavro.log")).find(secret));
  EXPECT_EQ(std::string::npos, ReadFile(dir_.File("tavro.log")).find("Password:"));
  close(master);
}

}  // namespace
}  // namespace tavro::test
