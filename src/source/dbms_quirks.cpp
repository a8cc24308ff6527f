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
