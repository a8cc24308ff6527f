// The MySQL target end to end: a table of tricky values on each real source is exported with
// /TARGET=MySQL in every format, its shell script runs with the task word all against a fresh
// database of the test MariaDB server (reached through a private HOME with its own .my.cnf),
// and every value is compared with the source's. In TAB and CSV every text arrives exactly;
// the only differences allowed are the value rules of FIX and INS: line breaks become
// blanks, trailing blanks of texts are dropped, and in FIX an empty text and NULL are one
// blank field.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "../export/export_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One column of the table: its name, the type the source fixture gives it, and its SQL value
// per row ("NULL" for none).
struct Column {
  const char* name;
  const char* type;
  std::vector<std::string> values;
  bool text = false;  // a character value: the format's value rules apply
};

std::string TextLiteral(const std::string& value) { return "X'" + Hex(value) + "'"; }

const std::string kLong = [] {
  std::string s;
  for (int i = 0; i < 23333; ++i) s += "ab\\";
  return s + "z";
}();

// The texts as the source holds them, which TAB and CSV carry exactly.
const std::vector<const char*> kSourceTexts = {"back\\slash \\N end\\", nullptr, "", "tab\there, \"q\";'s\nline",
                                               "  lead \xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC \xE6\xBC\xA2\xE5\xAD\x97  "};
const std::vector<const char*> kSourceNotes = {nullptr, nullptr, "", "tab\tline\r\nend \\N \"q\", 's'",
                                               "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC \xE6\xBC\xA2\xE5\xAD\x97"};
// The texts as they arrive in FIX and INS: line breaks are blanks, trailing blanks are gone.
const std::vector<const char*> kTexts = {"back\\slash \\N end\\", nullptr, "", "tab\there, \"q\";'s line",
                                         "  lead \xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC \xE6\xBC\xA2\xE5\xAD\x97"};
const std::vector<const char*> kNotes = {nullptr, nullptr, "", "tab\tline  end \\N \"q\", 's'",
                                         "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC \xE6\xBC\xA2\xE5\xAD\x97"};

std::vector<std::string> Texts(const std::vector<const char*>& arriving, const std::vector<const char*>& source,
                               const std::string& format) {
  const bool exact = format == "TAB" || format == "CSV";
  const std::vector<const char*>& texts = exact ? source : arriving;
  std::vector<std::string> out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == nullptr && i != 0) {
      out.push_back("NULL");
      continue;
    }
    std::string value = texts[i] == nullptr ? kLong : texts[i];
    out.push_back(value.empty() && format == "FIX" ? "NULL" : TextLiteral(value));
  }
  return out;
}

std::vector<Column> Columns(const std::string& dsn, const std::string& format) {
  std::vector<Column> columns = {
      {"id", "INT", {"1", "2", "3", "4", "5"}},
      {"txt", "VARCHAR(100)", Texts(kTexts, kSourceTexts, format), true},
      {"big", "BIGINT", {"9223372036854775807", "NULL", "-9223372036854775808", "0", "1"}},
  };
  if (dsn == kMariaDsn) columns.push_back({"ubig", "BIGINT UNSIGNED", {"18446744073709551615", "NULL", "0", "1", "2"}});
  if (dsn != kSqliteDsn) {
    columns.push_back({"num", "DECIMAL(20,6)", {"12345678901234.123456", "NULL", "-0.000001", "0", "99999999999999.999999"}});
  }
  columns.push_back({"dbl", "DOUBLE", {"-1.7976931348623157e308", "NULL", "0.1", "1e-300", "4.9e-324"}});
  columns.push_back({"d", "DATE", {"'1901-02-03'", "NULL", "'2099-12-31'", "'1970-01-01'", "'1000-01-01'"}});
  columns.push_back({"ts", "DATETIME(6)",
                     {"'1960-05-06 07:08:09.123456'", "NULL", "'2040-01-02 03:04:05.5'", "'2000-02-29 23:59:59.999999'",
                      "'1969-12-31 23:59:59.000001'"}});
  if (dsn == kMariaDsn) {
    columns.push_back({"tm", "TIME(6)", {"'-838:59:59'", "NULL", "'123:04:05.5'", "'00:00:00'", "'838:59:59.999999'"}});
  }
  // INSERT statements carry no LOBs; a FIX row holds one LOB, the last field.
  if (format != "INS") columns.push_back({"note", "LONGTEXT", Texts(kNotes, kSourceNotes, format), true});
  if (dsn != kSqliteDsn && format != "INS" && format != "FIX") {
    columns.push_back({"bin", "LONGBLOB", {"X'00FF00'", "NULL", "X''", "X'5C0A0D09'", "X'22'"}});
  }
  return columns;
}

// A hang guard, not a time limit: a script that creates, loads and keys every table of a
// schema runs dozens of client calls, which on a loaded machine take far longer than usual.
constexpr int kScriptTimeoutSeconds = 600;

class RoundTrip : public ::testing::Test {
 protected:
  RoundTrip() : odbc_(dir_.path()) {}
  // The environment of the command script: the client finds the server the way a user's
  // does, in ~/.my.cnf of a private HOME.
  KeyValues ClientEnv() {
    KeyValues env = odbc_.env();
    env.emplace_back("HOME", MakeMariaClientHome(dir_.File("home")));
    return env;
  }
  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_F(RoundTrip, EveryValueArrivesInMysqlFromEverySourceAndFormat) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  // psqlODBC reads long texts as large objects only when told to.
  odbc_.AddDsn("tavro_pg_rt", {{"Driver", kPgDriver},
                               {"Servername", EnvValue("TAVRO_PG_HOST")},
                               {"Port", EnvValue("TAVRO_PG_PORT")},
                               {"Database", EnvValue("TAVRO_PG_DB")},
                               {"Username", EnvValue("TAVRO_PG_USER")},
                               {"Password", EnvValue("TAVRO_PG_PASSWORD")},
                               {"MaxLongVarcharSize", "1000000"}});
  const KeyValues env = ClientEnv();

