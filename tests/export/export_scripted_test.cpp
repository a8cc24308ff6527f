// What only the scripted driver can show about the export: DB2 and SQL Server timestamps,
// failures in the middle of the rows and of a LOB, LOB file numbering and references,
// the INSERT commit interval, values that outgrow the output buffer, full disks.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "export/export_run.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

const char* const kFixture = R"(
dbms_name DB2/LINUXX8664
dbms_version 11.05.0900
database_name SAMPLE

statement select ID, TS from T1
column ID type=SQL_INTEGER size=10 nullable=0
column TS type=SQL_TIMESTAMP size=26 digits=6
row 1, "2001-12-12-10.11.12.123456"
row 2, NULL

statement select A, B from T3
column A type=SQL_INTEGER size=10
column B type=SQL_VARCHAR size=10
row 1, "one"
row 2, "two"
row 3, "three"
row 4, "four"
fail fetch row=3 HY000 SQL0802N  Arithmetic overflow occurred.

statement select ID, DOC from T4
column ID type=SQL_INTEGER size=10
column DOC type=SQL_CLOB size=1048576
row 1, "fine"
row 2, repeat("y", 100000)
row 3, "never"
fail getdata row=2 column=2 chunk=2 HY000 the LOB locator is no longer valid

statement select ID, DOC, PIC from T5
column ID type=SQL_INTEGER size=10
column DOC type=SQL_LONGVARCHAR size=70000 nullable=1
column PIC type=SQL_LONGVARBINARY size=100 nullable=0
row 1, repeat("d", 70000), x"DEADBEEF"
row 2, NULL, NULL
row 3, "", x""

statement select A from T6
column A type=SQL_INTEGER size=10
row 1
row 2
row 3

statement select ID, DOC from T12
column ID type=SQL_INTEGER size=10
column DOC type=SQL_CLOB size=4000000
row 1, repeat("a\"b,c\\d\te\r\nf ", 3)
row 2, repeat("a\"b,c\\d\te\r\nf ", 100000)
row 3, "plain"

statement select Q from T7
column Q type=SQL_VARCHAR size=10
row "\"\"\"\"\"\"\"\"\"\""
row "\"\"\"\"\"\"\"\"\"\""
row "ab"

statement select * from T10
column ID type=SQL_INTEGER size=10
column PIC type=SQL_LONGVARBINARY size=100
column NAME type=SQL_VARCHAR size=10
row 1, x"01", "a"

statement select ID, NAME, PIC from T10
column ID type=SQL_INTEGER size=10
column NAME type=SQL_INTEGER size=10
column PIC type=SQL_LONGVARBINARY size=100
row 1, 5, x"01"

statement select G, N, S from T11
column G type=-11 size=36
column N type=SQL_DECIMAL size=5 digits=2
column S type=-154 size=16
row "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11", "-1.50", "10:11:12.1234567"
row NULL, NULL, NULL

statement select Q, R from T8
column Q type=SQL_VARCHAR size=30
column R type=SQL_CHAR size=4
row repeat("'", 30), "'"
row repeat("'", 30), NULL
row repeat("'", 30), "'"
row repeat("'", 30), NULL
row repeat("'", 30), "'"
row repeat("'", 30), NULL
)";

const char* const kSqlServerFixture = R"(
dbms_name Microsoft SQL Server
dbms_version 15.00.2000

statement select ID, TS, NOTE from T2
column ID type=SQL_INTEGER size=10 nullable=0
column TS type=SQL_TYPE_TIMESTAMP size=16
column NOTE type=SQL_VARCHAR size=10
row 1, "2001-12-12 10:11:00.000", "a\r\nb"
row 2, NULL, "c"
)";

