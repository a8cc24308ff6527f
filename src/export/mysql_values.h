// Values of data files for the MySQL target, whose LOAD DATA file reads them back exactly:
// TAB fields carry the escapes LOAD DATA reads (\\, \t and \N for NULL), and binary LOBs
// go into the data file as hexadecimal text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/files.h"
#include "source/run_context.h"

namespace tavro {

// True when the data file (of format) is a TAB file for the MySQL target: its fields are escaped.
bool MysqlEscapedTab(const RunOptions& options, OutFormat format);

// Writes the current row's value of binary LOB column index straight into the data file of
// a MySQL-target TAB or CSV file, as upper-case hexadecimal text that its LOAD DATA file turns
// back into bytes: NULL in TAB as \N, an empty value in CSV as one blank in quotes (an empty
// field is NULL there). Returns the empty table.lobFileName, or null after reporting a failure.
const std::string* WriteMysqlBinaryInline(TableRun& ctx, OutputFile& dataFile, const ColumnDesc& column,
                                          int index, std::vector<char>& scratch);

}  // namespace tavro
