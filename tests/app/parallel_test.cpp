// Tables exported side by side (/PAR): against the real SQLite3, PostgreSQL and MariaDB
// sources, every file, the console and the log of a parallel run are those of the same run
// made one table at a time (the time stamps aside); a failure without /NSTOP starts no
// further table and leaves nothing of the failed one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

// Dates as the system prints them ("Fri Dec 25 19:05:39 2026"): the two runs differ there.
std::string WithoutTimes(const std::string& text) {
  static const std::regex date("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
  return std::regex_replace(text, date, "<time>");
}

// Every file under dir (LOB folders too) by its path inside dir, with the dates blanked.
void CollectFiles(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& files) {
  for (const std::string& name : ListDir(dir)) {
    const std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CollectFiles(path, prefix + name + "/", files);
    } else {
      files[prefix + name] = WithoutTimes(ReadFile(path));
    }
  }
}

struct Outcome {
  int status = -1;
  std::string console;
  std::map<std::string, std::string> files;
};

class ParallelTest : public ::testing::Test {
 protected:
  ParallelTest() : odbc_(dir_.path()) {}

  void SetUp() override {
    REQUIRE_REAL_SOURCES();
    ASSERT_TRUE(odbc_.AddRealDsns());
  }

  // Runs tavro on the source in a directory of its own (named by run), writing into out/.
  Outcome Run(const RealSource& source, const std::string& run, const std::vector<std::string>& args) {
    const std::string cwd = dir_.File(run);
    mkdir(cwd.c_str(), 0777);
    mkdir((cwd + "/out").c_str(), 0777);
    RunResult r = RunTavro(cwd, Join(Join(ConnectArgs(source), {"/DIR=out"}), args), odbc_.env());
    EXPECT_FALSE(r.timedOut) << run;
    Outcome outcome;
    outcome.status = r.status;
    outcome.console = WithoutTimes(r.out);
    CollectFiles(cwd + "/out", "", outcome.files);
    return outcome;
  }

  TempDir dir_;
  OdbcConfig odbc_;
};

// Runs that go the same way one table at a time and side by side: a failing table under
// /NSTOP (SQLite3's infinity for a target that cannot store it), LOB files (Oracle and DB2
// targets), views, DDL-only runs, AUTO (settled by the first listed table), INSERT files,
// one data file named for all tables (only the first listed may have it), and the free query.
TEST_F(ParallelTest, EveryFileConsoleAndLogAsSequential) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"oracle_nstop", {"/T=%", "/TARGET=ORA", "/NSTOP"}},
      {"db2_views", {"/T=%", "/V=%", "/TARGET=DB2", "/NSTOP"}},
      {"mysql_move", {"/T=%", "/TARGET=MySQL", "/NSTOP", "/MOVE=all"}},
      {"ddl_only", {"/T=%", "/TARGET=MSSQL", "/DDL", "/NSTOP"}},
      {"auto", {"/T=%", "/TARGET=ORA", "/OF=AUTO", "/NSTOP"}},
      {"ins", {"/T=%", "/OF=INS", "/NSTOP"}},
      {"one_data_file", {"/T=exp_text,exp_lob,people", "/OTF=all.txt", "/NSTOP"}},
      {"first_named", {"/T=exp_text,exp_lob", "/OFN=first", "/TARGET=ORA"}},
      {"statement", {"/S=select * from exp_text", "/TARGET=MySQL"}},
  };
  for (const RealSource& source : RealSources()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(source.dsn + " " + c.name);
      const Outcome one = Run(source, source.dsn + "_" + c.name + "_1", c.args);
      ASSERT_FALSE(one.files.empty());
      for (const char* streams : {"/PAR=3", "/PAR=8"}) {
        SCOPED_TRACE(streams);
        const Outcome many = Run(source, source.dsn + "_" + c.name + "_" + (streams + 5), Join(c.args, {streams}));
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.console, one.console);
        ASSERT_EQ(many.files.size(), one.files.size());
        for (const auto& [name, bytes] : one.files) {
          auto it = many.files.find(name);
          ASSERT_NE(it, many.files.end()) << name;
          EXPECT_EQ(it->second, bytes) << name;
        }
      }
    }
  }
}

// Without /NSTOP a failed table starts no further table: the tables already running end
// cleanly (their files are whole), the failed table leaves no file, the exit status is the
// failure's, and the console reads as the sequential run up to the failed table's block.
TEST_F(ParallelTest, FailureWithoutNonStopStartsNoFurtherTable) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    // A table that fails between others (there is no such table).
    const std::vector<std::string> args = {"/T=exp_text,people,no_such_table,exp_lob,dept", "/TARGET=ORA"};
    const Outcome one = Run(source, source.dsn + "_fail_1", args);
    const Outcome many = Run(source, source.dsn + "_fail_4", Join(args, {"/PAR=2"}));
    EXPECT_EQ(one.status, 255);
    EXPECT_EQ(many.status, one.status);
    const size_t end = one.console.find("\nDisconnected from");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(many.console.substr(0, end), one.console.substr(0, end));
    EXPECT_NE(one.console.find("no_such_table"), std::string::npos);
    // The files of the sequential run, and perhaps those of a table that was running.
    for (const auto& [name, bytes] : one.files) {
      auto it = many.files.find(name);
      ASSERT_NE(it, many.files.end()) << name;
      EXPECT_EQ(it->second, bytes) << name;
    }
    for (const auto& [name, bytes] : many.files) {
      EXPECT_EQ(name.find(".tavro-part-"), std::string::npos) << name;
      EXPECT_EQ(name.find("no_such_table"), std::string::npos) << name;
    }
    EXPECT_EQ(many.files.count("tavro_move.sh"), 0u);
  }
}

// The table list of a list-only run is the same with /PAR (nothing is exported).
TEST_F(ParallelTest, ListOnlyRunIsUnchanged) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    const Outcome one = Run(source, source.dsn + "_list_1", {"/T=%", "/TABLST=tables.txt"});
    const Outcome many = Run(source, source.dsn + "_list_4", {"/T=%", "/TABLST=tables.txt", "/PAR=4"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.console, one.console);
    EXPECT_EQ(many.files, one.files);
  }
}

// A stream count that is not a whole number from 1 to 64 is refused before connecting.
TEST(ParallelOptionsTest, StreamCountOutsideItsRangeIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"/PAR=0"}, "", "Parameter /PAR=0 is not valid: the value must be a whole number from 1 to 64."},
      {{"/PAR=65"}, "", "Parameter /PAR=65 is not valid: the value must be a whole number from 1 to 64."},
      {{"/PAR=two"}, "", "Parameter /PAR=two is not valid: the value must be a whole number from 1 to 64."},
      {{}, "[common]\nparallel=-1\n",
       "Setting [common] parallel=-1 in tavro.ini is not valid: the value must be a whole number from 1 to 64."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.ini.empty()) WriteFile(dir.File("tavro.ini"), c.ini);
    RunResult r = RunTavro(dir.path(), Join({"/D=nowhere", "/T=t"}, c.args));
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_TRUE(Contains(r.out, "Error: " + c.error)) << r.out;
    EXPECT_FALSE(Contains(r.out, "Connecting")) << r.out;
  }
}

}  // namespace
}  // namespace tavro::test
