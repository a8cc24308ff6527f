// Live progress on a terminal: the same run under a real pseudo-terminal and with its
// output in a file. On the terminal the row count and the table position update in place
// and vanish; what remains on the screen, the log and the data files are those of the
// file run, and the file run keeps its usual bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "options/live_progress.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

const char* const kBanner =
    "\nTavro Pro 2.9.2 - Database migration and movement tool. Release on Dec 12, 2001\n"
    "Copyright (c) 2001-2026 The Tavro developers. All rights reserved.\n";

// Runs tavro in cwd with the environment on top of this process's, its standard output
// (and error) either on a new pseudo-terminal of 24 x width or in the file outPath.
// Output processing of the terminal is off, so its bytes are tavro's own.
RunResult RunWithOutput(const std::string& cwd, const std::vector<std::string>& args, const KeyValues& env,
                        bool terminal, const std::string& outPath = "", unsigned short width = 120) {
  std::string exe = TavroExe();
  std::vector<char*> argv;
  argv.push_back(exe.data());
  std::vector<std::string> argCopy = args;
  for (std::string& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);

  int master = -1;
  pid_t pid;
  if (terminal) {
    termios t{};
    cfmakeraw(&t);
    winsize size{24, width, 0, 0};
    pid = forkpty(&master, nullptr, &t, &size);
  } else {
    pid = fork();
  }
  RunResult result;
  if (pid < 0) {
    ADD_FAILURE() << "cannot start tavro";
    return result;
  }
  if (pid == 0) {
    if (!terminal) {
      int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = open("/dev/null", O_RDONLY);
      if (fd < 0 || in < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || dup2(in, 0) < 0) _exit(127);
    }
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunTimeoutSeconds);
  while (terminal && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has closed the terminal
    result.out.append(buf, static_cast<size_t>(n));
  }
  if (terminal) close(master);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    poll(nullptr, 0, 10);
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    result.timedOut = true;
    ADD_FAILURE() << "tavro did not end";
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (!terminal) result.out = ReadFile(outPath);
  return result;
}

