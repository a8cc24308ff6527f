// The harness itself: files, running programs, private ODBC files, and the real sources
// that scripts/test-env.sh starts.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

TEST(HarnessTest, TempDirHoldsFilesAndIsRemoved) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_FALSE(path.empty());
    // The length 7 is passed because the string holds a NUL: without it the constructor would stop
    // there and keep just "a". The bytes also include CR LF and 0xFF, so a text-mode conversion or
    // a C-string copy in WriteFile or ReadFile would show.
    const std::string bytes("a\0b\r\nc\xff", 7);
    WriteFile(dir.File("b.bin"), bytes);
    WriteFile(dir.File("a.txt"), "");
    // Mode 0500 leaves the directory without write permission, and the check after the block
    // expects TempDir to remove it all the same.
    ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0500));
    EXPECT_EQ(bytes, ReadFile(dir.File("b.bin")));
    EXPECT_EQ("", ReadFile(dir.File("a.txt")));
    EXPECT_TRUE(FileExists(dir.File("sub")));
    EXPECT_FALSE(FileExists(dir.File("missing")));
    // The entries were made in the order b.bin, a.txt, sub, so this also pins that ListDir returns
    // sorted names and counts directories.
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.bin", "sub"}), ListDir(path));
  }
  EXPECT_FALSE(FileExists(path));
}

TEST(HarnessTest, RunProgramPassesDirectoryEnvironmentInputAndStatus) {
  TempDir dir;
  // One script checks each channel in turn: pwd the working directory, echo the added variable
  // (its value holds a "=", so a split at the wrong one would show), cat the input, and the exit
  // status. Standard error lands in the same r.out, after the output written before it.
  RunResult r = RunProgram("/bin/sh", dir.path(),
                           {"-c", "pwd; echo \"$TAVRO_HARNESS_X\"; cat; echo err >&2; exit 3"},
                           {{"TAVRO_HARNESS_X", "x=1"}}, "line\n");
  EXPECT_EQ(3, r.status);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(dir.path() + "\nx=1\nline\nerr\n", r.out);

  // Without given input, standard input is at its end at once.
  r = RunProgram("/bin/sh", dir.path(), {"-c", "cat; echo done"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("done\n", r.out);
}

TEST(HarnessTest, RunProgramKillsAHangingProgram) {
  TempDir dir;
  RunResult r;
  // RunProgram reports the timeout as a test failure itself, so the macro catches that expected
  // failure and checks its text. The exec turns the shell into sleep, leaving one process to end
  // instead of a shell with a child.
  EXPECT_NONFATAL_FAILURE(
      r = RunProgram("/bin/sh", dir.path(), {"-c", "echo started; exec sleep 30"}, {}, "", 1),
      "did not end within 1 s");
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(-1, r.status);
  // Output written before the kill is kept, which helps to tell where a program hung.
  EXPECT_EQ("started\n", r.out);
}

TEST(HarnessTest, TavroWithoutArgumentsEndsWithoutWaitingForInput) {
  TempDir dir;
  RunResult r = RunTavro(dir.path(), {});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(255, r.status) << r.out;
}

TEST(OdbcConfigTest, ConfigurationsOneAfterAnotherInOneProcess) {
  // unixODBC keeps the first driver directory it sees for the whole process: a later
  // configuration must still find its drivers after the first one is gone.
  TempDir b;
  {
    // Declared before the configuration and the session, so it is destroyed after them; the
    // directory is gone by the time configB is made.
    TempDir a;
    OdbcConfig configA(a.path());
    configA.AddSqliteDsn("first", a.File("one.db"));
    OdbcSession s(configA, "first");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.Execute("create table t (v varchar(10))")) << s.error();
  }
  OdbcConfig configB(b.path());
  configB.AddSqliteDsn("second", b.File("two.db"));
  {
    // The inner block closes this session before isql opens the same database file.
    OdbcSession s(configB, "second");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"create table t (v varchar(10))", "insert into t values ('B')"}))
        << s.error();
  }
  EXPECT_TRUE(FileExists(b.File("two.db")));

  // A child process reads only the files its environment names.
  RunResult r = RunProgram("/usr/bin/isql", b.path(), {"-b", "-d|", "second"}, configB.env(),
                           "select v from t\n");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("B")) << r.out;
  // The name "first" was added to configA alone, so a child given configB's environment must fail
  // to connect.
  r = RunProgram("/usr/bin/isql", b.path(), {"-b", "first"}, configB.env(), "select 1\n");
  EXPECT_NE(0, r.status) << r.out;

  OdbcSession missing(configB, "nowhere");
  EXPECT_FALSE(missing.ok());
  // IM002 is the driver manager's SQLSTATE for a data source name it cannot find.
  EXPECT_NE(std::string::npos, missing.error().find("IM002")) << missing.error();
}

