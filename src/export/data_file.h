// The data file writer: binds the export query's columns, sizes the output buffer, and
// writes the rows; the encoder of the format (value_encoder.h) forms the values of CSV,
// FIX, TAB or INSERT statements. LOB values go through lob_output.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/files.h"
#include "source/run_context.h"

namespace tavro {

// The output buffer of one table and the head of its rows; lives from PrepareRowBuffer to the
// end of the table's row export.
struct RowBuffer {
  std::unique_ptr<char[]> data;  // rowBuffer; none in DDL-only mode
  size_t size = 0;               // rowBufferSize
  std::string rowHead;           // before every row: the INSERT head (INS only)
  long valueReserve = 0;         // extra room kept free per value, by format (16 for INS)
};

// Binds the columns and, unless only DDL is wanted, allocates the output buffer. Sets
// lastColumn and lastNonLobColumn. -1 after reporting a binding or allocation failure.
[[nodiscard]] int PrepareRowBuffer(TableRun& ctx, RowBuffer& rows);

// Writes the data file of the table; -1 after reporting a failure (the file is closed with
// the whole rows fetched before it).
[[nodiscard]] int ExportRows(TableRun& ctx, RowBuffer& rows);

// "INSERT INTO <table> (<columns>)\n   VALUES (" for the non-excluded columns up to
// lastColumn, the names quoted for the target.
std::string BuildInsertPrefix(const TableRun& ctx);

// One write to the data file; on failure "Failed" and the "Writing to the text file" error.
// context names the write in the error report, path (when given) the file.
[[nodiscard]] int WriteBlock(TableRun& ctx, OutputFile& file, const char* bytes, size_t count,
                             const char* context = "Writing to the text file", const std::string& path = {});

}  // namespace tavro
