// The writers of the DDL script files that GenerateDDL drives: the table script, the
// constraints and the index script, and the header lines every script file starts with.
#pragma once

#include <ctime>
#include <string>

#include "core/files.h"
#include "source/run_context.h"

namespace tavro {

// The three header lines: firstLine (already formatted), the program line and the
// timestamp line, which ends in the ctime line break so that an empty line follows.
std::string ScriptHeader(const std::string& firstLine, std::time_t timestamp);

// Creates path for a script file and writes its three header lines: the open file, or null
// with err set to the failing call's errno (file is then left open when the header failed).
OutputFile* OpenScriptFile(const std::string& path, const std::string& firstLine, std::time_t timestamp,
                           OutputFile& file, int& err);

// "EXIT" + terminator + "\n\n" for an Oracle target when [oracle] sqlplus_exit_cmd is on;
// empty otherwise.
std::string ExitLine(const RunOptions& options);

// A comment line naming a catalog fact the target cannot run as the source wrote it (a
// default or check in the source's own dialect): "-- <kind> <name> not carried: <text>",
// the text on one line, and a blank line after it.
std::string NotCarriedNote(const std::string& kind, const std::string& name, const std::string& text);

// A condition from the catalog on one script line: line breaks outside quotes become blanks.
// False (text unchanged) when a line break stands inside a literal or a quoted name, where a
// blank would change what it means, or when the text holds a "--" comment.
bool FlattenCondition(std::string& text);

// True when the catalog's column name is a column of the exported table (the same name, or
// else the same name in another case, and not excluded), or when the table's columns are not
// known. An index or key on anything else (an expression, an excluded column) cannot be made.
bool IsExportedColumn(const OdbcSource& source, const char* name);

// Why the target cannot make a key or index of the catalog's column: "<name> is not an
// exported column", "<name> is a large-object column"; empty when it can.
std::string UnkeyableColumnReason(const TableRun& ctx, const char* name);

// With /TRACE, names a catalog query of a source with its own catalogs that failed (rc below
// 0) and the source's message: that part of the script is missing, and the log says why.
void TraceCatalogFailure(TableRun& ctx, const char* query, SQLRETURN rc);

// Each writer gets the open _ddl.sql file in one-file mode (null in separate-file mode,
// where it creates its own file) and the quoted output table name. They return 0, or -1
// after reporting "Failed" and the error; a writer that opened a file closes it.
[[nodiscard]] int CreateTabScript(TableRun& ctx, OutputFile* ddlFile, const std::string& ddlTableName);
[[nodiscard]] int CreateConstraintsScript(TableRun& ctx, OutputFile* ddlFile,
                                          const std::string& ddlTableName);
[[nodiscard]] int CreateIdxScript(TableRun& ctx, OutputFile* ddlFile, const std::string& ddlTableName);

// Where a target keeps the names of indexes and constraints apart: in the schema (indexes,
// and primary and unique keys, which are indexes there) or in their table (foreign keys,
// checks).
enum class ObjectScope { kSchema, kTable };
// The name an index or constraint called name in the source gets in the target: the same,
// unless the target keeps such names unique and at most a number of bytes
// (schemaObjectNameBytes): then it is cut to that length, and a name the run gave already in
// its scope (the table's schema, or the table) gets "_" and the table's name, or a number
// after that. Each call takes the name it returns.
std::string SchemaObjectName(const TableRun& ctx, const std::string& name, ObjectScope scope);
// For such a target: the table's own name is a name of its schema too, which no index or key
// of the run may take.
void TakeTableName(const TableRun& ctx);

// True when a unique constraint written for the table has this column list (as written;
// names compare without regard to case).
bool IsUniqueKeyColumns(const TableState& table, const std::string& columns);

}  // namespace tavro
