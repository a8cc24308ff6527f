// The catalog texts of the PostgreSQL, MariaDB and SQLite3 sources run against the real
// servers (fixture tables in tests/fixtures/<source>/70_catalog.sql), and the rules that
// decide which of their defaults and checks a target can run unchanged.
#include <gtest/gtest.h>

#include <string>

#include "source/dbms_quirks.h"
#include "source/odbc_source.h"
#include "support/harness.h"

namespace tavro {
namespace {

// A source as detection leaves it after connecting, without a connection.
struct Detected {
  // Only the DBMS name goes in, so whatever a test gets from this source follows from the name
  // alone and needs no driver or server.
  explicit Detected(const std::string& dbmsName) {
    source.DescribeSource(dbmsName);
  }
  // Lets a Detected stand where a function takes a const OdbcSource&, so the tests can pass it
  // straight to SourceCatalogQuery, ClassifySourceDefault and PortableCheckCondition. The
  // reference points into this object and must not outlive it.
  operator const OdbcSource&() const { return source; }
  OdbcSource source;
};

// One source and the exact text its catalog queries must return. Fields are joined by "|", each
// row ends with a newline and NULL reads "(null)", so a change in row order or spelling shows up
// as a difference.
struct Real {
  const char* dbmsName;
  const char* dsn;
  const char* owner;  // as SplitQualifiedName gives it for a qualified name
  const char* table;
  // Constraint, column and position within the key: "cat_items_code_uk|qty|2" says that qty is the
  // second column of that key.
  const char* uniqueRows;
  // Constraint and condition as the server prints it back. A nullptr here or in commentRows means
  // the source has no such text at all, which is different from a query that finds no rows.
  const char* checkRows;
  // Column and default expression. Identity, auto-increment and generated columns come through the
  // same query with a marker text such as "GENERATED ALWAYS AS IDENTITY" in place of an
  // expression.
  const char* defaultRows;
  // Column and comment. A "(null)" column marks the comment of the table itself.
  const char* commentRows;
};

// The PostgreSQL and SQLite entries ask for the table in upper case while the expected column
// names are lower case, so these rows also need the query to find the table under the upper-case
// spelling.
const Real kReal[] = {
    {"PostgreSQL", test::kPgDsn, "PUBLIC", "CAT_ITEMS",
     "cat_items_code_uk|code|1\ncat_items_code_uk|qty|2\n",
     "cat_items_fn_ck|(length((code)::text) > 1)\n"
     "cat_items_note_ck|((note <> 'x'::text) AND ((price >= ('-10'::integer)::numeric) AND (price <= (1000)::numeric)))\n"
     "cat_items_qty_check|(qty >= 0)\n",
     "id|GENERATED ALWAYS AS IDENTITY\ncode|'abc'::character varying\nqty|42\nprice|'-1.5'::numeric\n"
     "note|'it''s'::text\ncreated|now()\nday|CURRENT_DATE\nseq|nextval('cat_seq'::regclass)\n"
     "twice|GENERATED ALWAYS AS ((qty * 2)) STORED\n",
     "(null)|Items, with 'quotes'\ncode|The code\n"},
    {"MariaDB", test::kMariaDsn, "tavro_test", "cat_items",
     "cat_items_code_uk|code|1\ncat_items_code_uk|qty|2\n",
     "cat_items_fn_ck|octet_length(`code`) > 1\n"
     "cat_items_note_ck|`note` <> 'x' and `price` between -10 and 1000\nqty|`qty` >= 0\n",
     "id|AUTO_INCREMENT\ncode|'abc'\nqty|42\nprice|-1.50\nnote|'it''s'\ncreated|current_timestamp()\n"
     "day|curdate()\ntwice|GENERATED ALWAYS AS (`qty` * 2)\n",
     "(null)|Items, with 'quotes'\ncode|The code\n"},
    {"SQLite", test::kSqliteDsn, "", "CAT_ITEMS", "ak_cat_items_1|code|1\nak_cat_items_1|qty|2\n",
     nullptr,
     "code|'abc'\nqty|42\nprice|-1.5\nnote|'it''s'\ncreated|CURRENT_TIMESTAMP\nday|date('now')\nother|lower('X')\n",
     nullptr},
};

// Each text is built from a source that knows only its name and is then run through a separate
// live session. That joins the two halves: the right text is chosen by name, and the server
// accepts it and answers with the expected rows.
TEST(SourceCatalogs, TheTextsReadTheFactsFromTheRealServers) {
  REQUIRE_REAL_SOURCES();
  // The order matters: the configuration is built on the directory and the environment on the
  // configuration. Destruction runs in reverse, so the directory outlives what uses its path.
  test::TempDir dir;
  test::OdbcConfig config(dir.path());
  config.AddRealDsns();
  test::ScopedEnv env(config.inProcessEnv());
  for (const Real& r : kReal) {
    SCOPED_TRACE(r.dbmsName);
    test::RealSource rs;
    for (const test::RealSource& s : test::RealSources()) {
      if (s.dsn == r.dsn) rs = s;
    }
    test::OdbcSession session(config, rs);
    ASSERT_TRUE(session.ok()) << session.error();
    Detected source(r.dbmsName);
    const struct {
      SourceCatalog kind;
      const char* rows;
    } kinds[] = {{SourceCatalog::kUniqueKeys, r.uniqueRows},
                 {SourceCatalog::kChecks, r.checkRows},
                 {SourceCatalog::kDefaults, r.defaultRows},
                 {SourceCatalog::kComments, r.commentRows}};
    for (const auto& k : kinds) {
      std::string sql = SourceCatalogQuery(source, k.kind, r.owner, r.table);
      // With no expected rows the text itself must be empty. The continue keeps an empty statement
      // from being sent to the server.
      if (k.rows == nullptr) {
        EXPECT_EQ("", sql);
        continue;
      }
      EXPECT_EQ(k.rows, session.Query(sql)) << sql << "\n" << session.error();
      // Without owner: the current schema or database.
      EXPECT_EQ(k.rows, session.Query(SourceCatalogQuery(source, k.kind, "", r.table))) << session.error();
      // A name with a quote and a backslash stays one literal and finds nothing.
      EXPECT_EQ("", session.Query(SourceCatalogQuery(source, k.kind, r.owner, "x'y\\")))
          << session.error();
      // A failed query could also give "", just like one that finds nothing. The empty error text
      // tells the two apart for the odd name above.
      EXPECT_EQ("", session.error());
    }
  }
}

// For a DBMS without catalog texts the query is the empty string and not an error, so a caller can
// test for that before running it.
TEST(SourceCatalogs, OtherSourcesHaveNoTexts) {
  for (const char* name : {"Oracle", "DB2/LINUXX8664", "Microsoft SQL Server", "ACCESS"}) {
    Detected source(name);
    EXPECT_EQ("", SourceCatalogQuery(source, SourceCatalog::kDefaults, "A", "B")) << name;
  }
}

// The cases fix both the class of a default and, for literals, the text it is rewritten to. The
// cast decides the quotes: "'-1.5'::numeric" becomes -1.5, but "'42'::character varying" stays
// '42' because it is a character value. Text with a backslash escape, a line break or an unclosed
// quote falls to kOther.
TEST(SourceCatalogs, DefaultsAreLiteralsCurrentTimesOrOther) {
  const struct {
    const char* dbms;
    const char* text;
    DefaultClass kind;
    const char* literal;  // normalized text of a literal
  } cases[] = {
      {"PostgreSQL", "'abc'::character varying", DefaultClass::kLiteral, "'abc'"},
      {"PostgreSQL", "'it''s'::text", DefaultClass::kLiteral, "'it''s'"},
      {"PostgreSQL", "'-1.5'::numeric", DefaultClass::kLiteral, "-1.5"},
      {"PostgreSQL", "'42'::character varying", DefaultClass::kLiteral, "'42'"},
      {"PostgreSQL", "(-1)", DefaultClass::kLiteral, "-1"},
      {"PostgreSQL", "'2001-01-01 10:00:00'::timestamp without time zone", DefaultClass::kLiteral,
       "'2001-01-01 10:00:00'"},
      {"PostgreSQL", "NULL::character varying", DefaultClass::kNone, ""},
      {"PostgreSQL", "now()", DefaultClass::kCurrentTimestamp, ""},
      {"PostgreSQL", "CURRENT_TIMESTAMP", DefaultClass::kCurrentTimestamp, ""},
      {"PostgreSQL", "CURRENT_DATE", DefaultClass::kCurrentDate, ""},
      {"PostgreSQL", "nextval('cat_seq'::regclass)", DefaultClass::kOther, ""},
      {"PostgreSQL", "E'a\\\\b'::text", DefaultClass::kOther, ""},
      {"PostgreSQL", "true", DefaultClass::kOther, ""},
      {"PostgreSQL", "GENERATED ALWAYS AS IDENTITY", DefaultClass::kOther, ""},
      {"MariaDB", "'abc'", DefaultClass::kLiteral, "'abc'"},
      {"MariaDB", "'it\\'s'", DefaultClass::kOther, ""},
      {"MariaDB", "-1.50", DefaultClass::kLiteral, "-1.50"},
      {"MariaDB", "current_timestamp()", DefaultClass::kCurrentTimestamp, ""},
      {"MariaDB", "curdate()", DefaultClass::kCurrentDate, ""},
      {"MariaDB", "NULL", DefaultClass::kNone, ""},
      {"MariaDB", "AUTO_INCREMENT", DefaultClass::kOther, ""},
      {"MariaDB", "current_timestamp(6)", DefaultClass::kCurrentTimestamp, ""},
      {"SQLite", "datetime('now')", DefaultClass::kCurrentTimestamp, ""},
      {"SQLite", "(datetime('now'))", DefaultClass::kCurrentTimestamp, ""},
      {"SQLite", "date('now')", DefaultClass::kCurrentDate, ""},
      {"SQLite", "lower('X')", DefaultClass::kOther, ""},
      {"SQLite", "1e3", DefaultClass::kLiteral, "1e3"},
      {"SQLite", "'a\nb'", DefaultClass::kOther, ""},
      {"SQLite", "'unclosed", DefaultClass::kOther, ""},
  };
  for (const auto& c : cases) {
    Detected source(c.dbms);
    // A fresh copy for each case, because the classification rewrites its argument in place.
    std::string text = c.text;
    EXPECT_EQ(c.kind, ClassifySourceDefault(source, text)) << c.dbms << " " << c.text;
    // The rewritten text is compared for literals only; for the other classes the test makes no
    // demand on what is left in it.
    if (c.kind == DefaultClass::kLiteral) {
      EXPECT_EQ(c.literal, text) << c.text;
    }
  }
  // The same class is spelled differently for each target: a current date is CURRENT DATE for DB2
  // but SYSDATE for Oracle.
  EXPECT_EQ("CURRENT TIMESTAMP", CurrentTimeDefault(DefaultClass::kCurrentTimestamp, kDbmsDb2));
  EXPECT_EQ("CURRENT DATE", CurrentTimeDefault(DefaultClass::kCurrentDate, kDbmsDb2));
  EXPECT_EQ("SYSDATE", CurrentTimeDefault(DefaultClass::kCurrentDate, kDbmsOracle));
  EXPECT_EQ("GETDATE()", CurrentTimeDefault(DefaultClass::kCurrentTimestamp, kDbmsSybase));
  // An empty string means there is no text to use: here for a timestamp on this target, and below
  // for a class that is not a current time.
  EXPECT_EQ("", CurrentTimeDefault(DefaultClass::kCurrentTimestamp, kDbmsMySql));
  EXPECT_EQ("", CurrentTimeDefault(DefaultClass::kLiteral, kDbmsOracle));
}

// A condition is either rewritten for the target or refused as a whole. Casts and backquotes go,
// but parentheses stay: "('-10'::integer)::numeric" becomes "('-10')". The MariaDB cases also show
// keywords turned to upper case and != turned into <>. Function calls, ||, ~, backslash escapes,
// line breaks and names that need quoting lead to refusal.
TEST(SourceCatalogs, OnlyPlainChecksAreCarried) {
  const struct {
    const char* dbms;
    const char* condition;
    DbmsKind target;
    const char* portable;  // nullptr: not carried
  } cases[] = {
      {"PostgreSQL", "(qty >= 0)", kDbmsOracle, "(qty >= 0)"},
      {"PostgreSQL",
       "((note <> 'x'::text) AND ((price >= ('-10'::integer)::numeric) AND (price <= (1000)::numeric)))", kDbmsDb2,
       "((note <> 'x') AND ((price >= ('-10')) AND (price <= (1000))))"},
      {"PostgreSQL", "(length((code)::text) > 1)", kDbmsOracle, nullptr},
      {"PostgreSQL", "((a || b) <> '')", kDbmsOracle, nullptr},
      {"MariaDB", "`note` <> 'x' and `price` between -10 and 1000", kDbmsSqlServer,
       "note <> 'x' AND price BETWEEN -10 AND 1000"},
      {"MariaDB", "`qty` != 0", kDbmsMySql, "qty <> 0"},
      {"MariaDB", "octet_length(`code`) > 1", kDbmsMySql, nullptr},
      {"MariaDB", "`order` > 1", kDbmsOracle, nullptr},  // a name the target must quote
      {"MariaDB", "`a b` > 1", kDbmsOracle, nullptr},
      {"MariaDB", "`s` in ('a','b')", kDbmsOracle, "s IN ('a','b')"},
      {"MariaDB", "`s` <> 'a\\'b'", kDbmsOracle, nullptr},
      {"SQLite", "a > 1\nOR b < 2", kDbmsOracle, nullptr},
      {"SQLite", "a ~ 'x'", kDbmsOracle, nullptr},
  };
  for (const auto& c : cases) {
    Detected source(c.dbms);
    // Rewritten in place by the call below, so the message on a mismatch shows the condition as
    // the call left it.
    std::string text = c.condition;
    bool carried = PortableCheckCondition(source, text, c.target);
    EXPECT_EQ(c.portable != nullptr, carried) << c.condition << " -> " << text;
    // The text counts only when the condition was carried. If it was wrongly refused, the check
    // above has already reported it.
    if (c.portable != nullptr && carried) {
      EXPECT_EQ(c.portable, text);
    }
  }
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// psqlODBC's SQLForeignKeys rows, columns 2-4 and 6-13 (the ones the scripts read).
std::string DriverForeignKeys(SQLHDBC dbc, const std::string& owner, const std::string& table) {
  SQLHSTMT stmt = nullptr;
  if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt) != SQL_SUCCESS) return "(no statement)";
  std::string rows;
  // Only the foreign key side is named, which asks ODBC for the keys this table holds and not for
  // those that refer to it. The casts are needed because the ODBC call takes non-const pointers.
  SQLRETURN rc = SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>(owner.c_str())), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())), SQL_NTS);
  // A failed call skips the loop and gives an empty string, the same as a table without keys. The
  // caller therefore checks separately that a table with keys yields rows.
  while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLFetch(stmt))) {
    // Columns 1 and 5, the catalog names, are left out. The numbers ascend because a driver need
    // not support SQLGetData in any other order.
    for (SQLUSMALLINT c : {2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}) {
      char text[1100];
      SQLLEN length = 0;
      SQLGetData(stmt, c, SQL_C_CHAR, text, sizeof text, &length);
      // The indicator is looked at before the text, since a NULL value leaves nothing to read in
      // the buffer. "(null)" is also what Field writes, so NULLs compare equal on both sides.
      rows += (c == 2 ? "" : "|") + (length == SQL_NULL_DATA ? std::string("(null)") : std::string(text));
    }
    rows += "\n";
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return rows;
}

