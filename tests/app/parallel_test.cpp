// Tables exported side by side (/PAR): against the real SQLite3, PostgreSQL and MariaDB
// sources, every file, the console and the log of a parallel run are those of the same run
// made one table at a time (the time stamps aside); a failure without /NSTOP starts no
// further table and leaves nothing of the failed one, also when the failure is a
// connection the source refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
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

  // Runs tavro on the source in a directory of its own (named by run), writing into out/,
  // with extra added to its environment.
  Outcome Run(const RealSource& source, const std::string& run, const std::vector<std::string>& args,
              const KeyValues& extra = {}) {
    const std::string cwd = dir_.File(run);
    mkdir(cwd.c_str(), 0777);
    mkdir((cwd + "/out").c_str(), 0777);
    KeyValues env = odbc_.env();
    env.insert(env.end(), extra.begin(), extra.end());
    RunResult r = RunTavro(cwd, Join(Join(ConnectArgs(source), {"/DIR=out"}), args), env);
    EXPECT_FALSE(r.timedOut) << run;
    Outcome outcome;
    outcome.status = r.status;
    outcome.console = WithoutTimes(r.out);
    CollectFiles(cwd + "/out", "", outcome.files);
    return outcome;
  }

  // The environment of a run (named as for Run) whose n-th connection to the source is
  // refused, as by a server at its limit of connections: the run's own connection is the
  // first. The run's file "refused" then names the data source.
  KeyValues RefuseConnection(const std::string& run, long n) {
    KeyValues env;
    // Under the sanitizers the preload library comes before their runtime.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const std::string value = EnvValue(name);
      env.push_back({name, value + (value.empty() ? "" : ":") + "verify_asan_link_order=0:log_path=stderr"});
    }
    env.push_back({"LD_PRELOAD", FAIL_NTH_LIBRARY});
    env.push_back({"TAVRO_FAIL_OP", "connect"});
    env.push_back({"TAVRO_FAIL_N", std::to_string(n)});
    env.push_back({"TAVRO_FAIL_REPORT", dir_.File(run + "/refused")});
    return env;
  }
  std::string Refused(const std::string& run) { return ReadFile(dir_.File(run + "/refused")); }

  TempDir dir_;
  OdbcConfig odbc_;
};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Runs that go the same way one table at a time and side by side: a failing table under
// /NSTOP (SQLite3's infinity for a target that cannot store it), LOB files (Oracle and DB2
// targets), views, DDL-only runs, AUTO (settled by the first listed table), INSERT files,
// one data file named for all tables (only the first listed may have it), and the free query.
TEST_F(ParallelTest, EveryFileConsoleAndLogAsSequential) {
  // Tables of the fixtures (other tests make tables of their own meanwhile: no "%"); the
  // nonfinite one fails for the Oracle target, and MariaDB has none of that name.
  const std::string kTables =
      "/T=people,dept,exp_text,exp_types,exp_lob,rt_values,rt_nonfinite,ck_parent,ck_child,src_lob,src_types,"
      "ef_values,rt_exact,vw_base";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"oracle_nstop", {kTables, "/TARGET=ORA", "/NSTOP"}},
      {"db2_views", {kTables, "/V=vw_people,vw_quoted,tl_view", "/TARGET=DB2", "/NSTOP"}},
      {"mysql_move", {kTables, "/TARGET=MySQL", "/NSTOP", "/MOVE=all"}},
      {"ddl_only", {kTables, "/TARGET=MSSQL", "/DDL", "/NSTOP"}},
      {"auto", {kTables, "/TARGET=ORA", "/OF=AUTO", "/NSTOP"}},
      {"ins", {kTables, "/OF=INS", "/NSTOP"}},
      {"template", {"/T=ck_%", "/TARGET=ORA"}},
      {"postgresql", {kTables, "/TARGET=PG", "/NSTOP"}},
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
    const std::string& log = one.files.at("tavro.log");
    const size_t logEnd = log.find("\nDisconnected from");
    ASSERT_NE(logEnd, std::string::npos);
    EXPECT_EQ(many.files.at("tavro.log").substr(0, logEnd), log.substr(0, logEnd));
    // The files of the sequential run, and perhaps those of a table that was running.
    for (const auto& [name, bytes] : one.files) {
      if (name == "tavro.log") continue;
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

// A connection of a /PAR run that the source refuses: the run's own (the first) or that of
// a further stream (opened one after the other once the table list is read): the run fails
// with the error shown once before the tables side by side start, with /NSTOP too (it fails
// the run, not a table), and leaves no file of a table that did not finish and no command
// scripts. With /OF=AUTO the first table, exported alone before the streams connect, is
// whole.
TEST_F(ParallelTest, ARefusedConnectionFailsTheRunBeforeTheTablesStart) {
  const std::vector<std::string> kArgs = {"/T=exp_text,exp_types,people,exp_lob,dept", "/TARGET=ORA", "/PAR=3"};
  for (const RealSource& source : RealSources()) {
    struct Case {
      long refused;
      std::vector<std::string> args;
      std::string error;
    };
    const std::string refused = source.dsn + ": [fail_nth] connection refused\n";
    const std::vector<Case> cases = {
        {1, {}, "\nConnecting to " + source.dsn + "...Failed\n\nError: [fail_nth] connection refused\n"},
        {2, {}, "\n\nError: Connecting stream 2 of 3 (/PAR=3) to " + refused},
        {3, {}, "\n\nError: Connecting stream 3 of 3 (/PAR=3) to " + refused},
        {2, {"/OF=AUTO"}, "\nGenerating DDL...Ok\n\nError: Connecting stream 2 of 3 (/PAR=3) to " + refused},
    };
    const Outcome autoWhole = Run(source, source.dsn + "_refused_auto_whole", Join(kArgs, {"/OF=AUTO"}));
    ASSERT_EQ(autoWhole.status, 0) << autoWhole.console;
    for (const Case& c : cases) {
      const bool firstAlone = !c.args.empty();
      for (const std::vector<std::string>& nonStop : {std::vector<std::string>{}, {"/NSTOP"}}) {
        const std::string run = source.dsn + "_refused_" + std::to_string(c.refused) + (firstAlone ? "_auto" : "") +
                                (nonStop.empty() ? "" : "_nstop");
        SCOPED_TRACE(run);
        const Outcome o = Run(source, run, Join(Join(kArgs, c.args), nonStop), RefuseConnection(run, c.refused));
        EXPECT_EQ(Refused(run), "connect " + source.dsn + "\n");
        EXPECT_EQ(o.status, 255) << o.console;
        EXPECT_TRUE(Contains(o.console, c.error)) << o.console;
        EXPECT_EQ(Occurrences(o.console, "Error:"), 1u) << o.console;
        EXPECT_EQ(Occurrences(o.console, "Executing query"), firstAlone ? 1u : 0u) << o.console;
        ASSERT_EQ(o.files.count("tavro.log"), 1u);
        const std::string& log = o.files.at("tavro.log");
        EXPECT_TRUE(Contains(log, c.error.substr(c.error.find("\n\nError: ")))) << log;
        EXPECT_EQ(Occurrences(log, "Error:"), 1u) << log;
        for (const auto& [name, bytes] : o.files) {
          if (name == "tavro.log" || name == "tavro.lock") continue;
          EXPECT_TRUE(firstAlone && name.rfind("exp_text", 0) == 0) << name;
          EXPECT_EQ(bytes, autoWhole.files.count(name) != 0 ? autoWhole.files.at(name) : "") << name;
        }
        if (firstAlone) {
          for (const auto& [name, bytes] : autoWhole.files) {
            if (name.rfind("exp_text", 0) == 0) {
              EXPECT_EQ(o.files.count(name), 1u) << name;
            }
          }
        }
      }
    }
  }
}

// The table list of a list-only run is the same with /PAR (nothing is exported).
TEST_F(ParallelTest, ListOnlyRunIsUnchanged) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    const Outcome one = Run(source, source.dsn + "_list_1", {"/T=ck_%", "/TABLST=tables.txt"});
    const Outcome many = Run(source, source.dsn + "_list_4", {"/T=ck_%", "/TABLST=tables.txt", "/PAR=4"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.console, one.console);
    EXPECT_EQ(many.files, one.files);
  }
}

