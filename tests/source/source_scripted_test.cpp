// The source component against the project's scripted driver, for the sources that cannot
// run here (DB2, Oracle, SQL Server, MySQL) and the driver behaviours a real driver will not
// show on demand. Fixtures: tests/source/fixtures/*.fixture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/odbc_source.h"
#include "support/harness.h"

namespace tavro {
namespace {

// Ties a data source name, as given to Scripted, to the fixture file that scripts the driver's
// answers for it.
struct Dsn {
  const char* name;
  const char* fixture;
};
// TestSetup registers these names and no others, so a new fixture needs a row here before a test
// can connect to it.
constexpr Dsn kDsns[] = {
    {"src_oracle", "oracle.fixture"}, {"src_sqlserver", "sqlserver.fixture"},
    {"src_db2", "db2.fixture"},       {"src_mysql", "mysql.fixture"},
    {"src_refused", "refused.fixture"},
};

// One private ODBC configuration for the whole program, set before the first ODBC call.
struct TestSetup {
  // Member order matters: config is built from dir.path(), so dir comes first. Destruction runs
  // the other way, putting the environment back before the directory goes.
  test::TempDir dir;
  test::OdbcConfig config{dir.path()};
  std::unique_ptr<test::ScopedEnv> env;
  TestSetup() {
    for (const Dsn& d : kDsns) config.AddTestDsn(d.name, std::string(TAVRO_SOURCE_FIXTURES "/") + d.fixture);
    // Made in the body, not as an initializer, so that the variables point at the configuration
    // only after every DSN has been written to it.
    env = std::make_unique<test::ScopedEnv>(config.env());
  }
};

// The function-local static is built on the first call and lives until the program ends, so all
// tests share one configuration however often this is called.
void SharedSetup() { static TestSetup setup; }

// Text of the column's current value. NULL has to be sorted out first: SQL_NULL_DATA is negative
// and would turn into a huge length in the cast. The indicator must be the real byte count, so
// this does not suit a LOB chunk that was cut short.
std::string Value(const ColumnDesc& c) {
  if (c.indicator == SQL_NULL_DATA) return "(null)";
  return std::string(c.data(), static_cast<size_t>(c.indicator));
}

// One source and its connection for the length of a test. The constructor only records how Connect
// ended, so a test can examine a refusal; Open then runs and describes a statement, and Close
// makes room for the next one on the same connection.
class Scripted {
 public:
  explicit Scripted(const char* dsn, const char* user = "scott") {
    SharedSetup();
    (void)source.AllocEnv();
    connectResult = source.Connect(dsn, user, "tiger");
  }
  ~Scripted() {
    // This runs after a refused connection and after an ASSERT that left the test early, too. It
    // goes from the inside out: statement, column buffers, connection, environment.
    source.CloseStatement();
    source.ReleaseColumns();
    (void)source.Disconnect();
    (void)source.FreeEnv();
  }
  Scripted(const Scripted&) = delete;
  Scripted& operator=(const Scripted&) = delete;

  ::testing::AssertionResult Open(const std::string& sql, DbmsKind target, const std::string& table = "") {
    // Only negative codes are errors here, so a connection made with SQL_SUCCESS_WITH_INFO still
    // counts. The two checks below are stricter and reject warnings as well.
    if (connectResult < 0) return ::testing::AssertionFailure() << "not connected: " << source.ErrorText();
    SQLRETURN rc = source.Execute(sql);
    if (rc != SQL_SUCCESS) return ::testing::AssertionFailure() << "Execute: " << rc << " " << source.ErrorText();
    rc = source.DescribeColumns(target, table);
    if (rc != SQL_SUCCESS) {
      return ::testing::AssertionFailure() << "DescribeColumns: " << rc << " " << source.ErrorText();
    }
    return ::testing::AssertionSuccess();
  }
  void Close() {
    source.CloseStatement();
    source.ReleaseColumns();
  }

