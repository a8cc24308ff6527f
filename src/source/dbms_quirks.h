// What depends on the source DBMS and its driver, decided in one place: the ways a driver
// describes, names or returns things differently from what the writers expect. The rest of
// the system asks these functions instead of testing sourceKind or dbmsName itself.
#pragma once

#include <string>

#include "core/kinds.h"

namespace tavro {

class OdbcSource;
struct ColumnDesc;

// True when the source is the SQLite3 driver (detected by its DBMS name; it has no kind
// of its own).
bool IsSqliteSource(const OdbcSource& source);
// True for PostgreSQL (psqlODBC); it has no kind of its own either.
bool IsPostgresSource(const OdbcSource& source);

// Which catalog the view definitions are read from.
enum class ViewCatalog { kNone, kDb2, kOracle, kSqlServer, kPostgres, kMySql, kSqlite };
ViewCatalog ViewCatalogOf(const OdbcSource& source);
// True when the source's catalog keeps only the query of a view, so the script needs its own
// CREATE VIEW line (Oracle, PostgreSQL, the MySQL family); the others keep the statement.
bool ViewTextIsQueryOnly(const OdbcSource& source);
// Makes a fetched definition text a statement body the terminator can follow: PostgreSQL
// ends its definitions with a semicolon of their own.
void TrimViewText(const OdbcSource& source, char* text);

}  // namespace tavro