// Tables of this test process (ctest runs several at once against the same servers): one
// keyed by an integer primary key with text LOB values, negative keys and gaps and a numeric
// (in PostgreSQL without precision: its target type comes from the widest value, which
// the last ranges hold); one keyed by
// a unique integer column only; one without a key. Rows go in in key order, so that a
// one-stream read gives them in key order too.
class SplitTest : public ParallelTest {
 protected:
  void SetUp() override {
    ParallelTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string id = std::to_string(getpid());
    keyed_ = "sp_key_" + id;
    unique_ = "sp_uniq_" + id;
    plain_ = "sp_plain_" + id;
  }

  void MakeTables(const RealSource& source) {
    ScopedEnv env(odbc_.inProcessEnv());
    OdbcSession s(odbc_, source);
    ASSERT_TRUE(s.ok()) << s.error();
    std::vector<std::string> sql;
    for (const std::string& t : {keyed_, unique_, plain_}) sql.push_back("drop table if exists " + t);
    sql.push_back("create table " + keyed_ + " (id integer primary key, note text, n numeric)");
    sql.push_back("create table " + unique_ + " (name varchar(20), code integer not null unique)");
    sql.push_back("create table " + plain_ + " (name varchar(20), n integer)");
    std::string keyed = "insert into " + keyed_ + " values ";
    std::string unique = "insert into " + unique_ + " values ";
    std::string plain = "insert into " + plain_ + " values ";
    for (int i = 0; i < 37; ++i) {
      const int key = i * i - 40;  // -40 .. 1256, wider gaps towards the end
      const std::string sep = i == 0 ? "" : ", ";
      keyed += sep + "(" + std::to_string(key) + ", " +
               (i % 5 == 3 ? std::string("NULL") : "'note " + std::to_string(i) + " of the keyed table'") + ", " +
               std::to_string(i) + (i >= 30 ? ".5" : "") + ")";
      unique += sep + "('u" + std::to_string(i) + "', " + std::to_string(i * 7) + ")";
      plain += sep + "('p" + std::to_string(i) + "', " + std::to_string(i) + ")";
    }
    sql.push_back(keyed);
    sql.push_back(unique);
    sql.push_back(plain);
    ASSERT_TRUE(s.ExecuteAll(sql)) << s.error();
  }

