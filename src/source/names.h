// Qualified names quoted for a DBMS kind's syntax (QuoteIdentifier and the reserved words are
// in targets/identifiers.h); the callers pass the source kind for text sent to the source and
// the target kind for scripts.
#pragma once

#include <string>

#include "core/kinds.h"
#include "core/table_state.h"
#include "targets/identifiers.h"

namespace tavro {

class OdbcSource;

// A possibly qualified table name for a target script; quoted part by part when it holds a
// blank or one of the characters that QuoteIdentifier quotes for. Splitting follows the
// source's rules. The name goes through OneLine first.
std::string QuoteQualifiedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind);
// The one name of an output table in the target's scripts: CREATE TABLE, every foreign key
// and index that refers to it, the INSERT statements and the loader files all write it
// through here. Each part is quoted as QuoteIdentifier quotes a name (a reserved word of the
// target, a blank, a character that could change the statement), and a part holding a
// period is quoted too, so it stays one name. For targets other than MySQL a quoted owner is
// written upper-cased, as the output owner is, so that the quoted form names the schema the
// bare one does; a part with a blank from a source other than MySQL is upper-cased as well.
std::string TargetTableName(const OdbcSource& source, const std::string& owner, const std::string& table,
                            DbmsKind target);
// The current table's output name (outSchema and outTable) through TargetTableName.
std::string OutputTableReference(const OdbcSource& source, const TableState& table, DbmsKind target);
// A table name the user typed, for a statement sent to the source: quoted part by part only
// when it holds a blank, so that it keeps the SQL meaning it has in the source.
std::string QuoteTypedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind);

}  // namespace tavro
