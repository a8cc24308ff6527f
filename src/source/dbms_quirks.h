// What depends on the source DBMS and its driver, worked out from the source's profile: the
// ways a driver describes, names or returns things differently from what the writers expect.
// The rest of the system asks these functions or reads the profile's fields.
#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "core/kinds.h"
#include "source/source_profile.h"

namespace tavro {

class SourceConnection;
struct ColumnDesc;

// Makes a fetched definition text a statement body the terminator can follow: PostgreSQL
// ends its definitions with a semicolon of their own.
void TrimViewText(const SourceConnection& source, char* text);

// --- catalogs of the sources whose ODBC drivers do not answer these questions --------------
// PostgreSQL, the MySQL family and SQLite3 keep unique keys, checks, defaults and comments
// in catalogs of their own. The texts below give the rows in the layout of the row records
// (UniqueKeyRow, CheckRow, DefaultRow, CommentRow), so every writer reads them unchanged;
// they serve the sources whose profile keepsOwnCatalogs, whose defaults and checks go through
// ClassifySourceDefault and PortableCheckCondition before a target gets them.
// kColumnTypes: the source's own column types that a target of its family takes as they are
// (the MySQL family's ENUM, SET, YEAR and geometry types; every built-in type of a
// PostgreSQL column, as format_type writes it), a name and the type text per row; kIndexTypes:
// its FULLTEXT and SPATIAL indexes, a name and the kind per row.
enum class SourceCatalog {
  kUniqueKeys, kChecks, kDefaults, kComments, kColumnTypes, kIndexTypes,
  kForeignKeys,  // PostgreSQL: the 13 columns of SQLForeignKeys from pg_catalog
  kPrimaryKey,   // the 6 columns of SQLPrimaryKeys; only read ahead for many tables
  kIndexes,      // the 10 first columns of SQLStatistics; only read ahead for many tables
  kNullability,  // the 11 first columns of SQLColumns (names and NULLABLE); only read ahead
  // The columns whose description loses what the catalog keeps, with that type: PostgreSQL's
  // numerics without precision, every SQLite3 column with its declared type; only read ahead
  // (the export's own queries are UnboundedNumericQuery and DeclaredTypeQuery).
  kDeclaredTypes,
};
// The SQL text for the source, with owner and table (as SplitQualifiedName gives them)
// inserted as string literals; "" when the source has no such catalog. An empty owner means
// the connection's current schema or database.
std::string SourceCatalogQuery(const SourceConnection& source, SourceCatalog kind, const std::string& owner,
                               const std::string& table);

// A table whose catalogs are read ahead: owner and name as the per-table queries split them.
struct AheadTable {
  std::string owner;
  std::string name;
};
// The rows of a kind for many tables in one query: each row first names its table (its
// position in tables, or for the MySQL family its name), then has the columns of the query
// for that table alone, table after table, each table's rows in that query's order. The
// MySQL family's tables must share their owner. "" when the source has no such query.
std::string SourceCatalogBulkQuery(const SourceConnection& source, SourceCatalog kind,
                                   const std::vector<AheadTable>& tables);
// True when the rows of SourceCatalogBulkQuery name their table by name, not position.
bool CatalogRowsNameTheTable(const SourceConnection& source);

// What a column default of such a source means for a target.
enum class DefaultClass {
  kNone,              // no default (NULL)
  kLiteral,           // a number or a plain string literal, normalized in place
  kCurrentTimestamp,  // the current date and time
  kCurrentDate,       // the current date
  kOther,             // anything else: sequences, functions, expressions, identities
};
// Classifies a default text of a PostgreSQL, MySQL-family or SQLite3 source; a literal is
// rewritten in place to the form every target reads (casts and outer parentheses gone).
DefaultClass ClassifySourceDefault(const SourceConnection& source, std::string& text);
// True when a default text of such a source (as the catalog query gives it) says the source
// numbers the column itself: MySQL AUTO_INCREMENT, a PostgreSQL identity or serial (nextval).
bool IsAutoNumberingDefault(const std::string& text);
// The target's current date/time expression for such a default; "" when the target gets no
// default for it (MySQL, whose DATETIME precision must match the expression).
std::string CurrentTimeDefault(DefaultClass kind, DbmsKind target);

// True when a check condition of such a source is plain enough for the target to run
// unchanged: column names, numbers, plain string literals, comparisons, AND/OR/NOT, IN,
// BETWEEN, LIKE, IS [NOT] NULL, arithmetic and parentheses. The text is normalized in place
// (PostgreSQL casts and MySQL backticks around plain names removed).
bool PortableCheckCondition(const SourceConnection& source, std::string& condition, DbmsKind target);

// True when owner is one of the source DBMS's own system schemas, which a table template
// leaves out unless it names that schema itself: the MySQL family's mysql,
// information_schema, performance_schema and sys; PostgreSQL's pg_catalog,
// information_schema, pg_toast (and its temporary schemas pg_temp_N, pg_toast_temp_N).
bool IsSystemSchema(const SourceConnection& source, const std::string& owner);

// The index name to write for a catalog index name. SQLite3 names the indexes it makes for
// PRIMARY KEY and UNIQUE constraints "sqlite_autoindex_<table>_<n>" (or "sqlite_autoindex_<n>"
// for a rowid key), a prefix SQLite reserves for itself and, in the short form, a name that
// repeats in every table: they become "ak_<table>_<n>". Other names are kept.
std::string SourceIndexName(const SourceConnection& source, const std::string& tableName,
                            const std::string& indexName);

// A table the catalog named (owner may be empty), as a statement sent to this source must
// write it to select exactly that object: each part stays bare when the bare form means the
// same name (a plain identifier in the case the source folds to, not a reserved word), and
// is enclosed in the source's identifier quotes otherwise.
std::string CatalogObjectName(const SourceConnection& source, const std::string& owner, const std::string& name);

// One part of a view's name in the CREATE VIEW line of its script: in lower case where the
// bare lower-case form names the same view, and otherwise (mixed case the source keeps, a
// blank, a quote, a semicolon, a reserved word) enclosed in the source's identifier quotes
// as the catalog wrote it, so that the line creates exactly that view.
std::string ViewNamePart(const SourceConnection& source, const std::string& part, bool lowerCase);

// A boolean the driver describes as text (its values 1 and 0; PostgreSQL).
bool BooleanAsText(const SourceConnection& source, SQLHSTMT stmt, SQLUSMALLINT number, const ColumnDesc& column);

// The n of a MySQL BIT(n) column (the driver describes BIT(1) as SQL_BIT and wider ones as
// binary, and hands out raw bytes); 0 for any other column. Asks the driver for the type name
// of result column number of stmt.
short MySqlBitCount(const SourceConnection& source, SQLHSTMT stmt, SQLUSMALLINT number, const ColumnDesc& column);

// Before a column is classified: a MySQL BIT column is a number, not a large object; BIT(1)
// is a bit (written 0 or 1), a wider one an integer with room for its largest value.
void DescribeAsSource(ColumnDesc& column);

// After a column is classified: text widths the driver describes narrower than the values
// it hands out. MySQL TIME is a duration ("-838:59:59", two characters more than described);
// SQLite3 keeps 64-bit values in every integer column ("-9223372036854775808").
void WidenTextWidth(const SourceConnection& source, ColumnDesc& column);

// What a column can hold, as far as the source's description tells it truly: the type, the
// size and the fraction digits a target column needs so that every value the source can
// send fits. Where a driver's answer is known to understate its values, this corrects it.
struct ValueRange {
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;          // 0: no size the driver can know (as large as the type allows)
  SQLSMALLINT fractionDigits = 0;  // of the seconds of a time or timestamp
  bool isUnsigned = false;   // an integer without negative values
};
// SQLite3 describes its 64-bit INTEGER as SQL_INTEGER and every blob as SQL_BINARY of 255
// (its blobs and texts are of any size), and its timestamps with 0 fraction digits although
// they hold fractions; psqlODBC gives its long types its own size setting (or 0 for bytea),
// not a size of the column; MariaDB describes BIT(n) with n above 1 as an unsigned
// SQL_BINARY of size n.
ValueRange DescribeValueRange(const SourceConnection& source, const ColumnDesc& column);

// --- values the driver hands out with fewer digits than the source holds ---------------
// SQLite3's driver hands out a REAL as the 15-digit text SQLite makes of it, so a double that
// needs 16 or 17 digits arrives changed (0.30000000000000004 as 0.3, the largest double as
// infinity), as text and as SQL_C_DOUBLE alike. True for the columns whose values can be such
// reals: float types, declared numerics (SQLite3 keeps a decimal as a REAL), and the columns
// it describes as VARCHAR: expressions of a statement and columns declared without a type.
bool NeedsExactValueText(const SourceConnection& source, const ColumnDesc& column);
// The select-list expression for such a column (its name as the statement writes it): a REAL
// as SQLite's quote() gives it, the 15-digit text where that reads back as the same double
// and 20 digits otherwise; other values (NULL, integers, texts) as they are.
std::string ExactValueExpression(const SourceConnection& source, const std::string& column);
// The exact text of a value read through that expression, in place: SQLite's 20-digit form
// of a REAL becomes the shortest text that reads back as the same double; every other text
// is kept. Returns the new length.
size_t ShortenExactText(char* text, size_t length, size_t room);

// The declared type of a SQLite3 column ("decimal(8,2)"), which its driver describes as
// VARCHAR of the precision: the numeric type, precision and scale it declares. False for a
// declaration without precision or of another type.
bool ParseDeclaredDecimal(const std::string& declared, SQLULEN& precision, SQLSMALLINT& scale);
// The catalog query that names a table's numeric columns declared without precision
// (PostgreSQL, which describes them as numeric(28,6)); "" for other sources. Its rows hold
// the column name.
std::string UnboundedNumericQuery(const SourceConnection& source, const std::string& owner, const std::string& table);
// The query that gives a SQLite3 table's columns with their declared types (name, type); ""
// for other sources.
std::string DeclaredTypeQuery(const SourceConnection& source, const std::string& table);

// True when a value's text is an infinity or NaN ("inf", "-Infinity", "NaN", any case), which
// no target's number types hold.
bool IsNonFiniteText(const char* text, size_t length);

}  // namespace tavro
