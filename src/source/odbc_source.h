// The only door to the source database, as the rest of the system holds it: the connection
// (environment, connection handles and the source's profile), the export cursor (statement
// and columns) and the catalog reader (table, view, key and index queries), composed into
// one object. Callers print errors; the source only keeps their text.
#pragma once

#include <sql.h>

#include "source/catalog_reader.h"
#include "source/export_cursor.h"
#include "source/source_connection.h"

namespace tavro {

class OdbcSource : public SourceConnection, public ExportCursor, public CatalogReader {
 public:
  OdbcSource() : ExportCursor(Connection(), this), CatalogReader(Connection()) {}
  OdbcSource(const OdbcSource&) = delete;
  OdbcSource& operator=(const OdbcSource&) = delete;

  // Closes the export statement, releases the columns and drops the catalog statements,
  // then disconnects (the connection is freed when that succeeds).
  SQLRETURN Disconnect();

 private:
  SourceConnection& Connection() { return *this; }
};

}  // namespace tavro
