// The source component against the real drivers: SQLite3 always (a database file made here
// from the project's fixture), PostgreSQL and MariaDB when scripts/test-env.sh runs them.
// Fixture tables: tests/fixtures/<source>/30_source.sql.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "source/odbc_source.h"
#include "support/harness.h"

namespace tavro {
namespace {

enum class Kind { Sqlite, Pg, Maria };

const char* Label(Kind k) { return k == Kind::Sqlite ? "Sqlite" : k == Kind::Pg ? "Pg" : "Maria"; }
void PrintTo(Kind k, std::ostream* os) { *os << Label(k); }

constexpr const char* kOwnSqliteDsn = "source_sqlite";

// One private ODBC configuration for the whole program: unixODBC reads the location of its
// ini files once, so it is set before the first ODBC call and kept.
struct TestSetup {
  test::TempDir dir;
  test::OdbcConfig config{dir.path()};
  std::unique_ptr<test::ScopedEnv> env;
  std::string sqliteError;

  TestSetup() {
    std::string db = dir.File("source.db");
    std::string command = "sqlite3 -bail '" + db + "' < '" TAVRO_SOURCE_DIR
                          "/tests/fixtures/sqlite/30_source.sql' 2>&1";
    if (std::system(command.c_str()) != 0) sqliteError = "cannot load the fixture: " + command;
    config.AddSqliteDsn(kOwnSqliteDsn, db);
    config.AddRealDsns();
    env = std::make_unique<test::ScopedEnv>(config.env());
  }
};

TestSetup& SharedSetup() {
  static TestSetup setup;
  return setup;
}

test::RealSource SourceOf(Kind kind) {
  if (kind == Kind::Sqlite) return {kOwnSqliteDsn, "", ""};
  const char* dsn = kind == Kind::Pg ? test::kPgDsn : test::kMariaDsn;
  for (const test::RealSource& s : test::RealSources()) {
    if (s.dsn == dsn) return s;
  }
  return {dsn, "", ""};
}

// The value of a bound column as the writers read it: by its length indicator.
std::string Value(const ColumnDesc& c) {
  if (c.indicator == SQL_NULL_DATA) return "(null)";
  return std::string(c.data(), static_cast<size_t>(c.indicator));
}

// "0123456789" repeated and cut to length.
std::string Pattern(size_t length) {
  std::string out;
  out.reserve(length + 10);
  while (out.size() < length) out += "0123456789";
  out.resize(length);
  return out;
}

using Chunks = std::vector<std::pair<int, long>>;  // result and byte count per chunk

// The chunks a value of this length comes in: full chunks with result 1, then the rest.
Chunks ExpectedChunks(long length, long chunk) {
  if (length < 0) return {{SQL_SUCCESS, -1}};
  Chunks out;
  for (; length > chunk; length -= chunk) out.push_back({SQL_SUCCESS_WITH_INFO, chunk});
  out.push_back({SQL_SUCCESS, length});
  return out;
}

struct LobValue {
  std::string bytes;
  Chunks chunks;
  bool terminated = true;  // every full character chunk ends with a terminator
  std::string error;
};

// Reads one LOB value of the current row in chunks of its own kind, as the LOB writer does.
LobValue ReadLob(OdbcSource& s, int index) {
  LobValue v;
  ColumnDesc& c = s.columns[static_cast<size_t>(index)];
  for (int calls = 0; calls < 10; ++calls) {
    SQLRETURN rc = s.GetLobChunk(index, -1);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      v.error = "chunk read failed (" + std::to_string(rc) + "): " + s.ErrorText();
      return v;
    }
    if (c.indicator == SQL_NULL_DATA) {
      v.chunks.push_back({rc, -1});
      return v;
    }
    long count = rc == SQL_SUCCESS ? static_cast<long>(c.indicator) : c.lobKind == 2 ? 65536 : 65535;
    if (rc == SQL_SUCCESS_WITH_INFO && c.lobKind == 1 && c.buffer[65535] != '\0') v.terminated = false;
    v.bytes.append(c.data(), static_cast<size_t>(count));
    v.chunks.push_back({rc, count});
    if (rc == SQL_SUCCESS) return v;
  }
  v.error = "no last chunk after 10 reads";
  return v;
}

// A connected source, released in the order the run releases it.
class Session {
 public:
  explicit Session(Kind kind) {
    test::RealSource s = SourceOf(kind);
    (void)source.AllocEnv();
    connectResult = source.Connect(s.dsn, s.user, s.password);
  }
  ~Session() {
    source.CloseStatement();
    source.ReleaseColumns();
    (void)source.Disconnect();
    (void)source.FreeEnv();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  OdbcSource source;
  SQLRETURN connectResult = SQL_ERROR;
};

class RealSource : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    TestSetup& setup = SharedSetup();
    if (GetParam() != Kind::Sqlite) REQUIRE_REAL_SOURCES();
    ASSERT_EQ("", setup.sqliteError);
    session_ = std::make_unique<Session>(GetParam());
    ASSERT_GE(session_->connectResult, 0) << source().ErrorText();
  }