  OdbcSource source;
  SQLRETURN connectResult = SQL_ERROR;
};

// The reported name is kept whole while the kind is derived from it: the platform suffix in
// "DB2/LINUXX8664" must not hide kDbmsDb2.
TEST(ScriptedSource, DetectsTheDbmsFromItsName) {
  struct Case {
    const char* dsn;
    const char* dbmsName;
    DbmsKind kind;
  };
  const Case kCases[] = {
      {"src_oracle", "Oracle", kDbmsOracle},
      {"src_sqlserver", "Microsoft SQL Server", kDbmsSqlServer},
      {"src_db2", "DB2/LINUXX8664", kDbmsDb2},
      {"src_mysql", "MySQL", kDbmsMySql},
  };
  for (const Case& c : kCases) {
    Scripted s(c.dsn);
    ASSERT_GE(s.connectResult, 0) << c.dsn << ": " << s.source.ErrorText();
    EXPECT_EQ(c.dbmsName, s.source.dbmsName);
    EXPECT_EQ(c.kind, s.source.sourceKind) << c.dsn;
    EXPECT_EQ("scott", s.source.userName);
  }
}

TEST(ScriptedSource, RefusedConnectionKeepsTheDriversMessage) {
  Scripted s("src_refused");
  EXPECT_LT(s.connectResult, 0);
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("ORA-01017: invalid username/password; logon denied"))
      << s.source.ErrorText();
  // A failed Connect must leave no connection handle behind.
  EXPECT_EQ(nullptr, s.source.dbc());
}

TEST(ScriptedSource, OracleNumberWithoutPrecisionAndLongCharactersPerTarget) {
  Scripted s("src_oracle");
  // The described size is the same for both targets, but the buffer length and the LOB flag depend
  // on the target.
  struct Want {
    const char* name;
    SQLULEN size;
    SQLULEN bufferOracle, bufferSqlServer;
    bool lobOracle, lobSqlServer;
  };
  // N0 holds 38 digits and gets 39 bytes; N2 has size 10 and gets 12, enough for the 11 characters
  // of "12345678.90". For Oracle the columns of 5000 become LOBs with a 130 byte buffer, while
  // those of 3000 and 4000 stay ordinary.
  const Want kWants[] = {
      {"N0", 38, 39, 39, false, false},          {"N2", 10, 12, 12, false, false},
      {"L5000", 5000, 130, 5000, true, false},   {"L3000", 3000, 3000, 3000, false, false},
      {"W5000", 5000, 130, 5000, true, false},   {"V4000", 4000, 4000, 4000, false, false},
  };
  for (DbmsKind target : {kDbmsOracle, kDbmsSqlServer}) {
    SCOPED_TRACE("target " + std::to_string(target));
    ASSERT_TRUE(s.Open("select * from SCOTT.NUMS", target, "SCOTT.NUMS"));
    // An ASSERT, because the loop below indexes six columns and must not run with fewer.
    ASSERT_EQ(6, s.source.columnCount);
    for (size_t i = 0; i < 6; ++i) {
      const Want& w = kWants[i];
      const ColumnDesc& c = s.source.columns[i];
      SCOPED_TRACE(w.name);
      EXPECT_EQ(w.name, c.name);
      EXPECT_EQ(w.size, c.columnSize);
      EXPECT_EQ(target == kDbmsOracle ? w.bufferOracle : w.bufferSqlServer, c.bufferLength);
      EXPECT_EQ(target == kDbmsOracle ? w.lobOracle : w.lobSqlServer, c.isLob);
    }
    // LOBs before ordinary columns only for Oracle (L5000 before L3000).
    EXPECT_EQ(target == kDbmsOracle, s.source.lobBeforeNonLob);
    ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false)) << s.source.ErrorText();
    ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
    EXPECT_EQ("12345678901234567890123456789012345678", Value(s.source.columns[0]));
    EXPECT_EQ("12345678.90", Value(s.source.columns[1]));
    // For Oracle this column is a LOB, and LOB values are read with GetLobChunk, so only the SQL
    // Server pass compares it straight after Fetch.
    if (target == kDbmsSqlServer) {
      EXPECT_EQ(std::string(5000, 'a'), Value(s.source.columns[2]));
    }
    EXPECT_EQ(std::string(4000, 'v'), Value(s.source.columns[5]));
    ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
    EXPECT_EQ("-1234567890123456789012345678901234567", Value(s.source.columns[0]));
    EXPECT_EQ("(null)", Value(s.source.columns[1]));
    EXPECT_EQ(SQL_NO_DATA, s.source.Fetch());
    // The second target describes the same query again on this connection, so the statement and
    // the buffers are released first.
    s.Close();
  }
}

TEST(ScriptedSource, ColumnNameLongerThan128CharactersFailsTheDescription) {
  Scripted s("src_oracle");
  ASSERT_TRUE(s.Open("select * from SCOTT.WIDE128", kDbmsOracle));
  EXPECT_EQ(std::string(128, 'A'), s.source.columns[0].name);
  s.Close();
  // Execute and DescribeColumns are called directly because Open would report the expected warning
  // as a test failure.
  ASSERT_EQ(SQL_SUCCESS, s.source.Execute("select * from SCOTT.WIDE129"));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, s.source.DescribeColumns(kDbmsOracle, ""));
  EXPECT_NE("", s.source.ErrorText());
}

