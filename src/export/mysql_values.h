// Values of data files for the MySQL target, whose LOAD DATA file reads them back exactly:
// TAB fields carry the escapes LOAD DATA reads (\\, \t and \N for NULL), character LOBs
// written into the data file get the rules of their format, and floats get a text that
// reads back as the same number.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/files.h"
#include "source/run_context.h"

namespace tavro {

// True when the data file is a TAB file for the MySQL target: its fields are escaped.
bool MysqlEscapedTab(const RunOptions& options);

// Writes the current row's value of LOB column index straight into the data file of a
// MySQL-target TAB or CSV file: a character LOB with the rules of its format (TAB: line
// breaks become blanks, tab and backslash escaped; CSV: enclosed in double quotes, inner
// ones doubled, line breaks become blanks, an empty value written as one blank), a binary
// LOB as upper-case hexadecimal text (CSV: an empty one as one blank in quotes), NULL in TAB
// as \N. Returns the empty table.lobFileName, or null after reporting a failure.
const std::string* WriteMysqlLobInline(RunContext& ctx, OutputFile& dataFile, const ColumnDesc& column, int index,
                                       std::vector<char>& scratch);

}  // namespace tavro