  for (RealSource source : RealSources()) {
    const std::string dsn = source.dsn;
    if (dsn == kPgDsn) source.dsn = "tavro_pg_rt";
    for (const std::string format : {"TAB", "CSV", "FIX", "INS"}) {
      const std::string what = dsn + " " + format;
      MariaScratchDatabase db;
      const std::string work = dir_.File(dsn + "_" + format);
      mkdir(work.c_str(), 0777);
      WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
      const std::vector<Column> columns = Columns(dsn, format);
      std::vector<std::string> args = Join(ConnectArgs(source), {"/TARGET=MySQL", "/OF=" + format, "/DIR=out"});
      if (format == "INS") {
        // INSERT statements carry no large objects: the other columns, by a statement.
        std::string select = "/S=select ";
        for (const Column& c : columns) select += std::string(c.name) + (&c == &columns.back() ? "" : ", ");
        args.push_back(select + " from rt_values");
        args.push_back("/OTN=rt_values");
      } else {
        args.push_back("/T=rt_values");
      }
      if (format == "FIX" && dsn != kSqliteDsn) args.push_back("/EXC=bin");
      RunResult r = RunTavro(work, args, odbc_.env());
      ASSERT_EQ(0, r.status) << what << r.out;

      // The DDL script of the run creates the table; the task word all runs it first.
      ASSERT_TRUE(Contains(ReadFile(work + "/out/rt_values_ddl.sql"), "CREATE TABLE")) << what;
      RunResult load = RunProgram("/bin/sh", work + "/out", {"rt_values.sh", "all"}, env, "", kScriptTimeoutSeconds);
      ASSERT_EQ(0, load.status) << what << load.out;
      EXPECT_FALSE(Contains(load.out, "Warning")) << what << load.out;

      // Per row, the names of the columns whose value differs.
      std::string query = "SELECT id, CONCAT_WS(' ', ''";
      for (const Column& c : columns) {
        std::string value = c.text ? std::string("BINARY ") + c.name : std::string(c.name);
        query += ",\n IF(" + value + " <=> CASE id";
        for (size_t row = 0; row < c.values.size(); ++row) {
          query += " WHEN " + std::to_string(row + 1) + " THEN " + c.values[row];
        }
        query += " END, NULL, '" + std::string(c.name) + "')";
      }
      query += ") FROM rt_values ORDER BY id";
      ToolResult got = MysqlQuery(db.name(), query);
      ASSERT_EQ(0, got.status) << what << got.output;
      EXPECT_EQ("1\t\n2\t\n3\t\n4\t\n5\t\n", got.output) << what;
    }
  }
}


