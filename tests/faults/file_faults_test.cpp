// A full export of two tables (data files, LOB files, DDL scripts, loader files where the
// target gets them, the log) with one file operation failing in turn: each create, write,
// close, rename and directory creation in the output directory, for every N until a run no
// longer reaches the N-th call. Every run must end by itself, report a counted failure as an
// error with a failing exit status, and leave of each table either every file complete
// (when reported Ok) or none, and nothing written aside.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "faults/fault_runs.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

const char* const kFixture = R"(
dbms_name DB2/LINUXX8664
dbms_version 11.05.0900
database_name SAMPLE

statement select * from APP.T1
column ID type=SQL_INTEGER size=10 nullable=0
column NAME type=SQL_VARCHAR size=20
column DOC type=SQL_CLOB size=1048576
row 1, "one", "first doc"
row 2, "two", repeat("z", 70000)
row 3, NULL, NULL

statement select * from APP.T2
column ID type=SQL_INTEGER size=10 nullable=0
column PIC type=SQL_BLOB size=1000
row 1, x"DEADBEEF"
row 2, x"00FF00FF"
)";

const std::vector<std::string> kTables = {"APP.T1", "APP.T2"};
const std::vector<std::string> kBases = {"app_t1", "app_t2"};

// What a failure of a file counts for.
enum class Kind {
  kTableStep,  // data, LOB and DDL files and their directories: the table fails
  kLog,        // the run goes on; writes to an open log are not checked
  kLoader,     // command and side files: the table fails too
};

// The final name of a file written aside ("lobs/.tavro-part-PID-lobs/app_t1.0" is
// "lobs/app_t1.0", ".tavro-part-PID-app_t1.txt" is "app_t1.txt").
std::string FinalName(std::string relative) {
  const std::string mark = ".tavro-part-";
  for (size_t at; (at = relative.find(mark)) != std::string::npos;) {
    size_t dash = relative.find('-', at + mark.size());
    if (dash == std::string::npos) break;
    std::string rest = relative.substr(dash + 1);
    if (rest == "lobs" || rest.rfind("lobs/", 0) == 0) {
      // The aside LOB folder: its files go up into the LOB directory.
      rest = rest.size() > 5 ? rest.substr(5) : "";
      relative = relative.substr(0, at > 0 ? at - 1 : 0) + (at > 0 && !rest.empty() ? "/" : "") + rest;
    } else {
      relative = relative.substr(0, at) + rest;
    }
  }
  return relative;
}

Kind KindOf(const std::string& relative) {
  if (relative == "tavro.log") return Kind::kLog;
  // The run's command scripts: a run that cannot leave them fails like a failed step.
  if (relative == "tavro_move.sh" || relative == "tavro_move.cmd") return Kind::kTableStep;
  size_t dot = relative.rfind('.');
  std::string ext = dot == std::string::npos ? "" : relative.substr(dot + 1);
  for (const char* loader : {"cmd", "sh", "ctl", "fmt", "ldi"}) {
    if (ext == loader && relative.find('/') == std::string::npos) return Kind::kLoader;
  }
  return Kind::kTableStep;
}

// A table's console block without the run's command scripts, which follow the last table.
std::string StepsOf(const std::string& block) {
  for (const char* context : {"Creating", "Writing", "Making"}) {
    size_t at = block.find(std::string("\n\nError: ") + context + " the command scripts of the run");
    if (at != std::string::npos) return block.substr(0, at);
  }
  return block;
}