  OdbcSource& source() { return session_->source; }
  Kind kind() const { return GetParam(); }

  // Executes and describes; a failure carries the driver's text.
  ::testing::AssertionResult Open(const std::string& sql, DbmsKind target = kDbmsUndefined,
                                  const std::string& table = "") {
    SQLRETURN rc = source().Execute(sql);
    if (rc != SQL_SUCCESS) {
      return ::testing::AssertionFailure() << "Execute " << sql << ": " << rc << " " << source().ErrorText();
    }
    rc = source().DescribeColumns(target, table);
    if (rc != SQL_SUCCESS) {
      return ::testing::AssertionFailure() << "DescribeColumns " << sql << ": " << rc << " "
                                           << source().ErrorText();
    }
    return ::testing::AssertionSuccess();
  }

  // Closes the statement and releases the columns, as the export does after a table.
  void Close() {
    source().CloseStatement();
    source().ReleaseColumns();
  }

 private:
  std::unique_ptr<Session> session_;
};

INSTANTIATE_TEST_SUITE_P(Sources, RealSource, ::testing::Values(Kind::Sqlite, Kind::Pg, Kind::Maria),
                         [](const auto& info) { return std::string(Label(info.param)); });

TEST_P(RealSource, ConnectDetectsTheSourceDbms) {
  struct Want {
    const char* dbmsName;
    DbmsKind kind;
  };
  const Want want = kind() == Kind::Sqlite ? Want{"SQLite", kDbmsUndefined}
                    : kind() == Kind::Pg   ? Want{"PostgreSQL", kDbmsUndefined}
                                           : Want{"MariaDB", kDbmsMySql};
  EXPECT_EQ(want.dbmsName, source().dbmsName);
  EXPECT_EQ(want.kind, source().sourceKind);
  EXPECT_FALSE(source().databaseName.empty());
  EXPECT_FALSE(source().dbmsVersion.empty());
  EXPECT_EQ(SourceOf(kind()).user, source().userName);
}

struct ColumnWant {
  const char* name;
  SQLSMALLINT sqlType;
  SQLULEN columnSize;
  SQLULEN bufferLength;  // for a target other than Oracle
  bool lob;              // for a target other than Oracle
  bool lobForOracle;     // long character columns above 4000 become LOBs for Oracle
  short lobKind;
};

