// Values and names that used to move data into the wrong field or the wrong file: tabs,
// multibyte text in fixed fields, a decimal point equal to the delimiter, inline character
// LOBs, MariaDB durations and bits, catalog names that differ only in case or hold a period,
// and the log and list files around them (tables of tests/fixtures/*/60_export_faults.sql).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>

#include <string>
#include <vector>

#include "export/export_run.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

class ExportFaultsTest : public ::testing::Test {
 protected:
  ExportFaultsTest() : odbc_(dir_.path()) {}
  void SetUp() override {
    REQUIRE_REAL_SOURCES();
    ASSERT_TRUE(odbc_.AddRealDsns());
  }
  RealSource Source(const std::string& dsn) {
    for (const RealSource& s : RealSources()) {
      if (s.dsn == dsn) return s;
    }
    ADD_FAILURE() << dsn;
    return {};
  }
  RunResult Export(const RealSource& source, const std::string& outDir, const std::vector<std::string>& args) {
    return RunTavro(dir_.path(), Join(Join(ConnectArgs(source), {"/DIR=" + outDir}), args), odbc_.env());
  }
  std::string Out(const std::string& outDir, const std::string& name) {
    return ReadFile(dir_.File(outDir + "/" + name));
  }
  TempDir dir_;
  OdbcConfig odbc_;
};

// The number of fields of every row of a delimited file.
std::vector<size_t> FieldCounts(const std::string& rows, char delimiter) {
  std::vector<size_t> counts;
  size_t fields = 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == delimiter) ++fields;
    if (rows[i] == '\n') {
      counts.push_back(fields);
      fields = 1;
    }
  }
  return counts;
}