class ExportScriptedTest : public ::testing::Test {
 protected:
  ExportScriptedTest() : odbc_(dir_.path()) {
    WriteFile(dir_.File("db2.fixture"), kFixture);
    WriteFile(dir_.File("mssql.fixture"), kSqlServerFixture);
    odbc_.AddTestDsn("db2", dir_.File("db2.fixture"));
    odbc_.AddTestDsn("mssql", dir_.File("mssql.fixture"));
    // The output directory exists, so the log opens with the first progress line.
    mkdir(dir_.File("out").c_str(), 0777);
  }

  RunResult Export(const std::string& dsn, const std::vector<std::string>& args) {
    return RunTavro(dir_.path(), Join({"/D=" + dsn, "/DIR=out"}, args), odbc_.env());
  }
  std::string Out(const std::string& name) { return dir_.File("out/" + name); }
  void Settings(const std::string& text) { WriteFile(dir_.File("tavro.ini"), text); }

  TempDir dir_;
  OdbcConfig odbc_;
};

// LOB files are named from the output directory, where the command files run, with "/" in
// the files both command files read (the Oracle data file) and in the shell script; a LOB
// directory outside the output directory is named by its absolute path.
TEST_F(ExportScriptedTest, LobFileReferencesAreFoundFromTheOutputDirectory) {
  const struct {
    const char* target;
    const char* lobDir;  // /LOBDIR, or none
    const char* file;
    std::string want;
  } cases[] = {
      {"ORA", nullptr, "t5.txt", "1,lobs/t5.0,lobs/t5.1\r\n"},
      {"ORA", "out\\blobs", "t5.txt", "1,blobs/t5.0,blobs/t5.1\r\n"},
      {"ORA", "elsewhere", "t5.txt", "1," + dir_.path() + "/elsewhere/t5.0,"},
      {"DB2", nullptr, "t5.cmd", " of del lobs from lobs\\ modified by lobsinfile "},
      {"DB2", nullptr, "t5.sh", " of del lobs from lobs/ modified by lobsinfile "},
      {"DB2", "out\\blobs", "t5.cmd", " of del lobs from blobs\\ modified by lobsinfile "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"/S=select ID, DOC, PIC from T5", std::string("/TARGET=") + c.target};
    if (c.lobDir != nullptr) args.push_back(std::string("/LOBDIR=") + c.lobDir);
    RunResult r = Export("db2", args);
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(Contains(ReadFile(Out(c.file)), c.want)) << c.target << " " << (c.lobDir ? c.lobDir : "") << "\n"
                                                          << ReadFile(Out(c.file));
  }
}

