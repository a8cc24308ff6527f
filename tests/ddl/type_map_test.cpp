// The five type mappers, row by row: the codes, sizes and source kinds that choose a row,
// the clob_conversion_type setting, the default text, and the driver quirks the MySQL
// mapper corrects.
#include <gtest/gtest.h>

#include <string>

#include "ddl/type_map.h"
#include "source/odbc_source.h"
#include "support/source_kinds.h"

namespace tavro {
namespace {

// Feeds hand-made column descriptions to MapColumnType and MapTableTypes and compares the type
// text that comes back. Most tests are tables of Case rows: Check walks the rows, and Map turns
// each one into a new source and column, so no row can affect another. U means undefined, as a
// target or as a source kind. Two tests build columns themselves, because a Case has no room for
// counted digits or for a whole table's row length.
constexpr DbmsKind DB2 = kDbmsDb2, ORA = kDbmsOracle, MSS = kDbmsSqlServer, SYB = kDbmsSybase,
                   MY = kDbmsMySql, PG = kDbmsPostgres, U = kDbmsUndefined;

// One row: the inputs of the mapping with the wanted type text among them. Rows are written by
// position, so the tables below fix the order of the fields; the fields after want have defaults,
// and a row may stop there.
struct Case {
  DbmsKind target;
  DbmsKind source;
  SQLSMALLINT type;
  SQLULEN size;
  SQLSMALLINT digits;
  const char* want;
  const char* clob = "";
  // When given, this name describes the source in place of the one made from the source field. The
  // SQLite rows depend on it: they have U as source and are recognised by name.
  const char* dbmsName = "";
  bool isUnsigned = false;
  short bitCount = 0;
};

std::string Map(const Case& c) {
  OdbcSource source;
  source.DescribeSource(*c.dbmsName != '\0' ? c.dbmsName : test::DbmsNameOf(c.source));
  ColumnDesc column;
  column.sqlType = c.type;
  column.columnSize = c.size;
  column.decimalDigits = c.digits;
  column.isUnsigned = c.isUnsigned;
  column.bitCount = c.bitCount;
  const std::string clob = c.clob;
  return MapColumnType(c.target, column, TypeMapContext{source, clob});
}

// EXPECT lets the rest of the table run after a wrong row. The message prints neither isUnsigned
// nor bitCount, so rows that use those are found by their wanted text.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, Map(c)) << "target " << c.target << " source " << c.source << " type " << c.type
                              << " size " << c.size << " digits " << c.digits << " clob '" << c.clob
                              << "' dbms '" << c.dbmsName << "'";
  }
}