  void TearDown() override {
    if (keyed_.empty() || !RealSourcesAvailable()) return;
    ScopedEnv env(odbc_.inProcessEnv());
    for (const RealSource& source : RealSources()) {
      OdbcSession s(odbc_, source);
      for (const std::string& t : {keyed_, unique_, plain_}) (void)s.Execute("drop table if exists " + t);
    }
  }

  std::string Tables() const { return "/T=" + keyed_ + "," + unique_ + "," + plain_; }

  std::string keyed_;
  std::string unique_;
  std::string plain_;
};

// The log lines a split run adds: which key it reads by, or why a table is read in one stream.
std::string WithoutSplitLines(const std::string& log) {
  static const std::regex lines("\n(Read in [0-9]+ key ranges of|The table is read in one stream:|Part [0-9]+ of)[^\n]*");
  return std::regex_replace(log, lines, "");
}

// Every file of a split run (alone, with /PAR, with LOB files, INSERT files) is the one a
// one-stream run writes; the log adds one line per table.
TEST_F(SplitTest, EveryFileAsOneStreamInKeyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"oracle_lobs", {"/TARGET=ORA", "/SPLIT=3"}},
      {"ins_exc", {"/OF=INS", "/EXC=note", "/SPLIT=4"}},
      {"mysql_par", {"/TARGET=MySQL", "/SPLIT=2", "/PAR=2"}},
      {"db2_many", {"/TARGET=DB2", "/SPLIT=9"}},
      {"pg_tab", {"/TARGET=PG", "/SPLIT=3"}},
      {"csv_lobs_inline", {"/LOBIN", "/SPLIT=5"}},
  };
  for (const RealSource& source : RealSources()) {
    MakeTables(source);
    for (const Case& c : cases) {
      SCOPED_TRACE(source.dsn + " " + c.name);
      std::vector<std::string> one = c.args;
      one.erase(std::remove_if(one.begin(), one.end(), [](const std::string& a) { return a.rfind("/SPLIT", 0) == 0; }),
                one.end());
      const Outcome a = Run(source, source.dsn + "_" + c.name + "_1", Join({Tables()}, one));
      const Outcome b = Run(source, source.dsn + "_" + c.name + "_n", Join({Tables()}, c.args));
      EXPECT_EQ(a.status, 0) << a.console;
      EXPECT_EQ(b.status, a.status);
      EXPECT_EQ(b.console, a.console);
      ASSERT_EQ(b.files.size(), a.files.size());
      for (const auto& [name, bytes] : a.files) {
        auto it = b.files.find(name);
        ASSERT_NE(it, b.files.end()) << name;
        EXPECT_EQ(name == "tavro.log" ? WithoutSplitLines(it->second) : it->second, bytes) << name;
      }
      const std::string& log = b.files.at("tavro.log");
      EXPECT_TRUE(Contains(log, "\nRead in ")) << log;
      EXPECT_TRUE(Contains(log, " key ranges of code (0 to 252)")) << log;
      EXPECT_TRUE(Contains(log, "\nThe table is read in one stream: it has no single-column integer primary or "
                                "unique key")) << log;
    }
  }
}

