// Identifier quoting for a DBMS kind's syntax; the callers pass the source kind for text sent
// to the source and the target kind for scripts.
#pragma once

#include <string>

#include "core/kinds.h"

namespace tavro {

class OdbcSource;

// True for Oracle and Advantage when name is one of their reserved words (any case).
bool IsReservedWord(const std::string& name, DbmsKind kind);
// The identifier as a statement of the given kind needs it (quoted for a blank or a reserved word).
std::string QuoteIdentifier(const std::string& name, DbmsKind kind);
// A possibly qualified table name; quoted part by part only when it holds a blank. Splitting
// follows the source's rules.
std::string QuoteQualifiedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind);

}  // namespace tavro