// LOB lengths are cut down to whole units, not rounded up: 32701 / 1024 is 31.9 and gives 31K,
// 40000 gives 39K. Less than 1K becomes 1K. K is used up to 1024K (1048576 bytes), and 1049600 is
// already written as 1M. Size 0 takes the largest LOB, 2047M, the same as 2147483647. The very
// large ones, here 1024M and 2047M, get NOT LOGGED, while 1M does not.
TEST(MapDb2Type, EveryRowWithTheLobSizeRule) {
  // The source kind matters as much as the code. A short long text is LONG VARCHAR from SQL Server
  // but CLOB(1K) from Oracle, and kSqlClob or kSqlBlob gives a LOB here only from DB2.
  // VARCHAR(1024) is the fallback, as for code -154 or kSqlBlob from SQL Server.
  Check({
      {DB2, U, SQL_CHAR, 10, 0, "CHAR(10)"},
      {DB2, U, SQL_WCHAR, 3, 0, "CHAR(3)"},
      {DB2, U, SQL_VARCHAR, 40, 0, "VARCHAR(40)"},
      {DB2, U, SQL_WVARCHAR, 41, 0, "VARCHAR(41)"},
      {DB2, MSS, SQL_LONGVARCHAR, 32700, 0, "LONG VARCHAR"},
      {DB2, MSS, SQL_WLONGVARCHAR, 32700, 0, "LONG VARCHAR"},
      {DB2, MSS, SQL_LONGVARCHAR, 32701, 0, "CLOB(31K)"},
      {DB2, MSS, SQL_LONGVARCHAR, 2147483647, 0, "CLOB(2047M) NOT LOGGED"},
      {DB2, ORA, SQL_LONGVARCHAR, 10, 0, "CLOB(1K)"},
      {DB2, ORA, SQL_LONGVARCHAR, 1023, 0, "CLOB(1K)"},
      {DB2, ORA, SQL_LONGVARCHAR, 1024, 0, "CLOB(1K)"},
      {DB2, U, SQL_LONGVARBINARY, 0, 0, "BLOB(2047M) NOT LOGGED"},
      {DB2, U, SQL_BINARY, 16, 0, "BLOB(1K)"},
      {DB2, ORA, SQL_WLONGVARCHAR, 4000, 0, "VARCHAR(1024)"},
      {DB2, ORA, SQL_WLONGVARCHAR, 40000, 0, "CLOB(39K)"},
      {DB2, U, SQL_DECIMAL, 10, 2, "DECIMAL(10,2)"},
      {DB2, U, SQL_NUMERIC, 5, 0, "DECIMAL(5,0)"},
      {DB2, U, SQL_INTEGER, 10, 0, "INTEGER"},
      {DB2, U, SQL_SMALLINT, 5, 0, "SMALLINT"},
      {DB2, U, SQL_TINYINT, 3, 0, "SMALLINT"},
      {DB2, U, SQL_BIT, 1, 0, "SMALLINT"},
      {DB2, U, SQL_BIGINT, 19, 0, "BIGINT"},
      {DB2, U, SQL_REAL, 7, 0, "REAL"},
      {DB2, U, SQL_FLOAT, 15, 0, "DOUBLE"},
      {DB2, U, SQL_DOUBLE, 15, 0, "DOUBLE"},
      {DB2, U, SQL_DATE, 10, 0, "DATE"},
      {DB2, U, SQL_TYPE_DATE, 10, 0, "DATE"},
      {DB2, U, SQL_TIME, 8, 0, "TIME"},
      {DB2, U, SQL_TYPE_TIME, 8, 0, "TIME"},
      {DB2, U, SQL_TIMESTAMP, 26, 6, "TIMESTAMP"},
      {DB2, U, SQL_TYPE_TIMESTAMP, 26, 6, "TIMESTAMP"},
      {DB2, DB2, kSqlClob, 1048576, 0, "CLOB(1024K)"},
      {DB2, DB2, kSqlBlob, 1049600, 0, "BLOB(1M)"},
      {DB2, U, SQL_LONGVARBINARY, 1048576, 0, "BLOB(1024K)"},
      {DB2, U, SQL_LONGVARBINARY, 1049600, 0, "BLOB(1M)"},
      {DB2, U, SQL_LONGVARBINARY, 1073741824, 0, "BLOB(1024M) NOT LOGGED"},
      {DB2, U, SQL_BINARY, 2048, 0, "BLOB(2K)"},
      {DB2, U, SQL_VARBINARY, 4096, 0, "BLOB(4K)"},
      {DB2, U, SQL_GUID, 36, 0, "CHAR(38)"},
      {DB2, ORA, kSqlClob, 100, 0, "VARCHAR(1024)"},
      {DB2, MSS, kSqlBlob, 100, 0, "VARCHAR(1024)"},
      {DB2, U, -154, 16, 7, "VARCHAR(1024)"},
      // The setting replaces every CLOB-rule text, never a BLOB.
      {DB2, MSS, SQL_LONGVARCHAR, 70000, 0, "DBCLOB(1M)", "DBCLOB(1M)"},
      {DB2, DB2, kSqlClob, 10, 0, "DBCLOB(1M)", "DBCLOB(1M)"},
      {DB2, MSS, SQL_LONGVARCHAR, 100, 0, "LONG VARCHAR", "DBCLOB(1M)"},
      {DB2, DB2, kSqlBlob, 2048, 0, "BLOB(2K)", "DBCLOB(1M)"},
  });
}

