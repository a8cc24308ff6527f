// The PostgreSQL target end to end: tables of tricky values on each real source (and on the
// scripted DB2, Oracle and SQL Server sources) are exported with /TARGET=PG in TAB, CSV and
// INS, the generated shell script runs with the task word all against a fresh database of
// the test PostgreSQL server (found by psql's own PGHOST, PGPORT and password file, with a
// ~/.psqlrc that would turn autocommit off), and every value is compared with the source's:
// in every format every value arrives exactly. Keys, indexes, defaults and comments moved by
// the run's script are read back from pg_catalog and compared.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "../export/export_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A text as a PostgreSQL expression that spells no character of it (NULL for none).
std::string Text(const char* value) {
  if (value == nullptr) return "NULL";
  return "convert_from('\\x" + Hex(value) + "'::bytea, 'UTF8')";
}
std::vector<std::string> Texts(const std::vector<const char*>& values) {
  std::vector<std::string> out;
  for (const char* v : values) out.push_back(Text(v));
  return out;
}
// Values of one type: each literal cast to it ("NULL" stays).
std::vector<std::string> Typed(const char* type, const std::vector<std::string>& literals) {
  std::vector<std::string> out;
  for (const std::string& l : literals) out.push_back(l == "NULL" ? l : "'" + l + "'::" + type);
  return out;
}

const std::string kLong = [] {
  std::string s;
  for (int i = 0; i < 23333; ++i) s += "ab\\";
  return s + "z";
}();

// One column of a source table: its name, its value per row as a PostgreSQL expression, and
// whether it is a large object (INSERT statements carry none).
struct Column {
  const char* name;
  std::vector<std::string> values;
  bool lob = false;
};

struct SourceTable {
  std::string dsn;  // a real source, or "" for every one
  const char* table;
  std::vector<Column> columns;
};

const std::vector<const char*> kTexts = {"back\\slash \\N end\\", nullptr, "", "tab\there, \"q\";'s\nline",
                                         "  lead \xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC \xE6\xBC\xA2\xE5\xAD\x97  "};
const std::vector<const char*> kNotes = {kLong.c_str(), nullptr, "", "tab\tline\r\nend \\N \"q\", 's'",
                                         "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC \xE6\xBC\xA2\xE5\xAD\x97"};
const std::vector<std::string> kDoubles = {"-1.7976931348623157e308", "NULL", "0.1", "1e-300", "4.9e-324"};
const std::vector<std::string> kExactDoubles = {"0.30000000000000004", "2.2250738585072014e-308",
                                                "-1.7976931348623157e308", "1.7976931348623157e308",
                                                "4.9e-324", "1.0000000000000002", "NULL"};
const std::vector<const char*> kExactTexts = {"NULL", "   ", " ", "a\r\nb  ", "", "x\\y\t\"z\"", nullptr};

// The fixture tables of tests/fixtures/<source>/80_roundtrip.sql as PostgreSQL holds them.
std::vector<SourceTable> Tables() {
  const Column id = {"id", {"1", "2", "3", "4", "5"}};
  const Column txt = {"txt", Texts(kTexts)};
  const Column big = {"big", {"9223372036854775807", "NULL", "-9223372036854775808", "0", "1"}};
  const Column num = {"num", {"12345678901234.123456", "NULL", "-0.000001", "0", "99999999999999.999999"}};
  const Column dbl = {"dbl", Typed("float8", kDoubles)};
  const Column d = {"d", Typed("date", {"1901-02-03", "NULL", "2099-12-31", "1970-01-01", "1000-01-01"})};
  const Column ts = {"ts", Typed("timestamp", {"1960-05-06 07:08:09.123456", "NULL", "2040-01-02 03:04:05.5",
                                                "2000-02-29 23:59:59.999999", "1969-12-31 23:59:59.000001"})};
  const Column note = {"note", Texts(kNotes), true};
  const Column bin = {"bin", Typed("bytea", {"\\x00ff00", "NULL", "\\x", "\\x5c0a0d09", "\\x22"}), true};
  const Column exactId = {"id", {"1", "2", "3", "4", "5", "6", "7"}};
  const Column exactTxt = {"txt", Texts(kExactTexts)};
  const Column exactDbl = {"dbl", Typed("float8", kExactDoubles)};
  return {
      {kSqliteDsn, "rt_values", {id, txt, big, dbl, d, ts, note}},
      {kPgDsn, "rt_values", {id, txt, big, num, dbl, d, ts, note, bin}},
      {kMariaDsn,
       "rt_values",
       {id, txt, big, {"ubig", {"18446744073709551615", "NULL", "0", "1", "2"}}, num, dbl, d, ts,
        {"tm", Typed("interval", {"-838:59:59", "NULL", "123:04:05.5", "00:00:00", "838:59:59.999999"})}, note,
        bin}},
      {kSqliteDsn,
       "rt_exact",
       {exactId, exactTxt, exactDbl, {"dec", {"123456.78", "-999999.99", "0.01", "12.5", "1", "NULL", "NULL"}}}},
      {kPgDsn,
       "rt_exact",
       {exactId, exactTxt, exactDbl,
        {"num",
         {"123456789012345678901234567890.123456789012345", "-0.000000000000000000001", "1", "0.5",
          "-99999999999999999999999999999999999", "NULL", "NULL"}}}},
      {kMariaDsn, "rt_exact", {exactId, exactTxt, exactDbl}},
      // Infinities and NaN, which PostgreSQL's float and numeric types hold.
      {kSqliteDsn, "rt_nonfinite", {{"id", {"1", "2", "3"}}, {"f", Typed("float8", {"1.5", "Infinity", "-Infinity"})}}},
      {kPgDsn,
       "rt_nonfinite",
       {{"id", {"1", "2", "3", "4"}},
        {"f", Typed("float8", {"1.5", "Infinity", "-Infinity", "NaN"})},
        {"n", Typed("numeric", {"2.5", "1", "NaN", "3"})}}},
      {kPgDsn,
       "rt_flags",
       {{"id", {"1", "2", "3"}},
        {"flag", {"true", "NULL", "false"}},
        {"bin", Typed("bytea", {"\\x00ff0a", "NULL", "\\x"}), true}}},
      {kMariaDsn,
       "rt_flags",
       {{"id", {"1", "2", "3"}},
        {"b1", {"true", "NULL", "false"}},
        {"b5", {"21", "NULL", "0"}},
        {"flag", {"1", "NULL", "0"}},
        {"bin", Typed("bytea", {"\\x00ff0a", "NULL", "\\x"}), true}}},
  };
}

