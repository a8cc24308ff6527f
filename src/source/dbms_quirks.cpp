#include "source/dbms_quirks.h"

#include <cstring>

#include "core/text.h"
#include "source/odbc_source.h"

namespace tavro {

bool IsSqliteSource(const OdbcSource& source) {
  return ToUpper(source.dbmsName).find("SQLITE") != std::string::npos;
}

bool IsPostgresSource(const OdbcSource& source) {
  return ToUpper(source.dbmsName).find("POSTGRES") != std::string::npos;
}

ViewCatalog ViewCatalogOf(const OdbcSource& source) {
  switch (source.sourceKind) {
    case kDbmsDb2: return ViewCatalog::kDb2;
    case kDbmsOracle: return ViewCatalog::kOracle;
    case kDbmsSqlServer: return ViewCatalog::kSqlServer;
    case kDbmsMySql: return ViewCatalog::kMySql;
    default: break;
  }
  if (IsPostgresSource(source)) return ViewCatalog::kPostgres;
  if (IsSqliteSource(source)) return ViewCatalog::kSqlite;
  return ViewCatalog::kNone;
}

bool ViewTextIsQueryOnly(const OdbcSource& source) {
  ViewCatalog catalog = ViewCatalogOf(source);
  return catalog == ViewCatalog::kOracle || catalog == ViewCatalog::kPostgres || catalog == ViewCatalog::kMySql;
}

void TrimViewText(const OdbcSource& source, char* text) {
  if (ViewCatalogOf(source) != ViewCatalog::kPostgres) return;
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\t' || text[n - 1] == '\r')) --n;
  if (n > 0 && text[n - 1] == ';') --n;
  text[n] = '\0';
}

}  // namespace tavro

namespace tavro {

bool OwnerIsCatalog(const OdbcSource& source) { return source.sourceKind == kDbmsMySql; }

bool IndexQualifierIsTableOwner(const OdbcSource& source) { return IsPostgresSource(source); }

std::string SourceIndexName(const OdbcSource& source, const std::string& tableName,
                            const std::string& indexName) {
  static constexpr std::string_view kAutoIndex = "sqlite_autoindex_";
  if (!IsSqliteSource(source) || !StartsWithNoCase(indexName, kAutoIndex)) return indexName;
  std::string rest = indexName.substr(kAutoIndex.size());
  if (!StartsWithNoCase(rest, tableName + "_")) rest = tableName + "_" + rest;
  return "ak_" + rest;
}

}  // namespace tavro