// Length decides between inline and LOB types: 4000 characters still fit VARCHAR2 or NVARCHAR2,
// 4001 turns into CLOB or NCLOB. Integer types become NUMBER with the digits their range needs,
// for example 19 for BIGINT, whose largest value 9223372036854775807 has 19 digits.
TEST(MapOracleType, EveryRow) {
  // DECIMAL(38,0) becomes a bare NUMBER, but with a scale the precision is kept, as in
  // NUMBER(38,2). Dates, times and timestamps all land in DATE, which in Oracle holds the time of
  // day to the second but no fractions.
  Check({
      {ORA, U, SQL_CHAR, 10, 0, "CHAR(10)"},
      {ORA, U, SQL_WCHAR, 10, 0, "NCHAR(10)"},
      {ORA, U, SQL_VARCHAR, 30, 0, "VARCHAR2(30)"},
      {ORA, U, SQL_LONGVARCHAR, 4000, 0, "VARCHAR2(4000)"},
      {ORA, U, SQL_LONGVARCHAR, 4001, 0, "CLOB"},
      {ORA, U, SQL_LONGVARCHAR, 4001, 0, "NCLOB", "NCLOB"},
      {ORA, DB2, kSqlClob, 10, 0, "CLOB"},
      {ORA, U, kSqlClob, 10, 0, "VARCHAR2(1024)"},
      {ORA, U, SQL_WVARCHAR, 30, 0, "NVARCHAR2(30)"},
      {ORA, U, SQL_WLONGVARCHAR, 4000, 0, "NVARCHAR2(4000)"},
      {ORA, U, SQL_WLONGVARCHAR, 4001, 0, "NCLOB"},
      {ORA, U, SQL_DECIMAL, 10, 2, "NUMBER(10,2)"},
      {ORA, U, SQL_NUMERIC, 10, 0, "NUMBER(10)"},
      {ORA, U, SQL_DECIMAL, 38, 0, "NUMBER"},
      {ORA, U, SQL_DECIMAL, 38, 2, "NUMBER(38,2)"},
      {ORA, U, SQL_INTEGER, 10, 0, "NUMBER(10)"},
      {ORA, U, SQL_SMALLINT, 5, 0, "NUMBER(5)"},
      {ORA, U, SQL_TINYINT, 3, 0, "NUMBER(3)"},
      {ORA, U, SQL_BIGINT, 19, 0, "NUMBER(19)"},
      {ORA, U, SQL_FLOAT, 15, 0, "NUMBER"},
      {ORA, U, SQL_REAL, 7, 0, "NUMBER"},
      {ORA, U, SQL_DOUBLE, 15, 0, "NUMBER"},
      {ORA, U, SQL_DATE, 10, 0, "DATE"},
      {ORA, U, SQL_TIME, 8, 0, "DATE"},
      {ORA, U, SQL_TIMESTAMP, 26, 6, "DATE"},
      {ORA, U, SQL_TYPE_DATE, 10, 0, "DATE"},
      {ORA, U, SQL_TYPE_TIME, 8, 0, "DATE"},
      {ORA, U, SQL_TYPE_TIMESTAMP, 26, 6, "DATE"},
      {ORA, DB2, kSqlBlob, 100, 0, "BLOB"},
      {ORA, ORA, kSqlBlob, 100, 0, "VARCHAR2(1024)"},
      {ORA, U, SQL_BINARY, 16, 0, "BLOB"},
      {ORA, U, SQL_VARBINARY, 16, 0, "BLOB"},
      {ORA, U, SQL_LONGVARBINARY, 0, 0, "BLOB"},
      {ORA, U, SQL_GUID, 36, 0, "CHAR(38)"},
      {ORA, U, SQL_BIT, 1, 0, "NUMBER(1)"},
  });
}