TEST_F(ExportFaultsTest, TabsMultibyteTextAndDecimalCommasKeepEveryField) {
  for (const RealSource& source : RealSources()) {
    std::string q = "/S=select id, txt, code, ratio from ef_values where id < 4 order by id";
    RunResult r = Export(source, "tab", {q, "/OF=TAB"});
    EXPECT_EQ(0, r.status) << r.out;
    std::string tab = Out("tab", "ef_values.txt");
    // Row 3's float is written by each driver its own way; the rows before it are exact.
    EXPECT_EQ(0u, tab.find(CrLfRows({"1\ta b\tx\t2.5", "2\täöüäöüäöüä\täöüß\t-0.5"}) + "3\tplain\tab\t3"))
        << source.dsn << "\n" << tab;
    EXPECT_EQ((std::vector<size_t>{4, 4, 4}), FieldCounts(tab, '\t')) << source.dsn;

    // FIX fields count characters: each row has the same number of characters and the
    // fields after a multibyte value stay in place.
    r = Export(source, "fix", {q, "/OF=FIX"});
    EXPECT_EQ(0, r.status) << r.out;
    size_t id = source.dsn == kSqliteDsn ? 20 : 11;
    std::string fix = Out("fix", "ef_values.txt");
    std::string pad(id - 1, ' ');
    EXPECT_EQ(0u, fix.find("1" + pad + " a\tb        x    ")) << fix;
    EXPECT_NE(std::string::npos, fix.find("\r\n2" + pad + " äöüäöüäöüä äöüß -0.5")) << fix;
    EXPECT_NE(std::string::npos, fix.find("\r\n3" + pad + " plain      ab   3")) << fix;

    // A decimal comma with the comma delimiter: the value is quoted, not split.
    r = Export(source, "decpt", {q, "/OF=CSV", "/DECPT=0x2C"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(0u, Out("decpt", "ef_values.txt").find(CrLfRows({"1,a\tb,x,\"2,5\"", "2,äöüäöüäöüä,äöüß,\"-0,5\""}) + "3,plain,ab,"))
        << source.dsn;
  }
}

TEST_F(ExportFaultsTest, InsertStatementsQuoteTheOutputTableName) {
  RunResult r = Export(Source(kSqliteDsn), "ins", {"/S=select id from ef_mixed", "/OF=INS", "/OTN=my table"});
  EXPECT_EQ(0, r.status) << r.out;
  // Quoted as the DDL quotes the table name (the letter case of its parts is the DDL's rule).
  std::string ins = Out("ins", "my_table.sql");
  for (char& c : ins) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ("insert into \"my table\" (id)\n   values (1);\r\n", ins);
}

TEST_F(ExportFaultsTest, InlineCharacterLobsFollowTheValueRules) {
  struct Case {
    std::string format;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"CSV", CrLfRows({"1,\"a,b \"\"q\"\" c\td\"", "2,plain", "3,"})},
      {"TAB", CrLfRows({"1\ta,b \"q\" c d", "2\tplain", "3\t"})},
  };
  for (const char* dsn : {kSqliteDsn, kMariaDsn}) {
    for (const Case& c : cases) {
      std::string outDir = std::string("lob") + dsn + c.format;
      RunResult r = Export(Source(dsn), outDir, {"/S=select id, memo from ef_memo order by id", "/LOBIN", "/OF=" + c.format});
      EXPECT_EQ(0, r.status) << r.out;
      EXPECT_EQ(c.want, Out(outDir, "ef_memo.txt")) << dsn << " " << c.format;
    }
  }
}

TEST_F(ExportFaultsTest, MariaDbDurationsAndBitsKeepTheirFields) {
  RealSource maria = Source(kMariaDsn);
  RunResult r = Export(maria, "times", {"/S=select * from ef_times order by id", "/OF=FIX"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(CrLfRows({"1           -838:59:59 -838:59:59.999999", "2           10:11:12   10:11:12.500000  "}),
            Out("times", "ef_times.txt"));
  r = Export(maria, "bits", {"/S=select * from ef_bits order by id", "/OF=CSV"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(CrLfRows({"1,1,1023", "2,0,5", "3,,"}), Out("bits", "ef_bits.txt"));
  EXPECT_FALSE(FileExists(dir_.File("bits/lobs")));
}

TEST_F(ExportFaultsTest, CatalogTablesExportTheirOwnRowsIntoTheirOwnFiles) {
  RunResult r = Export(Source(kPgDsn), "twins", {"/T=ef_case.%", "/OF=CSV"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nOutput files of ef_case.twin are named ef_case_twin_2: ef_case_twin is taken by "
                              "ef_case.TWIN"))
      << r.out;
  EXPECT_EQ(CrLfRows({"2,upper", "3,upper"}), Out("twins", "ef_case_twin.txt"));
  EXPECT_EQ(CrLfRows({"1,lower"}), Out("twins", "ef_case_twin_2.txt"));

  r = Export(Source(kSqliteDsn), "dotted", {"/T=%ef_mixed"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(CrLfRows({"1,bare"}), Out("dotted", "ef_mixed.txt"));
  EXPECT_EQ(CrLfRows({"2,dotted"}), Out("dotted", "main.ef_mixed.txt"));

  // A data file named by /OTF cannot take two tables.
  r = Export(Source(kSqliteDsn), "otf", {"/T=ef_mixed,ef_values", "/OTF=one.txt"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "Error: The data file otf\\one.txt of table ef_values would replace that of table "
                              "ef_mixed\n"))
      << r.out;
  EXPECT_EQ(CrLfRows({"1,bare"}), Out("otf", "one.txt"));
}

// A table's INSERT file x_ddl.sql is the DDL script of table x: whichever comes first keeps
// the name and the other one's files take a suffix, in both orders.
TEST_F(ExportFaultsTest, AnInsertFileNeverReplacesTheDdlScriptOfAnotherTable) {
  const std::string db = dir_.File("scripts.db");
  odbc_.AddSqliteDsn("scripts_sqlite", db);
  {
    OdbcSession s(odbc_, "scripts_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.Execute("create table x (id integer)")) << s.error();
    ASSERT_TRUE(s.Execute("insert into x values (1)")) << s.error();
    ASSERT_TRUE(s.Execute("create table x_ddl (id integer)")) << s.error();
    ASSERT_TRUE(s.Execute("insert into x_ddl values (2)")) << s.error();
  }
  struct Case {
    std::string tables, note, ddlOfX, insertsOfXDdl;
  };
  const std::vector<Case> cases = {
      {"x,x_ddl", "\nOutput files of x_ddl are named x_ddl_2: x_ddl.sql is taken by x\n", "x_ddl.sql", "x_ddl_2.sql"},
      {"x_ddl,x", "\nOutput files of x are named x_2: x_ddl.sql is taken by x_ddl\n", "x_2_ddl.sql", "x_ddl.sql"},
  };
  for (const Case& c : cases) {
    const std::string out = "ins" + std::to_string(&c - cases.data());
    RunResult r = RunTavro(dir_.path(), {"/D=scripts_sqlite", "/T=" + c.tables, "/OF=INS", "/TARGET=ORACLE",
                                         "/DIR=" + out},
                           odbc_.env());
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, c.note)) << r.out;
    EXPECT_TRUE(Contains(Out(out, c.ddlOfX), "\nCREATE TABLE x\n")) << c.tables;
    EXPECT_TRUE(Contains(Out(out, c.insertsOfXDdl), "INSERT INTO x_ddl (id)\n   VALUES (2);")) << c.tables;
  }
}

// A data file that would share its name with another output file of its table or with the
// log fails the table instead of losing its rows; a name no other file takes is written.
TEST_F(ExportFaultsTest, ADataFileNeverSharesItsNameWithTheTablesOtherFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when the export succeeds
  };
  const std::vector<Case> cases = {
      {{"/TARGET=ORACLE", "/OTF=ef_mixed.cmd"}, "is also the command file"},
      {{"/TARGET=ORACLE", "/OTF=ef_mixed.sh"}, "is also the shell script"},
      {{"/TARGET=ORACLE", "/OTF=ef_mixed.ctl"}, "is also the control file"},
      {{"/TARGET=MYSQL", "/OTF=ef_mixed_ddl.sql"}, "is also a DDL script"},
      {{"/OTF=tavro.log"}, "is also the log"},
      {{"/LOG=ef_mixed.txt"}, "is also the log"},
      {{"/TARGET=ORACLE", "/OTF=ef_mixed.fmt"}, ""},
  };
  for (const Case& c : cases) {
    const std::string out = "clash" + std::to_string(&c - cases.data());
    std::vector<std::string> args = Join({"/T=ef_mixed"}, c.args);
    RunResult r = Export(Source(kSqliteDsn), out, args);
    if (c.error.empty()) {
      EXPECT_EQ(0, r.status) << r.out;
      EXPECT_EQ(CrLfRows({"1,bare"}), Out(out, "ef_mixed.fmt"));
      continue;
    }
    EXPECT_EQ(255, r.status) << r.out;
    const std::string file = c.args.back().substr(c.args.back().find('=') + 1);
    EXPECT_TRUE(Contains(r.out, "\n\nError: The data file " + out + "\\" + file + " of table ef_mixed " + c.error + "\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Exporting rows")) << r.out;
    EXPECT_FALSE(FileExists(dir_.File(out + "/ef_mixed.cmd"))) << r.out;
  }
}

TEST_F(ExportFaultsTest, AMissingOutputDirectoryIsMadeBeforeTheLog) {
  RunResult r = Export(Source(kSqliteDsn), "new\\deeper", {"/T=ef_mixed"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_FALSE(Contains(r.out, "Creating log file")) << r.out;
  std::string log = Out("new/deeper", "tavro.log");
  EXPECT_TRUE(Contains(log, "\n\nConnecting to tavro_sqlite...Ok\nSource database: ")) << log;
  EXPECT_TRUE(Contains(r.out, "Log saved in new\\deeper\\tavro.log\n")) << r.out;
}

TEST_F(ExportFaultsTest, ALogThatCannotBeWrittenIsNotAnnouncedAsSaved) {
  RunResult r = RunTavro(dir_.path(), Join(ConnectArgs(Source(kSqliteDsn)), {"/T=ef_mixed", "/LOG=\\dev\\full"}),
                         odbc_.env());
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_FALSE(Contains(r.out, "Log saved")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n\nError: Writing the log file \\dev\\full\nOS Error: ")) << r.out;
}

TEST_F(ExportFaultsTest, ListFilesThatAreNotRegularFilesAreRefused) {
  RunResult r = RunTavro(dir_.path(), Join(ConnectArgs(Source(kSqliteDsn)), {"/TF=\\dev\\zero"}), odbc_.env());
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(Contains(r.out, "\nReading the list of tables (\\dev\\zero)...Failed\n\nError: Reading the table list "
                              "file\n\\dev\\zero is not a regular file\n"))
      << r.out;
}

}  // namespace
}  // namespace tavro::test