// The values a loader reads back only when they are written with care, on every real source
// and format: a text that is the word NULL, an empty and a blank-only text, a line break
// and trailing blanks (exact in TAB and CSV; FIX and INS keep their value rules), doubles
// that need all 17 digits (the SQLite3 driver's own text has 15), SQLite3's declared
// decimal(8,2) and PostgreSQL's numeric without precision.
TEST_F(RoundTrip, WordNullBlanksAndSeventeenDigitDoublesArriveExactly) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  const std::vector<std::string> texts = {TextLiteral("NULL"), TextLiteral("   "), TextLiteral(" "),
                                          TextLiteral("a\r\nb  "), TextLiteral(""), TextLiteral("x\\y\t\"z\""),
                                          "NULL"};
  const std::vector<std::string> doubles = {"0.30000000000000004", "2.2250738585072014e-308",
                                            "-1.7976931348623157e308", "1.7976931348623157e308",
                                            "4.9e-324", "1.0000000000000002", "NULL"};
  for (const RealSource& source : RealSources()) {
    std::vector<Column> columns = {{"dbl", "", doubles}};
    if (source.dsn == kSqliteDsn) {
      columns.push_back({"`dec`", "", {"123456.78", "-999999.99", "0.01", "12.5", "1", "NULL", "NULL"}});
    }
    if (source.dsn == kPgDsn) {
      columns.push_back({"num", "",
                         {"123456789012345678901234567890.123456789012345", "-0.000000000000000000001", "1", "0.5",
                          "-99999999999999999999999999999999999", "NULL", "NULL"}});
    }
    for (const std::string format : {"TAB", "CSV", "FIX", "INS"}) {
      const std::string what = source.dsn + " " + format;
      const bool exactTexts = format == "TAB" || format == "CSV";
      MariaScratchDatabase db;
      const std::string work = dir_.File(source.dsn + "_exact_" + format);
      mkdir(work.c_str(), 0777);
      WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
      std::vector<std::string> args = Join(ConnectArgs(source), {"/T=rt_exact", "/TARGET=MySQL", "/OF=" + format, "/DIR=out"});
      RunResult r = RunTavro(work, args, odbc_.env());
      if (format == "FIX" && source.dsn == kPgDsn) {
        // A FIX field keeps its described width (30 for the numeric): a longer number fails
        // the table rather than move the fields after it; without the column the rest loads.
        EXPECT_EQ(255, r.status) << what << r.out;
        EXPECT_TRUE(Contains(r.out, "\nError: Column num of row 1 holds a number of 46 characters, wider than its FIX "
                                    "field of 30: use another format\n"))
            << what << r.out;
        args.push_back("/EXC=num");
        r = RunTavro(work, args, odbc_.env());
      }
      ASSERT_EQ(0, r.status) << what << r.out;
      RunResult load = RunProgram("/bin/sh", work + "/out", {"rt_exact.sh", "all"}, env);
      ASSERT_EQ(0, load.status) << what << load.out;
      EXPECT_FALSE(Contains(load.out, "Warning")) << what << load.out;

      std::vector<Column> checked = columns;
      if (format == "FIX" && source.dsn == kPgDsn) checked.pop_back();
      if (exactTexts) checked.push_back({"BINARY txt", "", texts});
      std::string query = "SELECT id, CONCAT_WS(' ', ''";
      for (const Column& c : checked) {
        query += ",\n IF(" + std::string(c.name) + " <=> CASE id";
        for (size_t row = 0; row < c.values.size(); ++row) {
          query += " WHEN " + std::to_string(row + 1) + " THEN " + c.values[row];
        }
        query += " END, NULL, '" + std::string(c.name) + "')";
      }
      query += ") FROM rt_exact ORDER BY id";
      ToolResult got = MysqlQuery(db.name(), query);
      ASSERT_EQ(0, got.status) << what << got.output;
      EXPECT_EQ("1\t\n2\t\n3\t\n4\t\n5\t\n6\t\n7\t\n", got.output) << what;
    }
  }

  // The other targets' data files hold the SQLite3 doubles' digits too, in every format.
  const RealSource sqlite = RealSources()[0];
  ASSERT_EQ(kSqliteDsn, sqlite.dsn);
  for (const std::string target : {"ORA", "DB2", "MSSQL", "SYBASE"}) {
    for (const std::string format : {"CSV", "TAB", "FIX", "INS"}) {
      const std::string what = target + " " + format;
      const std::string work = dir_.File("exact_" + target + "_" + format);
      mkdir(work.c_str(), 0777);
      RunResult r = RunTavro(work, Join(ConnectArgs(sqlite), {"/T=rt_exact", "/TARGET=" + target, "/OF=" + format, "/DIR=out"}),
                             odbc_.env());
      ASSERT_EQ(0, r.status) << what << r.out;
      const std::string data = ReadFile(work + "/out/rt_exact." + (format == "INS" ? "sql" : "txt"));
      for (const char* digits : {"0.30000000000000004", "2.2250738585072014e-308", "-1.7976931348623157e+308",
                                 "1.7976931348623157e+308", "1.0000000000000002", "123456.78"}) {
        EXPECT_TRUE(Contains(data, digits)) << what << " " << digits << "\n" << data;
      }
    }
  }
  // An expression of a statement, which the driver describes as VARCHAR, keeps its digits too.
  const std::string work = dir_.File("exact_expression");
  mkdir(work.c_str(), 0777);
  RunResult r = RunTavro(work, Join(ConnectArgs(sqlite), {"/S=select id, dbl * 1 as x from rt_exact -- times one",
                                                          "/OFN=expr", "/DIR=out"}),
                         odbc_.env());
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(CrLfRows({"1,0.30000000000000004", "2,2.2250738585072014e-308", "3,-1.7976931348623157e+308",
                      "4,1.7976931348623157e+308", "5,4.94065645841247e-324", "6,1.0000000000000002", "7,"}),
            ReadFile(work + "/out/expr.txt"));
}

// Infinities and NaN, which no target's number types hold, are never written raw nor changed
// silently: by default the table fails naming the column and the row; with [data]
// nonfinite=null they are written as NULL, counted on the console and in the report, and
// the rows load.
TEST_F(RoundTrip, InfinitiesAndNanFailTheTableOrBecomeCountedNulls) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  struct Case {
    std::string dsn;
    long nulls;
    std::string rows;  // read back from MariaDB
  };
  const std::vector<Case> cases = {
      {kSqliteDsn, 2, "1\t1.5\n2\tNULL\n3\tNULL\n"},
      // The numeric without precision takes the scale of its values.
      {kPgDsn, 4, "1\t1.5\t2.5\n2\tNULL\t1.0\n3\tNULL\tNULL\n4\tNULL\t3.0\n"},
  };
  for (const RealSource& source : RealSources()) {
    for (const Case& c : cases) {
      if (c.dsn != source.dsn) continue;
      for (const std::string target : {"MySQL", "ORA"}) {
        for (const std::string format : {"TAB", "CSV", "INS"}) {
          const std::string what = source.dsn + " " + target + " " + format;
          const std::string work = dir_.File(source.dsn + "_nonfinite_" + target + format);
          mkdir(work.c_str(), 0777);
          const std::vector<std::string> args =
              Join(ConnectArgs(source), {"/T=rt_nonfinite", "/TARGET=" + target, "/OF=" + format, "/DIR=out"});
          RunResult failed = RunTavro(work, args, odbc_.env());
          EXPECT_EQ(255, failed.status) << what << failed.out;
          EXPECT_TRUE(Contains(failed.out, "\nExporting rows...Failed\n\nError: Column f of row 2 holds ")) << what << failed.out;
          EXPECT_TRUE(Contains(failed.out, ", which the target cannot store (with [data] nonfinite=null it is written "
                                           "as NULL)\n"))
              << what << failed.out;

          MariaScratchDatabase db;
          WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n[data]\nnonfinite=null\n");
          RunResult r = RunTavro(work, args, odbc_.env());
          ASSERT_EQ(0, r.status) << what << r.out;
          const std::string counted = std::to_string(c.nulls) + " infinite or NaN values written as NULL";
          EXPECT_TRUE(Contains(r.out, "rows exported)\n" + counted + " ([data] nonfinite=null)\n")) << what << r.out;
          EXPECT_TRUE(Contains(ReadFile(work + "/out/tavro.log"), " rows exported.\n" + counted + ".\n")) << what;
          if (target != "MySQL") continue;
          RunResult load = RunProgram("/bin/sh", work + "/out", {"rt_nonfinite.sh", "all"}, env);
          ASSERT_EQ(0, load.status) << what << load.out;
          EXPECT_FALSE(Contains(load.out, "Warning")) << what << load.out;
          const std::string select = source.dsn == kPgDsn ? "SELECT id, f, n" : "SELECT id, f";
          EXPECT_EQ(c.rows, MysqlQuery(db.name(), select + " FROM rt_nonfinite ORDER BY id").output) << what;
        }
      }
    }
  }
  // Another value of the setting is refused before anything is exported.
  const std::string work = dir_.File("nonfinite_bad");
  mkdir(work.c_str(), 0777);
  WriteFile(work + "/tavro.ini", "[data]\nnonfinite=zero\n");
  RunResult r = RunTavro(work, Join(ConnectArgs(RealSources()[0]), {"/T=rt_nonfinite", "/DIR=out"}), odbc_.env());
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "Error: Setting [data] nonfinite=zero in tavro.ini is not valid: the value must be fail or null (in "
                              "any case).\n")) << r.out;
}