TEST_F(ExportScriptedTest, ShortTimestampsOfDb2AndSqlServerSources) {
  Settings("[db2]\nshort_timestamp=YES\n[mssql]\nshort_datetime=YES\n");
  struct Case {
    std::string dsn;
    std::vector<std::string> args;
    std::string file;
    std::string want;
  };
  auto pad = [](const std::string& v, size_t w) { return v + std::string(w - v.size(), ' '); };
  const std::vector<Case> cases = {
      {"db2", {"/S=select ID, TS from T1", "/OF=FIX"}, "t1.txt",
       CrLfRows({pad("1", 11) + " 2001-12-12-10.11.12", pad("2", 11) + " " + pad("", 19)})},
      {"db2", {"/S=select ID, TS from T1"}, "t1.txt", CrLfRows({"1,\"2001-12-12-10.11.12\"", "2,"})},
      // A SQL Server target: timestamps unquoted in CSV, line breaks kept.
      {"mssql", {"/S=select ID, TS, NOTE from T2", "/TARGET=MSSQL", "/OF=CSV"}, "t2.txt",
       CrLfRows({"1,2001-12-12 10:11:00,a\r\nb", "2,,c"})},
      // Other targets: line breaks become blanks.
      {"mssql", {"/S=select ID, TS, NOTE from T2", "/OF=FIX"}, "t2.txt",
       CrLfRows({pad("1", 11) + " 2001-12-12 10:11:00 " + pad("a  b", 10),
                 pad("2", 11) + " " + pad("", 19) + " " + pad("c", 10)})},
  };
  for (const Case& c : cases) {
    RunResult r = Export(c.dsn, c.args);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(c.want, ReadFile(Out(c.file))) << c.dsn << " " << c.args.back();
  }

  Settings("");
  RunResult r = Export("db2", {"/S=select ID, TS from T1", "/OF=FIX"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(CrLfRows({pad("1", 11) + " 2001-12-12-10.11.12.123456", pad("2", 11) + " " + pad("", 26)}),
            ReadFile(Out("t1.txt")));
}

TEST_F(ExportScriptedTest, AFailedFetchLeavesNoDataFileAndTracesTheColumns) {
  // An earlier run's complete file of the table goes too: a loader must find nothing.
  WriteFile(Out("t3.txt"), "earlier\r\n");
  RunResult r = Export("db2", {"/S=select A, B from T3"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExporting rows...Failed\n\nError: SQL0802N  Arithmetic overflow occurred.\n"
                              "\nThe files of this table are removed: it did not export whole."))
      << r.out;
  EXPECT_FALSE(FileExists(Out("t3.txt")));
  std::string log = ReadFile(Out("tavro.log"));
  EXPECT_TRUE(Contains(log, "\nTrace info:\nNumber of columns: 2\n"
                            "A: Data type=4, Column size=10, Display size=11\n"
                            "B: Data type=12, Column size=10, Display size=10\n"))
      << log;
  EXPECT_FALSE(Contains(r.out, "Trace info")) << r.out;
  // Without /NSTOP the table ends there: no report.
  EXPECT_FALSE(Contains(log, "Output table:")) << log;

  // With /NSTOP the report is still written, counting the rows that reached the file before
  // the failure; the table gets no DDL, side files or scripts, and an earlier run's script
  // for it is gone.
  WriteFile(Out("t3.sh"), "earlier");
  r = Export("db2", {"/S=select A, B from T3", "/NSTOP", "/TARGET=MYSQL"});
  EXPECT_EQ(1, r.status) << r.out;
  EXPECT_FALSE(Contains(r.out, "Generating DDL")) << r.out;
  log = ReadFile(Out("tavro.log"));
  EXPECT_TRUE(Contains(log, "\nOutput table:     T3")) << log;
  EXPECT_TRUE(Contains(log, "\nStatistics:\n2 rows exported.\n")) << log;
  EXPECT_EQ((std::vector<std::string>{"tavro.lock", "tavro.log"}), ListDir(Out("")));
}

TEST_F(ExportScriptedTest, AFailedLobChunkEndsTheExport) {
  RunResult r = Export("db2", {"/S=select ID, DOC from T4"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExporting rows...Failed\n\nError: Retrieving LOB data\n"
                              "the LOB locator is no longer valid\n"))
      << r.out;
  // Neither the data file nor the LOB files of the failed table stay, nor anything aside.
  EXPECT_FALSE(FileExists(Out("t4.txt")));
  EXPECT_EQ(std::vector<std::string>{}, ListDir(Out("lobs")));

  r = Export("db2", {"/S=select ID, DOC from T4", "/LOBIN"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "Error: Retrieving LOB data\nthe LOB locator is no longer valid\n")) << r.out;
}

TEST_F(ExportScriptedTest, LobFilesAreNumberedRowByRowWithReferencesByTarget) {
  RunResult r = Export("db2", {"/S=select ID, DOC, PIC from T5", "/TARGET=ORA"});
  ASSERT_EQ(0, r.status) << r.out;
  // Oracle: paths from the output directory, where the command file runs, with "/"; a NULL
  // in a nullable column is " " in CSV, one in a NOT NULL column keeps its (empty) file.
  EXPECT_EQ(CrLfRows({"1,lobs/t5.0,lobs/t5.1", "2,\" \",lobs/t5.3", "3,lobs/t5.4,lobs/t5.5"}),
            ReadFile(Out("t5.txt")));
  EXPECT_EQ((std::vector<std::string>{"t5.0", "t5.1", "t5.2", "t5.3", "t5.4", "t5.5"}), ListDir(Out("lobs")));
  EXPECT_EQ(std::string(70000, 'd'), ReadFile(Out("lobs/t5.0")));
  EXPECT_EQ("\xDE\xAD\xBE\xEF", ReadFile(Out("lobs/t5.1")));
  for (const char* empty : {"lobs/t5.2", "lobs/t5.3", "lobs/t5.4", "lobs/t5.5"}) EXPECT_EQ("", ReadFile(Out(empty)));

  r = Export("db2", {"/S=select ID, DOC, PIC from T5", "/OF=FIX"});
  ASSERT_EQ(0, r.status) << r.out;
  auto pad = [](std::string s) { return s + std::string(130 - s.size(), ' '); };
  EXPECT_EQ(CrLfRows({"1           " + pad("t5.0") + " " + pad("t5.1"), "2           " + pad("") + " " + pad("t5.3"),
                      "3           " + pad("t5.4") + " " + pad("t5.5")}),
            ReadFile(Out("t5.txt")));

  // Inline: the characters without any terminator, binary as hexadecimal, nothing for NULL.
  r = Export("db2", {"/S=select ID, DOC, PIC from T5", "/LOBIN", "/LOBDIR=out\\inline"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(CrLfRows({"1," + std::string(70000, 'd') + ",DEADBEEF", "2,,", "3,,"}), ReadFile(Out("t5.txt")));
  EXPECT_FALSE(FileExists(Out("inline")));

  r = Export("db2", {"/S=select ID, DOC, PIC from T5", "/OF=INS"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExporting rows...Failed\n\nError: Cannot generate INSERT statements for the "
                              "LOB columns\n"))
      << r.out;
  EXPECT_FALSE(FileExists(Out("t5.sql")));
}

TEST_F(ExportScriptedTest, ALobLastStatementThatReadsOtherColumnsFailsTheTable) {
  RunResult r = Export("db2", {"/T=T10"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExecuting query (T10)...Failed\n\nError: The statement with the LOB columns last "
                              "returned other columns: select ID, NAME, PIC from T10\n"))
      << r.out;
  EXPECT_FALSE(FileExists(Out("t10.txt")));
}

TEST_F(ExportScriptedTest, InsertStatementsCommitAtTheConfiguredInterval) {
  const std::string head = "INSERT INTO T6 (A)\n   VALUES (";
  struct Case {
    std::string settings;
    std::vector<std::string> args;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"[ddl]\ninsert_commit_count=2\n", {},
       head + "1);\r\n" + head + "2);\r\nCOMMIT;\r\n" + head + "3);\r\nCOMMIT;"},
      {"[ddl]\ninsert_commit_count=2\n", {"/CNROWS=2"}, head + "1);\r\n" + head + "2);\r\nCOMMIT;\r\n"},
      {"[ddl]\ninsert_commit_count=2\n", {"/CNROWS=0"}, ""},
      {"", {}, head + "1);\r\n" + head + "2);\r\n" + head + "3);\r\n"},
      {"[ddl]\ninsert_commit_count=5\n", {"/TARGET=Sybase"},
       head + "1)\nGO\r\n" + head + "2)\nGO\r\n" + head + "3)\nGO\r\nCOMMIT\nGO"},
  };
  for (const Case& c : cases) {
    Settings(c.settings);
    RunResult r = Export("db2", Join({"/S=select A from T6", "/OF=INS"}, c.args));
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(c.want, ReadFile(Out("t6.sql"))) << c.settings << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST_F(ExportScriptedTest, InsertStatementsQuoteEveryValueThatIsNotANumber) {
  // A GUID and a driver's own time type (SQL Server's time(7)) are no valid SQL bare.
  RunResult r = Export("db2", {"/S=select G, N, S from T11", "/OF=INS"});
  EXPECT_EQ(0, r.status) << r.out;
  const std::string head = "INSERT INTO T11 (G, N, S)\n   VALUES (";
  EXPECT_EQ(head + "'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11',-1.50,'10:11:12.1234567');\r\n" + head +
                "NULL,NULL,NULL);\r\n",
            ReadFile(Out("t11.sql")));
}

TEST_F(ExportScriptedTest, ValuesThatOutgrowTheOutputBufferAreWrittenWhole) {
  const std::string quotes = "\"" + std::string(20, '"') + "\"";
  const std::string csv = CrLfRows({quotes, quotes, "ab"});
  const std::string singles = std::string(60, '\'');
  const std::string head = "INSERT INTO T8 (Q, R)\n   VALUES (";
  std::string ins;
  for (int i = 0; i < 6; ++i) ins += head + "'" + singles + "'," + (i % 2 == 0 ? "''''" : "NULL") + ");\r\n";
  // /R=1: one doubled value is larger than the whole buffer; /R=2: the second row no
  // longer fits the room the first one left.
  for (std::string rows : {"1", "2", "3", "4", "5", "1000"}) {
    RunResult r = Export("db2", {"/S=select Q from T7", "/R=" + rows});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(csv, ReadFile(Out("t7.txt"))) << "/R=" << rows;

    r = Export("db2", {"/S=select Q, R from T8", "/OF=INS", "/R=" + rows});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(ins, ReadFile(Out("t8.sql"))) << "/R=" << rows;
  }
  RunResult r = Export("db2", {"/S=select Q from T7", "/R=0"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(csv, ReadFile(Out("t7.txt")));
}

TEST_F(ExportScriptedTest, FilesThatCannotBeCreatedOrWrittenFailTheTable) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    long fullAt;  // the write under out/full that fails; 0: none
  };
  const std::vector<Case> cases = {
      {{"/S=select A from T6", "/OTF=full\\x.txt"},
       "Writing to the text file\nOS Error: No space left on device\nout\\full\\x.txt\n", 1},
      {{"/S=select A, B from T3", "/OTF=none\\x.txt"},
       "Creating text file\nOS Error: No such file or directory\nout\\none\\x.txt\n", 0},
      {{"/S=select ID, DOC from T4", "/LOBDIR=out\\isdir"},
       "Writing to the LOB file\nOS Error: Is a directory\nout\\isdir\\t4.0\n", 0},
      {{"/S=select ID, DOC from T4", "/LOBDIR=out\\full"},
       "Writing to the LOB data file\nOS Error: No space left on device\nout\\full\\t4.0\n", 1},
      {{"/S=select ID, DOC, PIC from T5", "/LOBIN", "/OTF=full\\x.txt"},
       "Writing the LOB to the text file\nOS Error: No space left on device\n", 2},
  };
  ASSERT_EQ(0, mkdir(dir_.File("out/full").c_str(), 0777));
  // A LOB file name taken by a directory cannot be created.
  ASSERT_EQ(0, mkdir(dir_.File("out/isdir").c_str(), 0777));
  ASSERT_EQ(0, mkdir(dir_.File("out/isdir/t4.0").c_str(), 0777));
  for (const Case& c : cases) {
    KeyValues env = c.fullAt == 0 ? odbc_.env() : FullDiskEnv(odbc_.env(), FAIL_NTH_LIBRARY, Out("full"), c.fullAt);
    RunResult r = RunTavro(dir_.path(), Join({"/D=db2", "/DIR=out"}, c.args), env);
    EXPECT_EQ(255, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nExporting rows...Failed\n\nError: " + c.error)) << r.out;
    // Nothing of the table is left, nor anything aside.
    EXPECT_EQ(std::vector<std::string>{}, ListDir(Out("full"))) << r.out;
  }
  // A device the user names is written in place, never replaced or removed.
  ASSERT_EQ(0, symlink("/dev/full", Out("full/x.txt").c_str()));
  RunResult device = Export("db2", {"/S=select A from T6", "/OTF=full\\x.txt"});
  EXPECT_EQ(255, device.status) << device.out;
  EXPECT_TRUE(Contains(device.out, "\nError: Writing to the text file\nOS Error: No space left on device\n"))
      << device.out;
  struct stat st;
  ASSERT_EQ(0, lstat(Out("full/x.txt").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, symlink("/dev/null", Out("full/null.txt").c_str()));
  RunResult null = Export("db2", {"/S=select A from T6", "/OTF=full\\null.txt"});
  EXPECT_EQ(0, null.status) << null.out;
  ASSERT_EQ(0, lstat(Out("full/null.txt").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, stat("/dev/null", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A file size limit makes the write fail; it does not end the process.
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct rlimit small = saved;
  small.rlim_cur = 60000;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  RunResult r = Export("db2", {"/S=select ID, DOC, PIC from T5", "/LOBIN"});
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExporting rows...Failed\n\nError: Writing the LOB to the text file\nOS Error: "
                              "File too large\n"))
      << r.out;
}

// A character LOB written inline is read and written in chunks: a value of 1.3 MB comes out
// exactly as the same text three times does, repeated, for every format's value rules.
TEST_F(ExportScriptedTest, LongInlineLobsComeOutAsShortOnesDo) {
  const std::string unit = "a\"b,c\\d\te\r\nf ";
  struct Case {
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {{"/TARGET=MYSQL", "/LOBIN"}},
      {{"/TARGET=MYSQL", "/LOBIN", "/OF=TAB"}},
      {{"/TARGET=MSSQL", "/OF=TAB"}},
      {{"/TARGET=MSSQL", "/OF=CSV"}},
      {{"/TARGET=DB2", "/LOBIN", "/OF=CSV"}},
  };
  for (const Case& c : cases) {
    RunResult r = Export("db2", Join({"/S=select ID, DOC from T12"}, c.args));
    ASSERT_EQ(0, r.status) << r.out;
    const std::string data = ReadFile(Out("t12.txt"));
    // Rows end with CR LF (for SQL Server the values keep their own line breaks).
    const char delimiter = data[1];
    size_t first = data.find(std::string("\r\n2") + delimiter);
    size_t second = data.rfind(std::string("\r\n3") + delimiter);
    ASSERT_NE(std::string::npos, first) << c.args[0];
    ASSERT_NE(std::string::npos, second) << c.args[0];
    const std::string shortRow = data.substr(0, first);
    const std::string longRow = data.substr(first + 2, second - first - 2);
    // "1<d>VALUE" and "2<d>VALUE": the value is the field after the delimiter.
    const std::string shortValue = shortRow.substr(2);
    const std::string longValue = longRow.substr(2);
    ASSERT_EQ(shortRow[1], longRow[1]);
    const bool quoted = shortValue.front() == '"';
    const std::string body = quoted ? shortValue.substr(1, shortValue.size() - 2) : shortValue;
    ASSERT_EQ(0u, body.size() % 3) << body;
    const std::string piece = body.substr(0, body.size() / 3);
    std::string want;
    for (int i = 0; i < 100000; ++i) want += piece;
    if (quoted) want = "\"" + want + "\"";
    EXPECT_TRUE(want == longValue) << c.args[0] << " " << c.args.back() << ": " << longValue.size() << " bytes, "
                                  << want.size() << " wanted";
    EXPECT_EQ("3" + std::string(1, shortRow[1]) + "plain\r\n", data.substr(second + 2));
    EXPECT_EQ(std::vector<std::string>{}, ListDir(Out("lobs"))) << "no LOB files";
  }
}

}  // namespace
}  // namespace tavro::test