// The two targets look alike but differ in some rows. VARBINARY keeps its length up to 8000 for
// SQL Server but only up to 255 for Sybase, and one byte more gives IMAGE. Where SQL Server gets
// NTEXT, UNIQUEIDENTIFIER or, for DB2's kSqlBlob, IMAGE, Sybase gets TEXT, CHAR(38) and
// VARCHAR(1024).
TEST(MapMssqlAndSybaseType, EveryRowAndBinaryTypesWithTheirLength) {
  Check({
      {MSS, U, SQL_CHAR, 10, 0, "CHAR(10)"},
      {MSS, U, SQL_WCHAR, 10, 0, "NCHAR(10)"},
      {MSS, U, SQL_VARCHAR, 10, 0, "VARCHAR(10)"},
      {MSS, U, SQL_WVARCHAR, 10, 0, "NVARCHAR(10)"},
      {MSS, U, SQL_LONGVARCHAR, 70000, 0, "TEXT"},
      {MSS, DB2, kSqlClob, 10, 0, "TEXT"},
      {MSS, ORA, kSqlClob, 10, 0, "VARCHAR(1024)"},
      {MSS, U, SQL_WLONGVARCHAR, 70000, 0, "NTEXT"},
      {MSS, U, SQL_NUMERIC, 12, 3, "DECIMAL(12,3)"},
      {MSS, U, SQL_INTEGER, 10, 0, "INT"},
      {MSS, U, SQL_SMALLINT, 5, 0, "SMALLINT"},
      {MSS, U, SQL_TINYINT, 3, 0, "TINYINT"},
      {MSS, U, SQL_BIGINT, 19, 0, "DECIMAL(19,0)"},
      {MSS, U, SQL_REAL, 7, 0, "REAL"},
      {MSS, U, SQL_FLOAT, 15, 0, "FLOAT"},
      {MSS, U, SQL_DOUBLE, 15, 0, "FLOAT"},
      {MSS, U, SQL_TIME, 8, 0, "DATETIME"},
      {MSS, U, SQL_TYPE_TIMESTAMP, 23, 3, "DATETIME"},
      {MSS, U, SQL_BINARY, 16, 0, "BINARY(16)"},
      {MSS, U, SQL_VARBINARY, 8000, 0, "VARBINARY(8000)"},
      {MSS, U, SQL_VARBINARY, 8001, 0, "IMAGE"},
      {MSS, U, SQL_BINARY, 0, 0, "IMAGE"},
      {MSS, U, SQL_LONGVARBINARY, 100, 0, "IMAGE"},
      {MSS, DB2, kSqlBlob, 100, 0, "IMAGE"},
      {MSS, U, SQL_GUID, 36, 0, "UNIQUEIDENTIFIER"},
      {MSS, U, SQL_BIT, 1, 0, "BIT"},
      {MSS, U, -155, 34, 7, "VARCHAR(1024)"},
      {SYB, U, SQL_CHAR, 10, 0, "CHAR(10)"},
      {SYB, U, SQL_WCHAR, 10, 0, "NCHAR(10)"},
      {SYB, U, SQL_VARCHAR, 10, 0, "VARCHAR(10)"},
      {SYB, U, SQL_WVARCHAR, 10, 0, "NVARCHAR(10)"},
      {SYB, U, SQL_LONGVARCHAR, 10, 0, "TEXT"},
      {SYB, U, SQL_WLONGVARCHAR, 10, 0, "TEXT"},
      {SYB, DB2, kSqlClob, 10, 0, "VARCHAR(1024)"},
      {SYB, U, SQL_DECIMAL, 12, 3, "DECIMAL(12,3)"},
      {SYB, U, SQL_INTEGER, 10, 0, "INT"},
      {SYB, U, SQL_SMALLINT, 5, 0, "SMALLINT"},
      {SYB, U, SQL_TINYINT, 3, 0, "TINYINT"},
      {SYB, U, SQL_BIGINT, 19, 0, "DECIMAL(19,0)"},
      {SYB, U, SQL_REAL, 7, 0, "REAL"},
      {SYB, U, SQL_DOUBLE, 15, 0, "FLOAT"},
      {SYB, U, SQL_TYPE_DATE, 10, 0, "DATETIME"},
      {SYB, U, SQL_BINARY, 16, 0, "BINARY(16)"},
      {SYB, U, SQL_VARBINARY, 255, 0, "VARBINARY(255)"},
      {SYB, U, SQL_VARBINARY, 256, 0, "IMAGE"},
      {SYB, U, SQL_LONGVARBINARY, 10, 0, "IMAGE"},
      {SYB, DB2, kSqlBlob, 10, 0, "VARCHAR(1024)"},
      {SYB, U, SQL_GUID, 36, 0, "CHAR(38)"},
      {SYB, U, SQL_BIT, 1, 0, "BIT"},
  });
}

