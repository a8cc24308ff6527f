#include "source/dbms_quirks.h"

#include "core/text.h"
#include "source/odbc_source.h"

namespace tavro {

bool IsSqliteSource(const OdbcSource& source) {
  return ToUpper(source.dbmsName).find("SQLITE") != std::string::npos;
}

bool IsPostgresSource(const OdbcSource& source) {
  return ToUpper(source.dbmsName).find("POSTGRES") != std::string::npos;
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
