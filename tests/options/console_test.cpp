// The console and the log: the log made on its first write with its header, texts written
// unchanged, a log that cannot be made tried again later, trace lines only when tracing.
#include "options/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {
namespace {

// Has to match the start of the log byte for byte, line break included; the tests look for it at
// position 0.
const char* const kHeader =
    "Tavro Pro 2.9.2 - Database migration and movement tool. Release on Dec 12, 2001\n";

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tavro_console_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    // The log path is the directory and the log name put together as they are, so the directory
    // must bring its own trailing separator.
    options_.outDir = dir_ + "\\";
    // The "%s" is there to be spoiled: if this text were ever used as a printf format, the log
    // would no longer match.
    options_.dataSource = "dsn%s";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  // Returns the whole file as bytes, or an empty string when it does not exist. The name takes
  // forward slashes, unlike outDir.
  std::string Log(const std::string& name = "tavro.log") {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
  RunOptions options_;
};

TEST_F(ConsoleTest, LogIsMadeOnFirstWriteWithItsHeader) {
  struct Case {
    const char* targetName;
    std::string headerEnd;
  };
  const Case cases[] = {
      {"", "\n\nDatasource alias: dsn%s"},
      {"Oracle", "\n\nDatasource alias: dsn%s\nTarget database: Oracle"},
  };
  for (const Case& c : cases) {
    options_.targetName = c.targetName;
    Console console(options_);
    EXPECT_FALSE(console.logOpen());
    ::testing::internal::CaptureStdout();
    console.Progress("\n\nStep (100%d %s)...");
    console.LogText("\nlog only %n");
    console.Progress("Ok");
    // Capture ends before the checks, since gtest prints failures to stdout and they would be
    // swallowed.
    std::string out = ::testing::internal::GetCapturedStdout();
    // Close before reading, so that text still buffered reaches the file.
    console.CloseLog();
    EXPECT_EQ("\n\nStep (100%d %s)...Ok", out);
    std::string log = Log();
    EXPECT_EQ(0u, log.find(kHeader)) << log;
    // Compares everything from the data source line to the end. Both rounds use the same file, so
    // this also shows that a new Console starts the log over: appended text would make the second
    // comparison fail.
    EXPECT_EQ(c.headerEnd + "\n\nStep (100%d %s)...\nlog only %nOk", log.substr(log.find("\n\nDatasource"))) << log;
  }
}

TEST_F(ConsoleTest, OutputDirectoryIsMadeBeforeTheLog) {
  // Neither level exists yet, so both "new" and "sub" have to be made.
  options_.outDir = dir_ + "\\new\\sub\\";
  options_.logName = "job.log";
  Console console(options_);
  ::testing::internal::CaptureStdout();
  console.Progress("\nfirst...");
  console.Progress("Ok");
  std::string out = ::testing::internal::GetCapturedStdout();
  // Zero means every text reached the log; the next test gets -1 for a log with lines missing.
  EXPECT_EQ(0, console.CloseLog());
  EXPECT_EQ("\nfirst...Ok", out);
  std::string log = Log("new/sub/job.log");
  EXPECT_EQ("\n\nDatasource alias: dsn%s\nfirst...Ok", log.substr(log.find("\n\nDatasource"))) << log;
}

TEST_F(ConsoleTest, LogThatCannotBeMadeIsToldOnceAndTriedAgain) {
  // A file stands where the directory should be.
  std::ofstream(dir_ + "/later").put('x');
  options_.outDir = dir_ + "\\later\\";
  options_.logName = "job.log";
  Console console(options_);
  ::testing::internal::CaptureStdout();
  console.Progress("\nfirst...");
  // Only "Ok" may appear for this write: the failure was already reported after "first...".
  console.Progress("Ok");
  // Swap the blocking file for a real directory, so the next write can create the log.
  ASSERT_EQ(0, unlink((dir_ + "/later").c_str()));
  ASSERT_EQ(0, mkdir((dir_ + "/later").c_str(), 0755));
  console.Progress("\nsecond");
  std::string out = ::testing::internal::GetCapturedStdout();
  // The log made later misses the first lines: it is not whole.
  EXPECT_EQ(-1, console.CloseLog());
  // The order matters: the progress text comes first, then one error for the directory and one for
  // the log file, then the later texts.
  EXPECT_EQ("\nfirst...\n\nError: Creating output directory " + options_.outDir +
                "\nOS Error: Not a directory\n\n\n\nError: Creating log file " + options_.outDir +
                "job.log\nOS Error: Not a directory\n\nOk\nsecond",
            out);
  std::string log = Log("later/job.log");
  EXPECT_EQ(0u, log.find(kHeader)) << log;
  EXPECT_EQ("\n\nDatasource alias: dsn%s\nsecond", log.substr(log.find("\n\nDatasource"))) << log;
}

TEST_F(ConsoleTest, ALogThatCannotBeWrittenWholeIsNotSaved) {
  options_.outDir = "";
  // /dev/full is a Linux device that opens normally but fails every write with "no space left".
  // With outDir empty, the name alone is the path.
  options_.logName = "/dev/full";
  Console console(options_);
  ::testing::internal::CaptureStdout();
  console.LogText("\nsome text");
  EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
  EXPECT_TRUE(console.logOpen());
  // Opening worked and nothing was printed, so the return value of CloseLog is what reveals the
  // lost text.
  EXPECT_EQ(-1, console.CloseLog());
  std::string text = console.LogFailureText();
  EXPECT_EQ(0u, text.find("Writing the log file /dev/full\nOS Error: ")) << text;
  // Being longer than the message with an empty reason proves that some system error text follows,
  // without fixing its wording.
  EXPECT_GT(text.size(), std::string("Writing the log file /dev/full\nOS Error: \n").size()) << text;
}

TEST_F(ConsoleTest, ErrorBlockOfAText) {
  Console console(options_);
  // "% o" is a valid printf conversion, so the text would come out changed if it were used as a
  // format.
  const std::string text = "Cannot do 50% of it";
  ::testing::internal::CaptureStdout();
  console.ReportError(text);
  std::string out = ::testing::internal::GetCapturedStdout();
  console.CloseLog();
  EXPECT_EQ("\n\nError: Cannot do 50% of it\n", out);
}

TEST_F(ConsoleTest, TraceLinesOnlyWhenTracingAndFlushedAtOnce) {
  for (bool trace : {false, true}) {
    // Set before the Console is built, so each round runs with its own setting from the start.
    options_.trace = trace;
    Console console(options_);
    console.LogText("\nstart");
    console.TraceText("\nEntered GenerateDDL");
    // Read while the log is still open: a trace line is on disk at once.
    std::string log = Log();
    // With tracing on, the earlier "start" must be on disk as well, so flushing the trace line
    // also pushes out the text before it.
    EXPECT_EQ(trace, log.find("\nstart\nEntered GenerateDDL") != std::string::npos) << log;
    // Looks for the trace text alone: with tracing off, the check above would also pass if only
    // "start" were missing.
    EXPECT_EQ(trace, log.find("Entered") != std::string::npos) << log;
    console.CloseLog();
  }
}

}  // namespace
}  // namespace tavro
