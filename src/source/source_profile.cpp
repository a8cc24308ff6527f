/*
 * Turns the few facts a driver reports after connecting into one SourceProfile record. The DBMS
 * name is upper-cased and searched for known words, which gives the kind and, for PostgreSQL and
 * SQLite3, a flag instead. Kind and flags choose the system catalog, and the remaining fields
 * follow from these three and from the reported quote and identifier case. No state is kept
 * between calls and nothing is asked of the source, so equal input gives an equal profile.
 */
#include "source/source_profile.h"

#include "core/text.h"

namespace tavro {

namespace {

// The profile refers to these arrays through spans and copies nothing, so they must last as long
// as the program does.
constexpr const char* kMySqlSchemas[] = {"mysql", "information_schema", "performance_schema", "sys"};
constexpr const char* kPostgresSchemas[] = {"pg_catalog", "information_schema", "pg_toast"};
constexpr const char* kPostgresSchemaPrefixes[] = {"pg_temp_", "pg_toast_temp_"};

// The needle must be given in upper case, because the name it is sought in already is.
bool Names(const std::string& upperName, const char* needle) {
  return upperName.find(needle) != std::string::npos;
}

}  // namespace

DbmsKind DetectDbmsKind(const std::string& dbmsName) {
  // Needles match anywhere in the name: "Microsoft SQL Server" becomes "MICROSOFT SQL SERVER" and
  // hits "SQL SERVER". The order decides when a name holds several of them.
  static const struct {
    const char* needle;
    DbmsKind kind;
  } kOrder[] = {
      {"DB2", kDbmsDb2},          {"ORACLE", kDbmsOracle}, {"SQL SERVER", kDbmsSqlServer},
      {"ACCESS", kDbmsAccess},    {"MYSQL", kDbmsMySql},   {"ADVANTAGE", kDbmsAdvantage},
      // MariaDB is the MySQL family and behaves as MySQL everywhere.
      {"MARIADB", kDbmsMySql},
  };
  std::string upper = ToUpper(dbmsName);
  for (const auto& entry : kOrder) {
    if (upper.find(entry.needle) != std::string::npos) return entry.kind;
  }
  return kDbmsUndefined;
}

SourceProfile MakeSourceProfile(const std::string& dbmsName, const std::string& identifierQuote,
                                SQLUSMALLINT identifierCase) {
  SourceProfile p;
  const std::string upper = ToUpper(dbmsName);
  p.kind = DetectDbmsKind(dbmsName);
  // PostgreSQL and SQLite3 have no kind of their own: their drivers are known by name.
  const bool postgres = Names(upper, "POSTGRES");
  const bool sqlite = Names(upper, "SQLITE");
  const bool mysql = p.kind == kDbmsMySql;

  switch (p.kind) {
    case kDbmsDb2: p.catalog = SystemCatalog::kDb2; break;
    case kDbmsOracle: p.catalog = SystemCatalog::kOracle; break;
    case kDbmsSqlServer: p.catalog = SystemCatalog::kSqlServer; break;
    case kDbmsMySql: p.catalog = SystemCatalog::kMySql; break;
    // Access and Advantage come here too and keep kNone.
    default:
      if (postgres) p.catalog = SystemCatalog::kPostgres;
      if (sqlite) p.catalog = SystemCatalog::kSqlite;
      break;
  }
  p.keepsOwnCatalogs = p.catalog == SystemCatalog::kPostgres || p.catalog == SystemCatalog::kMySql ||
                       p.catalog == SystemCatalog::kSqlite;

  p.ownerIsCatalog = mysql;
  p.namesKeepCase = mysql;
  p.ownerPerUser = p.kind == kDbmsDb2 || p.kind == kDbmsOracle || p.kind == kDbmsSqlServer;
  p.catalogNamesExact = postgres;
  p.listedNamesFromCatalog = postgres || sqlite || mysql;
  p.singleCatalogOwner = sqlite ? "MAIN" : "";
  // What the driver says, else what the DBMS is known to do (PostgreSQL folds to lower case
  // whatever its driver reports).
  if (postgres) {
    p.identifierFolding = SQL_IC_LOWER;
  } else if (identifierCase != 0) {
    // Stored as reported, so SQL_IC_SENSITIVE can end up here as well.
    p.identifierFolding = identifierCase;
  } else if (p.kind == kDbmsDb2 || p.kind == kDbmsOracle) {
    p.identifierFolding = SQL_IC_UPPER;
  } else {
    p.identifierFolding = SQL_IC_MIXED;
  }
  // Only a quote of exactly one character is taken; an empty or longer one counts as none, like "
  // ", and the default for the kind applies. SQL Server reporting "" gets [ and ], but reporting a
  // double quote it keeps that on both sides.
  char open = identifierQuote.size() == 1 ? identifierQuote[0] : ' ';
  if (open == ' ') {
    if (mysql) {
      open = '`';
    } else if (p.kind == kDbmsSqlServer || p.kind == kDbmsAccess) {
      open = '[';
    } else {
      open = '"';
    }
  }
  p.quoteOpen = open;
  p.quoteClose = open == '[' ? ']' : open;
  // Independent of the reported quote: a MySQL source that reports a double quote has it in
  // quoteOpen, yet a backtick here.
  p.columnQuote = mysql ? '`' : p.kind == kDbmsAccess ? '[' : 0;
  if (mysql) p.systemSchemas = kMySqlSchemas;
  if (postgres) {
    p.systemSchemas = kPostgresSchemas;
    p.systemSchemaPrefixes = kPostgresSchemaPrefixes;
  }
  p.systemTable = p.kind == kDbmsSqlServer ? "dbo.dtproperties" : "";

  p.primaryKeyIndex = p.kind == kDbmsAccess ? "PRIMARYKEY" : "";
  p.foreignKeysFromDictionary = p.kind == kDbmsOracle;
  p.nullabilityFromOwnCatalog = mysql;
  p.columnSizesFromCatalog = mysql;
  p.keepsTableText = sqlite;
  // PostgreSQL has a kind as a target although p.kind stays kDbmsUndefined for it as a source.
  p.ownTypesTarget = mysql ? kDbmsMySql : postgres ? kDbmsPostgres : kDbmsUndefined;
  p.ownIndexKinds = mysql;
  p.indexQualifierIsTableOwner = postgres;
  p.indexQualifierIgnored = p.kind == kDbmsAccess;
  p.autoIndexPrefix = sqlite ? "sqlite_autoindex_" : "";
  // The catalog is tested here, not the kind, since the kind cannot tell PostgreSQL from SQLite3.
  p.viewTextIsQueryOnly = p.catalog == SystemCatalog::kOracle || p.catalog == SystemCatalog::kPostgres ||
                          p.catalog == SystemCatalog::kMySql;
  p.viewTextNamesSchema = p.catalog == SystemCatalog::kPostgres || p.catalog == SystemCatalog::kMySql;
  p.viewTextInBackticks = p.catalog == SystemCatalog::kMySql;
  p.viewTextEndsWithSemicolon = p.catalog == SystemCatalog::kPostgres;

  p.defaultsInParentheses = p.kind == kDbmsSqlServer;
  p.defaultsCarryOnUpdate = mysql;
  p.checksRepeatNotNull = p.kind == kDbmsOracle;
  p.checksInBrackets = p.kind == kDbmsSqlServer;

  p.lobTypeCodes = p.kind == kDbmsDb2;
  p.numberSizeZeroIs38 = p.kind == kDbmsOracle;
  p.timestampsReadWhole = p.kind == kDbmsSqlServer;
  p.bitColumnsAsBytes = mysql;
  p.timeIsDuration = mysql;
  p.typesHoldAnyValue = sqlite;
  p.longTypesOfAnySize = postgres;
  p.numericsWithoutPrecision = postgres;
  p.booleansAsText = postgres;
  p.uuidsUpperCased = postgres;
  p.decimalsDescribedAsText = sqlite;
  p.realsLoseDigits = sqlite;
  p.utcSession = postgres ? "SET TIME ZONE 'UTC'" : nullptr;
  // The trailing blank lets the number be appended directly.
  p.sessionTimeoutSetting = postgres ? "SET statement_timeout = " : nullptr;
  p.shortTimestamps = p.kind == kDbmsDb2         ? ShortTimestampSetting::kDb2
                      : p.kind == kDbmsSqlServer ? ShortTimestampSetting::kSqlServer
                                                 : ShortTimestampSetting::kNone;
  return p;
}

}  // namespace tavro