std::string Field(const char* text, SQLLEN length) { return length == SQL_NULL_DATA ? "(null)" : text; }
// Numbers become decimal text because the driver's side reads every column as characters: a
// KEY_SEQ of 1 must be "1" in both.
std::string Field(SQLSMALLINT value, SQLLEN length) {
  return length == SQL_NULL_DATA ? "(null)" : std::to_string(value);
}

// The row is handed over once, and each fetch then fills it again, so it has to live until the
// loop ends.
std::string OwnForeignKeys(OdbcSource& source, const std::string& table) {
  ForeignKeyRow r;
  std::string rows;
  SQLRETURN rc = source.QueryForeignKeys(table, r);
  // SQL_NO_DATA is positive and would pass the sign test, so it is checked by itself. The fetch
  // sits inside the condition, so the row is read only after a fetch that succeeded.
  while (rc >= 0 && rc != SQL_NO_DATA && (rc = source.FetchForeignKey()) >= 0 && rc != SQL_NO_DATA) {
    // The fields follow the column order of DriverForeignKeys exactly, because the two results are
    // compared as whole strings.
    rows += Field(r.PKTABLE_SCHEM, r.PKTABLE_SCHEMLength) + "|" + Field(r.PKTABLE_NAME, r.PKTABLE_NAMELength) + "|" +
            Field(r.PKCOLUMN_NAME, r.PKCOLUMN_NAMELength) + "|" + Field(r.FKTABLE_SCHEM, r.FKTABLE_SCHEMLength) + "|" +
            Field(r.FKTABLE_NAME, r.FKTABLE_NAMELength) + "|" + Field(r.FKCOLUMN_NAME, r.FKCOLUMN_NAMELength) + "|" +
            Field(r.KEY_SEQ, r.KEY_SEQLength) + "|" + Field(r.UPDATE_RULE, r.UPDATE_RULELength) + "|" +
            Field(r.DELETE_RULE, r.DELETE_RULELength) + "|" + Field(r.FK_NAME, r.FK_NAMELength) + "|" +
            Field(r.PK_NAME, r.PK_NAMELength) + "\n";
  }
  return rows;
}