// Text sizes count four bytes a character. VARCHAR goes up to 16383 characters (65532 bytes);
// 16384 would be 65536 bytes and becomes MEDIUMTEXT. In the TEXT family 63 characters are 252
// bytes and fit TINYTEXT's 255, while 64 are 256 and need TEXT. MEDIUMTEXT ends at 4194303
// characters, 16777212 bytes; one more makes 16777216 and LONGTEXT. A size of 0 takes the largest
// type.
TEST(MapMysqlType, TypesThatHoldEveryValueTheSourceSends) {
  // Binary sizes count one byte each: VARBINARY up to 65532, BLOB up to 65535, MEDIUMBLOB from
  // 65536 and LONGBLOB from 16777216. Fraction digits stop at 6, so 9 gives DATETIME(6). An
  // unsigned source column adds UNSIGNED to the integer types but leaves DECIMAL(10,0) as it is.
  Check({
      {MY, U, SQL_CHAR, 10, 0, "CHAR(10)"},
      {MY, U, SQL_WCHAR, 255, 0, "CHAR(255)"},
      {MY, U, SQL_CHAR, 256, 0, "VARCHAR(256)"},
      {MY, U, SQL_VARCHAR, 16383, 0, "VARCHAR(16383)"},
      {MY, U, SQL_WVARCHAR, 16384, 0, "MEDIUMTEXT"},
      {MY, U, SQL_VARCHAR, 0, 0, "LONGTEXT"},
      // The TEXT family by bytes of utf8mb4, four a character.
      {MY, U, SQL_LONGVARCHAR, 63, 0, "TINYTEXT"},
      {MY, U, SQL_LONGVARCHAR, 64, 0, "TEXT"},
      {MY, U, SQL_LONGVARCHAR, 16383, 0, "TEXT"},
      {MY, U, SQL_LONGVARCHAR, 16384, 0, "MEDIUMTEXT"},
      {MY, U, SQL_WLONGVARCHAR, 4194303, 0, "MEDIUMTEXT"},
      {MY, U, SQL_WLONGVARCHAR, 4194304, 0, "LONGTEXT"},
      {MY, U, SQL_LONGVARCHAR, 2147483647, 0, "LONGTEXT"},
      {MY, U, SQL_LONGVARCHAR, 0, 0, "LONGTEXT"},
      {MY, DB2, kSqlClob, 1048576, 0, "MEDIUMTEXT"},
      {MY, DB2, kSqlClob, 4194304, 0, "LONGTEXT"},
      {MY, ORA, kSqlClob, 1048576, 0, "VARCHAR(1024)"},
      {MY, U, SQL_DECIMAL, 10, 2, "DECIMAL(10,2)"},
      {MY, U, SQL_INTEGER, 10, 0, "INT"},
      {MY, MY, SQL_INTEGER, 10, 0, "INT UNSIGNED", "", "MariaDB", true},
      {MY, U, SQL_SMALLINT, 5, 0, "SMALLINT"},
      {MY, MY, SQL_SMALLINT, 5, 0, "SMALLINT UNSIGNED", "", "MariaDB", true},
      {MY, U, SQL_TINYINT, 3, 0, "TINYINT"},
      {MY, MSS, SQL_TINYINT, 3, 0, "TINYINT UNSIGNED", "", "", true},
      {MY, U, SQL_BIGINT, 19, 0, "BIGINT"},
      {MY, MY, SQL_BIGINT, 20, 0, "BIGINT UNSIGNED", "", "MariaDB", true},
      {MY, MY, SQL_DECIMAL, 10, 0, "DECIMAL(10,0)", "", "MariaDB", true},
      {MY, U, SQL_REAL, 7, 0, "REAL"},
      {MY, U, SQL_DOUBLE, 15, 0, "DOUBLE"},
      {MY, U, SQL_FLOAT, 17, 0, "DOUBLE"},
      {MY, U, SQL_DATE, 10, 0, "DATE"},
      {MY, U, SQL_TYPE_DATE, 10, 0, "DATE"},
      {MY, U, SQL_TIME, 8, 0, "TIME"},
      {MY, U, SQL_TYPE_TIME, 11, 2, "TIME(2)"},
      {MY, U, SQL_TIMESTAMP, 19, 0, "DATETIME"},
      {MY, U, SQL_TYPE_TIMESTAMP, 23, 3, "DATETIME(3)"},
      {MY, U, SQL_TIMESTAMP, 29, 9, "DATETIME(6)"},
      {MY, U, SQL_BINARY, 16, 0, "BINARY(16)"},
      {MY, U, SQL_BINARY, 256, 0, "VARBINARY(256)"},
      {MY, U, SQL_VARBINARY, 65532, 0, "VARBINARY(65532)"},
      {MY, U, SQL_VARBINARY, 65533, 0, "BLOB"},
      {MY, U, SQL_VARBINARY, 65536, 0, "MEDIUMBLOB"},
      {MY, U, SQL_LONGVARBINARY, 255, 0, "TINYBLOB"},
      {MY, U, SQL_LONGVARBINARY, 65535, 0, "BLOB"},
      {MY, U, SQL_LONGVARBINARY, 16777216, 0, "LONGBLOB"},
      {MY, U, SQL_LONGVARBINARY, 0, 0, "LONGBLOB"},
      {MY, DB2, kSqlBlob, 100, 0, "TINYBLOB"},
      {MY, MSS, kSqlBlob, 100, 0, "VARCHAR(1024)"},
      {MY, U, SQL_BIT, 1, 0, "BIT(1)"},
      {MY, U, SQL_GUID, 36, 0, "CHAR(38)"},
      {MY, U, -154, 16, 7, "VARCHAR(1024)"},
      // Quirks of the real drivers: SQLite3's 64-bit integers, blobs of any size and
      // timestamps with fractions; psqlODBC's long types of no known size; MariaDB's BIT.
      {MY, U, SQL_INTEGER, 10, 0, "BIGINT", "", "SQLite"},
      {MY, U, SQL_BINARY, 255, 0, "LONGBLOB", "", "SQLite"},
      {MY, U, SQL_LONGVARCHAR, 65536, 0, "LONGTEXT", "", "SQLite"},
      {MY, U, SQL_TIMESTAMP, 32, 0, "DATETIME(6)", "", "SQLite"},
      {MY, U, SQL_LONGVARCHAR, 8190, 0, "LONGTEXT", "", "PostgreSQL"},
      {MY, U, SQL_LONGVARBINARY, 0, 0, "LONGBLOB", "", "PostgreSQL"},
      {MY, U, SQL_VARCHAR, 20, 0, "VARCHAR(20)", "", "PostgreSQL"},
      // A MySQL BIT(n) is described as a number once the source knows its bits.
      {MY, MY, SQL_BIGINT, 2, 0, "BIT(5)", "", "MariaDB", true, 5},
      {MY, MY, SQL_BIT, 1, 0, "BIT(1)", "", "MariaDB", false, 1},
      {MY, MY, SQL_BINARY, 16, 0, "BINARY(16)", "", "MariaDB", false},
  });
}