// Per row "id|" and the names of the columns whose value differs from the expected one; the
// rows by the column id.
std::string DifferenceQuery(const std::string& table, const std::vector<Column>& columns,
                            const std::string& id = "id") {
  std::string query = "SELECT " + id + " || '|' || concat_ws(' '";
  for (const Column& c : columns) {
    query += ",\n CASE WHEN " + std::string(c.name) + " IS DISTINCT FROM (CASE " + id;
    for (size_t row = 0; row < c.values.size(); ++row) {
      query += " WHEN " + std::to_string(row + 1) + " THEN " + c.values[row];
    }
    query += " END) THEN '" + std::string(c.name) + "' END";
  }
  return query + ") FROM " + table + " ORDER BY " + id + ";";
}

std::string SameRows(size_t rows) {
  std::string out;
  for (size_t i = 1; i <= rows; ++i) out += std::to_string(i) + "|\n";
  return out;
}

// A hang guard, not a time limit.
constexpr int kScriptTimeoutSeconds = 600;

class PgRoundTrip : public ::testing::Test {
 protected:
  PgRoundTrip() : odbc_(dir_.path()) {}
  // psql finds the server by the environment and a password file, as a user's does; the
  // private HOME's ~/.psqlrc would turn autocommit off, which the scripts must not read.
  KeyValues ClientEnv(const std::string& database) {
    KeyValues env = odbc_.env();
    for (const auto& kv : PgClientEnv(dir_.path(), database)) env.push_back(kv);
    const std::string home = dir_.File("home");
    mkdir(home.c_str(), 0700);
    WriteFile(home + "/.psqlrc", "\\set AUTOCOMMIT off\n\\set ON_ERROR_STOP off\n");
    env.emplace_back("HOME", home);
    return env;
  }
  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_F(PgRoundTrip, EveryValueArrivesFromEverySourceAndFormat) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  // psqlODBC reads long texts whole only when told to.
  odbc_.AddDsn("tavro_pg_rt", {{"Driver", kPgDriver},
                               {"Servername", EnvValue("TAVRO_PG_HOST")},
                               {"Port", EnvValue("TAVRO_PG_PORT")},
                               {"Database", EnvValue("TAVRO_PG_DB")},
                               {"Username", EnvValue("TAVRO_PG_USER")},
                               {"Password", EnvValue("TAVRO_PG_PASSWORD")},
                               {"MaxLongVarcharSize", "1000000"}});
  const std::vector<SourceTable> tables = Tables();
  for (RealSource source : RealSources()) {
    const std::string dsn = source.dsn;
    if (dsn == kPgDsn) source.dsn = "tavro_pg_rt";
    for (const SourceTable& t : tables) {
      if (t.dsn != dsn) continue;
      for (const std::string format : {"TAB", "CSV", "INS"}) {
        const std::string what = dsn + " " + t.table + " " + format;
        SCOPED_TRACE(what);
        PgScratchDatabase db;
        const std::string work = dir_.File(dsn + "_" + t.table + "_" + format);
        mkdir(work.c_str(), 0777);
        // The database from the settings; psql finds the server by its environment.
        WriteFile(work + "/tavro.ini", "[postgresql]\ndatabase=" + db.name() + "\n");
        std::vector<Column> columns = t.columns;
        std::vector<std::string> args = Join(ConnectArgs(source), {"/TARGET=PG", "/OF=" + format, "/DIR=out"});
        bool anyLob = false;
        for (const Column& c : columns) anyLob = anyLob || c.lob;
        if (format == "INS" && anyLob) {
          // INSERT statements carry no large objects: the other columns, by a statement.
          std::erase_if(columns, [](const Column& c) { return c.lob; });
          std::string select = "/S=select ";
          for (const Column& c : columns) select += std::string(c.name) + (&c == &columns.back() ? "" : ", ");
          args.push_back(select + " from " + t.table);
          args.push_back(std::string("/OTN=") + t.table);
        } else {
          args.push_back(std::string("/T=") + t.table);
        }
        // Every case runs, whichever fails.
        RunResult r = RunTavro(work, args, odbc_.env());
        EXPECT_EQ(0, r.status) << r.out;
        if (r.status != 0) continue;
        RunResult load = RunProgram("/bin/sh", work + "/out", {std::string(t.table) + ".sh", "all"}, ClientEnv(""), "",
                                    kScriptTimeoutSeconds);
        EXPECT_EQ(0, load.status) << load.out;
        if (load.status != 0) continue;
        ToolResult got = PgQuery(db.name(), DifferenceQuery(t.table, columns));
        EXPECT_EQ(0, got.status) << got.output;
        EXPECT_EQ(SameRows(columns[0].values.size()), got.output);
      }
    }
  }
}

