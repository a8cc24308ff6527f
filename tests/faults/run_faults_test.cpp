// Runs that end early or meet another run: a run killed in the middle of its rows, followed
// by a run into the same folder; two runs into one folder at once; a console whose reader
// went away. Nothing a loader would take may stand for a table that did not export whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace tavro::test {
namespace {

// Rows without end, and the same rows up to 1000: both export under the base name "c".
const char* const kEndless =
    "/S=with recursive c(x) as (select 1 union all select x+1 from c where x<2000000000) "
    "select x, 'some text' from c";
const char* const kBounded =
    "/S=with recursive c(x) as (select 1 union all select x+1 from c where x<1000) select x, 'some text' from c";

class RunFaults : public ::testing::Test {
 protected:
  RunFaults() : odbc_(dir_.path()) {
    odbc_.AddSqliteDsn("runs", dir_.File("runs.db"));
    OdbcSession s(odbc_, "runs");
    EXPECT_TRUE(s.ok()) << s.error();
  }
  // A shell script run in the test directory with $0 the tavro executable and $1 the
  // endless query, $2 the bounded one.
  RunResult Shell(const std::string& script) {
    return RunProgram("/bin/sh", dir_.path(), {"-c", script, TavroExe(), kEndless, kBounded}, odbc_.env());
  }
  RunResult Bounded() { return RunTavro(dir_.path(), {"/D=runs", kBounded, "/TARGET=MYSQL", "/DIR=out"}, odbc_.env()); }
  // Names in out that a run wrote aside.
  std::vector<std::string> AsideNames() {
    std::vector<std::string> names;
    for (const std::string& name : ListDir(dir_.File("out"))) {
      if (name.rfind(".tavro-part-", 0) == 0) names.push_back(name);
    }
    return names;
  }
  std::string Out(const std::string& name) { return dir_.File("out/" + name); }

  TempDir dir_;
  OdbcConfig odbc_;
};

// Starts the endless run into out in the background (its PID in $p) and waits until its
// data file, written aside, has rows.
const char* const kStartEndless =
    "\"$0\" /D=runs \"$1\" /TARGET=MYSQL /DIR=out >first.txt & p=$!; i=0; "
    "while ! [ -s out/.tavro-part-$p-c.txt ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; ";

TEST_F(RunFaults, AKilledRunLeavesNothingALoaderTakesAndTheNextRunCleansUp) {
  // A complete earlier run: its scripts would load the table.
  RunResult earlier = Bounded();
  ASSERT_EQ(0, earlier.status) << earlier.out;
  ASSERT_TRUE(FileExists(Out("c.sh")));
  ASSERT_TRUE(FileExists(Out("c.cmd")));
  const std::string rows = ReadFile(Out("c.txt"));

  RunResult killed = Shell(std::string(kStartEndless) + "kill -KILL $p; wait $p; echo \"status=$?\"");
  ASSERT_EQ(0, killed.status) << killed.out;
  EXPECT_NE(std::string::npos, killed.out.find("status=137")) << killed.out;
  // The earlier scripts went before anything was written; the new rows only aside.
  EXPECT_FALSE(FileExists(Out("c.sh")));
  EXPECT_FALSE(FileExists(Out("c.cmd")));
  EXPECT_EQ(rows, ReadFile(Out("c.txt")));
  EXPECT_FALSE(AsideNames().empty());

  // The next run takes nothing of it: the aside files go, the table is written whole.
  RunResult next = Bounded();
  ASSERT_EQ(0, next.status) << next.out;
  EXPECT_EQ(std::vector<std::string>{}, AsideNames());
  EXPECT_EQ(rows, ReadFile(Out("c.txt")));
  EXPECT_TRUE(FileExists(Out("c.sh")));
  EXPECT_TRUE(FileExists(Out("c.ldi")));
}

TEST_F(RunFaults, ASecondRunIntoTheSameFolderFailsAtOnce) {
  RunResult r = Shell(std::string(kStartEndless) +
                      "\"$0\" /D=runs \"$2\" /TARGET=MYSQL /DIR=out >second.txt; echo \"second=$?\"; "
                      "cp out/tavro.log during.log; kill -INT $p; wait $p; echo \"first=$?\"");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("second=255")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("first=255")) << r.out;
  const std::string second = ReadFile(dir_.File("second.txt"));
  EXPECT_NE(std::string::npos, second.find("\n\nError: The output directory out\\ is in use by another run "
                                           "(lock file out\\tavro.lock)\n"))
      << second;
  EXPECT_EQ(std::string::npos, second.find("Connecting to")) << second;
  // The first run's log is its own; stopped, it removed what it had written.
  const std::string during = ReadFile(dir_.File("during.log"));
  EXPECT_EQ(0u, during.find("Tavro Pro 2.9.2 - Database migration")) << during;
  EXPECT_NE(std::string::npos, during.find("\nExporting rows...")) << during;
  EXPECT_NE(std::string::npos, ReadFile(dir_.File("first.txt")).find("Error: The run was stopped by SIGINT"));
  EXPECT_EQ(std::vector<std::string>{}, AsideNames());
  EXPECT_FALSE(FileExists(Out("c.txt")));

  // The folder is free again once the first run ended.
  RunResult again = Bounded();
  EXPECT_EQ(0, again.status) << again.out;
}

TEST_F(RunFaults, AConsoleWhoseReaderWentAwayStopsNothing) {
  // The reader closes its end before the run starts: every console write meets no reader.
  RunResult r = Shell(
      "( while ! [ -e closed ]; do sleep 0.01; done; \"$0\" /D=runs \"$2\" /TARGET=MYSQL /DIR=out; "
      "echo \"status=$?\" >status.txt ) | ( exec 0<&-; touch closed )");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ("status=0\n", ReadFile(dir_.File("status.txt")));
  std::string rows;
  for (int x = 1; x <= 1000; ++x) rows += std::to_string(x) + "\tsome text\r\n";
  EXPECT_EQ(rows, ReadFile(Out("c.txt")));
  EXPECT_TRUE(FileExists(Out("c.sh")));
  const std::string log = ReadFile(Out("tavro.log"));
  EXPECT_NE(std::string::npos, log.find("\nStatistics:\n1000 rows exported.\n")) << log;
  EXPECT_NE(std::string::npos, log.find("\nDisconnected from runs.\n")) << log;
}

}  // namespace
}  // namespace tavro::test
