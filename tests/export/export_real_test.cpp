// Data files, LOB files and the export report as tavro writes them from the real SQLite3,
// PostgreSQL and MariaDB sources (tables of tests/fixtures/*/50_export.sql).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include <regex>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

class ExportRealTest : public ::testing::Test {
 protected:
  ExportRealTest() : odbc_(dir_.path()) {}

  void SetUp() override {
    REQUIRE_REAL_SOURCES();
    ASSERT_TRUE(odbc_.AddRealDsns());
  }

  // Runs tavro on the source with the arguments, writing into dir_/outDir.
  RunResult Export(const RealSource& source, const std::string& outDir, const std::vector<std::string>& args) {
    // The output directory exists, so the log opens with the first progress line.
    mkdir(dir_.File(outDir).c_str(), 0777);
    return RunTavro(dir_.path(), Join(Join(ConnectArgs(source), {"/DIR=" + outDir}), args), odbc_.env());
  }
  std::string Out(const std::string& outDir, const std::string& name) { return dir_.File(outDir + "/" + name); }

  TempDir dir_;
  OdbcConfig odbc_;
};

std::string Pad(const std::string& value, size_t width) {
  return value.size() < width ? value + std::string(width - value.size(), ' ') : value;
}

// The FIX width of an INTEGER column: SQLite3 keeps 64-bit values in it.
size_t IntegerWidth(const RealSource& source) { return source.dsn == kSqliteDsn ? 20 : 11; }

// FIX rows whose first field is an INTEGER written for a width of 11, for the source.
std::string IntegerFirst(const RealSource& source, const std::string& rows) {
  size_t extra = IntegerWidth(source) - 11;
  std::string out;
  for (size_t pos = 0; pos < rows.size();) {
    size_t end = rows.find("\r\n", pos);
    std::string row = rows.substr(pos, end - pos);
    out += row.substr(0, 11) + std::string(extra, ' ') + row.substr(11) + "\r\n";
    pos = end + 2;
  }
  return out;
}

const std::string kMemo = "begin," + [] {
  std::string ab;
  for (int i = 0; i < 1400; ++i) ab += "AB";
  return ab;
}() + "\"end\"";

TEST_F(ExportRealTest, CharacterValuesFollowTheRulesOfEachFormat) {
  struct Case {
    std::string format;
    std::string file;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"CSV", "exp_text.txt",
       CrLfRows({"1,plain,ab", "2,\"a,b\",cd", "3,\"say \"\"hi\"\"\",", "4,O'Brien,x", "5,\" \",\" \"", "6,,n",
                 "7,trail,ef", "8,\" \",gh", "9,l1 l2,ij", "10,c1  c2,kl", "11,tab\tx,mn", "12,a b,op"})},
      {"TAB", "exp_text.txt",
       CrLfRows({"1\tplain\tab", "2\ta,b\tcd", "3\tsay \"hi\"\t", "4\tO'Brien\tx", "5\t\t", "6\t\tn", "7\ttrail\tef",
                 "8\t\tgh", "9\tl1 l2\tij", "10\tc1  c2\tkl", "11\ttab x\tmn", "12\ta b\top"})},
      // Widths: INTEGER 10 + 1, VARCHAR(20), CHAR(4); NULLs are blanks, blanks are kept.
      {"FIX", "exp_text.txt",
       CrLfRows({"1           plain                ab  ", "2           a,b                  cd  ",
                 "3           say \"hi\"                 ", "4           O'Brien              x   ",
                 "5                                    ", "6                                n   ",
                 "7           trail                ef  ", "8                                gh  ",
                 "9           l1 l2                ij  ", "10          c1  c2               kl  ",
                 "11          tab\tx                mn  ", "12          a b                  op  "})},
      // AUTO without an Oracle target is CSV with the blank AUTO gives as delimiter: a value
      // with a blank, or a line break that becomes one, is quoted.
      {"AUTO", "exp_text.txt",
       CrLfRows({"1 plain ab", "2 a,b cd", "3 \"say \"\"hi\"\"\" ", "4 O'Brien x", "5 \" \" \" \"", "6  n",
                 "7 trail ef", "8 \" \" gh", "9 \"l1 l2\" ij", "10 \"c1  c2\" kl", "11 tab\tx mn", "12 \"a b\" op"})},
      {"INS", "exp_text.sql", [] {
         const char* values[] = {"1,'plain','ab'",    "2,'a,b','cd'",   "3,'say \"hi\"',NULL", "4,'O''Brien','x'",
                                 "5,'',''",           "6,NULL,'n'",     "7,'trail','ef'",      "8,'','gh'",
                                 "9,'l1 l2','ij'",    "10,'c1  c2','kl'", "11,'tab\tx','mn'",  "12,'a b','op'"};
         std::string all;
         for (const char* v : values) all += std::string("INSERT INTO exp_text (id, name, code)\n   VALUES (") + v + ");\r\n";
         return all;
       }()},
  };
  for (const RealSource& source : RealSources()) {
    for (const Case& c : cases) {
      std::string outDir = "text_" + c.format;
      RunResult r = Export(source, outDir, {"/S=select * from exp_text order by id", "/OF=" + c.format});
      EXPECT_EQ(0, r.status) << source.dsn << " " << c.format << "\n" << r.out;
      EXPECT_TRUE(Contains(r.out, "\nExecuting query...Ok\nExporting rows...Ok (12 rows exported)")) << r.out;
      std::string want = c.format == "FIX" ? IntegerFirst(source, c.want) : c.want;
      EXPECT_EQ(want, ReadFile(Out(outDir, c.file))) << source.dsn << " " << c.format;
      // No LOB column, no LOB directory.
      EXPECT_FALSE(FileExists(Out(outDir, "lobs"))) << source.dsn << " " << c.format;
    }
  }
}