// The keys, checks, indexes, defaults and comments of the tables, as pg_catalog tells them:
// a line per fact ("C table type name definition", "I table index", "D table.column
// default", "M table[.column] comment").
constexpr const char* kCatalogQuery =
    "select 'C ' || c.relname || ' ' || con.contype::text || ' ' || con.conname || ' ' || pg_get_constraintdef(con.oid) "
    "from pg_constraint con join pg_class c on c.oid = con.conrelid where c.relname in "
    "('ck_other', 'ck_parent', 'ck_child', 'cat_items') "
    "union all select 'I ' || c.relname || ' ' || regexp_replace(pg_get_indexdef(i.indexrelid), ' ON \\S+ USING btree', '') "
    "from pg_index i join pg_class c on c.oid = i.indrelid where c.relname in "
    "('ck_other', 'ck_parent', 'ck_child', 'cat_items') and not exists (select 1 from pg_constraint k "
    "where k.conindid = i.indexrelid and k.contype in ('p', 'u')) "
    "union all select 'D ' || c.relname || '.' || a.attname || ' ' || pg_get_expr(d.adbin, d.adrelid) from pg_attrdef d "
    "join pg_class c on c.oid = d.adrelid join pg_attribute a on a.attrelid = d.adrelid and a.attnum = d.adnum "
    "where c.relname in ('ck_other', 'ck_parent', 'ck_child', 'cat_items') "
    "union all select 'M ' || c.relname || ' ' || obj_description(c.oid, 'pg_class') from pg_class c "
    "where c.relname = 'cat_items' and obj_description(c.oid, 'pg_class') is not null "
    "union all select 'M ' || c.relname || '.' || a.attname || ' ' || col_description(c.oid, a.attnum) from pg_class c "
    "join pg_attribute a on a.attrelid = c.oid where c.relname = 'cat_items' and a.attnum > 0 and "
    "col_description(c.oid, a.attnum) is not null order by 1;";

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The tables ck_other, ck_parent, ck_child (a composite key, a unique key, a foreign key per
// delete rule, a descending index) and cat_items (defaults of each kind, checks, comments) of
// tests/fixtures/<source>/62_keys.sql and 70_catalog.sql, moved by the run's script with
// [ddl] use_constraint_names. What PostgreSQL cannot run as the source wrote it (an identity,
// a sequence, a generated column, a check calling a function) is named in the scripts
// instead. The MariaDB driver lists no foreign key that refers to a unique key, and the
// SQLite3 driver neither names foreign keys nor tells a descending index column.
TEST_F(PgRoundTrip, KeysIndexesDefaultsAndCommentsAreReadBackFromTheCatalog) {
  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(odbc_.AddRealDsns());
  const std::string items = "D cat_items.code 'abc'::character varying\nD cat_items.created CURRENT_TIMESTAMP\n"
                            "D cat_items.day CURRENT_DATE\n";
  const std::string indexes = "I ck_child CREATE INDEX ix_ck_child_other (other_id)\n"
                              "I ck_child CREATE INDEX ix_ck_child_pb_pa (pb, pa DESC)\n"
                              "I ck_parent CREATE INDEX ix_ck_parent_ba (b, a)\n";
  const std::string comments = "M cat_items Items, with 'quotes'\nM cat_items.code The code\n";
  struct Case {
    std::string dsn;
    std::string tables;  // as /T names them
    std::string want;
  };
  const std::vector<Case> cases = {
      {kPgDsn, "public.ck_other,public.ck_parent,public.ck_child,public.cat_items",
       Lines({"C cat_items c cat_items_note_ck CHECK (((note <> 'x'::text) AND ((price >= '-10'::numeric) AND "
              "(price <= (1000)::numeric))))",
              "C cat_items c cat_items_qty_check CHECK ((qty >= 0))", "C cat_items u cat_items_code_uk UNIQUE (code, qty)",
              "C ck_child f fk_ck_child_code FOREIGN KEY (ref_code) REFERENCES ck_parent(code) ON DELETE SET NULL",
              "C ck_child f fk_ck_child_other FOREIGN KEY (other_id) REFERENCES ck_other(id) ON DELETE RESTRICT",
              "C ck_child f fk_ck_child_parent FOREIGN KEY (pa, pb) REFERENCES ck_parent(a, b) ON DELETE CASCADE",
              "C ck_child p pk_ck_child PRIMARY KEY (id)", "C ck_other p ck_other_pkey PRIMARY KEY (id)",
              "C ck_parent p pk_ck_parent PRIMARY KEY (a, b)", "C ck_parent u uk_ck_parent_code UNIQUE (code)"}) +
           items + "D cat_items.note 'it''s'::text\nD cat_items.price '-1.5'::numeric\nD cat_items.qty 42\n" + indexes +
           "I ck_parent CREATE UNIQUE INDEX ux_ck_parent_note (note)\n" + comments},
      // The owner is the schema, created by the script; MySQL's PRIMARY names no key here.
      {kMariaDsn, "tavro_test.ck_other,tavro_test.ck_parent,tavro_test.ck_child,tavro_test.cat_items",
       Lines({"C cat_items c cat_items_note_ck CHECK ((((note)::text <> 'x'::text) AND ((price >= ('-10'::integer)::numeric) "
              "AND (price <= (1000)::numeric))))",
              "C cat_items c qty CHECK ((qty >= 0))", "C cat_items p cat_items_pkey PRIMARY KEY (id)",
              "C cat_items u cat_items_code_uk UNIQUE (code, qty)",
              "C ck_child f fk_ck_child_other FOREIGN KEY (other_id) REFERENCES tavro_test.ck_other(id) ON UPDATE RESTRICT "
              "ON DELETE RESTRICT",
              "C ck_child f fk_ck_child_parent FOREIGN KEY (pa, pb) REFERENCES tavro_test.ck_parent(a, b) ON UPDATE "
              "RESTRICT ON DELETE CASCADE",
              "C ck_child p ck_child_pkey PRIMARY KEY (id)", "C ck_other p ck_other_pkey PRIMARY KEY (id)",
              "C ck_parent p ck_parent_pkey PRIMARY KEY (a, b)", "C ck_parent u uk_ck_parent_code UNIQUE (code)",
              "C ck_parent u ux_ck_parent_note UNIQUE (note)"}) +
           items + "D cat_items.note 'it''s'::character varying\nD cat_items.price '-1.50'::numeric\nD cat_items.qty 42\n" +
           "I ck_child CREATE INDEX fk_ck_child_code (ref_code)\nI ck_child CREATE INDEX fk_ck_child_parent (pa, pb)\n" +
           indexes + comments},
      {kSqliteDsn, "ck_other,ck_parent,ck_child,cat_items",
       Lines({"C cat_items p cat_items_pkey PRIMARY KEY (id)", "C cat_items u ak_cat_items_1 UNIQUE (code, qty)",
              "C ck_child f ck_child_other_id_fkey FOREIGN KEY (other_id) REFERENCES ck_other(id) ON DELETE RESTRICT",
              "C ck_child f ck_child_pa_pb_fkey FOREIGN KEY (pa, pb) REFERENCES ck_parent(a, b) ON DELETE CASCADE",
              "C ck_child f ck_child_ref_code_fkey FOREIGN KEY (ref_code) REFERENCES ck_parent(code) ON DELETE SET NULL",
              "C ck_child p ck_child_pkey PRIMARY KEY (id)", "C ck_other p ck_other_pkey PRIMARY KEY (id)",
              "C ck_parent p ck_parent_pkey PRIMARY KEY (a, b)", "C ck_parent u ak_ck_parent_2 UNIQUE (code)"}) +
           items + "D cat_items.note 'it''s'::text\nD cat_items.price '-1.5'::numeric\nD cat_items.qty 42\n" +
           "I ck_child CREATE INDEX ix_ck_child_other (other_id)\nI ck_child CREATE INDEX ix_ck_child_pb_pa (pb, pa)\n"
           "I ck_parent CREATE INDEX ix_ck_parent_ba (b, a)\nI ck_parent CREATE UNIQUE INDEX ux_ck_parent_note (note)\n"},
  };
  for (const RealSource& source : RealSources()) {
    for (const Case& c : cases) {
      if (c.dsn != source.dsn) continue;
      SCOPED_TRACE(c.dsn);
      PgScratchDatabase db;
      const std::string work = dir_.File(c.dsn + "_keys");
      mkdir(work.c_str(), 0777);
      WriteFile(work + "/tavro.ini", "[ddl]\nuse_constraint_names=YES\n");
      RunResult r = RunTavro(work, Join(ConnectArgs(source), {"/T=" + c.tables, "/TARGET=PG", "/DIR=out"}), odbc_.env());
      ASSERT_EQ(0, r.status) << r.out;
      const std::string scripts = ReadFile(work + "/out/" + (c.dsn == kMariaDsn ? "tavro_test_" : c.dsn == kPgDsn ? "public_" : "") +
                                           "cat_items_ddl.sql");
      if (c.dsn != kSqliteDsn) {
        EXPECT_TRUE(Contains(scripts, "-- Check constraint cat_items_fn_ck not carried: ")) << scripts;
      }
      RunResult move = RunProgram("/bin/sh", work + "/out", {"tavro_move.sh", "all"}, ClientEnv(db.name()), "",
                                  kScriptTimeoutSeconds);
      ASSERT_EQ(0, move.status) << move.out;
      ToolResult got = PgQuery(db.name(), kCatalogQuery);
      ASSERT_EQ(0, got.status) << got.output;
      EXPECT_EQ(c.want, got.output);
    }
  }
}

// Index and key names are per table in MySQL and per schema in PostgreSQL, which also cuts
// names at 63 bytes: the same name on two tables, a 64-character name on both, and an index
// named as its table, become names of their own, each at most 63 bytes. A table whose name PostgreSQL would fold (mixed
// case, a blank) is named in quotes by its CREATE TABLE, its foreign keys, its indexes and
// its load alike.
TEST_F(PgRoundTrip, IndexAndKeyNamesAreUniqueInTheSchemaAndTablesNamedAlike) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  MariaScratchDatabase maria;
  const std::string longName = "ix_" + std::string(61, 'x');
  const std::string tables = "CREATE TABLE `Mixed Case` (id INT PRIMARY KEY, `Col\"Q` VARCHAR(5), KEY `Ix Upper` (`Col\"Q`));"
                             "INSERT INTO `Mixed Case` VALUES (1, 'a\"b');";
  std::string script = tables;
  for (const char* table : {"t_one", "t_two"}) {
    script += std::string("CREATE TABLE ") + table + " (id INT PRIMARY KEY, v INT, w INT, u INT, KEY ix_same (v), KEY " +
              longName + " (w), KEY " + table + " (v, w), UNIQUE KEY uk_same (u), CONSTRAINT fk_" + table + " FOREIGN KEY (v) REFERENCES `Mixed Case` (id));" +
              "INSERT INTO " + table + " VALUES (1, 1, 2, 3);";
  }
  // A view in MySQL's own syntax: backticks, a backslash escape, a text in double quotes.
  script += "CREATE VIEW v_mixed AS SELECT `Col\"Q` AS `c`, 'it\\'s' AS s, \"d\"\"q\" AS d FROM `Mixed Case`;";
  ToolResult made = RunMysqlScript(maria.name(), script);
  ASSERT_EQ(0, made.status) << made.output;

  PgScratchDatabase db;
  const std::string work = dir_.File("names");
  mkdir(work.c_str(), 0777);
  WriteFile(work + "/tavro.ini", "[ddl]\nuse_constraint_names=YES\n");
  RunResult r = RunTavro(work, Join(ConnectArgs(RealSources()[2]), {"/T=" + maria.name() + ".%", "/V=" + maria.name() + ".%",
                                                                   "/TARGET=PostgreSQL", "/DIR=out"}),
                         odbc_.env());
  ASSERT_EQ(0, r.status) << r.out;
  RunResult move = RunProgram("/bin/sh", work + "/out", {"tavro_move.sh", "all"}, ClientEnv(db.name()), "", kScriptTimeoutSeconds);
  ASSERT_EQ(0, move.status) << move.out;
  ToolResult got = PgQuery(db.name(), "select line from (select c.relname || ' ' || i.relname || ' ' || octet_length(i.relname) "
                                      "as line from pg_index x "
                                      "join pg_class c on c.oid = x.indrelid join pg_class i on i.oid = x.indexrelid "
                                      "join pg_namespace n on n.oid = c.relnamespace where n.nspname = '" + maria.name() +
                                      "') s order by line collate \"C\";");
  ASSERT_EQ(0, got.status) << got.output;
  const std::string cut = longName.substr(0, 63);
  EXPECT_EQ(Lines({"Mixed Case Ix Upper 8", "Mixed Case Mixed Case_pkey 15", "t_one ix_same 7", "t_one " + cut + " 63",
                   "t_one t_one_pkey 10", "t_one t_one_t_one 11", "t_one uk_same 7", "t_two ix_same_t_two 13",
                   "t_two " + longName.substr(0, 61) + "_2 63", "t_two t_two_pkey 10", "t_two t_two_t_two 11",
                   "t_two uk_same_t_two 13"}),
            got.output);
  ToolResult keys = PgQuery(db.name(), "select conrelid::regclass::text || ' ' || conname from pg_constraint where contype = 'f' "
                                       "order by 1;");
  EXPECT_EQ(Lines({maria.name() + ".t_one fk_t_one", maria.name() + ".t_two fk_t_two"}), keys.output);
  ToolResult rows = PgQuery(db.name(), "select \"Col\"\"Q\" from " + maria.name() + ".\"Mixed Case\";");
  EXPECT_EQ("a\"b\n", rows.output);
  // The view reads as it did in MariaDB.
  ToolResult view = PgQuery(db.name(), "select c || '|' || s || '|' || d from " + maria.name() + ".v_mixed;");
  EXPECT_EQ("a\"b|it's|d\"q\n", view.output);
}