// Bits, booleans and short binary values, read back as numbers and hex. In FIX an empty
// binary value and NULL are one blank field, which loads as NULL.
TEST_F(RoundTrip, BitsBooleansAndBinaryArriveAsNumbersAndBytes) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  for (const RealSource& source : RealSources()) {
    const bool maria = source.dsn == kMariaDsn;
    for (const std::string format : {"TAB", "CSV", "FIX"}) {
      const std::string what = source.dsn + " " + format;
      MariaScratchDatabase db;
      const std::string work = dir_.File(source.dsn + "_flags_" + format);
      mkdir(work.c_str(), 0777);
      WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
      RunResult r = RunTavro(work, Join(ConnectArgs(source), {"/T=rt_flags", "/TARGET=MySQL", "/OF=" + format, "/DIR=out"}),
                             odbc_.env());
      ASSERT_EQ(0, r.status) << what << r.out;
      RunResult load = RunProgram("/bin/sh", work + "/out", {"rt_flags.sh", "all"}, env, "", kScriptTimeoutSeconds);
      ASSERT_EQ(0, load.status) << what << load.out;
      EXPECT_FALSE(Contains(load.out, "Warning")) << what << load.out;
      ToolResult got = MysqlQuery(db.name(), std::string("SELECT id, HEX(bin), flag + 0") +
                                                 (maria ? ", b1 + 0, b5 + 0" : "") + " FROM rt_flags ORDER BY id");
      ASSERT_EQ(0, got.status) << what << got.output;
      const std::string empty = format == "FIX" ? "NULL" : "";
      const std::string want = maria ? "1\t00FF0A\t1\t1\t21\n2\tNULL\tNULL\tNULL\tNULL\n3\t" + empty + "\t0\t0\t0\n"
                                     : "1\t00FF0A\t1\n2\tNULL\tNULL\n3\t" + empty + "\t0\n";
      EXPECT_EQ(want, got.output) << what;
    }
  }
}

// PostgreSQL's own texts of a uuid (lower case), a boolean (BOOLEAN, true and false as 1 and
// 0) and a CHAR of blanks only (the empty CHAR value, never NULL) arrive so in TAB, CSV and INS.
TEST_F(RoundTrip, PostgresUuidBooleanAndBlankCharArriveAsTheSourceHasThem) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  RealSource pg;
  for (const RealSource& source : RealSources()) {
    if (source.dsn == kPgDsn) pg = source;
  }
  const std::string table = "rt_pgown_" + std::to_string(getpid());
  {
    ScopedEnv inProcess(odbc_.inProcessEnv());
    OdbcSession s(odbc_, pg);
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"DROP TABLE IF EXISTS " + table,
                              "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, u UUID, b BOOLEAN, c CHAR(5))",
                              "INSERT INTO " + table + " VALUES (1, 'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11', TRUE, '     '), "
                              "(2, NULL, FALSE, 'ab'), (3, NULL, NULL, NULL)"}))
        << s.error();
  }
  for (const std::string format : {"TAB", "CSV", "INS"}) {
    MariaScratchDatabase db;
    const std::string work = dir_.File("pgown_" + format);
    mkdir(work.c_str(), 0777);
    WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
    RunResult r = RunTavro(work, Join(ConnectArgs(pg), {"/T=" + table, "/TARGET=MySQL", "/OF=" + format, "/DIR=out"}),
                           odbc_.env());
    ASSERT_EQ(0, r.status) << format << r.out;
    RunResult load = RunProgram("/bin/sh", work + "/out", {table + ".sh", "all"}, env, "", kScriptTimeoutSeconds);
    ASSERT_EQ(0, load.status) << format << load.out;
    EXPECT_FALSE(Contains(load.out, "Warning")) << format << load.out;
    ToolResult got = MysqlQuery(db.name(), "SELECT id, BINARY u, b IS TRUE, b IS FALSE, HEX(c), c IS NULL FROM " +
                                               table + " ORDER BY id");
    ASSERT_EQ(0, got.status) << format << got.output;
    EXPECT_EQ("1\ta0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11\t1\t0\t\t0\n2\tNULL\t0\t1\t6162\t0\n3\tNULL\t0\t0\tNULL\t1\n",
              got.output)
        << format;
    EXPECT_EQ("tinyint(1)\n", MysqlQuery(db.name(), "SELECT column_type FROM information_schema.columns WHERE "
                                                    "table_schema = '" + db.name() + "' AND column_name = 'b'")
                                  .output);
  }
  ScopedEnv inProcess(odbc_.inProcessEnv());
  OdbcSession s(odbc_, pg);
  EXPECT_TRUE(s.Execute("DROP TABLE " + table)) << s.error();
}