// PostgreSQL: every value the source can send fits: integers by range (an unsigned one gets
// the next wider type), numerics as declared or without limits where the precision says
// nothing, up to 6 fraction digits of times and timestamps, the MySQL family's TIME (a
// duration) as interval, texts of no known size as text, binary as bytea, a bit as boolean.
TEST(MapPostgresType, TypesThatHoldEveryValueTheSourceSends) {
  // An unsigned INTEGER reaches 4294967295, past integer's 2147483647, so it becomes bigint; an
  // unsigned BIGINT reaches 18446744073709551615, 20 digits, hence numeric(20). An unsigned
  // TINYINT stops at 255 and stays smallint. BIT goes by its bits: 1 is boolean, 5 (at most 31)
  // smallint, 64 numeric(20). Precisions of 0 and 1001 give a bare numeric, as does Oracle's 38
  // with scale 0, while 38 from an undefined source is kept.
  Check({
      {PG, U, SQL_CHAR, 10, 0, "char(10)"},
      {PG, U, SQL_WCHAR, 10485760, 0, "char(10485760)"},
      {PG, U, SQL_CHAR, 10485761, 0, "text"},
      {PG, U, SQL_VARCHAR, 4000, 0, "varchar(4000)"},
      {PG, U, SQL_WVARCHAR, 0, 0, "text"},
      {PG, U, SQL_LONGVARCHAR, 2147483647, 0, "text"},
      {PG, DB2, kSqlClob, 1048576, 0, "text"},
      {PG, U, SQL_DECIMAL, 10, 2, "numeric(10,2)"},
      {PG, U, SQL_NUMERIC, 38, 0, "numeric(38,0)"},
      {PG, ORA, SQL_DECIMAL, 38, 0, "numeric"},
      {PG, ORA, SQL_DECIMAL, 5, -2, "numeric(5,-2)"},
      {PG, U, SQL_NUMERIC, 0, 0, "numeric"},
      {PG, U, SQL_NUMERIC, 1001, 0, "numeric"},
      {PG, U, SQL_INTEGER, 10, 0, "integer"},
      {PG, MY, SQL_INTEGER, 10, 0, "bigint", "", "MariaDB", true},
      {PG, U, SQL_SMALLINT, 5, 0, "smallint"},
      {PG, MY, SQL_SMALLINT, 5, 0, "integer", "", "MariaDB", true},
      {PG, U, SQL_TINYINT, 3, 0, "smallint"},
      {PG, MSS, SQL_TINYINT, 3, 0, "smallint", "", "", true},
      {PG, U, SQL_BIGINT, 19, 0, "bigint"},
      {PG, MY, SQL_BIGINT, 20, 0, "numeric(20)", "", "MariaDB", true},
      {PG, U, SQL_REAL, 7, 0, "real"},
      {PG, U, SQL_FLOAT, 15, 0, "double precision"},
      {PG, U, SQL_DOUBLE, 15, 0, "double precision"},
      {PG, U, SQL_TYPE_DATE, 10, 0, "date"},
      {PG, U, SQL_TYPE_TIME, 8, 0, "time(0)"},
      {PG, U, SQL_TYPE_TIME, 15, 6, "time(6)"},
      {PG, MY, SQL_TYPE_TIME, 8, 0, "interval", "", "MariaDB"},
      {PG, ORA, SQL_TYPE_TIMESTAMP, 19, 0, "timestamp(0)"},
      {PG, U, SQL_TYPE_TIMESTAMP, 23, 3, "timestamp(3)"},
      {PG, MSS, SQL_TYPE_TIMESTAMP, 27, 7, "timestamp(6)"},
      {PG, U, SQL_BINARY, 16, 0, "bytea"},
      {PG, U, SQL_LONGVARBINARY, 0, 0, "bytea"},
      {PG, DB2, kSqlBlob, 100, 0, "bytea"},
      {PG, U, SQL_BIT, 1, 0, "boolean"},
      {PG, U, SQL_GUID, 36, 0, "uuid"},
      {PG, U, SQL_INTERVAL_DAY_TO_SECOND, 20, 6, "interval"},
      {PG, U, -154, 16, 7, "text"},
      // Quirks of the real drivers, as for MySQL: SQLite3's 64-bit integers, blobs of any
      // size and timestamps with fractions; MariaDB's BIT(n) by its bits.
      {PG, U, SQL_INTEGER, 10, 0, "bigint", "", "SQLite"},
      {PG, U, SQL_BINARY, 255, 0, "bytea", "", "SQLite"},
      {PG, U, SQL_TIMESTAMP, 32, 0, "timestamp(6)", "", "SQLite"},
      {PG, U, SQL_LONGVARCHAR, 8190, 0, "text", "", "PostgreSQL"},
      {PG, MY, SQL_BIT, 1, 0, "boolean", "", "MariaDB", false, 1},
      {PG, MY, SQL_BIGINT, 2, 0, "smallint", "", "MariaDB", true, 5},
      {PG, MY, SQL_BIGINT, 20, 0, "numeric(20)", "", "MariaDB", true, 64},
  });
}