// /PART=k of /SPLIT=n writes range k into a part file named after it; the parts joined in
// order are the one-stream data file. A table that cannot be split is all in part 1.
TEST_F(SplitTest, PartsJoinedInOrderAreTheDataFile) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    MakeTables(source);
    // The MySQL target keeps LOB values in the data file.
    const Outcome one = Run(source, source.dsn + "_parts_1", {Tables(), "/TARGET=MySQL"});
    ASSERT_EQ(one.status, 0) << one.console;
    std::map<std::string, std::string> joined;
    for (int k = 1; k <= 3; ++k) {
      const std::string part = "part" + std::to_string(k) + "of3";
      const Outcome p = Run(source, source.dsn + "_parts_" + part, {Tables(), "/TARGET=MySQL", "/SPLIT=3",
                                                                    "/PART=" + std::to_string(k)});
      ASSERT_EQ(p.status, 0) << p.console;
      for (const std::string& t : {keyed_, unique_, plain_}) {
        auto it = p.files.find(t + "." + part + ".txt");
        ASSERT_NE(it, p.files.end()) << t << " " << part;
        joined[t + ".txt"] += it->second;
        EXPECT_EQ(p.files.count(t + ".txt"), 0u);
        // Every other file is the one-stream run's.
        for (const char* file : {"_ddl.sql", ".sh", ".cmd", ".ldi"}) {
          ASSERT_EQ(p.files.count(t + file), 1u) << t + file;
          EXPECT_EQ(p.files.at(t + file), one.files.at(t + file)) << t + file;
        }
      }
      if (k > 1) {
        EXPECT_EQ(p.files.at(plain_ + "." + part + ".txt"), "");
      }
    }
    for (const auto& [name, bytes] : joined) EXPECT_EQ(bytes, one.files.at(name)) << name;

    // LOB files of the parts never meet: named after the part, as many as in one stream.
    const Outcome lobs = Run(source, source.dsn + "_lobs_1", {"/T=" + keyed_, "/TARGET=ORA"});
    size_t total = 0;
    for (int k = 1; k <= 3; ++k) {
      const std::string part = "part" + std::to_string(k) + "of3";
      const Outcome p = Run(source, source.dsn + "_lobs_" + part, {"/T=" + keyed_, "/TARGET=ORA", "/SPLIT=3",
                                                                  "/PART=" + std::to_string(k)});
      ASSERT_EQ(p.status, 0) << p.console;
      for (const auto& [name, bytes] : p.files) {
        if (name.rfind("lobs/", 0) != 0) continue;
        EXPECT_EQ(name.rfind("lobs/" + keyed_ + "." + part + ".", 0), 0u) << name;
        ++total;
      }
    }
    size_t oneStream = 0;
    for (const auto& [name, bytes] : lobs.files) oneStream += name.rfind("lobs/", 0) == 0 ? 1 : 0;
    EXPECT_EQ(total, oneStream);
    EXPECT_GT(total, 0u);

    // Packed into one file per table ([data] lob_pack), a part's file is named after it too.
    const std::string packed = source.dsn + "_packed_part2of3";
    mkdir(dir_.File(packed).c_str(), 0777);
    WriteFile(dir_.File(packed + "/tavro.ini"), "[data]\nlob_pack=YES\n");
    const Outcome p = Run(source, packed, {"/T=" + keyed_, "/TARGET=ORA", "/SPLIT=3", "/PART=2"});
    ASSERT_EQ(p.status, 0) << p.console;
    EXPECT_EQ(p.files.count("lobs/" + keyed_ + ".part2of3.lob"), 1u);
    EXPECT_EQ(p.files.count("lobs/" + keyed_ + ".lob"), 0u);
  }
}