std::vector<ColumnWant> TypesWanted(Kind kind) {
  switch (kind) {
    case Kind::Sqlite:
      return {
          // 64-bit values in every integer column: 20 wide. A declared NUMERIC(p,s), which the
          // driver describes as DOUBLE, is the decimal it was declared as.
          {"i", SQL_INTEGER, 10, 20, false, false, 1},  {"v", SQL_VARCHAR, 20, 20, false, false, 1},
          {"c", SQL_VARCHAR, 3, 3, false, false, 1},    {"n", SQL_DECIMAL, 10, 12, false, false, 1},
          {"d", SQL_DOUBLE, 54, 64, false, false, 1},   {"dt", SQL_DATE, 10, 10, false, false, 1},
          {"tm", SQL_TIME, 8, 8, false, false, 1},      {"ts", SQL_TIMESTAMP, 32, 32, false, false, 1},
          {"tx", SQL_LONGVARCHAR, 65536, 130, true, true, 1},
          {"b", SQL_BINARY, 255, 130, true, true, 2},
      };
    case Kind::Pg:
      return {
          {"i", SQL_INTEGER, 10, 11, false, false, 1},   {"s", SQL_SMALLINT, 5, 6, false, false, 1},
          {"b", SQL_BIGINT, 19, 20, false, false, 1},    {"n", SQL_NUMERIC, 28, 30, false, false, 1},
          {"n2", SQL_NUMERIC, 10, 12, false, false, 1},  {"r", SQL_REAL, 9, 19, false, false, 1},
          {"d", SQL_FLOAT, 17, 27, false, false, 1},     {"vc", SQL_VARCHAR, 20, 20, false, false, 1},
          {"ch", SQL_CHAR, 3, 3, false, false, 1},
          {"tx", SQL_LONGVARCHAR, 8190, 8190, false, true, 1},
          {"lv", SQL_LONGVARCHAR, 70000, 130, true, true, 1},
          {"by", SQL_LONGVARBINARY, 0, 130, true, true, 2},
          {"dt", SQL_DATE, 10, 10, false, false, 1},     {"ts", SQL_TIMESTAMP, 26, 26, false, false, 1},
      };
    case Kind::Maria:
      return {
          {"i", SQL_INTEGER, 10, 11, false, false, 1},   {"ti", SQL_TINYINT, 3, 4, false, false, 1},
          {"n", SQL_DECIMAL, 10, 12, false, false, 1},   {"f", SQL_REAL, 7, 17, false, false, 1},
          {"d", SQL_DOUBLE, 15, 25, false, false, 1},    {"vc", SQL_VARCHAR, 20, 20, false, false, 1},
          {"ch", SQL_CHAR, 3, 3, false, false, 1},
          {"tx", SQL_LONGVARCHAR, 65535, 65535, false, true, 1},
          {"mt", SQL_LONGVARCHAR, 16777215, 130, true, true, 1},
          {"bl", SQL_LONGVARBINARY, 65535, 130, true, true, 2},
          {"vb", SQL_VARBINARY, 16, 130, true, true, 2},
          {"dt", SQL_DATE, 10, 10, false, false, 1},     {"ts", SQL_TIMESTAMP, 19, 19, false, false, 1},
      };
  }
  return {};
}

TEST_P(RealSource, DescribesTypesWithLobFlagsAndTextWidthsPerTarget) {
  const std::vector<ColumnWant> wanted = TypesWanted(kind());
  for (DbmsKind target : {kDbmsUndefined, kDbmsSqlServer, kDbmsOracle}) {
    ASSERT_TRUE(Open("select * from src_types", target, "src_types"));
    ASSERT_EQ(static_cast<SQLSMALLINT>(wanted.size()), source().columnCount);
    bool anyLob = false;
    bool lobBefore = false;
    for (size_t i = 0; i < wanted.size(); ++i) {
      const ColumnWant& w = wanted[i];
      const ColumnDesc& c = source().columns[i];
      bool lob = target == kDbmsOracle ? w.lobForOracle : w.lob;
      SCOPED_TRACE(std::string("target ") + std::to_string(target) + ", column " + w.name);
      EXPECT_EQ(w.name, c.name);
      EXPECT_EQ(w.sqlType, c.sqlType);
      EXPECT_EQ(w.columnSize, c.columnSize);
      EXPECT_EQ(lob ? kLobBufferLength : w.bufferLength, c.bufferLength);
      EXPECT_EQ(lob, c.isLob);
      EXPECT_EQ(lob ? w.lobKind : 1, c.lobKind);
      if (!lob && anyLob) lobBefore = true;
      anyLob = anyLob || lob;
    }
    EXPECT_EQ(anyLob, source().hasLob);
    EXPECT_EQ(lobBefore, source().lobBeforeNonLob);
    Close();
    EXPECT_EQ(0, source().columnCount);
    EXPECT_FALSE(source().hasLob);
    EXPECT_FALSE(source().lobBeforeNonLob);
    EXPECT_FALSE(source().stmtOpen);
  }
}