// SQLite3 keeps 64-bit integers in any column: in a declared NUMERIC(38,10) (which its driver
// describes as DOUBLE) such a value arrives with every digit, in the decimal it was declared as.
TEST_F(RoundTrip, SqliteDeclaredNumericKeepsItsIntegersWhole) {
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  const KeyValues env = ClientEnv();
  const std::string dbPath = dir_.File("num.db");
  odbc_.AddSqliteDsn("rt_num_sqlite", dbPath);
  {
    ScopedEnv inProcess(odbc_.inProcessEnv());
    OdbcSession s(odbc_, "rt_num_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"CREATE TABLE rt_num (id INTEGER PRIMARY KEY, n NUMERIC(38,10))",
                              "INSERT INTO rt_num VALUES (1, 9223372036854775807), (2, -9223372036854775808), "
                              "(3, 0.5), (4, NULL)"}))
        << s.error();
  }
  for (const std::string format : {"TAB", "CSV", "INS"}) {
    MariaScratchDatabase db;
    const std::string work = dir_.File("num_" + format);
    mkdir(work.c_str(), 0777);
    WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
    RunResult r = RunTavro(work, {"/D=rt_num_sqlite", "/T=rt_num", "/TARGET=MySQL", "/OF=" + format, "/DIR=out"},
                           odbc_.env());
    ASSERT_EQ(0, r.status) << format << r.out;
    RunResult load = RunProgram("/bin/sh", work + "/out", {"rt_num.sh", "all"}, env, "", kScriptTimeoutSeconds);
    ASSERT_EQ(0, load.status) << format << load.out;
    EXPECT_FALSE(Contains(load.out, "Warning")) << format << load.out;
    ToolResult got = MysqlQuery(db.name(), "SELECT id, n FROM rt_num ORDER BY id");
    EXPECT_EQ("1\t9223372036854775807.0000000000\n2\t-9223372036854775808.0000000000\n3\t0.5000000000\n4\tNULL\n",
              got.output)
        << format;
  }
}