// What a terminal shows for the bytes: a backspace moves back one column and the next
// character overwrites; blanks at the ends of lines do not show.
std::string Screen(const std::string& bytes) {
  std::string screen, line;
  size_t column = 0;
  auto endLine = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    screen += line;
    line.clear();
    column = 0;
  };
  for (char c : bytes) {
    if (c == '\n') {
      endLine();
      screen += '\n';
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  endLine();
  return screen;
}

// The log without its times, which differ between two runs.
std::string LogWithoutTimes(const std::string& log) {
  static const std::regex times("(Timestamp: .*|Exporting (began|ended) on .*)");
  return std::regex_replace(log, times, "");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> PgArgs(const RealSource& pg, const std::vector<std::string>& more) {
  std::vector<std::string> args = {"/D=" + pg.dsn, "/U=" + pg.user, "/P=" + pg.password, "/DIR=out"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() : odbc_(dir_.path()) {}

  // The same run on a terminal and into a file, each in a directory of its own.
  void RunBoth(const std::vector<std::string>& args) {
    termDir_ = dir_.File("term");
    fileDir_ = dir_.File("file");
    ASSERT_EQ(0, mkdir(termDir_.c_str(), 0755));
    ASSERT_EQ(0, mkdir(fileDir_.c_str(), 0755));
    // The log goes into the output directory from the first line on.
    ASSERT_EQ(0, mkdir((termDir_ + "/out").c_str(), 0755));
    ASSERT_EQ(0, mkdir((fileDir_ + "/out").c_str(), 0755));
    term_ = RunWithOutput(termDir_, args, odbc_.env(), true);
    file_ = RunWithOutput(fileDir_, args, odbc_.env(), false, dir_.File("stdout.txt"));
  }

  // The screen of the terminal run is the file run's output (with, for a multi-table run,
  // the summary after the disconnection, kept in summary_), and both wrote the same.
  void ExpectSameAsFileRun(const std::vector<std::string>& dataFiles) {
    EXPECT_EQ(file_.status, term_.status);
    std::string screen = Screen(term_.out);
    const size_t at = screen.find(".\n\n\nTable ");
    if (at != std::string::npos) {
      const size_t end = screen.find("Log saved in ", at);
      summary_ = screen.substr(at + 2, end - at - 2);
      screen.erase(at + 2, end - at - 2);
    }
    EXPECT_EQ(file_.out, screen);
    std::string termLog = ReadFile(termDir_ + "/out/tavro.log");
    EXPECT_EQ(LogWithoutTimes(ReadFile(fileDir_ + "/out/tavro.log")), LogWithoutTimes(termLog));
    EXPECT_FALSE(Contains(termLog, "rows/s") || Contains(termLog, " of 2") || Contains(termLog, "\b")) << termLog;
    for (const std::string& name : dataFiles) {
      EXPECT_EQ(ReadFile(fileDir_ + "/out/" + name), ReadFile(termDir_ + "/out/" + name)) << name;
    }
  }

  TempDir dir_;
  OdbcConfig odbc_;
  std::string termDir_, fileDir_;
  RunResult term_, file_;
  std::string summary_;
};

// A multi-table run: the position shows from the start of each table's rows, the count of a
// large table updates in place (the source pauses after its first 10000 rows, so an update is
// due whatever the speed), and "Ok (N rows exported)" replaces it.
TEST_F(ProgressTest, RowsAndTablePositionUpdateInPlaceAndVanish) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  RealSource pg = RealSources()[1];
  ASSERT_EQ(kPgDsn, pg.dsn);
  RunBoth(PgArgs(pg, {"/T=dept,progress_rows"}));

  ASSERT_EQ(0, file_.status) << file_.out;
  EXPECT_EQ(std::string(kBanner) +
                "\nConnecting to tavro_pg...Ok"
                "\nExecuting query (dept)...Ok"
                "\nExporting rows...Ok (2 rows exported)"
                "\nExecuting query (progress_rows)...Ok"
                "\nExporting rows...Ok (100000 rows exported)"
                "\nDisconnected from tavro_pg.\n"
                "Log saved in out\\tavro.log\n",
            file_.out);
  EXPECT_FALSE(Contains(file_.out, "\b"));

  EXPECT_TRUE(Contains(term_.out, "Exporting rows... table 1 of 2\b")) << term_.out;
  static const std::regex update("\b [0-9]+ rows \\([0-9]+ rows/s\\) - table 2 of 2\b");
  EXPECT_TRUE(std::regex_search(term_.out, update)) << term_.out;
  ExpectSameAsFileRun({"dept.txt", "progress_rows.txt"});
  // The summary of the tables, on the terminal only.
  static const std::regex summary(
      "\n\nTable +Result +Rows +Seconds\ndept +Ok +2 +[0-9.]+\nprogress_rows +Ok +100000 +[0-9.]+\n"
      "2 tables: 2 Ok, 0 failed; 100002 rows; [0-9.]+ s\n");
  EXPECT_TRUE(std::regex_match(summary_, summary)) << summary_;
  EXPECT_FALSE(Contains(file_.out, "Result")) << file_.out;
}

// With /CNROWS the update also shows the share done.
TEST_F(ProgressTest, KnownRowCountShowsTheShareDone) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  RealSource pg = RealSources()[1];
  RunBoth(PgArgs(pg, {"/S=select * from progress_rows", "/CNROWS=90000", "/OFN=part"}));

  ASSERT_EQ(0, file_.status) << file_.out;
  EXPECT_TRUE(Contains(file_.out, "\nExporting rows...Ok (90000 rows exported)\n")) << file_.out;
  static const std::regex update(" [0-9]+ rows \\([0-9]+ rows/s, [0-9]+%\\)\b");
  EXPECT_TRUE(std::regex_search(term_.out, update)) << term_.out;
  ExpectSameAsFileRun({"part.txt"});
}

// A table that fails in its rows: the live text is erased before "Failed" and the error.
TEST_F(ProgressTest, FailureReplacesTheLiveText) {
  WriteFile(dir_.File("db2.fixture"), R"(
dbms_name DB2/LINUXX8664
dbms_version 11.05.0900
database_name SAMPLE

statement select * from T1
column A type=SQL_INTEGER size=10
row 1
row 2
fail fetch row=2 HY000 SQL0802N  Arithmetic overflow occurred.

statement select * from T2
column A type=SQL_INTEGER size=10
row 1
)");
  odbc_.AddTestDsn("db2_src", dir_.File("db2.fixture"));
  RunBoth({"/D=db2_src", "/T=T1,T2", "/DIR=out", "/NSTOP"});

  EXPECT_EQ(1, file_.status) << file_.out;
  EXPECT_TRUE(Contains(file_.out, "\nExporting rows...Failed\n\nError: ")) << file_.out;
  EXPECT_TRUE(Contains(term_.out, "Exporting rows... table 1 of 2\b")) << term_.out;
  EXPECT_TRUE(Contains(term_.out, "Exporting rows... table 2 of 2\b")) << term_.out;
  ExpectSameAsFileRun({"t2.txt"});
  static const std::regex summary("\nT1 +Failed +1 +[0-9.]+\nT2 +Ok +1 +[0-9.]+\n2 tables: 1 Ok, 1 failed; 2 rows; ");
  EXPECT_TRUE(std::regex_search(summary_, summary)) << summary_;
}

// Tables exported side by side (/PAR): on a terminal whatever the live line showed of the
// running tables is gone, the screen is the file run's (each table's block whole, in list
// order), and the summary names every table.
TEST_F(ProgressTest, ParallelRunLeavesTheScreenOfTheFileRun) {
  WriteFile(dir_.File("db2.fixture"), R"(
dbms_name DB2/LINUXX8664
dbms_version 11.05.0900
database_name SAMPLE

statement select * from T1
column A type=SQL_INTEGER size=10
row 1
row 2

statement select * from T2
column A type=SQL_INTEGER size=10
row 1

statement select * from T3
column A type=SQL_INTEGER size=10
row 3
)");
  odbc_.AddTestDsn("db2_src", dir_.File("db2.fixture"));
  RunBoth({"/D=db2_src", "/T=T1,T2,T3", "/DIR=out", "/PAR=3"});

  EXPECT_EQ(0, file_.status) << file_.out;
  ExpectSameAsFileRun({"t1.txt", "t2.txt", "t3.txt"});
  static const std::regex summary("\nT1 +Ok +2 +[0-9.]+\nT2 +Ok +1 +[0-9.]+\nT3 +Ok +1 +[0-9.]+\n3 tables: 3 Ok, 0 failed; "
                                  "4 rows; ");
  EXPECT_TRUE(std::regex_search(summary_, summary)) << summary_;
}

// The live text keeps to the cursor's line: it gets shorter on a narrow terminal, and is
// left out where not even the count fits.
TEST(LiveProgressText, FitsTheTerminalLine) {
  LiveProgress live(false);
  live.NoteText("\nExporting rows...");
  live.SetTable(2, 5);
  struct Case {
    int width;
    std::string text;
  };
  const std::vector<Case> cases = {
      {80, " 5000 rows (2000 rows/s) - table 2 of 5"},
      {50, " 5000 rows (2000 rows/s)"},
      {30, " 5000 rows"},
      {20, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, live.Text(5000, 2.5, c.width)) << c.width;
  live.SetTable(1, 1);
  EXPECT_EQ(" 5000 rows (2000 rows/s)", live.Text(5000, 2.5, 80));
}

}  // namespace
}  // namespace tavro::test
