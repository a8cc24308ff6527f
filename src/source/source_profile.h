// How the connected source differs from the others, as one record of named facts filled once
// after connecting from what its driver reports (DBMS name, identifier quote, identifier
// case). The source, the DDL writers, the table list and the loader writers read these
// fields; nothing else decides by the DBMS name or the source kind.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <span>
#include <string>

#include "core/kinds.h"

namespace tavro {

// Which system catalog the source's own SQL texts read (views, unique keys, checks, defaults
// and comments): the DBMS whose dictionary it is.
enum class SystemCatalog { kNone, kDb2, kOracle, kSqlServer, kPostgres, kMySql, kSqlite };
using ViewCatalog = SystemCatalog;

// Which setting writes the source's timestamps to the second only.
enum class ShortTimestampSetting { kNone, kDb2, kSqlServer };

struct SourceProfile {
  // The kind detected from the DBMS name: the key of the rule tables written per source kind
  // (type mapping, current-date defaults) and the dialect a name typed by the user is read in.
  DbmsKind kind = kDbmsUndefined;
  SystemCatalog catalog = SystemCatalog::kNone;
  // PostgreSQL, the MySQL family and SQLite3 keep unique keys, checks, defaults and comments
  // in catalogs of their own (the texts of dbms_catalogs.cpp).
  bool keepsOwnCatalogs = false;

  // --- names ------------------------------------------------------------------------------
  // The MySQL family presents a database as a catalog: an owner goes to the catalog functions
  // as their catalog argument, and a catalog row's NULL owner is its catalog column.
  bool ownerIsCatalog = false;
  // Names the user types keep their case (MySQL family); the others are upper-cased.
  bool namesKeepCase = false;
  // A bare name is owned by the connecting user (DB2, Oracle, SQL Server).
  bool ownerPerUser = false;
  // A listed table is asked for as the catalog spelt it (PostgreSQL: case-sensitive names,
  // folded by the driver only when all upper case).
  bool catalogNamesExact = false;
  // A name read from a list file is looked up in the catalog to find the object it names.
  bool listedNamesFromCatalog = false;
  // The one owner the catalog has, upper-cased, when its driver takes any owner ("MAIN" for
  // SQLite3); "" when the driver tests the owner itself.
  const char* singleCatalogOwner = "";
  // How a bare identifier folds (SQL_IC_UPPER, SQL_IC_LOWER or SQL_IC_MIXED).
  SQLUSMALLINT identifierFolding = SQL_IC_MIXED;
  // The quotes that enclose an identifier in a statement sent to the source.
  char quoteOpen = '"';
  char quoteClose = '"';
  // A column name that needs quoting takes these source quotes ('`' or '['; 0: the quotes of
  // the source's kind as a target): MySQL and Access read double quotes as a text literal.
  char columnQuote = 0;
  // The source's own schemas, left out of a table template unless it names them: whole names
  // and name prefixes.
  std::span<const char* const> systemSchemas;
  std::span<const char* const> systemSchemaPrefixes;
  // A table the catalog lists that is the DBMS's own ("" when none).
  const char* systemTable = "";

  // --- catalog queries ------------------------------------------------------------------------
  // The primary key is the unique index of this name (Access has no primary-key call); "".
  const char* primaryKeyIndex = "";
  // Foreign keys come from the dictionary, not SQLForeignKeys (Oracle).
  bool foreignKeysFromDictionary = false;
  // Nullability comes from the own catalog, not SQLColumns (the MySQL family lists a
  // TIMESTAMP NOT NULL as nullable).
  bool nullabilityFromOwnCatalog = false;
  // Column sizes of an exported table are read again from SQLColumns (MySQL family).
  bool columnSizesFromCatalog = false;
  // The CREATE TABLE text is kept and read for what no catalog call tells (SQLite3):
  // AUTOINCREMENT, check constraints, the rowid key's NOT NULL.
  bool keepsTableText = false;
  // The target that takes the source's own column types as they are (kColumnTypes of its
  // catalog): MySQL for the MySQL family's ENUM, SET, YEAR and geometry types, PostgreSQL for
  // a PostgreSQL source's built-in types (which its driver describes loosely); undefined for
  // the others.
  DbmsKind ownTypesTarget = kDbmsUndefined;
  // FULLTEXT and SPATIAL indexes of its own (MySQL family).
  bool ownIndexKinds = false;
  // The index qualifier says nothing: always the table's own schema (PostgreSQL), or not an
  // owner at all (Access).
  bool indexQualifierIsTableOwner = false;
  bool indexQualifierIgnored = false;
  // Prefix of the names the source gives the indexes of its constraints (SQLite3); "".
  const char* autoIndexPrefix = "";
  // The catalog keeps only the query of a view (Oracle, PostgreSQL, the MySQL family).
  bool viewTextIsQueryOnly = false;
  // A view text names its tables with the source's schema (PostgreSQL, the MySQL family),
  // and the MySQL family in backticks.
  bool viewTextNamesSchema = false;
  bool viewTextInBackticks = false;
  // A view definition ends with a semicolon of its own (PostgreSQL).
  bool viewTextEndsWithSemicolon = false;