// Tables named by the catalog with words the target reserves, mixed case and blanks, in
// separate script files, with and without a key and indexes: every script of the run stops
// at no step, and the rows arrive. With the owner written, the target's database is the
// source's owner in the case it has there; with /EMPS the tables go to the script's database.
TEST_F(RoundTrip, ReservedAndMixedCaseNamesArriveThroughSeparateScripts) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  RealSource maria;
  RealSource pg;
  RealSource sqlite;
  for (const RealSource& source : RealSources()) {
    if (source.dsn == kMariaDsn) maria = source;
    if (source.dsn == kPgDsn) pg = source;
    if (source.dsn == kSqliteDsn) sqlite = source;
  }
  // The PostgreSQL schema's tables go to the database of the same name: the schema (as the
  // fixture's rt_kw) is named for this process, so two suites on one server stay apart.
  const std::string kw = "rt_kw_" + std::to_string(getpid());
  {
    ScopedEnv inProcess(odbc_.inProcessEnv());
    OdbcSession s(odbc_, pg);
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll(
        {"DROP SCHEMA IF EXISTS " + kw + " CASCADE", "CREATE SCHEMA " + kw,
         "CREATE TABLE " + kw + ".\"order\" (pic BYTEA, \"Key\" INTEGER PRIMARY KEY, \"select\" VARCHAR(20), "
         "\"Mixed Case\" TEXT, n NUMERIC(38,10))",
         "CREATE INDEX order_select ON " + kw + ".\"order\" (\"select\")",
         "INSERT INTO " + kw + ".\"order\" VALUES ('\\x00ff', 1, 'a', 'B c', 1234567890123456789012345678.1234567890), "
         "(NULL, 2, NULL, NULL, -0.0000000001)",
         "CREATE TABLE " + kw + ".\"Order Items\" (\"Key\" INTEGER, \"group\" VARCHAR(10) UNIQUE)",
         "INSERT INTO " + kw + ".\"Order Items\" VALUES (1, 'g'), (NULL, NULL)"}))
        << s.error();
  }
  ASSERT_EQ(0, MysqlQuery("", "DROP DATABASE IF EXISTS " + kw + "; CREATE DATABASE " + kw + " CHARACTER SET utf8mb4")
                   .status);

  struct Case {
    const char* what;
    RealSource* source;
    std::vector<std::string> args;
    std::vector<std::string> scripts;
    // Per table, the query that reads it back (in the target database, or qualified) and
    // the rows it must give.
    std::vector<std::pair<std::string, std::string>> checks;
  };
  const std::string orderColumns =
      "SELECT `key`, `select`, `Mixed Case`, e, s, y, j, n FROM `order` ORDER BY `key`";
  const std::string orderRows = MysqlQuery("rt_kw_src", orderColumns).output;
  const std::string groupColumns = "SELECT id, `desc` FROM `group` ORDER BY id";
  const std::string groupRows = MysqlQuery("rt_kw_src", groupColumns).output;
  ASSERT_EQ("NULL\tNULL\n1\tone\n", groupRows);
  // The row with an empty text: it arrives empty in CSV too.
  ASSERT_TRUE(Contains(orderRows, "\tx y\t\t"));
  std::vector<Case> cases = {
      {"mariadb /EMPS", &maria, {"/T=rt_kw_src.%", "/EMPS", "/OF=TAB"}, {"group.sh", "order.sh"},
       {{orderColumns, orderRows}, {groupColumns, groupRows}}},
      {"mariadb CSV /EMPS", &maria, {"/T=rt_kw_src.%", "/EMPS", "/OF=CSV"}, {"group.sh", "order.sh"},
       {{orderColumns, orderRows}, {groupColumns, groupRows}}},
      {"postgres", &pg, {"/T=" + kw + ".%", "/OF=TAB"}, {kw + "_order.sh", kw + "_order_items.sh"},
       {{"SELECT HEX(pic), `Key`, `select`, `Mixed Case`, n FROM " + kw + ".`order` ORDER BY `Key`",
         "00FF\t1\ta\tB c\t1234567890123456789012345678.1234567890\nNULL\t2\tNULL\tNULL\t-0.0000000001\n"},
        {"SELECT `Key`, `group` FROM " + kw + ".`Order Items` ORDER BY `Key`", "NULL\tNULL\n1\tg\n"},
        // The keys and indexes of both tables, found in the catalog under their own spelling.
        {"SELECT table_name, index_name, column_name FROM information_schema.statistics WHERE table_schema = '" +
             kw + "' ORDER BY BINARY table_name, BINARY index_name, seq_in_index",
         "Order Items\tgroup\tgroup\norder\tPRIMARY\tKey\norder\torder_select\tselect\n"}}},
      {"sqlite", &sqlite, {"/T=rt_kw_cols", "/OF=TAB"}, {"rt_kw_cols.sh"},
       {{"SELECT HEX(pic), `select`, `a-b`, Mixed FROM rt_kw_cols ORDER BY `select`",
         "NULL\tNULL\tNULL\tNULL\n00FF\t1\t2\tm\n"}}},
  };
  for (const Case& c : cases) {
    MariaScratchDatabase db;
    const std::string work = dir_.File(std::string("kw_") + std::to_string(&c - cases.data()));
    mkdir(work.c_str(), 0777);
    WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n[ddl]\nonefile_for_ddl=NO\n");
    RunResult r = RunTavro(work, Join(ConnectArgs(*c.source), Join({"/TARGET=MySQL", "/DIR=out"}, c.args)), odbc_.env());
    ASSERT_EQ(0, r.status) << c.what << r.out;
    if (c.source == &maria) {
      // The table without indexes has no index file, and its script runs none.
      EXPECT_TRUE(Contains(ReadFile(work + "/out/group.sh"), "\ncreate_idx() {\n  echo 'The table has no indexes'\n}\n"));
    }
    for (const std::string& script : c.scripts) {
      RunResult load = RunProgram("/bin/sh", work + "/out", {script, "all"}, env, "", kScriptTimeoutSeconds);
      // CSV writes an empty text as one blank; the SET column the source's empty set arrives
      // in (carried as SET) stores it empty again, with MySQL's warning that it cut the blank.
      // The script cannot tell that warning from a value lost, so it stops the load after it
      // with status 3 (the rows are in by then and are compared below).
      std::string said = load.out;
      const std::string blankCut = "Warning (Code 1265): Data truncated for column 's' at row 2\n";
      if (std::string(c.what) == "mariadb CSV /EMPS" && Contains(said, blankCut)) {
        said.erase(said.find(blankCut), blankCut.size());
        EXPECT_EQ(3, load.status) << c.what << " " << script << load.out;
        EXPECT_TRUE(Contains(said, "The load of table order left warnings: 3 rows exported, 3 rows in the target\n"))
            << load.out;
      } else {
        ASSERT_EQ(0, load.status) << c.what << " " << script << load.out;
      }
      EXPECT_FALSE(Contains(said, "Warning")) << c.what << load.out;
    }
    for (const auto& [query, rows] : c.checks) {
      ToolResult got = MysqlQuery(db.name(), query);
      ASSERT_EQ(0, got.status) << c.what << " " << query << got.output;
      EXPECT_EQ(rows, got.output) << c.what << " " << query;
    }
  }
  MysqlQuery("", "DROP DATABASE IF EXISTS " + kw);
  ScopedEnv inProcess(odbc_.inProcessEnv());
  OdbcSession s(odbc_, pg);
  EXPECT_TRUE(s.Execute("DROP SCHEMA " + kw + " CASCADE")) << s.error();
}

// ------------------------------------------------------------ moving a whole schema

// The tables of the schema of tests/fixtures/<source>/85_move.sql, children before parents.
const std::vector<std::string> kMoveTables = {"address", "city", "country", "employee",
                                              "staff", "stock", "stock_note", "store"};

// The keys of a MariaDB database as rows of text: per table and key column, whether it is
// the primary key, and the table and column it refers to; plus the non-unique indexes of
// the columns that no foreign key needs, and the checks. Names the target chose are left out.
std::string KeysOf(const std::string& database, const std::string& prefix) {
  const std::string table = "SUBSTRING(k.table_name, " + std::to_string(prefix.size() + 1) + ")";
  const std::string refTable = "SUBSTRING(k.referenced_table_name, " + std::to_string(prefix.size() + 1) + ")";
  ToolResult keys = MysqlQuery(
      "", "SELECT " + table + ", k.column_name, k.ordinal_position, k.constraint_name = 'PRIMARY', IFNULL(" + refTable +
              ", '-'), IFNULL(k.referenced_column_name, '-') FROM information_schema.key_column_usage k WHERE "
              "k.table_schema = '" + database + "' ORDER BY 1, 4 DESC, 5, 2, 3");
  ToolResult indexes = MysqlQuery(
      "", "SELECT " + std::string("SUBSTRING(table_name, ") + std::to_string(prefix.size() + 1) +
              "), column_name FROM information_schema.statistics WHERE table_schema = '" + database +
              "' AND non_unique = 1 AND column_name = 'name' ORDER BY 1, 2");
  return keys.output + "indexes:\n" + indexes.output;
}