// SQLite3 keeps 64-bit values in every INTEGER column: each target gets a type that holds
// every one of them. Other sources' INTEGER keeps its 32-bit type.
TEST(MapColumnType, SqliteIntegerTakesEachTargetsSixtyFourBitType) {
  // All rows have U as source kind, so the name alone makes the difference. The last row guards
  // the limit of the rule: a SMALLINT from SQLite is not widened.
  Check({
      {DB2, U, SQL_INTEGER, 10, 0, "BIGINT", "", "SQLite"},
      {ORA, U, SQL_INTEGER, 10, 0, "NUMBER(19)", "", "SQLite"},
      {MSS, U, SQL_INTEGER, 10, 0, "DECIMAL(19,0)", "", "SQLite"},
      {SYB, U, SQL_INTEGER, 10, 0, "DECIMAL(19,0)", "", "SQLite"},
      {MY, U, SQL_INTEGER, 10, 0, "BIGINT", "", "SQLite"},
      {DB2, U, SQL_INTEGER, 10, 0, "INTEGER", "", "PostgreSQL"},
      {ORA, U, SQL_INTEGER, 10, 0, "NUMBER(10)", "", "PostgreSQL"},
      {MSS, U, SQL_INTEGER, 10, 0, "INT", "", "PostgreSQL"},
      {SYB, U, SQL_SMALLINT, 5, 0, "SMALLINT", "", "SQLite"},
  });
}

// A numeric declared without precision: the widest decimal of the target with the most
// fraction digits its exported values have, the driver's 6 when none were exported, and a
// text type that holds the digits where no decimal of the target does.
TEST(MapColumnType, UnboundedNumericHoldsTheDigitsOfItsValues) {
  struct Unbounded {
    DbmsKind target;
    // False when no value was exported, so the two counts say nothing. That differs from a counted
    // zero: MySQL gets DECIMAL(65,6) without a count but DECIMAL(65,0) for values of 3 integer
    // digits and no fraction.
    bool counted;
    size_t integer, scale;
    const char* want;
  };
  // The rows sit just inside and just outside the limits. MySQL allows 65 digits with 30 after the
  // point: 35 + 30 fits, 36 + 30 does not, nor does a scale of 31. DB2 stops at 31 digits (20 +
  // 11), SQL Server at 38 (30 + 8). The text type is two characters longer than the digits, room
  // for sign and point: 36 + 30 + 2 = 68. Where that is too long it becomes TEXT or CLOB, as with
  // Oracle's 4000 + 1 + 2 = 4003.
  const Unbounded cases[] = {
      {MY, false, 0, 0, "DECIMAL(65,6)"},
      {MY, true, 30, 15, "DECIMAL(65,15)"},
      {MY, true, 35, 30, "DECIMAL(65,30)"},
      {MY, true, 36, 30, "VARCHAR(68)"},
      {MY, true, 1, 31, "VARCHAR(34)"},
      {MY, true, 20000, 0, "TEXT"},
      {MY, true, 3, 0, "DECIMAL(65,0)"},
      {PG, false, 0, 0, "numeric"},
      {PG, true, 20000, 1000, "numeric"},
      {DB2, false, 0, 0, "DECIMAL(31,6)"},
      {DB2, true, 20, 11, "DECIMAL(31,11)"},
      {DB2, true, 20, 12, "VARCHAR(34)"},
      {MSS, true, 30, 8, "DECIMAL(38,8)"},
      {MSS, true, 30, 9, "VARCHAR(41)"},
      {SYB, false, 0, 0, "DECIMAL(38,6)"},
      {ORA, false, 0, 0, "NUMBER"},
      {ORA, true, 30, 8, "NUMBER"},
      {ORA, true, 30, 15, "VARCHAR2(47)"},
      {ORA, true, 4000, 1, "CLOB"},
  };
  OdbcSource source;
  source.dbmsName = "PostgreSQL";
  const std::string clob;
  for (const Unbounded& c : cases) {
    ColumnDesc column;
    column.sqlType = SQL_NUMERIC;
    // A size is filled in although the column declares none, and unboundedNumeric makes the mapper
    // disregard the 28. The check after the loop passes the same 28 and 6 without the flag and
    // gets DECIMAL(28,6).
    column.columnSize = 28;
    column.decimalDigits = 6;
    column.unboundedNumeric = true;
    column.digitsCounted = c.counted;
    column.integerDigits = c.integer;
    column.scaleDigits = c.scale;
    EXPECT_EQ(c.want, MapColumnType(c.target, column, TypeMapContext{source, clob}))
        << "target " << c.target << " digits " << c.integer << "." << c.scale;
  }
  // A numeric with its precision keeps it.
  Check({{MY, U, SQL_NUMERIC, 28, 6, "DECIMAL(28,6)", "", "PostgreSQL"}});
}