// The size of 16 covers "2001-12-14 10:11", but the value arrives as "2001-12-14 10:11:00.000",
// which is 23 characters. A buffer sized from columnSize would cut it.
TEST(ScriptedSource, SqlServerSmalldatetimeGetsTheDatetimeWidth) {
  Scripted s("src_sqlserver");
  ASSERT_TRUE(s.Open("select * from dbo.EVENTS", kDbmsOracle, "dbo.EVENTS"));
  for (const ColumnDesc& c : s.source.columns) EXPECT_EQ(23u, c.bufferLength) << c.name;
  EXPECT_EQ(16u, s.source.columns[0].columnSize);
  ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false));
  ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
  EXPECT_EQ("2001-12-14 10:11:00.000", Value(s.source.columns[0]));
  EXPECT_EQ("2001-12-14 10:11:12.123", Value(s.source.columns[1]));
}

TEST(ScriptedSource, Db2LobCodesAndChunkedValues) {
  Scripted s("src_db2");
  ASSERT_TRUE(s.Open("select ID, DOC, PIC from SCOTT.LOBS", kDbmsDb2, "SCOTT.LOBS"));
  // These refer into the source's own column list, so they show the new state after each later
  // Fetch and GetLobChunk. They must not be used once the columns are released.
  const ColumnDesc& doc = s.source.columns[1];
  const ColumnDesc& pic = s.source.columns[2];
  EXPECT_TRUE(doc.isLob);
  // lobKind is 1 for the character LOB and 2 for the binary one.
  EXPECT_EQ(1, doc.lobKind);
  EXPECT_TRUE(pic.isLob);
  EXPECT_EQ(2, pic.lobKind);
  EXPECT_EQ(130u, pic.bufferLength);
  // ID comes first and both LOBs last, so no ordinary column follows a LOB.
  EXPECT_FALSE(s.source.lobBeforeNonLob);
  ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false));

  // Row 1: 70,000 characters and 150,000 bytes.
  ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
  // The index counts from zero, so 1 is DOC. SQL_SUCCESS_WITH_INFO is no failure here: it says
  // that more of the value is waiting.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, s.source.GetLobChunk(1, -1));
  EXPECT_EQ(std::string("0123456789", 10), std::string(doc.data(), 10));
  // A full character chunk is 65,535 characters and a terminator in a 65,536 byte buffer.
  EXPECT_EQ('\0', doc.buffer[65535]);
  EXPECT_EQ(SQL_SUCCESS, s.source.GetLobChunk(1, -1)) << s.source.ErrorText();
  // On the last chunk the indicator is what was left to read: 4,465 characters.
  EXPECT_EQ(70000 - 65535, doc.indicator);
  std::vector<std::pair<int, long>> chunks;
  // Five rounds are more than the three needed, so a read that never finishes ends the loop and
  // shows up as a wrong list.
  for (int i = 0; i < 5; ++i) {
    SQLRETURN rc = s.source.GetLobChunk(2, -1);
    // Only the last chunk's indicator is taken as its length; for a chunk with more to come the
    // full buffer size is recorded instead.
    chunks.push_back({rc, rc == SQL_SUCCESS ? static_cast<long>(pic.indicator) : 65536});
    if (rc != SQL_SUCCESS_WITH_INFO) break;
  }
  // Binary chunks have no terminator and use all 65,536 bytes: 65,536 + 65,536 + 18,928 = 150,000.
  // The codes 1 and 0 are SQL_SUCCESS_WITH_INFO and SQL_SUCCESS.
  EXPECT_EQ((std::vector<std::pair<int, long>>{{1, 65536}, {1, 65536}, {0, 18928}}), chunks);
  // The length is given explicitly because the first byte is zero and would end a C string.
  EXPECT_EQ(std::string("\x00\xff", 2), std::string(pic.data(), 2));

  // Row 2: NULLs give -1 on the first read; row 3: empty values.
  ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
  EXPECT_EQ(SQL_SUCCESS, s.source.GetLobChunk(1, -1));
  EXPECT_EQ(SQL_NULL_DATA, doc.indicator);
  EXPECT_EQ(SQL_SUCCESS, s.source.GetLobChunk(2, -1));
  EXPECT_EQ(SQL_NULL_DATA, pic.indicator);
  ASSERT_EQ(SQL_SUCCESS, s.source.Fetch()) << s.source.ErrorText();
  EXPECT_EQ(SQL_SUCCESS, s.source.GetLobChunk(1, -1));
  // An empty value has length 0, which keeps it apart from the NULL of row 2.
  EXPECT_EQ(0, doc.indicator);
  // A binary LOB may be asked for as character data.
  EXPECT_EQ(SQL_SUCCESS, s.source.GetLobChunk(2, SQL_C_CHAR));
  EXPECT_EQ(0, pic.indicator);
  EXPECT_EQ(SQL_NO_DATA, s.source.Fetch());
}