// From PostgreSQL the types come from pg_catalog (psqlODBC describes a boolean as
// VARCHAR(5), json as VARCHAR of its size setting, an interval as VARCHAR(32), a timestamptz
// as TIMESTAMP, a numeric without precision as numeric(28,6)): every built-in type arrives as
// it is, and a row reads back as the source's row, the instants of timestamptz too (the
// source hands them out in UTC and the scripts load in UTC), from a source whose own zone is
// not UTC.
TEST_F(PgRoundTrip, PostgresTypesArriveAsTheSourceHasThem) {
  REQUIRE_REAL_SOURCES();
  PgScratchDatabase src;
  ToolResult made = PgQuery(src.name(), R"(
    ALTER DATABASE )" + src.name() + R"( SET timezone = 'Asia/Kolkata';
    CREATE TABLE pt (id int PRIMARY KEY, tz timestamptz, j json, jb jsonb, u uuid, iv interval, b boolean,
      n numeric, arr int[], t3 timestamp(3), tt timetz, c char(3), txt text, big text);
    SET timezone = 'Asia/Kolkata';
    INSERT INTO pt VALUES (1, '1960-05-06 07:08:09.123456+05:30', '{"a": [1, "x\\ty"], "b": null}',
      E'{"k": "v\\n\\u00e4"}', 'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11', '-838:59:59.5', true,
      123456789012345678901234567890.123456789, '{1,2,NULL}', '2040-01-02 03:04:05.123', '10:11:12+02', 'ab',
      E'line\n\\.\nend', 'short');
    INSERT INTO pt VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    INSERT INTO pt VALUES (3, '2040-01-02 03:04:05+00', '[]', '{}', '00000000-0000-0000-0000-000000000000',
      '1 year 2 mons 3 days', false, 'NaN', '{}', '1969-12-31 23:59:59.999', '00:00:00-12', '', '\.',
      repeat('x', 300000) || E'\n\\.\r\nend');
    CREATE TABLE pt2 AS SELECT * FROM pt;)");
  ASSERT_EQ(0, made.status) << made.output;
  odbc_.AddDsn("pg_types_src", {{"Driver", kPgDriver},
                                {"Servername", EnvValue("TAVRO_PG_HOST")},
                                {"Port", EnvValue("TAVRO_PG_PORT")},
                                {"Database", src.name()},
                                {"Username", EnvValue("TAVRO_PG_USER")},
                                {"Password", EnvValue("TAVRO_PG_PASSWORD")},
                                // psqlODBC reads long texts whole only when told to; rows are
                                // streamed through a cursor, in the session set to UTC.
                                {"MaxLongVarcharSize", "1000000"},
                                {"UseDeclareFetch", "1"},
                                {"Fetch", "2"}});
  const std::string rows = "SET timezone = 'UTC'; SELECT t::text FROM public.pt t ORDER BY id;";
  const ToolResult want = PgQuery(src.name(), rows);
  ASSERT_EQ(0, want.status) << want.output;
  for (const std::string format : {"TAB", "CSV"}) {
    SCOPED_TRACE(format);
    PgScratchDatabase db;
    const std::string work = dir_.File("types_" + format);
    mkdir(work.c_str(), 0777);
    RunResult r = RunTavro(work, {"/D=pg_types_src", "/U=" + EnvValue("TAVRO_PG_USER"), "/P=" + EnvValue("TAVRO_PG_PASSWORD"),
                                  "/T=public.pt", "/TARGET=PG", "/OF=" + format, "/DIR=out"},
                           odbc_.env());
    if (format == "CSV") {
      // psql's \copy would end the CSV data at the line "\." inside the quoted text: so the
      // table fails, for a short text and for one longer than is held in memory.
      EXPECT_EQ(255, r.status) << r.out;
      EXPECT_TRUE(Contains(r.out, "\nError: Column txt of row 1 holds a line that is only \\., which the target's loader "
                                  "reads as the end of the CSV data: use /OF=TAB\n"))
          << r.out;
      r = RunTavro(work, {"/D=pg_types_src", "/U=" + EnvValue("TAVRO_PG_USER"), "/P=" + EnvValue("TAVRO_PG_PASSWORD"),
                          "/T=public.pt", "/TARGET=PG", "/OF=CSV", "/DIR=out", "/EXC=txt"},
                   odbc_.env());
      EXPECT_EQ(255, r.status) << r.out;
      EXPECT_TRUE(Contains(r.out, "\nError: Column big of row 3 holds a line that is only \\.")) << r.out;
      continue;
    }
    ASSERT_EQ(0, r.status) << r.out;
    const std::string ddl = ReadFile(work + "/out/public_pt_ddl.sql");
    EXPECT_TRUE(Contains(ddl, "  tz timestamp with time zone,\n  j json,\n  jb jsonb,\n  u uuid,\n  iv interval,\n"
                              "  b boolean,\n  n numeric,\n  arr integer[],\n  t3 timestamp(3) without time zone,\n"
                              "  tt time with time zone,\n  c character(3),\n  txt text,\n  big text\n"))
        << ddl;
    RunResult load = RunProgram("/bin/sh", work + "/out", {"public_pt.sh", "all"}, ClientEnv(db.name()), "",
                                kScriptTimeoutSeconds);
    ASSERT_EQ(0, load.status) << load.out;
    EXPECT_EQ(want.output, PgQuery(db.name(), rows).output);
  }
  // Every connection of the run reads in UTC: a second table's stream (/PAR) and the key
  // ranges of a split table.
  PgScratchDatabase db;
  const std::string work = dir_.File("types_streams");
  mkdir(work.c_str(), 0777);
  const RunResult r = RunTavro(work, {"/D=pg_types_src", "/U=" + EnvValue("TAVRO_PG_USER"),
                                      "/P=" + EnvValue("TAVRO_PG_PASSWORD"), "/T=public.pt,public.pt2", "/TARGET=PG",
                                      "/PAR=2", "/SPLIT=3", "/DIR=out"},
                               odbc_.env());
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(ReadFile(work + "/out/tavro.log"), "Read in 3 key ranges of id"));
  RunResult load = RunProgram("/bin/sh", work + "/out", {"tavro_move.sh", "all"}, ClientEnv(db.name()), "",
                              kScriptTimeoutSeconds);
  ASSERT_EQ(0, load.status) << load.out;
  EXPECT_EQ(want.output, PgQuery(db.name(), rows).output);
  EXPECT_EQ(want.output, PgQuery(db.name(), "SET timezone = 'UTC'; SELECT t::text FROM public.pt2 t ORDER BY id;").output);
}