// Every table, row, value, key and view of a schema of each real source arrives in a fresh
// MariaDB database through the command script of the run, in both DDL file modes: tables
// whose keys refer to tables later in the run, to themselves and to each other.
TEST_F(RoundTrip, AWholeSchemaMovesWithTheRunsCommandScript) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  // The MariaDB source's own schema is what every source's schema holds.
  const std::string wantKeys = KeysOf("mv_src", "");
  ASSERT_TRUE(Contains(wantKeys, "staff\tstore_id\t1\t0\tstore\tid\n")) << wantKeys;
  ASSERT_TRUE(Contains(wantKeys, "store\tmanager_id\t1\t0\tstaff\tid\n")) << wantKeys;
  ASSERT_TRUE(Contains(wantKeys, "indexes:\ncity\tname\n")) << wantKeys;
  for (const RealSource& source : RealSources()) {
    const bool sqlite = source.dsn == kSqliteDsn;
    const std::string prefix = sqlite ? "mv_" : "";
    const std::string templ = sqlite ? "mv_%" : "mv_src.%";
    // With /OSN instead of /EMPS the scripts name the target database themselves.
    for (const std::string mode : {"YES", "NO", "YES /OSN"}) {
      const std::string oneFile = mode.substr(0, mode.find(' '));
      const std::string what = source.dsn + " onefile_for_ddl=" + mode;
      MariaScratchDatabase db;
      const std::string work = dir_.File(source.dsn + "_move_" + std::to_string(mode.size()));
      mkdir(work.c_str(), 0777);
      WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n[ddl]\nonefile_for_ddl=" + oneFile + "\n");
      RunResult r = RunTavro(
          work, Join(ConnectArgs(source), {"/T=" + templ, "/V=" + templ, "/TARGET=MySQL", "/DIR=out",
                                           mode == "YES" || mode == "NO" ? "/EMPS" : "/OSN=" + db.name()}),
          odbc_.env());
      ASSERT_EQ(0, r.status) << what << r.out;
      RunResult move = RunProgram("/bin/sh", work + "/out", {"tavro_move.sh", "all"}, env, "", kScriptTimeoutSeconds);
      ASSERT_EQ(0, move.status) << what << move.out;
      EXPECT_FALSE(Contains(move.out, "Warning")) << what << move.out;
      // The summary: rows exported and loaded per table.
      EXPECT_TRUE(std::regex_search(move.out, std::regex("\n(\\w+\\.)?" + prefix + "stock_note +2 +2\n")))
          << what << move.out;

      for (const std::string& table : kMoveTables) {
        const std::string order = " ORDER BY 1, 2";
        ToolResult want = MysqlQuery("mv_src", "SELECT * FROM " + table + order);
        ToolResult got = MysqlQuery(db.name(), "SELECT * FROM " + prefix + table + order);
        ASSERT_EQ(0, got.status) << what << got.output;
        EXPECT_EQ(want.output, got.output) << what << " " << table;
      }
      EXPECT_EQ(wantKeys, KeysOf(db.name(), prefix)) << what;
      if (!sqlite) {
        ToolResult checks =
            MysqlQuery("", "SELECT table_name, check_clause FROM information_schema.check_constraints WHERE "
                           "constraint_schema = '" + db.name() + "'");
        EXPECT_TRUE(Contains(checks.output, "stock\t")) << what << checks.output;
      }
      ToolResult view = MysqlQuery(db.name(), "SELECT * FROM " + prefix + "city_view ORDER BY id");
      EXPECT_EQ("10\tReykjavik\tIceland\n11\tValletta\tMalta\n12\tNULL\tPeru\n", view.output) << what;
      // A view that reads a view made after it in the run.
      view = MysqlQuery(db.name(), "SELECT * FROM " + prefix + "a_city_names ORDER BY 1");
      EXPECT_EQ("NULL\nReykjavik\nValletta\n", view.output) << what;
      const std::string viewScript = ReadFile(work + "/out/" + (sqlite ? "" : "mv_src_") + prefix + "city_view.sql");
      if (!sqlite) { EXPECT_FALSE(Contains(viewScript.substr(viewScript.find("CREATE")), "mv_src")) << viewScript; }

      // The Windows twin runs the same steps in the same order.
      const std::string cmd = ReadFile(work + "/out/tavro_move.cmd");
      const std::string base = (mode == "YES /OSN" ? db.name() + "_" : std::string()) + prefix;
      size_t at = 0;
      std::string missing;
      for (const std::string& step : {base + "address_create.sql", "call " + base + "address.cmd import",
                                      base + "store_keys.sql", base + "address_fkeys.sql", base + "city_index.sql",
                                      prefix + "city_view.sql"}) {
        const size_t next = cmd.find(step, at);
        if (next == std::string::npos) missing += " " + step;
        if (next != std::string::npos) at = next;
      }
      // The whole file once, so that a failure stays readable.
      EXPECT_EQ("", missing) << what << ": steps missing or out of order in tavro_move.cmd\n" << cmd;
      for (size_t i = 0; i < cmd.size(); ++i) {
        if (cmd[i] == '\n' && (i == 0 || cmd[i - 1] != '\r')) {
          ADD_FAILURE() << what << ": a line of tavro_move.cmd ends without CR LF";
          break;
        }
      }
    }
  }
}

