// The MySQL target end to end: a table of tricky values on each real source is exported with
// /TARGET=MySQL in every format, its shell script runs with the task word all against a fresh
// database of the test MariaDB server (reached through a private HOME with its own .my.cnf),
// and every value is compared with the source's. In TAB and CSV every text arrives exactly;
// the only differences allowed are the value rules of FIX and INS: line breaks become
// blanks, trailing blanks of texts are dropped, and in FIX an empty text and NULL are one
// blank field.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

class RoundTrip : public ::testing::Test {
 protected:
  RoundTrip() : odbc_(dir_.path()) {}
  // The environment of the command script: the client finds the server the way a user's
  // does, in ~/.my.cnf of a private HOME.
  KeyValues ClientEnv() {
    const std::string home = dir_.File("home");
    mkdir(home.c_str(), 0700);
    WriteFile(home + "/.my.cnf", "[client]\nsocket=" + EnvValue("TAVRO_MARIA_SOCKET") + "\nuser=" +
                                     EnvValue("TAVRO_MARIA_USER") + "\npassword=" +
                                     EnvValue("TAVRO_MARIA_PASSWORD") + "\n");
    chmod((home + "/.my.cnf").c_str(), 0600);
    KeyValues env = odbc_.env();
    env.emplace_back("HOME", home);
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
      RunResult load = RunProgram("/bin/sh", work + "/out", {"rt_values.sh", "all"}, env);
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
      RunResult load = RunProgram("/bin/sh", work + "/out", {"rt_flags.sh", "all"}, env);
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
  // The PostgreSQL schema's tables go to the database of the same name.
  ASSERT_EQ(0, MysqlQuery("", "DROP DATABASE IF EXISTS rt_kw; CREATE DATABASE rt_kw CHARACTER SET utf8mb4").status);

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
      {"postgres", &pg, {"/T=rt_kw.%", "/OF=TAB"}, {"rt_kw_order.sh", "rt_kw_order_items.sh"},
       {{"SELECT HEX(pic), `Key`, `select`, `Mixed Case`, n FROM rt_kw.`order` ORDER BY `Key`",
         "00FF\t1\ta\tB c\t1234567890123456789012345678.1234567890\nNULL\t2\tNULL\tNULL\t-0.0000000001\n"},
        {"SELECT `Key`, `group` FROM rt_kw.`Order Items` ORDER BY `Key`", "NULL\tNULL\n1\tg\n"},
        // The keys and indexes of both tables, found in the catalog under their own spelling.
        {"SELECT table_name, index_name, column_name FROM information_schema.statistics WHERE table_schema = "
         "'rt_kw' ORDER BY BINARY table_name, BINARY index_name, seq_in_index",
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
      RunResult load = RunProgram("/bin/sh", work + "/out", {script, "all"}, env);
      ASSERT_EQ(0, load.status) << c.what << " " << script << load.out;
      EXPECT_FALSE(Contains(load.out, "Warning")) << c.what << load.out;
    }
    for (const auto& [query, rows] : c.checks) {
      ToolResult got = MysqlQuery(db.name(), query);
      ASSERT_EQ(0, got.status) << c.what << " " << query << got.output;
      EXPECT_EQ(rows, got.output) << c.what << " " << query;
    }
  }
  MysqlQuery("", "DROP DATABASE IF EXISTS rt_kw");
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