TEST_P(RealSource, LobChunksOfCharacterAndBinaryValuesAtTheChunkBoundaries) {
  ASSERT_TRUE(Open("select id, c, b from src_lob order by id"));
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, false)) << source().ErrorText();
  ASSERT_TRUE(source().columns[1].isLob);
  ASSERT_TRUE(source().columns[2].isLob);
  EXPECT_EQ(1, source().columns[1].lobKind);
  EXPECT_EQ(2, source().columns[2].lobKind);
  EXPECT_EQ(kLobChunkSize, source().columns[1].buffer.size());

  struct Row {
    const char* id;
    long charLength;  // -1 NULL
    long binaryLength;
  };
  // Character chunks hold 65,535 characters and a terminator, binary chunks 65,536 bytes.
  const Row kRows[] = {
      {"1", 65534, 65535}, {"2", 65535, 65536}, {"3", 65536, 65537},
      {"4", -1, -1},       {"5", 0, 0},         {"6", 70000, 150000},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string("row ") + row.id);
    ASSERT_EQ(SQL_SUCCESS, source().Fetch()) << source().ErrorText();
    EXPECT_EQ(row.id, Value(source().columns[0]));
    LobValue c = ReadLob(source(), 1);
    LobValue b = ReadLob(source(), 2);
    ASSERT_EQ("", c.error);
    ASSERT_EQ("", b.error);
    if (std::string(row.id) == "5") {
      // Small values with a multibyte character and NUL and 0xFF bytes.
      EXPECT_EQ("\xc3\xa9", c.bytes);
      EXPECT_EQ(std::string("\x00\xff\x01", 3), b.bytes);
      EXPECT_EQ((Chunks{{SQL_SUCCESS, 2}}), c.chunks);
      EXPECT_EQ((Chunks{{SQL_SUCCESS, 3}}), b.chunks);
      continue;
    }
    EXPECT_EQ(ExpectedChunks(row.charLength, 65535), c.chunks);
    EXPECT_EQ(ExpectedChunks(row.binaryLength, 65536), b.chunks);
    EXPECT_TRUE(c.terminated);
    if (row.charLength >= 0) {
      EXPECT_TRUE(c.bytes == Pattern(static_cast<size_t>(row.charLength))) << "character value differs";
      EXPECT_TRUE(b.bytes == Pattern(static_cast<size_t>(row.binaryLength))) << "binary value differs";
    }
  }
  EXPECT_EQ(SQL_NO_DATA, source().Fetch());
  EXPECT_EQ("", source().ErrorText());
}

TEST_P(RealSource, ChunkReadOfAColumnWithoutChunkBufferFails) {
  ASSERT_TRUE(Open("select id, c from src_lob order by id"));
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, false));
  ASSERT_EQ(SQL_SUCCESS, source().Fetch());
  EXPECT_EQ(SQL_ERROR, source().GetLobChunk(0, -1));
  EXPECT_EQ(SQL_ERROR, source().GetLobChunk(5, -1));
  EXPECT_NE("", source().ErrorText());
}

