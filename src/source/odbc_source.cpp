// The source as its callers hold it: the parts go in the order a connection allows.
#include "source/odbc_source.h"

namespace tavro {

SQLRETURN OdbcSource::Disconnect() {
  CloseStatement();
  ReleaseColumns();
  // Catalog statements must go before the connection can be freed.
  DropStatements();
  return SourceConnection::Disconnect();
}

}  // namespace tavro