TEST(ScriptedSource, Db2BlobAndClobAreOrdinaryColumnsFromOtherSources) {
  // The same type codes from a source not detected as DB2 are not LOBs by their code.
  Scripted s("src_db2");
  // Replaced after connecting but before the description, which takes its view of the type codes
  // from the profile.
  s.source.profile = MakeSourceProfile("", "", 0);
  ASSERT_TRUE(s.Open("select ID, DOC, PIC from SCOTT.LOBS", kDbmsDb2));
  EXPECT_FALSE(s.source.columns[1].isLob);
  EXPECT_FALSE(s.source.columns[2].isLob);
  // As an ordinary column DOC gets a buffer of its own size, not the 130 bytes of a LOB.
  EXPECT_EQ(1000u, s.source.columns[1].bufferLength);
}

TEST(ScriptedSource, LobBeforeNonLobFollowsTheResultOrder) {
  Scripted s("src_db2");
  // The select list decides, not the table: here ID follows the LOB, while in the second query PIC
  // is last and the flag must drop again.
  ASSERT_TRUE(s.Open("select NAME, PIC, ID from SCOTT.MIXED", kDbmsDb2, "SCOTT.MIXED"));
  EXPECT_TRUE(s.source.hasLob);
  EXPECT_TRUE(s.source.lobBeforeNonLob);
  s.Close();
  ASSERT_TRUE(s.Open("select NAME, ID, PIC from SCOTT.MIXED", kDbmsDb2, "SCOTT.MIXED"));
  EXPECT_TRUE(s.source.hasLob);
  EXPECT_FALSE(s.source.lobBeforeNonLob);
}

TEST(ScriptedSource, InjectedFailuresCarryTheDriversMessage) {
  // One connection serves every step below, so each failure must also leave the source able to run
  // the next statement.
  Scripted s("src_db2");
  ASSERT_GE(s.connectResult, 0) << s.source.ErrorText();

  // Execute: an error, and a warning, both fail and drop the statement.
  EXPECT_EQ(SQL_ERROR, s.source.Execute("select * from SCOTT.MISSING"));
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("SQL0204N")) << s.source.ErrorText();
  // Because the failed Execute has already dropped its statement, the test goes on without calling
  // Close.
  EXPECT_FALSE(s.source.stmt);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, s.source.Execute("select * from SCOTT.NOTICE"));
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("NOTICE")) << s.source.ErrorText();
  EXPECT_FALSE(s.source.stmtOpen);
  EXPECT_FALSE(s.source.stmt);

  // A statement the fixture does not know: the message quotes what was sent.
  EXPECT_LT(s.source.Execute("select * from SCOTT.UNKNOWN"), 0);
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("select * from SCOTT.UNKNOWN")) << s.source.ErrorText();

  // Description: counting the columns fails, or a column description warns.
  ASSERT_EQ(SQL_SUCCESS, s.source.Execute("select * from SCOTT.NOCOLS"));
  // Execute succeeded this time, so the statement is still there and the test closes it itself.
  EXPECT_EQ(SQL_ERROR, s.source.DescribeColumns(kDbmsDb2, ""));
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("cannot count the columns"));
  s.Close();
  ASSERT_EQ(SQL_SUCCESS, s.source.Execute("select X, Y from SCOTT.DESCINFO"));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, s.source.DescribeColumns(kDbmsDb2, ""));
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("a warning while describing Y"));
  s.Close();

  // Binding.
  ASSERT_TRUE(s.Open("select A, B from SCOTT.BADBIND", kDbmsDb2));
  EXPECT_EQ(SQL_ERROR, s.source.BindColumns(nullptr, false));
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("cannot bind B"));
  s.Close();

  // Fetch: a failure at row 3 after two good rows; a warning is a failure too.
  ASSERT_TRUE(s.Open("select A, B from SCOTT.ROWS", kDbmsDb2));
  ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false));
  EXPECT_EQ(SQL_SUCCESS, s.source.Fetch());
  EXPECT_EQ(SQL_SUCCESS, s.source.Fetch());
  // The rows before the failure are delivered intact; the error belongs to the third Fetch alone.
  EXPECT_EQ("two", Value(s.source.columns[1]));
  EXPECT_EQ(SQL_ERROR, s.source.Fetch());
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("SQL0802N")) << s.source.ErrorText();
  s.Close();
  ASSERT_TRUE(s.Open("select A, B from SCOTT.ROWINFO", kDbmsDb2));
  ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false));
  EXPECT_EQ(SQL_SUCCESS, s.source.Fetch());
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, s.source.Fetch());
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("a warning with row 2")) << s.source.ErrorText();
  s.Close();

  // A chunk read that fails after the first chunk.
  ASSERT_TRUE(s.Open("select ID, DOC from SCOTT.BADLOB", kDbmsDb2));
  ASSERT_EQ(SQL_SUCCESS, s.source.BindColumns(nullptr, false));
  ASSERT_EQ(SQL_SUCCESS, s.source.Fetch());
  // The warning code means "more to come" for a chunk, unlike in Fetch above; only the second read
  // is the failure.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, s.source.GetLobChunk(1, -1));
  EXPECT_EQ(SQL_ERROR, s.source.GetLobChunk(1, -1));
  EXPECT_NE(std::string::npos, s.source.ErrorText().find("SQL0423N")) << s.source.ErrorText();
  s.source.PrefixErrorText("Retrieving LOB data");
  // Position 0 shows that the prefix goes in front, on a line of its own.
  EXPECT_EQ(0u, s.source.ErrorText().find("Retrieving LOB data\n"));
}