// A load that loses rows or changes values never ends as a success: the table's own script
// and the run's script stop with a status other than 0, naming the table and both counts.
TEST_F(RoundTrip, ALoadThatLosesRowsEndsWithTheTableAndItsCounts) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  RealSource maria;
  for (const RealSource& source : RealSources()) {
    if (source.dsn == kMariaDsn) maria = source;
  }
  struct Step {
    std::string script;
    std::string task;
    std::string sqlAfter;  // run in the target after the script
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;  // the last one fails
    std::vector<std::string> wantOutput;
  };
  const std::vector<Case> cases = {
      {"a parent row deleted before the child's load",
       {{"country.sh", "all", "DELETE FROM country WHERE id = 3"}, {"city.sh", "all", ""}},
       {"Table city: 3 rows exported, 2 rows in the target\n"}},
      {"a key the target adds refuses a row",
       {{"tavro_move.sh", "table", "ALTER TABLE staff ADD UNIQUE (store_id)"}, {"tavro_move.sh", "import", ""}},
       {"Table staff: 3 rows exported, 2 rows in the target\n", "Stopped at table staff, step import (status 3)\n"}},
      {"a value the target cuts",
       {{"tavro_move.sh", "table", "ALTER TABLE country MODIFY name VARCHAR(3) NOT NULL"},
        {"tavro_move.sh", "import", ""}},
       {"Warning (Code 1265)", "The load of table country left warnings: 3 rows exported, 3 rows in the target\n",
        "Stopped at table country, step import (status 3)\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MariaScratchDatabase db;
    const std::string work = dir_.File(std::string("lost_") + std::to_string(&c - cases.data()));
    mkdir(work.c_str(), 0777);
    WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
    RunResult r = RunTavro(work, Join(ConnectArgs(maria), {"/T=mv_src.%", "/TARGET=MySQL", "/EMPS", "/DIR=out"}),
                           odbc_.env());
    ASSERT_EQ(0, r.status) << r.out;
    RunResult last;
    for (const Step& step : c.steps) {
      last = RunProgram("/bin/sh", work + "/out", {step.script, step.task}, env, "", kScriptTimeoutSeconds);
      if (&step != &c.steps.back()) { ASSERT_EQ(0, last.status) << last.out; }
      if (!step.sqlAfter.empty()) { ASSERT_EQ(0, MysqlQuery(db.name(), step.sqlAfter).status); }
    }
    EXPECT_EQ(3, last.status) << last.out;
    for (const std::string& want : c.wantOutput) EXPECT_TRUE(Contains(last.out, want)) << want << "\n" << last.out;
  }
}

// A value the target rounds is reported by the client as a note, not a warning, and is a
// value lost all the same: the load ends with 3, from the table's script and the run's.
TEST_F(RoundTrip, ALoadThatRoundsAValueEndsWithTheTableAndItsCounts) {
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  const std::string source = dir_.File("round.db");
  odbc_.AddSqliteDsn("round_sqlite", source);
  {
    OdbcSession s(odbc_, "round_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"create table m (id integer primary key, v double)", "insert into m values (1, 1.25)"}))
        << s.error();
  }
  const KeyValues env = ClientEnv();
  for (const std::string script : {"m.sh", "tavro_move.sh"}) {
    SCOPED_TRACE(script);
    MariaScratchDatabase db;
    const std::string work = dir_.File("round_" + script);
    mkdir(work.c_str(), 0777);
    WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
    RunResult r = RunTavro(work, {"/D=round_sqlite", "/T=m", "/TARGET=MySQL", "/DIR=out"}, odbc_.env());
    ASSERT_EQ(0, r.status) << r.out;
    RunResult ddl = RunProgram("/bin/sh", work + "/out", {script, script == "m.sh" ? "ddl" : "table"}, env, "",
                               kScriptTimeoutSeconds);
    ASSERT_EQ(0, ddl.status) << ddl.out;
    ASSERT_EQ(0, MysqlQuery(db.name(), "ALTER TABLE m MODIFY v DECIMAL(3,1)").status);
    RunResult load = RunProgram("/bin/sh", work + "/out", {script, "import"}, env, "", kScriptTimeoutSeconds);
    EXPECT_EQ(3, load.status) << load.out;
    EXPECT_TRUE(Contains(load.out, "Note (Code 1265)")) << load.out;
    EXPECT_TRUE(Contains(load.out, "The load of table m left warnings: 1 rows exported, 1 rows in the target\n"))
        << load.out;
  }
}

// A FIX row holds one LOB, its last field: a table with more refuses FIX for MySQL before it
// writes a file that would load shifted.
TEST_F(RoundTrip, FixWithTwoLobColumnsIsRefusedForMysql) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  for (const RealSource& source : RealSources()) {
    if (source.dsn != kMariaDsn) continue;
    const std::string work = dir_.File("fix_lobs");
    mkdir(work.c_str(), 0777);
    RunResult r = RunTavro(work, Join(ConnectArgs(source), {"/T=rt_values", "/TARGET=MySQL", "/OF=FIX", "/DIR=out"}),
                           odbc_.env());
    EXPECT_NE(0, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nExporting rows...Failed\n\nError: A FIX file for MySQL holds one LOB column, the "
                                "last field: exclude the column note (/EXC) or use another format\n"))
        << r.out;
    struct stat st;
    EXPECT_NE(0, stat((work + "/out/rt_values.txt").c_str(), &st));
  }
}

}  // namespace
}  // namespace tavro::test
