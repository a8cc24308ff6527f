// The data file writer: binds the export query's columns, sizes the output buffer, and
// writes the rows; the encoder of the format (value_encoder.h) forms the values of CSV,
// FIX, TAB or INSERT statements. LOB values go through lob_output.h.
#pragma once

#include <atomic>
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

// Writes the rows of a key range read ahead (export/key_ranges.h) into part, an unnamed file
// made in the output directory, with a row buffer of bufferSize bytes and rows' head; ends
// early (1) once a range before this one (index, from 0) failed (firstFailed). -1 after
// reporting a failure; 0 when every row is in part.
[[nodiscard]] int ExportRangeRows(TableRun& ctx, RowBuffer& rows, size_t bufferSize, OutputFile& part,
                                  const std::atomic<size_t>& firstFailed, size_t index);

// In the messages of a range read ahead, the number of its row-th row stands marked, to be
// completed with the rows before the range (CompleteRangeRows) once they are known.
std::string RangeRowMark(long row);
void CompleteRangeRows(std::string& text, long rowsBefore);

// "INSERT INTO <table> (<columns>)\n   VALUES (" for the non-excluded columns up to
// lastColumn, the names quoted for the target.
std::string BuildInsertPrefix(const TableRun& ctx);

// One write to the data file; on failure "Failed" and the "Writing to the text file" error.
// context names the write in the error report, path (when given) the file.
[[nodiscard]] int WriteBlock(TableRun& ctx, OutputFile& file, const char* bytes, size_t count,
                             const char* context = "Writing to the text file", const std::string& path = {});

}  // namespace tavro