TEST_P(RealSource, FloatsFormattedByTheSystemOrByTheDriver) {
  // r is single precision on PostgreSQL and MariaDB (SQL_REAL, seven digits), a double on
  // SQLite3.
  const bool single = kind() != Kind::Sqlite;
  const std::vector<std::string> wantR = {"0.0", "1e-20", single ? "3.141593" : "3.14159265",
                                          "(null)", "-2.5", "1e+30"};
  const std::vector<std::string> wantD = {"0.0", "1e-20", "3.14159265", "(null)", "123456789.123457",
                                          "1e+300"};
  ASSERT_TRUE(Open("select id, r, d from src_float order by id"));
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, true)) << source().ErrorText();
  EXPECT_TRUE(source().floatsFormatted);
  EXPECT_EQ(single ? "%.7g" : "%.15g", source().columns[1].floatFormat);
  EXPECT_EQ("%.15g", source().columns[2].floatFormat);
  EXPECT_EQ("", source().columns[0].floatFormat);
  for (size_t row = 0; row < wantR.size(); ++row) {
    ASSERT_EQ(SQL_SUCCESS, source().Fetch()) << "row " << row + 1 << ": " << source().ErrorText();
    EXPECT_EQ(wantR[row], Value(source().columns[1])) << "row " << row + 1;
    EXPECT_EQ(wantD[row], Value(source().columns[2])) << "row " << row + 1;
  }
  EXPECT_EQ(SQL_NO_DATA, source().Fetch());
  Close();

  // The driver's own text when the system does not format floats.
  const char* driverPi = kind() == Kind::Sqlite ? "3.14159265" : kind() == Kind::Pg ? "3.1415927" : "3.14159";
  ASSERT_TRUE(Open("select r from src_float where id = 3"));
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, false));
  EXPECT_FALSE(source().floatsFormatted);
  ASSERT_EQ(SQL_SUCCESS, source().Fetch()) << source().ErrorText();
  EXPECT_EQ(driverPi, Value(source().columns[0]));
}

TEST_P(RealSource, AValueThatDoesNotFitFailsTheFetch) {
  // Character columns keep four bytes per declared character: SQLite3 keeps 21 characters
  // in a varchar(5), PostgreSQL's text is described as 8190, and MariaDB's full varchar(4)
  // of two-byte characters fits.
  const std::string fits = kind() == Kind::Sqlite ? "abcde" : kind() == Kind::Pg ? std::string(8190, 'a') : "abcd";
  ASSERT_TRUE(Open("select id, v from src_fit order by id"));
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, false));
  ASSERT_EQ(SQL_SUCCESS, source().Fetch()) << source().ErrorText();
  EXPECT_EQ(fits, Value(source().columns[1]));
  SQLRETURN rc = source().Fetch();
  if (kind() == Kind::Maria) {
    ASSERT_EQ(SQL_SUCCESS, rc) << source().ErrorText();
    EXPECT_EQ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", Value(source().columns[1]));
    return;
  }
  EXPECT_NE(SQL_SUCCESS, rc);
  EXPECT_NE(SQL_NO_DATA, rc);
  EXPECT_NE("", source().ErrorText());
}

// Values wider than the drivers describe them still fit their bound room: SQLite3's 64-bit
// integers in columns described as SQL_INTEGER of size 10, and MariaDB's TIME durations in
// columns described with size 8 (the text width itself stays as described).
TEST_P(RealSource, NarrowlyDescribedValuesFetchWhole) {
  struct Want {
    const char* sql;
    SQLULEN bufferLength;
    std::vector<std::string> values;
  };
  std::vector<Want> wants;
  if (kind() == Kind::Sqlite) {
    wants = {{"select i from src_wide order by id", 20, {"9223372036854775807", "-9223372036854775808"}}};
  } else if (kind() == Kind::Maria) {
    // Text widths count the sign and the third hour digit of a duration.
    wants = {{"select t from src_wide order by id", 10, {"838:59:59", "-00:00:01"}},
             {"select t3 from src_wide order by id", 14, {"-838:59:59.999", "100:00:00.500"}}};
  } else {
    GTEST_SKIP() << "PostgreSQL describes its integers and times wide enough";
  }
  for (const Want& w : wants) {
    SCOPED_TRACE(w.sql);
    ASSERT_TRUE(Open(w.sql));
    EXPECT_EQ(w.bufferLength, source().columns[0].bufferLength);
    ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, false));
    for (const std::string& value : w.values) {
      ASSERT_EQ(SQL_SUCCESS, source().Fetch()) << source().ErrorText();
      EXPECT_EQ(value, Value(source().columns[0]));
    }
    EXPECT_EQ(SQL_NO_DATA, source().Fetch());
    Close();
  }
}