TEST(ScriptedSource, MySqlColumnSizePassAsksTheCatalogByDatabase) {
  Scripted s("src_mysql");
  ASSERT_GE(s.connectResult, 0) << s.source.ErrorText();
  // The owner goes as the catalog argument; sizes of columns found by their exact name are
  // replaced, a NULL size is ignored.
  ASSERT_TRUE(s.Open("select * from shop.ITEMS", kDbmsUndefined, "shop.ITEMS"));
  // The query itself reports 80 for this column, as the free query below shows; the catalog's 20
  // replaces it and the buffer follows.
  EXPECT_EQ(20u, s.source.columns[0].columnSize);
  EXPECT_EQ(20u, s.source.columns[0].bufferLength);
  EXPECT_EQ(16777215u, s.source.columns[1].columnSize);
  // The LOB decision is made with the catalog's size: without the catalog call the same column is
  // not a LOB.
  EXPECT_TRUE(s.source.columns[1].isLob);
  EXPECT_EQ(11u, s.source.columns[2].columnSize);
  s.Close();

  // A free query: no catalog call, the query's sizes stay.
  ASSERT_TRUE(s.Open("select * from shop.ITEMS", kDbmsUndefined, ""));
  EXPECT_EQ(80u, s.source.columns[0].columnSize);
  EXPECT_FALSE(s.source.columns[1].isLob);
  s.Close();

  // Without an owner both catalog and schema are NULL; names keep their case. The fixture
  // knows neither call, and the failure says what was sent.
  struct Case {
    const char* table;
    const char* call;
  };
  // "Shop.Items" is split at the dot into owner and table; "ITEMS" has no dot, so the first
  // argument stays NULL.
  const Case kCases[] = {
      {"ITEMS", "SQLColumns(NULL,NULL,\"ITEMS\",NULL)"},
      {"Shop.Items", "SQLColumns(\"Shop\",NULL,\"Items\",NULL)"},
  };
  for (const Case& c : kCases) {
    ASSERT_EQ(SQL_SUCCESS, s.source.Execute("select * from shop.ITEMS"));
    EXPECT_LT(s.source.DescribeColumns(kDbmsUndefined, c.table), 0);
    EXPECT_NE(std::string::npos, s.source.ErrorText().find(c.call)) << s.source.ErrorText();
    // The description itself is complete.
    EXPECT_EQ(3, s.source.columnCount);
    // A failed catalog call leaves the query's own size in place.
    EXPECT_EQ(80u, s.source.columns[0].columnSize);
    // The catalog statement is released on the failure path too.
    EXPECT_FALSE(s.source.catalogStmt);
    s.Close();
  }
}

}  // namespace
}  // namespace tavro