// The scripted DB2, Oracle and SQL Server sources, where their types matter: Oracle's NUMBER
// without precision and its DATE, DB2's CLOB, BLOB and long decimals, SQL Server's BIT,
// uniqueidentifier, money and datetime2 (7 digits, which PostgreSQL rounds to 6). Their
// values arrive in TAB and CSV as the driver hands them out.
TEST_F(PgRoundTrip, ScriptedSourcesValuesArriveInTheirTypes) {
  REQUIRE_REAL_SOURCES();
  struct Scripted {
    const char* dsn;
    const char* table;
    const char* fixture;
    std::vector<Column> columns;
  };
  const std::vector<Scripted> sources = {
      {"ora_src", "SCOTT.T",
       "dbms_name Oracle\nstatement select * from SCOTT.T\n"
       "column ID type=SQL_DECIMAL size=10 digits=0 nullable=0\n"
       "column N type=SQL_DECIMAL size=0 digits=0\n"
       "column D type=SQL_TYPE_TIMESTAMP size=19 digits=0\n"
       "column V type=SQL_VARCHAR size=20\n"
       "column C type=SQL_LONGVARCHAR size=5000\n"
       "column B type=SQL_LONGVARBINARY size=2147483647\n"
       "row 1, \"12345678901234567890123456789012345678\", \"1960-05-06 07:08:09\", \"O'Neil \\\\ \\\"x\\\"\", "
       "repeat(\"ab\\\\\", 1000), x\"00FF5C0A\"\n"
       "row 2, \"-1.25\", \"2099-12-31 23:59:59\", NULL, \"\", x\"\"\n",
       {{"\"ID\"", {"1", "2"}},
        {"\"N\"", {"12345678901234567890123456789012345678", "-1.25"}},
        {"\"D\"", Typed("timestamp", {"1960-05-06 07:08:09", "2099-12-31 23:59:59"})},
        {"\"V\"", {Text("O'Neil \\ \"x\""), "NULL"}},
        {"\"C\"", {"repeat('ab\\', 1000)", "''"}},
        {"\"B\"", Typed("bytea", {"\\x00ff5c0a", "\\x"})}}},
      {"db2_src", "ADM.T",
       "dbms_name DB2/LINUXX8664\nstatement select * from ADM.T\n"
       "column ID type=SQL_INTEGER size=10 nullable=0\n"
       "column TS type=SQL_TYPE_TIMESTAMP size=26 digits=6\n"
       "column SI type=SQL_SMALLINT size=5\n"
       "column DE type=SQL_DECIMAL size=31 digits=5\n"
       "column CL type=-99 size=1048576\n"
       "column BL type=-98 size=1000\n"
       "row 1, \"2040-01-02 03:04:05.123456\", -32768, \"-12345678901234567890123456.12345\", "
       "\"line\\nbreak\\t\\\\\", x\"DEADBEEF\"\n"
       "row 2, NULL, NULL, NULL, NULL, NULL\n",
       {{"\"ID\"", {"1", "2"}},
        {"\"TS\"", Typed("timestamp", {"2040-01-02 03:04:05.123456", "NULL"})},
        {"\"SI\"", {"-32768", "NULL"}},
        {"\"DE\"", {"-12345678901234567890123456.12345", "NULL"}},
        {"\"CL\"", {Text("line\nbreak\t\\"), "NULL"}},
        {"\"BL\"", Typed("bytea", {"\\xdeadbeef", "NULL"})}}},
      {"mssql_src", "dbo.T",
       "dbms_name Microsoft SQL Server\nstatement select * from dbo.T\n"
       "column ID type=SQL_INTEGER size=10 nullable=0\n"
       "column BT type=SQL_BIT size=1\n"
       "column G type=SQL_GUID size=36\n"
       "column DT2 type=SQL_TYPE_TIMESTAMP size=27 digits=7\n"
       "column M type=SQL_DECIMAL size=19 digits=4\n"
       "column NV type=SQL_WVARCHAR size=10\n"
       "row 1, 1, \"6F9619FF-8B86-D011-B42D-00C04FC964FF\", \"2020-01-01 10:00:00.1234560\", "
       "\"922337203685477.5807\", \"\\xC3\\xA4\\xE2\\x82\\xAC  \"\n"
       "row 2, 0, NULL, \"1900-01-01 00:00:00.0000001\", \"-922337203685477.5808\", \"\"\n",
       {{"\"ID\"", {"1", "2"}},
        {"\"BT\"", {"true", "false"}},
        {"\"G\"", Typed("uuid", {"6f9619ff-8b86-d011-b42d-00c04fc964ff", "NULL"})},
        {"\"DT2\"", Typed("timestamp", {"2020-01-01 10:00:00.123456", "1900-01-01 00:00:00"})},
        {"\"M\"", {"922337203685477.5807", "-922337203685477.5808"}},
        {"\"NV\"", {Text("\xC3\xA4\xE2\x82\xAC  "), "''"}}}},
  };
  for (const Scripted& source : sources) {
    WriteFile(dir_.File(std::string(source.dsn) + ".fixture"), source.fixture);
    odbc_.AddTestDsn(source.dsn, dir_.File(std::string(source.dsn) + ".fixture"));
  }
  for (const Scripted& source : sources) {
    for (const std::string format : {"TAB", "CSV"}) {
      SCOPED_TRACE(std::string(source.dsn) + " " + format);
      PgScratchDatabase db;
      const std::string work = dir_.File(std::string(source.dsn) + "_" + format);
      mkdir(work.c_str(), 0777);
      RunResult r = RunTavro(work, {std::string("/D=") + source.dsn, "/U=scott", "/P=tiger",
                                    std::string("/T=") + source.table, "/TARGET=PG", "/OF=" + format, "/DIR=out"},
                             odbc_.env());
      ASSERT_EQ(0, r.status) << r.out;
      std::string base = source.table;
      for (char& c : base) c = c == '.' ? '_' : static_cast<char>(tolower(c));
      RunResult load = RunProgram("/bin/sh", work + "/out", {base + ".sh", "all"}, ClientEnv(db.name()), "",
                                  kScriptTimeoutSeconds);
      ASSERT_EQ(0, load.status) << load.out;
      // The owner's schema and the table, named as the source spells them.
      const std::string owner = std::string(source.table).substr(0, std::string(source.table).find('.'));
      const std::string table = "\"" + owner + "\".\"T\"";
      ToolResult got = PgQuery(db.name(), DifferenceQuery(table, source.columns, "\"ID\""));
      EXPECT_EQ(0, got.status) << got.output;
      EXPECT_EQ(SameRows(2), got.output);
    }
  }
}