TEST_P(RealSource, AStatementWithoutColumnsFailsTheDescription) {
  ASSERT_EQ(SQL_SUCCESS, source().Execute("CREATE TEMPORARY TABLE src_none (a INTEGER)")) << source().ErrorText();
  EXPECT_TRUE(source().stmtOpen);
  EXPECT_EQ(SQL_ERROR, source().DescribeColumns(kDbmsUndefined, ""));
  EXPECT_EQ("There are no columns in the result set", source().ErrorText());
  EXPECT_EQ(0, source().columnCount);
  Close();
  EXPECT_EQ("", source().ErrorText());
}

TEST_P(RealSource, ExecuteFailureKeepsTheDriversMessageAndDropsTheStatement) {
  EXPECT_LT(source().Execute("select * from src_no_such_table"), 0);
  EXPECT_NE(std::string::npos, source().ErrorText().find("src_no_such_table")) << source().ErrorText();
  EXPECT_FALSE(source().stmtOpen);
  EXPECT_FALSE(source().stmt);
  // The connection is still usable.
  EXPECT_TRUE(Open("select id from src_fit"));
}

TEST_P(RealSource, ExcludedColumnsAreNeitherBufferedNorBound) {
  ASSERT_TRUE(Open("select id, c, b from src_lob where id = 5"));
  const std::string list = "C , id";
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(&list, false)) << source().ErrorText();
  EXPECT_TRUE(source().columns[0].excluded);
  EXPECT_TRUE(source().columns[1].excluded);
  EXPECT_FALSE(source().columns[2].excluded);
  EXPECT_TRUE(source().columns[0].buffer.empty());
  EXPECT_TRUE(source().columns[1].buffer.empty());
  ASSERT_EQ(SQL_SUCCESS, source().Fetch()) << source().ErrorText();
  LobValue b = ReadLob(source(), 2);
  EXPECT_EQ(std::string("\x00\xff\x01", 3), b.bytes) << b.error;
}

TEST_P(RealSource, ColumnNamesUpToTheSourcesLimit) {
  if (kind() == Kind::Pg) GTEST_SKIP() << "PostgreSQL cuts identifiers to 63 characters itself";
  // The room follows what the driver names as its limit (255 for both), never below 128.
  const size_t limit = static_cast<size_t>(source().columnNameLimit);
  EXPECT_LE(255u, limit);
  // 45 CJK characters are 135 bytes.
  std::string cjk;
  for (int i = 0; i < 45; ++i) cjk += "\xE5\x90\x8D";
  for (const std::string& name : {std::string(128, 'n'), std::string(limit, 'n'), cjk}) {
    const std::string quoted = kind() == Kind::Maria ? "`" + name + "`" : "\"" + name + "\"";
    ASSERT_TRUE(Open("select 1 as " + quoted)) << name.size();
    EXPECT_EQ(name, source().columns[0].name);
    Close();
  }
  // The SQLite3 driver cuts a longer name without a warning: a cut name is never taken.
  // (The MariaDB server names a longer alias by its first 255 characters itself.)
  if (kind() == Kind::Sqlite) {
    ASSERT_EQ(SQL_SUCCESS, source().Execute("select 1 as " + std::string(limit + 1, 'n')));
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, source().DescribeColumns(kDbmsUndefined, ""));
    EXPECT_NE("", source().ErrorText());
  }
}

TEST_P(RealSource, ReexecutingAfterReleaseDescribesTheNewResult) {
  ASSERT_TRUE(Open("select id, c, b from src_lob order by id", kDbmsUndefined, "src_lob"));
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, false));
  ASSERT_EQ(SQL_SUCCESS, source().Fetch());
  Close();
  ASSERT_TRUE(Open("select b, id from src_lob where id = 1", kDbmsUndefined, "src_lob"));
  EXPECT_EQ(2, source().columnCount);
  EXPECT_TRUE(source().lobBeforeNonLob);
  ASSERT_EQ(SQL_SUCCESS, source().BindColumns(nullptr, false));
  ASSERT_EQ(SQL_SUCCESS, source().Fetch()) << source().ErrorText();
  EXPECT_EQ("1", Value(source().columns[1]));
}

