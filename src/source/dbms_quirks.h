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