// A unique key that holds NULL: those rows go with the first range, so the split run writes
// every row of the one-stream run once (in key order, wherever the source sorts NULL).
TEST_F(SplitTest, RowsWithoutAKeyValueAreReadWithTheFirstRange) {
  auto sortedLines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    MakeTables(source);
    {
      ScopedEnv env(odbc_.inProcessEnv());
      OdbcSession s(odbc_, source);
      std::string rows = "insert into " + unique_ + " values ";
      for (int i = 0; i < 30; ++i) {
        rows += (i == 0 ? "(" : ", (") + std::string("'n") + std::to_string(i) + "', " +
                (i % 7 == 2 ? std::string("NULL") : std::to_string(i * 11)) + ")";
      }
      ASSERT_TRUE(s.ExecuteAll({"drop table if exists " + unique_,
                                "create table " + unique_ + " (name varchar(20), code integer unique)", rows}))
          << s.error();
    }
    const Outcome one = Run(source, source.dsn + "_nulls_1", {"/T=" + unique_});
    const Outcome split = Run(source, source.dsn + "_nulls_3", {"/T=" + unique_, "/SPLIT=3"});
    ASSERT_EQ(one.status, 0) << one.console;
    ASSERT_EQ(split.status, 0) << split.console;
    EXPECT_TRUE(Contains(split.files.at("tavro.log"), "\nRead in 3 key ranges of code")) << split.files.at("tavro.log");
    EXPECT_TRUE(Contains(split.console, "Ok (30 rows exported)")) << split.console;
    EXPECT_EQ(sortedLines(split.files.at(unique_ + ".txt")), sortedLines(one.files.at(unique_ + ".txt")));
  }
}

// A value that fails in a later range (an infinity for a target that cannot store it) fails
// the table once, naming the row as one stream does, and leaves no file of it; under /NSTOP
// the next table still goes.
TEST_F(SplitTest, AFailureInALaterRangeIsReportedOnceAndLeavesNoFile) {
  for (const RealSource& source : RealSources()) {
    if (source.dsn == kMariaDsn) continue;  // MariaDB stores no infinity
    SCOPED_TRACE(source.dsn);
    MakeTables(source);
    {
      ScopedEnv env(odbc_.inProcessEnv());
      OdbcSession s(odbc_, source);
      const std::string inf = source.dsn == kPgDsn ? "'Infinity'::float8" : "9e999";
      ASSERT_TRUE(s.ExecuteAll({"drop table if exists " + unique_, "create table " + unique_ +
                                " (id integer primary key, f double precision)",
                                "insert into " + unique_ + " values (1, 1.5), (2, 2.5), (3, 3.5), (4, 4.5), (5, " + inf +
                                "), (6, 6.5)"}))
          << s.error();
    }
    for (const char* nonStop : {"/NSTOP", "/R=1"}) {
      const std::vector<std::string> args = {"/T=" + unique_ + "," + plain_, "/TARGET=ORA", nonStop};
      const Outcome one = Run(source, source.dsn + "_inf_1" + (nonStop + 1), args);
      const Outcome split = Run(source, source.dsn + "_inf_3" + (nonStop + 1), Join(args, {"/SPLIT=3"}));
      EXPECT_EQ(split.status, one.status);
      EXPECT_NE(one.status, 0);
      EXPECT_EQ(split.console, one.console);
      EXPECT_TRUE(Contains(split.console, "Column f of row 5 holds ")) << split.console;
      size_t first = split.console.find("Error:");
      EXPECT_EQ(split.console.find("Error:", first + 1), std::string::npos) << split.console;
      EXPECT_EQ(split.files.size(), one.files.size());
      for (const auto& [name, bytes] : split.files) {
        EXPECT_EQ(name.find(unique_), std::string::npos) << name;
        EXPECT_EQ(name.find(".tavro-part-"), std::string::npos) << name;
      }
    }
  }
}

// The table a file of the run belongs to among tables ("lobs/t.1" and "t_ddl.sql" are t's),
// "" for a file of the run (its log, its command scripts).
std::string TableOfFile(const std::string& file, const std::vector<std::string>& tables) {
  const std::string name = file.rfind("lobs/", 0) == 0 ? file.substr(5) : file;
  for (const std::string& t : tables) {
    if (name.rfind(t + ".", 0) == 0 || name.rfind(t + "_", 0) == 0) return t;
  }
  return "";
}