// The table a file belongs to by its base name, or -1.
int TableOf(const std::string& relative) {
  std::string name = relative.substr(relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/') + 1);
  for (size_t i = 0; i < kBases.size(); ++i) {
    if (name.rfind(kBases[i] + ".", 0) == 0 || name.rfind(kBases[i] + "_", 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

struct Config {
  std::string name;
  std::vector<std::string> args;
  std::string settings;
  bool nonStop = false;
};

void PrintTo(const Config& config, std::ostream* os) { *os << config.name; }

class FileFaults : public ::testing::TestWithParam<Config> {
 protected:
  FileFaults() : odbc_(dir_.path()) {
    WriteFile(dir_.File("db2.fixture"), kFixture);
    odbc_.AddTestDsn("db2", dir_.File("db2.fixture"));
  }

  // One run in a fresh output directory with the N-th call of op failing (0: none).
  RunResult Run(const std::string& op, long n, const char* err) {
    std::filesystem::remove_all(dir_.File("out"));
    std::filesystem::remove(dir_.File("fired"));
    mkdir(dir_.File("out").c_str(), 0777);
    WriteFile(dir_.File("tavro.ini"), GetParam().settings);
    KeyValues env = odbc_.env();
    // Under the sanitizers: the preload library comes before the runtime, and reports go
    // to the output, which every run checks (a report file would make the runtime create
    // its directory through this library before either is ready).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      std::string value = EnvValue(name);
      env.push_back({name, value + (value.empty() ? "" : ":") + "verify_asan_link_order=0:log_path=stderr"});
    }
    env.push_back({"LD_PRELOAD", FAIL_NTH_LIBRARY});
    env.push_back({"TAVRO_FAIL_OP", op});
    env.push_back({"TAVRO_FAIL_N", std::to_string(n)});
    env.push_back({"TAVRO_FAIL_ERRNO", err});
    env.push_back({"TAVRO_FAIL_UNDER", dir_.File("out")});
    env.push_back({"TAVRO_FAIL_REPORT", dir_.File("fired")});
    std::vector<std::string> args = {"/D=db2", "/T=APP.T1,APP.T2", "/DIR=out"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    return RunTavro(dir_.path(), args, env);
  }

  // The failed call as "op relative-path", "" when the run did not reach it.
  std::string Fired() {
    if (!FileExists(dir_.File("fired"))) return "";
    std::string line = ReadFile(dir_.File("fired"));
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_P(FileFaults, EveryFileOperationFailingInTurn) {
  const Config& config = GetParam();
  RunResult reference = Run("none", 0, "ENOSPC");
  ASSERT_EQ(0, reference.status) << reference.out;
  const std::map<std::string, std::string> want = FilesUnder(dir_.File("out"));
  for (size_t t = 0; t < kTables.size(); ++t) {
    ASSERT_TRUE(TableReportedOk(TableBlock(reference.out, kTables[t]))) << reference.out;
    ASSERT_TRUE(want.count(kBases[t] + ".txt")) << reference.out;
  }

  struct Fault {
    const char* op;
    const char* err;
  };
  const std::string prefix = dir_.File("out") + "/";
  int runs = 0;
  for (const Fault& fault : {Fault{"open", "EACCES"}, Fault{"mkdir", "EACCES"}, Fault{"write", "ENOSPC"},
                             Fault{"close", "ENOSPC"}, Fault{"rename", "EACCES"}}) {
    const int errorCode = std::strcmp(fault.err, "EACCES") == 0 ? EACCES : ENOSPC;
    const std::string osError = std::string("OS Error: ") + std::strerror(errorCode);
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 5000) << "the run never stopped reaching " << fault.op << " calls";
      RunResult r = Run(fault.op, n, fault.err);
      ++runs;
      std::string fired = Fired();
      SCOPED_TRACE(config.name + ": " + fault.op + " #" + std::to_string(n) + " failed: " + fired);
      ASSERT_FALSE(r.timedOut) << r.out;
      ASSERT_EQ(std::string::npos, r.out.find("Sanitizer")) << r.out;
      ASSERT_EQ(std::string::npos, r.out.find("runtime error:")) << r.out;
      std::map<std::string, std::string> got = FilesUnder(dir_.File("out"));
      if (fired.empty()) {
        // Past the last call: the run is the reference run.
        EXPECT_EQ(0, r.status) << r.out;
        EXPECT_EQ(want, got);
        break;
      }
      std::string path = fired.substr(fired.find(' ') + 1);
      std::string relative = FinalName(path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : "");
      Kind kind = relative.empty() ? Kind::kTableStep : KindOf(relative);

      if (relative == "tavro.lock") {
        // The output directory cannot be taken: the run stops before it writes anything;
        // a failed close of the lock at the end changes nothing.
        if (std::strcmp(fault.op, "open") == 0) {
          EXPECT_EQ(255, r.status) << r.out;
          EXPECT_TRUE(r.out.find("\n\nError: Creating lock file out\\tavro.lock\n" + osError) != std::string::npos)
              << r.out;
          EXPECT_TRUE(got.empty()) << r.out;
        } else {
          EXPECT_EQ(0, r.status) << r.out;
          EXPECT_EQ(want, got);
        }
        if (HasFailure()) return;
        continue;
      }
      if (kind == Kind::kLog) {
        // A log that could not be made or written whole is not announced as saved: the
        // run says so and ends with 255; the tables keep their files.
        const bool saved = r.out.find("\nLog saved in ") != std::string::npos;
        EXPECT_FALSE(saved) << r.out;
        EXPECT_EQ(255, r.status) << r.out;
        if (std::strcmp(fault.op, "open") == 0) {
          EXPECT_TRUE(r.out.find("\n\nError: Creating log file out\\tavro.log\n" + osError) != std::string::npos)
              << r.out;
        }
      } else {
        // Any file of a table, a loader's too, that cannot be written whole or put into
        // place fails its table.
        EXPECT_NE(0, r.status) << r.out;
        // A directory that could not be made shows as the failure to create a file in it.
        EXPECT_TRUE(r.out.find(std::strcmp(fault.op, "mkdir") == 0 ? "OS Error: " : osError) != std::string::npos)
            << r.out;
        if (config.nonStop) {
          for (const std::string& table : kTables) EXPECT_FALSE(TableBlock(r.out, table).empty()) << r.out;
        } else {
          EXPECT_EQ(255, r.status) << r.out;
        }
      }
      EXPECT_TRUE(r.out.find("\nDisconnected from db2.\n") != std::string::npos) << r.out;

      // Each table left either every file of the reference, whole, or none at all; nothing
      // written aside is left behind.
      for (size_t t = 0; t < kTables.size(); ++t) {
        const bool done = TableReportedOk(StepsOf(TableBlock(r.out, kTables[t])));
        for (const auto& [name, bytes] : want) {
          if (TableOf(name) != static_cast<int>(t)) continue;
          auto it = got.find(name);
          if (!done) {
            if (it != got.end()) ADD_FAILURE() << name << " is left by a table that failed\n" << r.out;
          } else if (it == got.end()) {
            ADD_FAILURE() << name << " is missing\n" << r.out;
          } else if (it->second != bytes) {
            ADD_FAILURE() << name << " differs from the complete file\n" << r.out;
          }
        }
      }
      bool allDone = true;
      for (const std::string& table : kTables) allDone = allDone && TableReportedOk(StepsOf(TableBlock(r.out, table)));
      for (const auto& [name, bytes] : got) {
        auto it = want.find(name);
        if (it == want.end()) {
          ADD_FAILURE() << name << " is not a file of the complete run\n" << r.out;
        } else if (allDone && TableOf(name) < 0 && name != "tavro.log" && it->second != bytes) {
          // The run's command scripts, too, are whole or not there.
          ADD_FAILURE() << name << " differs from the complete file\n" << r.out;
        }
      }
      if (r.out.find("\nLog saved in ") != std::string::npos) {
        EXPECT_TRUE(got.count("tavro.log")) << r.out;
      }
      if (HasFailure()) return;
    }
  }
  RecordProperty("runs", runs);
}

const Config kConfigs[] = {
    {"OracleCsvLobFiles", {"/TARGET=ORA"}, "", false},
    {"Db2FixThreeScriptsNonStop", {"/TARGET=DB2", "/OF=FIX", "/NSTOP"}, "[ddl]\nonefile_for_ddl=NO\n", true},
    {"MySqlLobsInlineNonStop", {"/TARGET=MYSQL", "/LOBIN", "/NSTOP"}, "", true},
};

std::string ConfigName(const ::testing::TestParamInfo<Config>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Exports, FileFaults, ::testing::ValuesIn(kConfigs), ConfigName);

}  // namespace
}  // namespace tavro::test