  // --- defaults and checks --------------------------------------------------------------------
  // Defaults come enclosed in parentheses (SQL Server).
  bool defaultsInParentheses = false;
  // A default text carries " on update <expression>" (MySQL family).
  bool defaultsCarryOnUpdate = false;
  // The check list repeats every NOT NULL as a check (Oracle).
  bool checksRepeatNotNull = false;
  // Check conditions come in parentheses with bracketed names (SQL Server).
  bool checksInBrackets = false;

  // --- column descriptions and values ----------------------------------------------------------
  // DB2's CLOB and BLOB codes are large objects.
  bool lobTypeCodes = false;
  // NUMBER without precision is described with size 0 and holds 38 digits (Oracle).
  bool numberSizeZeroIs38 = false;
  // smalldatetime is described narrower than its text (SQL Server).
  bool timestampsReadWhole = false;
  // BIT columns are handed out as raw bytes (MySQL family).
  bool bitColumnsAsBytes = false;
  // TIME is a duration ("-838:59:59", two characters wider than described) (MySQL family).
  bool timeIsDuration = false;
  // Every integer column holds 64-bit values, blobs and texts are of any size, and
  // timestamps hold fractions their description does not give (SQLite3).
  bool typesHoldAnyValue = false;
  // Long types are described with a setting of the driver, not a size (PostgreSQL).
  bool longTypesOfAnySize = false;
  // A numeric without precision is described as numeric(28,6); its catalog tells (PostgreSQL).
  bool numericsWithoutPrecision = false;
  // A boolean is handed out as the text 1 or 0, described as VARCHAR(5) (PostgreSQL).
  bool booleansAsText = false;
  // A uuid is handed out upper-cased, while the source writes it in lower case (PostgreSQL).
  bool uuidsUpperCased = false;
  // A declared decimal is described as VARCHAR of its precision (a declared numeric as
  // DOUBLE); the catalog keeps the declared type (SQLite3).
  bool decimalsDescribedAsText = false;
  // A REAL is handed out with 15 digits: such columns are read through an exact-value
  // expression (SQLite3).
  bool realsLoseDigits = false;
  ShortTimestampSetting shortTimestamps = ShortTimestampSetting::kNone;
  // The statement that makes the session hand out times with time zone in UTC, for a target
  // that reads them so (PostgreSQL: its driver writes a timestamptz without its offset, in
  // the session's zone); nullptr when the source has none.
  const char* utcSession = nullptr;
  // The statement, completed by a number of milliseconds, that bounds every statement of
  // the session at once (PostgreSQL: its driver would set the server's timeout before each
  // statement that has one and reset it after, two more round trips a statement); nullptr
  // when each statement takes the query timeout as its attribute.
  const char* sessionTimeoutSetting = nullptr;
};

// The profile of a source from what its driver reports after connecting: the DBMS name, the
// identifier quote ("" when not given, " " when the source has none) and SQL_IDENTIFIER_CASE
// (0 when not given).
SourceProfile MakeSourceProfile(const std::string& dbmsName, const std::string& identifierQuote,
                                SQLUSMALLINT identifierCase);

// Detects the DBMS kind from the driver's DBMS name (first match wins).
DbmsKind DetectDbmsKind(const std::string& dbmsName);

}  // namespace tavro