// The connection of one key range refused by the source, in a run alone and with tables
// side by side: the table fails with the error shown once, naming its key range, and leaves
// none of its files (nor any written aside). Without /NSTOP no table after it starts (with
// /PAR, one already running finishes whole) and the run ends with 255; with /NSTOP every
// other table is written as a run without the failure writes it, the run ends with 1, and
// side by side everything is as in the same run one table at a time.
TEST_F(SplitTest, ARefusedRangeConnectionFailsItsTableOnce) {
  for (const RealSource& source : RealSources()) {
    MakeTables(source);
    struct Case {
      const char* name;
      std::vector<std::string> tables;  // keyed_ is the only one read in ranges
      std::vector<std::string> args;
      std::vector<long> refused;  // each a connection of one of keyed_'s ranges
      long ranges;
      long sequential;  // with /PAR: the same connection in a run without it
    };
    const std::vector<Case> cases = {
        // Three ranges after the first, each on a connection of its own (2, 3, 4), opened at once.
        {"split4", {plain_, keyed_, unique_}, {"/TARGET=ORA", "/SPLIT=4"}, {2, 3, 4}, 4, 0},
        // The run's own, two more streams, then the range's: one table among others running.
        {"par3", {"exp_text", "exp_types", keyed_, "exp_lob", plain_}, {"/TARGET=ORA", "/SPLIT=2", "/PAR=3"}, {4}, 2, 2},
    };
    for (const Case& c : cases) {
      std::string list = "/T=";
      for (const std::string& t : c.tables) list += (list.size() > 3 ? "," : "") + t;
      const std::vector<std::string> oneStream = {list, "/TARGET=ORA"};
      const Outcome whole = Run(source, source.dsn + "_" + c.name + "_whole", oneStream);
      ASSERT_EQ(whole.status, 0) << whole.console;
      const size_t keyedFrom = whole.console.find("\nExecuting query (" + keyed_ + ")");
      ASSERT_NE(keyedFrom, std::string::npos) << whole.console;
      const std::regex error("\n\nError: Key range [0-9]+ of " + std::to_string(c.ranges) + ": [^\n]*" +
                             source.dsn + "[^\n]*\\[fail_nth\\] connection refused\n");
      for (bool nonStop : {false, true}) {
        for (long n : c.refused) {
          const std::string run = source.dsn + "_" + c.name + "_" + std::to_string(n) + (nonStop ? "_nstop" : "");
          SCOPED_TRACE(run);
          const std::vector<std::string> args = Join(Join({list}, c.args), nonStop ? std::vector<std::string>{"/NSTOP"}
                                                                                     : std::vector<std::string>{});
          const Outcome r = Run(source, run, args, RefuseConnection(run, n));
          EXPECT_EQ(Refused(run), "connect " + source.dsn + "\n");
          EXPECT_EQ(r.status, nonStop ? 1 : 255) << r.console;
          EXPECT_TRUE(std::regex_search(r.console, error)) << r.console;
          EXPECT_EQ(Occurrences(r.console, "Error:"), 1u) << r.console;
          ASSERT_EQ(r.files.count("tavro.log"), 1u);
          EXPECT_TRUE(std::regex_search(r.files.at("tavro.log"), error)) << r.files.at("tavro.log");
          EXPECT_EQ(Occurrences(r.files.at("tavro.log"), "Error:"), 1u);
          // The tables before the failed one are reported as in the run without the failure.
          EXPECT_EQ(r.console.substr(0, keyedFrom), whole.console.substr(0, keyedFrom));
          // Of each other table every file of the run without the failure, or none.
          std::map<std::string, std::map<std::string, std::string>> byTable;
          for (const auto& [name, bytes] : r.files) {
            EXPECT_EQ(name.find(".tavro-part-"), std::string::npos) << name;
            EXPECT_EQ(name.find(keyed_), std::string::npos) << name;
            const std::string t = TableOfFile(name, c.tables);
            if (!t.empty()) byTable[t][name] = bytes;
          }
          bool after = false;
          for (const std::string& t : c.tables) {
            if (t == keyed_) {
              after = true;
              continue;
            }
            std::map<std::string, std::string> expected;
            for (const auto& [name, bytes] : whole.files) {
              if (TableOfFile(name, c.tables) == t) expected[name] = bytes;
            }
            ASSERT_FALSE(expected.empty()) << t;
            const bool sideBySide = c.sequential != 0;
            if (after && !nonStop && !sideBySide) {
              EXPECT_FALSE(Contains(r.console, "\nExecuting query (" + t + ")")) << t << " started after the failed table";
            }
            if (byTable[t].empty() && after && !nonStop) continue;  // not started
            EXPECT_FALSE(after && !nonStop && !sideBySide) << t << " started after the failed table";
            EXPECT_EQ(byTable[t], expected) << t;
          }
          if (!nonStop) {
            EXPECT_EQ(r.files.count("tavro_move.sh"), 0u);
          }
          // Side by side, the run is the same run one table at a time with the same failure.
          if (nonStop && c.sequential != 0) {
            std::vector<std::string> alone;
            for (const std::string& a : args) {
              if (a.rfind("/PAR=", 0) != 0) alone.push_back(a);
            }
            const Outcome seq = Run(source, run + "_alone", alone, RefuseConnection(run + "_alone", c.sequential));
            EXPECT_EQ(Refused(run + "_alone"), "connect " + source.dsn + "\n");
            EXPECT_EQ(r.status, seq.status);
            EXPECT_EQ(r.console, seq.console);
            EXPECT_EQ(r.files, seq.files);
          }
        }
      }
    }
  }
}

