// Identifier quoting for a DBMS kind's syntax; the callers pass the source kind for text sent
// to the source and the target kind for scripts.
#pragma once

#include <string>

#include "core/kinds.h"
#include "core/table_state.h"

namespace tavro {

class OdbcSource;

// True when name (any case) is a reserved word of the kind: the short list for Advantage,
// that list and Oracle's own reserved words for Oracle, each DBMS's list for DB2, SQL
// Server, Sybase and MySQL; false for every other kind.
bool IsReservedWord(const std::string& name, DbmsKind kind);
// The identifier as a statement of the given kind needs it (quoted for a blank, a reserved
// word, or a character that could end a statement or open a string or comment: ";", ")", a
// quote, "--", a line break, ...): in brackets for SQL Server, backticks for MySQL, double
// quotes otherwise. A name that is already one whole quoted identifier stays as it is.
// For a target's script: the name goes through OneLine first, so it stays on its line.
std::string QuoteIdentifier(const std::string& name, DbmsKind kind);
// As QuoteIdentifier, for a statement sent to the source: the name keeps every character.
std::string QuoteSourceIdentifier(const std::string& name, DbmsKind kind);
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
