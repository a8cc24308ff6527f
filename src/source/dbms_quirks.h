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

}  // namespace tavro

namespace tavro {

// The MySQL family's drivers present a database as a catalog: an owner goes to the catalog
// functions as their catalog argument, and a catalog row's NULL owner is its catalog column.
bool OwnerIsCatalog(const OdbcSource& source);

// psqlODBC reports the table's own schema as every index's qualifier (an index always lives
// in the schema of its table): it says nothing the table name does not, so a table written
// without schema keeps its indexes without one too.
bool IndexQualifierIsTableOwner(const OdbcSource& source);

// The index name to write for a catalog index name. SQLite3 names the indexes it makes for
// PRIMARY KEY and UNIQUE constraints "sqlite_autoindex_<table>_<n>" (or "sqlite_autoindex_<n>"
// for a rowid key), a prefix SQLite reserves for itself and, in the short form, a name that
// repeats in every table: they become "ak_<table>_<n>". Other names are kept.
std::string SourceIndexName(const OdbcSource& source, const std::string& tableName,
                            const std::string& indexName);

}  // namespace tavro