// Five texts of 16000 bytes, the 8000 of VARBINARY and a 4-byte integer need 88004 bytes, over
// MySQL's row limit of 65535. One text less leaves 72004, still too much; two less leave 56004,
// which fits, so exactly two become TEXT. Of equally long columns the earlier goes first, and the
// result keeps the order of the columns.
TEST(MapTableTypes, MysqlRowsTooLongMoveTheLongestColumnsOutOfTheRow) {
  OdbcSource source;
  const std::string clob;
  const TypeMapContext context{source, clob};
  auto column = [](SQLSMALLINT type, SQLULEN size) {
    ColumnDesc c;
    c.sqlType = type;
    c.columnSize = size;
    return c;
  };
  // Five VARCHAR(4000) of utf8mb4 are 80,000 bytes: the first of the longest leaves the row.
  std::vector<ColumnDesc> wide(5, column(SQL_VARCHAR, 4000));
  wide.push_back(column(SQL_VARBINARY, 8000));
  wide.push_back(column(SQL_INTEGER, 10));
  std::vector<const ColumnDesc*> pointers;
  // Addresses are taken only after the last push_back, since growing the vector could move its
  // elements and leave the pointers dangling.
  for (const ColumnDesc& c : wide) pointers.push_back(&c);
  EXPECT_EQ((std::vector<std::string>{"TEXT", "TEXT", "VARCHAR(4000)", "VARCHAR(4000)", "VARCHAR(4000)",
                                      "VARBINARY(8000)", "INT"}),
            MapTableTypes(kDbmsMySql, pointers, context));
  // Other targets and rows that fit keep every type.
  EXPECT_EQ((std::vector<std::string>{"VARCHAR(4000)", "VARCHAR(4000)", "VARCHAR(4000)", "VARCHAR(4000)",
                                      "VARCHAR(4000)", "VARBINARY(8000)", "INT"}),
            MapTableTypes(kDbmsSqlServer, pointers, context));
  // Keeps the first three texts: 3 x 16000 = 48000 bytes fit the row, so none is moved.
  pointers.resize(3);
  EXPECT_EQ((std::vector<std::string>{"VARCHAR(4000)", "VARCHAR(4000)", "VARCHAR(4000)"}),
            MapTableTypes(kDbmsMySql, pointers, context));
  // MapColumnType gives VARCHAR(16383) for this size, 65532 bytes. As a table's only column it
  // still becomes TEXT, so a row is granted less room than that.
  ColumnDesc alone = column(SQL_VARCHAR, 16383);
  EXPECT_EQ((std::vector<std::string>{"TEXT"}), MapTableTypes(kDbmsMySql, {&alone}, context));
}

// The answer is an empty string, not the VARCHAR(1024) that several targets use for an unknown
// column code. The second row shows that a known kind such as Access gets no type either.
TEST(MapColumnType, ATargetOutsideTheFiveGetsNoType) {
  Check({{U, U, SQL_INTEGER, 10, 0, ""}, {kDbmsAccess, U, SQL_INTEGER, 10, 0, ""}});
}

}  // namespace
}  // namespace tavro