// PostgreSQL describes time(6) with size 8: the text needs the fraction too.
TEST(PostgresSource, TimeWithFractionalSecondsIsFetchedWhole) {
  SharedSetup();
  REQUIRE_REAL_SOURCES();
  Session s(Kind::Pg);
  ASSERT_GE(s.connectResult, 0) << s.source.ErrorText();
  ASSERT_EQ(SQL_SUCCESS, s.source.Execute("select t6, t0, ts6 from src_time"));
  ASSERT_EQ(SQL_SUCCESS, s.source.DescribeColumns(kDbmsOracle, "src_time"));
  const ColumnDesc& t6 = s.source.columns[0];
  EXPECT_EQ(SQL_TIME, t6.sqlType);
  EXPECT_EQ(8u, t6.columnSize);
  EXPECT_EQ(6, t6.decimalDigits);
  EXPECT_EQ(15u, t6.bufferLength);
  ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false));
  ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
  EXPECT_EQ("10:11:12.123456", Value(s.source.columns[0]));
  EXPECT_EQ("23:59:59", Value(s.source.columns[1]));
  EXPECT_EQ("2001-12-14 10:11:12.123456", Value(s.source.columns[2]));
}

// The MySQL family: the catalog's column sizes replace the query's for a named table.
TEST(MariaSource, ColumnSizePassForNamedTablesOnly) {
  SharedSetup();
  REQUIRE_REAL_SOURCES();
  Session s(Kind::Maria);
  ASSERT_GE(s.connectResult, 0) << s.source.ErrorText();
  ASSERT_EQ(kDbmsMySql, s.source.sourceKind);
  const std::string db = test::EnvValue("TAVRO_MARIA_DB");
  struct Case {
    std::string table;     // as given to DescribeColumns
    SQLULEN bigintSize;    // bigint unsigned: 19 in the query's description, 20 in the catalog
    SQLULEN yearSize;      // year: 5 and 4
    SQLULEN datetimeSize;  // datetime(6): 26 and 19
  };
  const Case kCases[] = {
      {"", 19, 5, 26},                    // a free query: no pass
      {"src_sizes", 20, 4, 19},           // the connection's database
      {db + ".src_sizes", 20, 4, 19},     // the owner is the catalog
      {"no_such_db.src_sizes", 19, 5, 26}, // no catalog rows: sizes stay
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("table name: " + c.table);
    ASSERT_EQ(SQL_SUCCESS, s.source.Execute("select bu, yr, t6, dt6, Mixed_Case from src_sizes"));
    ASSERT_EQ(SQL_SUCCESS, s.source.DescribeColumns(kDbmsUndefined, c.table)) << s.source.ErrorText();
    EXPECT_EQ(c.bigintSize, s.source.columns[0].columnSize);
    EXPECT_EQ(c.yearSize, s.source.columns[1].columnSize);
    EXPECT_EQ(c.datetimeSize, s.source.columns[3].columnSize);
    EXPECT_EQ(20u, s.source.columns[4].columnSize);
    // Fractional seconds keep their room whatever size the catalog gives.
    EXPECT_EQ(17u, s.source.columns[2].bufferLength);
    EXPECT_EQ(26u, s.source.columns[3].bufferLength);
    ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false));
    ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
    EXPECT_EQ("18446744073709551615", Value(s.source.columns[0]));
    EXPECT_EQ("2001", Value(s.source.columns[1]));
    EXPECT_EQ("10:11:12.123456", Value(s.source.columns[2]));
    EXPECT_EQ("2001-12-14 10:11:12.123456", Value(s.source.columns[3]));
    EXPECT_EQ("abc", Value(s.source.columns[4]));
    s.source.CloseStatement();
    s.source.ReleaseColumns();
  }
}

}  // namespace
}  // namespace tavro