// The foreign keys PostgreSQL's own catalog gives are the rows psqlODBC's SQLForeignKeys
// gives (whose queries grow with the schema), in its order: every rule, composite keys, a
// key to a unique constraint, a reference to itself, names in another case and schema.
TEST(SourceCatalogs, PostgresForeignKeysAreTheDriversRows) {
  REQUIRE_REAL_SOURCES();
  test::TempDir dir;
  test::OdbcConfig config(dir.path());
  config.AddRealDsns();
  test::ScopedEnv env(config.inProcessEnv());
  test::RealSource pg;
  for (const test::RealSource& s : test::RealSources()) {
    if (s.dsn == test::kPgDsn) pg = s;
  }
  {
    // This session ends with the inner block, so the tables are in place and the session is gone
    // before the source connects.
    test::OdbcSession session(config, pg);
    ASSERT_TRUE(session.ok()) << session.error();
    // Referencing tables are dropped before the ones they refer to, as PostgreSQL refuses to drop
    // a table that a foreign key still needs. The constraints are declared as fkq_b, fkq_a, fkq_c,
    // and fkq_b lists (b, a) against a primary key of (a, b), so neither key order nor column
    // order can come out right by accident.
    ASSERT_TRUE(session.ExecuteAll(
        {"DROP TABLE IF EXISTS fkq_child", "DROP TABLE IF EXISTS fkq_parent",
         "CREATE TABLE fkq_parent (a INTEGER NOT NULL, b INTEGER NOT NULL, c INTEGER UNIQUE, PRIMARY KEY (a, b))",
         "CREATE TABLE fkq_child (id INTEGER PRIMARY KEY, x INTEGER, y INTEGER, z INTEGER, w INTEGER, up INTEGER, "
         "CONSTRAINT fkq_b FOREIGN KEY (y, x) REFERENCES fkq_parent (b, a) ON UPDATE CASCADE ON DELETE SET DEFAULT, "
         "CONSTRAINT fkq_a FOREIGN KEY (z) REFERENCES fkq_parent (c) ON UPDATE SET NULL ON DELETE NO ACTION, "
         "CONSTRAINT fkq_c FOREIGN KEY (up) REFERENCES fkq_child (id) ON UPDATE RESTRICT ON DELETE RESTRICT)",
         // Keys to a table without primary key, one of them to a composite unique key.
         "DROP TABLE IF EXISTS fkq_r", "DROP TABLE IF EXISTS fkq_u",
         "CREATE TABLE fkq_u (c INTEGER UNIQUE, d INTEGER, UNIQUE (d, c))",
         "CREATE TABLE fkq_r (x INTEGER REFERENCES fkq_u (c) ON UPDATE SET DEFAULT, y INTEGER, z INTEGER, "
         "FOREIGN KEY (z, y) REFERENCES fkq_u (d, c) ON DELETE SET DEFAULT)"}))
        << session.error();
  }
  OdbcSource source;
  (void)source.AllocEnv();
  ASSERT_GE(source.Connect(pg.dsn, pg.user, pg.password), 0) << source.ErrorText();
  const struct {
    const char* owner;
    const char* table;
  } kTables[] = {{"public", "fkq_child"}, {"public", "fkq_r"},      {"public", "ck_child"},
                 {"public", "rv_child"},  {"mv_src", "city"},       {"mv_src", "stock_note"},
                 {"mv_src", "staff"},     {"public", "ck_parent"}};
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.table);
    // The driver is asked over the source's own connection, so both sides see the same database
    // and the same current schema.
    const std::string driver = DriverForeignKeys(source.dbc(), t.owner, t.table);
    EXPECT_EQ(driver, OwnForeignKeys(source, std::string(t.owner) + "." + t.table));
    // As a bare name of the current schema and as the upper-cased name a user types.
    if (std::string(t.owner) == "public") {
      EXPECT_EQ(driver, OwnForeignKeys(source, t.table));
      EXPECT_EQ(driver, OwnForeignKeys(source, std::string("PUBLIC.") + t.table));
    }
  }
  // Two empty strings would pass every comparison above. This proves that the driver did return
  // rows to compare with.
  EXPECT_NE("", DriverForeignKeys(source.dbc(), "public", "fkq_child"));
  // Released from the inside out: statements, connection, environment. ODBC does not free an
  // environment that still has a connection.
  source.DropStatements();
  (void)source.Disconnect();
  (void)source.FreeEnv();
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// Every MariaDB catalog text names its schema as a constant for each catalog table it reads,
// so the server opens that database alone: EXPLAIN says "Scanned all databases" for none
// (the unique keys joined on the schema alone scanned them all, 25-54 ms a table). The
// foreign keys read ahead are the driver's rows, whose referenced keys may be in any
// database: their one query for many tables may scan them.
TEST(SourceCatalogs, MariaDbTextsScanOneDatabase) {
  REQUIRE_REAL_SOURCES();
  test::TempDir dir;
  test::OdbcConfig config(dir.path());
  config.AddRealDsns();
  test::ScopedEnv env(config.inProcessEnv());
  test::RealSource maria;
  for (const test::RealSource& s : test::RealSources()) {
    if (s.dsn == test::kMariaDsn) maria = s;
  }
  test::OdbcSession session(config, maria);
  ASSERT_TRUE(session.ok()) << session.error();
  Detected source("MariaDB");
  // Two tables, so that the bulk text has to cover more than one name.
  const std::vector<AheadTable> tables = {{"tavro_test", "cat_items"}, {"tavro_test", "ck_child"}};
  for (SourceCatalog kind : {SourceCatalog::kUniqueKeys, SourceCatalog::kChecks, SourceCatalog::kDefaults,
                             SourceCatalog::kComments, SourceCatalog::kColumnTypes, SourceCatalog::kIndexTypes,
                             SourceCatalog::kPrimaryKey, SourceCatalog::kIndexes, SourceCatalog::kNullability}) {
    // Three forms of each text: with the schema given, with the current one implied, and for
    // several tables at once. Each has to keep the server within one database.
    for (const std::string& sql : {SourceCatalogQuery(source, kind, "tavro_test", "cat_items"),
                                   SourceCatalogQuery(source, kind, "", "cat_items"),
                                   SourceCatalogBulkQuery(source, kind, tables)}) {
      // A kind without a text in this form has nothing to explain.
      if (sql.empty()) continue;
      const std::string plan = session.Query("explain " + sql);
      // An empty plan has to be caught here: the search below finds nothing in an empty string and
      // would pass.
      EXPECT_NE("", plan) << sql << "\n" << session.error();
      EXPECT_EQ(std::string::npos, plan.find("Scanned all databases")) << sql << "\n" << plan;
    }
  }
}

}  // namespace
}  // namespace tavro