TEST_F(ExportRealTest, DatesTimestampsFloatsAndLongTextKeepTheirForm) {
  const std::string csv = CrLfRows({"1,\"2001-12-12 10:11:12\",2001-12-12,2.5,x", "2,,,,",
                                    "3,\"1999-01-02 03:04:05\",1999-01-02,-0.125,\"begin," + kMemo.substr(6, 2800) +
                                        "\"\"end\"\"\""});
  std::string ins;
  for (const char* v : {"1,'2001-12-12 10:11:12','2001-12-12',2.5,'x'", "2,NULL,NULL,NULL,NULL"}) {
    ins += std::string("INSERT INTO exp_types (id, born, day, ratio, memo)\n   VALUES (") + v + ");\r\n";
  }
  ins += "INSERT INTO exp_types (id, born, day, ratio, memo)\n   VALUES (3,'1999-01-02 03:04:05','1999-01-02',-0.125,'" +
         kMemo + "');\r\n";
  // Field widths of the timestamp and the double differ by driver.
  const std::map<std::string, std::pair<size_t, size_t>> fixWidths = {
      {kSqliteDsn, {32, 64}}, {kPgDsn, {26, 27}}, {kMariaDsn, {19, 25}}};

  for (const RealSource& source : RealSources()) {
    RunResult r = Export(source, "csv", {"/S=select * from exp_types order by id"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(csv, ReadFile(Out("csv", "exp_types.txt"))) << source.dsn;

    r = Export(source, "ins", {"/S=select * from exp_types order by id", "/OF=INS"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(ins, ReadFile(Out("ins", "exp_types.sql"))) << source.dsn;

    auto [born, ratio] = fixWidths.at(source.dsn);
    size_t id = IntegerWidth(source);
    std::string fix = CrLfRows({Pad("1", id) + " " + Pad("2001-12-12 10:11:12", born) + " 2001-12-12 " +
                                    Pad("2.5", ratio) + " " + Pad("x", 3000),
                                Pad("2", id) + " " + Pad("", born) + " " + Pad("", 10) + " " + Pad("", ratio) + " " +
                                    Pad("", 3000),
                                Pad("3", id) + " " + Pad("1999-01-02 03:04:05", born) + " 1999-01-02 " +
                                    Pad("-0.125", ratio) + " " + Pad(kMemo, 3000)});
    r = Export(source, "fix", {"/S=select * from exp_types order by id", "/OF=FIX"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(fix, ReadFile(Out("fix", "exp_types.txt"))) << source.dsn;
  }
}

TEST_F(ExportRealTest, BinaryLobsGoToNumberedFilesOrInlineAsHex) {
  const std::string big(70000, '\0');
  for (const RealSource& source : RealSources()) {
    RunResult r = Export(source, "files", {"/S=select id, pic, tag from exp_lob order by id"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(CrLfRows({"1,exp_lob.0,one", "2,,two", "3,exp_lob.2,three", "4,exp_lob.3,four"}),
              ReadFile(Out("files", "exp_lob.txt")))
        << source.dsn;
    // A NULL in a nullable column still makes its (empty) file and takes its number.
    EXPECT_EQ((std::vector<std::string>{"exp_lob.0", "exp_lob.1", "exp_lob.2", "exp_lob.3"}),
              ListDir(Out("files", "lobs")));
    EXPECT_EQ(std::string("\x00\xff\x10", 3), ReadFile(Out("files", "lobs/exp_lob.0"))) << source.dsn;
    EXPECT_EQ("", ReadFile(Out("files", "lobs/exp_lob.1")));
    EXPECT_EQ("A", ReadFile(Out("files", "lobs/exp_lob.2")));
    EXPECT_EQ(big, ReadFile(Out("files", "lobs/exp_lob.3"))) << source.dsn;

    r = Export(source, "inline", {"/S=select id, pic, tag from exp_lob order by id", "/LOBIN"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(CrLfRows({"1,00FF10,one", "2,,two", "3,41,three", "4," + std::string(140000, '0') + ",four"}),
              ReadFile(Out("inline", "exp_lob.txt")))
        << source.dsn;
    EXPECT_FALSE(FileExists(Out("inline", "lobs")));

    // The LOB directory comes with the first LOB file: none without a LOB value to write.
    for (std::string args : {"/CNROWS=0", "/EXC=pic"}) {
      r = Export(source, "nolob", {"/S=select id, pic, tag from exp_lob order by id", args});
      EXPECT_EQ(0, r.status) << r.out;
      EXPECT_FALSE(FileExists(Out("nolob", "lobs"))) << source.dsn << " " << args;
    }
  }
}

TEST_F(ExportRealTest, ATableIsReadWithItsLobColumnsLast) {
  for (const RealSource& source : RealSources()) {
    RunResult r = Export(source, "last", {"/T=exp_lob"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nExecuting query (exp_lob)...Ok\nExporting rows...Ok (4 rows exported)")) << r.out;
    EXPECT_EQ(CrLfRows({"1,one,exp_lob.0", "2,two,", "3,three,exp_lob.2", "4,four,exp_lob.3"}),
              ReadFile(Out("last", "exp_lob.txt")))
        << source.dsn;
    EXPECT_TRUE(Contains(ReadFile(Out("last", "tavro.log")), "\nSource table:     exp_lob\nOutput table:     exp_lob"));
  }
  WriteFile(dir_.File("tavro.ini"), "[data]\nplace_lobs_to_end=NO\n");
  RunResult r = Export(RealSources().front(), "kept", {"/T=exp_lob"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(CrLfRows({"1,exp_lob.0,one", "2,,two", "3,exp_lob.2,three", "4,exp_lob.3,four"}),
            ReadFile(Out("kept", "exp_lob.txt")));
}

TEST_F(ExportRealTest, TheLobLastStatementReadsColumnsWhoseNamesNeedQuotes) {
  // MySQL takes a name in double quotes for a text: the column must still give its values.
  for (const RealSource& source : RealSources()) {
    RunResult r = Export(source, "named", {"/T=exp_named"});
    EXPECT_EQ(0, r.status) << source.dsn << "\n" << r.out;
    EXPECT_EQ(CrLfRows({"5,a,exp_named.0"}), ReadFile(Out("named", "exp_named.txt"))) << source.dsn;
  }
}

TEST_F(ExportRealTest, LineBreaksBecomeBlanksInValuesOfEveryType) {
  // SQLite3 keeps text with line breaks in number, date and timestamp columns.
  const RealSource source = RealSources().front();
  ASSERT_EQ(kSqliteDsn, source.dsn);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CSV", "1 2,x  y,\"a b\",p q\r\n"},
      {"TAB", "1 2\tx  y\ta b\tp q\r\n"},
      {"INS", "INSERT INTO exp_loose (id, day, born, ratio)\n   VALUES (1 2,'x  y','a b',p q);\r\n"},
  };
  for (const auto& [format, want] : cases) {
    RunResult r = Export(source, "loose" + format, {"/T=exp_loose", "/OF=" + format});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(want, ReadFile(Out("loose" + format, format == "INS" ? "exp_loose.sql" : "exp_loose.txt"))) << format;
  }
  RunResult r = Export(source, "looseFIX", {"/T=exp_loose", "/OF=FIX"});
  EXPECT_EQ(0, r.status) << r.out;
  std::string fix = ReadFile(Out("looseFIX", "exp_loose.txt"));
  EXPECT_EQ(std::string::npos, fix.substr(0, fix.size() - 2).find_first_of("\r\n")) << fix;
  // SQLite3 keeps 64-bit values in an INTEGER: its field is 20 wide.
  EXPECT_EQ(Pad("1 2", 20) + " x  y", fix.substr(0, 25)) << fix;
}

TEST_F(ExportRealTest, RequestsThatCannotGiveRowsFailTheTable) {
  const RealSource source = RealSources().front();
  // Every column excluded: no rows without values, no data file.
  RunResult r = Export(source, "none", {"/T=exp_text", "/EXC=id,name,code"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExecuting query (exp_text)...Ok\n\nError: All columns of the result set are excluded\n"))
      << r.out;
  EXPECT_FALSE(FileExists(Out("none", "exp_text.txt")));

  // INSERT statements refused for a table with a LOB: its report counts no rows, not the
  // rows of the table before it.
  r = Export(source, "nstop", {"/T=exp_text,exp_lob", "/OF=INS", "/NSTOP"});
  EXPECT_EQ(1, r.status) << r.out;
  std::string log = ReadFile(Out("nstop", "tavro.log"));
  size_t lob = log.find("\nSource table:     exp_lob");
  ASSERT_NE(std::string::npos, lob) << log;
  EXPECT_TRUE(Contains(log.substr(0, lob), "\nStatistics:\n12 rows exported.\n")) << log;
  EXPECT_TRUE(Contains(log.substr(lob), "\nStatistics:\n0 rows exported.\n")) << log;
}

// A value the driver cuts to its bound buffer (psqlODBC describes a table's numeric without
// precision as narrower than its values, read through a statement) fails the table with the
// column and the row named.
TEST_F(ExportRealTest, AValueCutByTheDriverNamesItsColumnAndRow) {
  RealSource pg;
  for (const RealSource& s : RealSources()) {
    if (s.dsn == kPgDsn) pg = s;
  }
  const std::string table = "exp_cut_" + std::to_string(getpid());
  ScopedEnv env(odbc_.inProcessEnv());
  OdbcSession s(odbc_, pg);
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_TRUE(s.ExecuteAll({"drop table if exists " + table, "create table " + table + " (id integer, wide numeric)",
                            "insert into " + table + " values (1, 1), (2, "
                            "123456789012345678901234567890.123456789012345678901234567890)"}))
      << s.error();
  RunResult r = Export(pg, "cut", {"/S=select id, wide from " + table + " order by id", "/OTN=cut"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\nError: [^\n]*\nThe value of column wide in row 2 does not "
                                                  "fit its [0-9]+ bytes\n")))
      << r.out;
  EXPECT_TRUE(s.Execute("drop table " + table)) << s.error();
}

TEST_F(ExportRealTest, RowWindowExclusionsAndFileNames) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string want;
    std::string console;
  };
  const std::string query = "/S=select * from exp_text order by id";
  const std::vector<Case> cases = {
      {{query, "/SROW=3", "/CNROWS=2"}, "exp_text.txt", CrLfRows({"3,\"say \"\"hi\"\"\",", "4,O'Brien,x"}),
       "Ok (2 rows exported)"},
      {{query, "/SROW=12"}, "exp_text.txt", CrLfRows({"12,a b,op"}), "Ok (1 rows exported)"},
      {{query, "/CNROWS=0"}, "exp_text.txt", "", "Ok (0 rows exported)"},
      {{query, "/CNROWS=0", "/OF=INS"}, "exp_text.sql", "", "Ok (0 rows exported)"},
      {{query, "/EXC=code", "/CNROWS=2"}, "exp_text.txt", CrLfRows({"1,plain", "2,\"a,b\""}), "Ok (2 rows exported)"},
      {{query, "/EXC=ID NAME", "/CNROWS=2"}, "exp_text.txt", CrLfRows({"ab", "cd"}), "Ok (2 rows exported)"},
      {{query, "/CNROWS=1", "/OTF=plain.csv"}, "plain.csv", CrLfRows({"1,plain,ab"}), "Ok (1 rows exported)"},
      {{query, "/CNROWS=1", "/OFN=Mine Here"}, "Mine Here.txt", CrLfRows({"1,plain,ab"}), "Ok (1 rows exported)"},
      {{query, "/CNROWS=1", "/OF=CSV", "/CDEL=0x7C"}, "exp_text.txt", CrLfRows({"1|plain|ab"}), "Ok (1 rows exported)"},
      {{"/S=select id, ratio from exp_types order by id", "/OF=TAB", "/DECPT=0x2C"}, "exp_types.txt",
       CrLfRows({"1\t2,5", "2\t", "3\t-0,125"}), "Ok (3 rows exported)"},
      {{"/S=select a.id from exp_text a where a.id < 3 order by a.id", "/OSN=Sales"}, "sales_exp_text.txt",
       CrLfRows({"1", "2"}), "Ok (2 rows exported)"},
      // AUTO for Oracle with a character column over 2000 becomes FIX.
      {{"/S=select id, memo from exp_types where id = 1", "/OF=AUTO", "/TARGET=ORA"}, "exp_types.txt",
       CrLfRows({Pad("1", 11) + " " + Pad("x", 3000)}), "Ok (1 rows exported)"},
  };
  int n = 0;
  for (const RealSource& source : RealSources()) {
    for (const Case& c : cases) {
      std::string outDir = "w" + std::to_string(n++);
      RunResult r = Export(source, outDir, c.args);
      EXPECT_EQ(0, r.status) << source.dsn << " " << c.args[1] << "\n" << r.out;
      EXPECT_TRUE(Contains(r.out, c.console)) << r.out;
      std::string want = c.args.back() == "/TARGET=ORA" ? IntegerFirst(source, c.want) : c.want;
      EXPECT_EQ(want, ReadFile(Out(outDir, c.file))) << source.dsn << " " << c.args[1];
    }
  }
}

TEST_F(ExportRealTest, TheLogReceivesTheExportReport) {
  RealSource source = RealSources().front();
  WriteFile(dir_.File("query.sql"), "select id, name\nfrom\n  exp_text\nwhere id < 4");
  RunResult r = Export(source, "rep", {"/SF=query.sql", "/EXC=nothing", "/OF=FIX"});
  ASSERT_EQ(0, r.status) << r.out;
  std::string log = ReadFile(Out("rep", "tavro.log"));
  EXPECT_TRUE(Contains(log, "\nExecuting query...Ok\nExporting rows...Ok (3 rows exported)")) << log;
  EXPECT_TRUE(Contains(log, "\nSELECT statement: see the file query.sql"
                            "\nOutput table:     exp_text"
                            "\nExcluded columns: nothing"
                            "\nOutput format:    FIX (fixed length)"
                            "\nOutput data file: rep\\exp_text.txt"
                            "\nTimestamp:        "))
      << log;
  EXPECT_TRUE(Contains(log, "\nStatistics:\n3 rows exported.\nExporting began on ")) << log;
  size_t ended = log.find("Exporting ended on ");
  ASSERT_NE(std::string::npos, ended) << log;
  // ctime text (24 characters and a line feed), then the blank line that ends the record.
  EXPECT_EQ("\n\n", log.substr(ended + 19 + 24, 2)) << log;
  // The report goes to the log only.
  EXPECT_FALSE(Contains(r.out, "Output table:")) << r.out;

  // Only DDL: the query is described, no data file and no loader side file are written (the
  // command file is), the report still comes, and an AUTO format that was never resolved
  // reads as CSV.
  r = Export(source, "ddl", {"/S=select * from exp_text", "/DDL", "/OF=AUTO", "/TARGET=ORA"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_FALSE(Contains(r.out, "Exporting rows")) << r.out;
  EXPECT_EQ((std::vector<std::string>{"exp_text.cmd", "exp_text.sh", "exp_text_create.sql", "exp_text_ddl.sql",
                                      "tavro.lock", "tavro.log", "tavro_move.cmd", "tavro_move.sh"}),
            ListDir(Out("ddl", "")));
  log = ReadFile(Out("ddl", "tavro.log"));
  EXPECT_TRUE(Contains(log, "\nOutput format:    CSV (comma delimited)\nOutput data file: ddl\\exp_text.txt\n"))
      << log;
  EXPECT_TRUE(Contains(log, "\nStatistics:\n0 rows exported.\n")) << log;
}

TEST_F(ExportRealTest, AHugeRowPrefetchTakesTheAllocationFailurePath) {
  RealSource source = RealSources().front();
  for (std::string rows : {"9223372036854775807", "4000000000000"}) {
    RunResult r = Export(source, "huge", {"/S=select * from exp_text", "/R=" + rows});
    EXPECT_EQ(255, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nExecuting query...Ok\n\nError: Data buffer allocation failed.\nOS Error: "
                                "Cannot allocate memory\n\n"))
        << rows << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "Response: Possibly row prefetch count is very large.\n")) << r.out;
    EXPECT_FALSE(FileExists(Out("huge", "exp_text.txt")));
  }
  // A negative count is no row count at all: refused before connecting.
  RunResult r = Export(source, "huge", {"/S=select * from exp_text", "/R=-5"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n\nError: Parameter /R=-5 is not valid: the value must be a whole number, 0 or more.\n"))
      << r.out;
  EXPECT_FALSE(Contains(r.out, "Connecting to")) << r.out;
}

}  // namespace
}  // namespace tavro::test

namespace tavro::test {
namespace {

// One reference of a packed LOB value: "<file>.<offset>.<length>/".
struct LobPlace {
  std::string file;
  long long offset = -1;
  long long length = -2;
};

LobPlace ParsePlace(const std::string& field) {
  LobPlace p;
  if (field.empty() || field.back() != '/') return p;
  const std::string body = field.substr(0, field.size() - 1);
  const size_t lengthDot = body.rfind('.');
  if (lengthDot == std::string::npos || lengthDot == 0) return p;
  const size_t offsetDot = body.rfind('.', lengthDot - 1);
  if (offsetDot == std::string::npos) return p;
  p.file = body.substr(0, offsetDot);
  p.offset = std::stoll(body.substr(offsetDot + 1, lengthDot - offsetDot - 1));
  p.length = std::stoll(body.substr(lengthDot + 1));
  return p;
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) {
    fields.push_back(line.substr(at, comma - at));
  }
  fields.push_back(line.substr(at));
  return fields;
}

// The LOB values of a table packed into one file ([data] lob_pack): the data file's
// references point at exactly each value's bytes (binary zeros, empty, NULL, multibyte text,
// values longer than a read chunk), the values lie one after the other, and the loader files
// read the references.
TEST_F(ExportRealTest, PackedLobsPointAtExactlyEachValuesBytes) {
  const std::string text = "h\xc3\xa9llo w\xc3\xb6rld \xe2\x9c\x93";
  std::string ab;
  for (int i = 0; i < 35000; ++i) ab += "ab";
  const std::string bytes("\x00\xff\x00" "A", 4);
  const std::string zeros(70000, '\0');
  // Per row: the text and binary values, nullptr for NULL.
  const struct {
    const std::string* doc;
    const std::string* pic;
  } kWant[] = {{&text, &bytes}, {nullptr, nullptr}, {&ab, &zeros}};
  const std::string empty;
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    const bool pg = source.dsn == kPgDsn;
    const bool maria = source.dsn == kMariaDsn;
    {
      OdbcSession session(odbc_, source);
      ASSERT_TRUE(session.ok()) << session.error();
      const std::string binary = pg ? "decode('00ff0041', 'hex')" : "X'00FF0041'";
      const std::string big = pg ? "repeat('ab', 35000)" : maria ? "REPEAT('ab', 35000)"
                                                             : "replace(hex(zeroblob(35000)), '00', 'ab')";
      const std::string nul = pg ? "decode(repeat('00', 70000), 'hex')" : maria ? "REPEAT(X'00', 70000)"
                                                                                : "zeroblob(70000)";
      ASSERT_TRUE(session.ExecuteAll(
          {"DROP TABLE IF EXISTS lp_vals",
           std::string("CREATE TABLE lp_vals (id INTEGER NOT NULL, doc ") + (maria ? "LONGTEXT" : "TEXT") +
               ", pic " + (pg ? "BYTEA" : maria ? "LONGBLOB" : "BLOB") + ")",
           "INSERT INTO lp_vals VALUES (1, '" + text + "', " + binary + ")",
           "INSERT INTO lp_vals VALUES (2, NULL, NULL)",
           "INSERT INTO lp_vals VALUES (3, " + big + ", " + nul + ")",
           std::string("INSERT INTO lp_vals VALUES (4, '', ") + (pg ? "''::bytea" : "X''") + ")"}))
          << session.error();
    }
    WriteFile(dir_.File("tavro.ini"), "[data]\nlob_pack=yes\n");
    for (const char* target : {"ORA", "DB2"}) {
      SCOPED_TRACE(target);
      const std::string out = std::string("pack_") + target + "_" + source.dsn;
      // PostgreSQL's text is no LOB for DB2 (it fits a long VARCHAR there): DB2 gets the binary one.
      const bool db2 = std::string(target) == "DB2";
      RunResult r = Export(source, out, {db2 ? "/S=select id, pic from lp_vals order by id"
                                             : "/S=select id, doc, pic from lp_vals order by id",
                                         "/TARGET=" + std::string(target)});
      ASSERT_EQ(0, r.status) << r.out;
      // One LOB file for the table, and no file per value.
      const std::vector<std::string> lobs = ListDir(Out(out, "lobs"));
      ASSERT_EQ(1u, lobs.size());
      const std::string packed = ReadFile(Out(out, "lobs/" + lobs[0]));
      const std::string data = ReadFile(Out(out, lobs[0].substr(0, lobs[0].size() - 4) + ".txt"));
      long long next = 0;
      int row = 0;
      for (size_t at = 0, end; (end = data.find("\r\n", at)) != std::string::npos; at = end + 2, ++row) {
        const std::vector<std::string> fields = SplitFields(data.substr(at, end - at));
        ASSERT_EQ(db2 ? 2u : 3u, fields.size()) << data.substr(at, end - at);
        std::vector<const std::string*> want;
        if (!db2) want.push_back(row < 3 ? kWant[row].doc : &empty);
        want.push_back(row < 3 ? kWant[row].pic : &empty);
        for (size_t c = 0; c < want.size(); ++c) {
          SCOPED_TRACE(fields[1 + c]);
          const LobPlace place = ParsePlace(fields[1 + c]);
          EXPECT_EQ((std::string(target) == "ORA" ? "lobs/" : "") + lobs[0], place.file);
          // The values lie one after the other, a NULL taking no bytes.
          EXPECT_EQ(next, place.offset);
          if (want[c] == nullptr) {
            EXPECT_EQ(-1, place.length);
            continue;
          }
          ASSERT_GE(place.length, 0);
          ASSERT_LE(place.offset + place.length, static_cast<long long>(packed.size()));
          EXPECT_TRUE(packed.substr(static_cast<size_t>(place.offset), static_cast<size_t>(place.length)) == *want[c])
              << "row " << row + 1 << " column " << c;
          next = place.offset + place.length;
        }
      }
      EXPECT_EQ(4, row);
      EXPECT_EQ(next, static_cast<long long>(packed.size()));
      if (std::string(target) == "ORA") {
        const std::string control = ReadFile(Out(out, "lp_vals.ctl"));
        EXPECT_TRUE(Contains(control, " doc OPTIONALLY ENCLOSED BY '\"' LLS,")) << control;
        EXPECT_TRUE(Contains(control, " pic OPTIONALLY ENCLOSED BY '\"' LLS)")) << control;
        EXPECT_FALSE(Contains(control, "LOBFILE")) << control;
      } else {
        EXPECT_TRUE(Contains(ReadFile(Out(out, "lp_vals.sh")), "lobsinfile")) << ReadFile(Out(out, "lp_vals.sh"));
      }
    }
    // Without the setting, a file per value as always; for MySQL the values stay inline.
    WriteFile(dir_.File("tavro.ini"), "");
    RunResult r = Export(source, "each_" + source.dsn, {"/S=select id, doc, pic from lp_vals order by id", "/TARGET=ORA"});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(8u, ListDir(Out("each_" + source.dsn, "lobs")).size());
  }
}

}  // namespace
}  // namespace tavro::test