// A column the source numbers (MariaDB's AUTO_INCREMENT; PostgreSQL's identity and serial,
// on a key and off it, named in mixed case) becomes an identity, and its numbering goes on
// after the largest value loaded, by \copy and by INSERT statements alike: a row inserted
// without it gets the next number, in an empty table 1.
TEST_F(PgRoundTrip, NumberedColumnsKeepTheirNumbering) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  MariaScratchDatabase maria;
  ToolResult made = RunMysqlScript(maria.name(), "CREATE TABLE num_items (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5));"
                                                 "INSERT INTO num_items VALUES (5, 'a'), (9, 'b');"
                                                 "CREATE TABLE num_empty (id BIGINT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5));");
  ASSERT_EQ(0, made.status) << made.output;
  PgScratchDatabase src;
  made = PgQuery(src.name(), "CREATE TABLE \"Num Items\" (\"Id\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                             "n serial, v text);"
                             "INSERT INTO \"Num Items\" OVERRIDING SYSTEM VALUE VALUES (3, 20, 'a'), (7, 10, 'b');");
  ASSERT_EQ(0, made.status) << made.output;
  odbc_.AddDsn("pg_num_src", {{"Driver", kPgDriver},
                              {"Servername", EnvValue("TAVRO_PG_HOST")},
                              {"Port", EnvValue("TAVRO_PG_PORT")},
                              {"Database", src.name()},
                              {"Username", EnvValue("TAVRO_PG_USER")},
                              {"Password", EnvValue("TAVRO_PG_PASSWORD")}});
  struct Case {
    std::vector<std::string> connect;
    std::string tables;     // as /T names them
    std::string ddlFile;    // one table's DDL script
    std::string ddlLines;   // its numbered columns' lines
    std::string insert;     // a row without the numbered columns, returning them
    std::string want;
  };
  const std::string m = maria.name();
  const std::vector<Case> cases = {
      {ConnectArgs(RealSources()[2]), m + ".num_items," + m + ".num_empty", m + "_num_items_ddl.sql",
       "  id integer GENERATED BY DEFAULT AS IDENTITY NOT NULL,\n",
       "INSERT INTO " + m + ".num_items (v) VALUES ('c') RETURNING id; INSERT INTO " + m +
           ".num_empty (v) VALUES ('c') RETURNING id;",
       "10\n1\n"},
      {{"/D=pg_num_src", "/U=" + EnvValue("TAVRO_PG_USER"), "/P=" + EnvValue("TAVRO_PG_PASSWORD")}, "public.%",
       "public_num_items_ddl.sql",
       "  \"Id\" bigint GENERATED BY DEFAULT AS IDENTITY NOT NULL,\n  n integer GENERATED BY DEFAULT AS IDENTITY NOT NULL,\n",
       "INSERT INTO public.\"Num Items\" (v) VALUES ('c') RETURNING \"Id\", n;", "8|21\n"},
  };
  for (const Case& c : cases) {
    for (const std::string format : {"TAB", "INS"}) {
      SCOPED_TRACE(c.tables + " " + format);
      PgScratchDatabase db;
      const std::string work = dir_.File("numbered_" + std::to_string(&c - cases.data()) + "_" + format);
      mkdir(work.c_str(), 0777);
      RunResult r = RunTavro(work, Join(c.connect, {"/T=" + c.tables, "/TARGET=PG", "/OF=" + format, "/DIR=out"}),
                             odbc_.env());
      ASSERT_EQ(0, r.status) << r.out;
      const std::string ddl = ReadFile(work + "/out/" + c.ddlFile);
      EXPECT_TRUE(Contains(ddl, c.ddlLines)) << ddl;
      EXPECT_FALSE(Contains(ddl, "not carried")) << ddl;
      RunResult move = RunProgram("/bin/sh", work + "/out", {"tavro_move.sh", "all"}, ClientEnv(db.name()), "",
                                  kScriptTimeoutSeconds);
      ASSERT_EQ(0, move.status) << move.out;
      ToolResult got = PgQuery(db.name(), c.insert);
      EXPECT_EQ(0, got.status) << got.output;
      EXPECT_EQ(c.want, got.output);
    }
  }
}

}  // namespace
}  // namespace tavro::test