TEST(RealSourcesTest, EachDataSourceAnswersWithTheBaseFixture) {
  REQUIRE_REAL_SOURCES();
  TempDir dir;
  OdbcConfig config(dir.path());
  ASSERT_TRUE(config.AddRealDsns());
  struct Case {
    RealSource source;
    const char* dbms;
  };
  const std::vector<RealSource> sources = RealSources();
  // The expected names are paired by position, so this relies on RealSources() returning SQLite,
  // PostgreSQL and MariaDB in that order.
  const Case cases[] = {{sources[0], "SQLite"}, {sources[1], "PostgreSQL"}, {sources[2], "MariaDB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.dsn);
    OdbcSession s(config, c.source);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(c.dbms, s.DbmsName());
    EXPECT_EQ("1\n", s.Query("select 1")) << s.error();
    // One expected text serves all three sources: fields joined by "|", NULL shown as (null),
    // timestamps without fractions, quotes and commas unescaped.
    EXPECT_EQ(
        "1|Ada Lovelace|1815-12-10 08:30:00|first programmer\n"
        "2|Miles O'Brien|1990-02-28 23:59:59|(null)\n"
        "3|Grace Hopper|1906-12-09 00:00:00|compiler, \"debugging\"\n",
        s.Query("select id, name, born, note from people order by id"))
        << s.error();
    EXPECT_EQ("10|Research\n20|Operations\n", s.Query("select id, title from dept order by id"))
        << s.error();
  }
}

TEST(RealSourcesTest, ServersRefuseAWrongPassword) {
  REQUIRE_REAL_SOURCES();
  TempDir dir;
  OdbcConfig config(dir.path());
  ASSERT_TRUE(config.AddRealDsns());
  for (const RealSource& source : RealSources()) {
    if (source.password.empty()) continue;  // SQLite3 has no login
    SCOPED_TRACE(source.dsn);
    OdbcSession s(config, source.dsn, source.user, source.password + "-wrong");
    EXPECT_FALSE(s.ok());
    // The server itself refuses: the driver was found and reached it.
    EXPECT_TRUE(s.error().find("password authentication failed") != std::string::npos ||
                s.error().find("Access denied") != std::string::npos)
        << s.error();
  }
}

}  // namespace
}  // namespace tavro::test

namespace tavro::test {

TEST(SqlCheck, TheParserTellsValidFromBrokenScripts) {
  TempDir dir;
  WriteFile(dir.File("good.sql"), "CREATE TABLE t (a INTEGER NOT NULL, b VARCHAR(10));\n");
  WriteFile(dir.File("bad.sql"), "CREATE TABLE t (a INTEGER NOT NULL,, b VARCHAR(10));\n");
  for (const char* dialect : {"db2", "oracle", "tsql"}) {
    // The valid script guards the next check: a parser that could not run would also give a
    // nonzero status. The two scripts differ by a single extra comma.
    EXPECT_EQ(0, ParseWithSqlfluff(dialect, {dir.File("good.sql")}).status) << dialect;
    EXPECT_NE(0, ParseWithSqlfluff(dialect, {dir.File("bad.sql")}).status) << dialect;
  }
}

TEST(SqlCheck, MysqlScriptsRunInAScratchDatabase) {
  REQUIRE_REAL_SOURCES();
  MariaScratchDatabase db;
  // The table made here must outlast this client run, since MysqlQuery reads it in a separate
  // call. Should the assertion return early, the destructor of db still drops the database.
  ASSERT_EQ(0, RunMysqlScript(db.name(), "CREATE TABLE t (a INT); INSERT INTO t VALUES (7);").status);
  ToolResult r = MysqlQuery(db.name(), "SELECT a FROM t");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("7\n", r.output);
  EXPECT_NE(0, RunMysqlScript(db.name(), "CREATE TABLE (;").status);
}

}  // namespace tavro::test
