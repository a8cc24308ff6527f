// The per-table export: query, output names, data file with LOB values, then the DDL, the
// loader files and the export report, all of one table's job.
//
// This folder, export/, runs one table: it reads the rows through the source, writes the
// data file and its LOB files, and calls ddl/ and loaders/ for the rest of the table's files.
// Only app/ stands above it.
#pragma once

#include <string>
#include <string_view>

#include "source/run_context.h"

namespace tavro {

// 0 when all went well; -1 when the query, binding or (without /NSTOP) the data export
// failed; otherwise the result of GenerateDDL.
[[nodiscard]] int ExportTable(TableRun& ctx);

// Runs the export query of the current table (or the free query) and describes it, again
// with the LOB columns last when a LOB comes before other columns. -1 after the report.
[[nodiscard]] int ExecuteQuery(TableRun& ctx);

// "select <non-LOB columns>, <LOB columns> from <table>" from the current description.
std::string BuildLobLastSelect(const TableRun& ctx);

// sourceOwner, outSchema, outTable and outTableQualified from /OTN, the current table or
// the free query.
void ResolveOutputNames(TableRun& ctx);

// A column name as the statement sent to the source writes it (quoted where the source
// would read it otherwise).
std::string SourceColumnName(const OdbcSource& source, const std::string& name);

// The current table as the statement sent to the source names it.
std::string SourceTableName(const TableRun& ctx);

// The table name a free query reads from: the word after the first "from", or "unknown".
std::string QueryTableName(std::string_view query);

// outFilesName from the output names unless /OFN gave it: lower case, blanks as "_".
void DataFileBaseName(TableState& table);

}  // namespace tavro