// How /SPLIT and /PART go with the other options: refused where they cannot mean anything.
TEST(SplitOptionsTest, RefusedWhereTheyCannotApply) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"/S=select 1 from t", "/SPLIT=2"},
       "Parameter /SPLIT cannot be used with /S or /SF: a statement has no key to split by."},
      {{"/T=t", "/SPLIT=2", "/SROW=5"},
       "Parameter /SPLIT cannot be used with /SROW or /CNROWS: the ranges are read at once."},
      {{"/T=t", "/SPLIT=2", "/CNROWS=5"},
       "Parameter /SPLIT cannot be used with /SROW or /CNROWS: the ranges are read at once."},
      {{"/T=t", "/PART=2"}, "Parameter /PART=2 needs /SPLIT=n (or [data] split=n) with n of 2 or more."},
      {{"/T=t", "/SPLIT=3", "/PART=4"},
       "Parameter /PART=4 is not valid: the value must be a whole number from 1 to 3 (/SPLIT=3)."},
      {{"/T=t", "/SPLIT=0"}, "Parameter /SPLIT=0 is not valid: the value must be a whole number from 1 to 64."},
      {{"/T=t", "/SPLIT=2", "/PART=0"}, "Parameter /PART=0 is not valid: the value must be a whole number from 1 to 64."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult r = RunTavro(dir.path(), Join({"/D=nowhere"}, c.args));
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_TRUE(Contains(r.out, "Error: " + c.error)) << r.out;
    EXPECT_FALSE(Contains(r.out, "Connecting")) << r.out;
  }
}

// A stop signal while several tables are being written removes the files of every one of
// them, whichever stream writes it.
TEST(ParallelStopTest, AStopSignalRemovesTheFilesOfEveryRunningTable) {
  TempDir dir;
  OdbcConfig odbc(dir.path());
  odbc.AddSqliteDsn("par_stop_sqlite", dir.File("par.db"));
  {
    ScopedEnv env(odbc.inProcessEnv());
    OdbcSession s(odbc, "par_stop_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    for (const char* view : {"big1", "big2"}) {
      ASSERT_TRUE(s.Execute(std::string("create view ") + view +
                            " as with recursive c(x) as (select 1 union all select x+1 from c where x<2000000000) "
                            "select x, 'some text' as t from c"))
          << s.error();
    }
  }
  // Both tables have rows aside before the run is stopped.
  const std::string script =
      "\"$0\" /D=par_stop_sqlite /T=big1,big2 /PAR=2 >console.txt & p=$!; i=0; "
      "while ! { [ -s .tavro-part-$p-big1.txt ] && [ -s .tavro-part-$p-big2.txt ]; } && [ $i -lt 400 ]; do "
      "sleep 0.05; i=$((i+1)); done; kill -TERM $p; wait $p; echo \"status=$?\"; ls -a";
  RunResult r = RunProgram("/bin/sh", dir.path(), {"-c", script, TavroExe()}, odbc.env());
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "status=255")) << r.out;
  EXPECT_FALSE(Contains(r.out, ".tavro-part-")) << r.out;
  EXPECT_FALSE(FileExists(dir.File("big1.txt")));
  EXPECT_FALSE(FileExists(dir.File("big2.txt")));
  EXPECT_TRUE(Contains(ReadFile(dir.File("console.txt")), "Error: The run was stopped by SIGTERM"));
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
