// LOB values of the data file: each one to a numbered file of its own in the LOB directory
// (the data file holds a reference), or straight into the data file (hexadecimal for binary).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "source/run_context.h"

namespace tavro {

// Writes the current row's value of LOB column index (from 0) to the next LOB file and
// returns the text that stands for it in the data file (table.lobFileName). Null after
// reporting a failure; the LOB file is closed on every way out.
const std::string* WriteLobFile(TableRun& ctx, const ColumnDesc& column, int index);

// The LOB values of a table packed into one file ([data] lob_pack), one after the other, in
// the LOB directory: "<files name>.lob". The data file names each value by a LOB location
// specifier, "<file>.<offset>.<length>/" (offset from 0, in bytes; length -1 for NULL), as
// DB2 LOAD (lobsinfile) and SQL*Loader (LLS) read them. The file is written aside with the
// table's other files and takes its place with them.
class LobPack {
 public:
  LobPack() = default;
  LobPack(const LobPack&) = delete;
  LobPack& operator=(const LobPack&) = delete;
  // Appends the current row's value of LOB column index (the file is made at the first) and
  // returns the text that stands for it in the data file (table.lobFileName). Null after
  // reporting a failure.
  const std::string* Write(TableRun& ctx, const ColumnDesc& column, int index);
  // Closes the file if one was made: 0, or -1 after reporting a failure.
  [[nodiscard]] int Close(TableRun& ctx);

 private:
  OutputFile file_;
  std::string name_;       // as the references name it
  std::string finalPath_;  // for messages
  unsigned long long offset_ = 0;
};

// Writes the current row's value of LOB column index straight into the data file: the
// characters of a character LOB, a binary LOB as upper-case hexadecimal text. The caller has
// written out its pending buffer. hexBuffer is scratch room for encoded chunks, kept by the
// caller for the whole table. nullText and emptyText are written for a NULL and for an empty
// value (nothing by default); prefix comes before a value that is not NULL (an empty one
// too). Returns the empty table.lobFileName, or null after reporting a failure.
const std::string* WriteLobInline(TableRun& ctx, OutputFile& dataFile, const ColumnDesc& column,
                                  int index, std::vector<char>& hexBuffer, std::string_view nullText = {},
                                  std::string_view emptyText = {}, std::string_view prefix = {});

// Reads the current row's value of character LOB column index whole into text (its room is
// kept for the next value), so that the data file writer can apply the value rules of its
// format to it before it goes inline. isNull tells a NULL. False after reporting a failure.
bool ReadLobText(TableRun& ctx, const ColumnDesc& column, int index, std::string& text, bool& isNull);

// As ReadLobText, but stops once text holds limit bytes or more while the value goes on:
// more tells so, and ReadLobTextChunk reads the rest. False after reporting a failure.
bool ReadLobTextStart(TableRun& ctx, const ColumnDesc& column, int index, size_t limit, std::string& text,
                      bool& isNull, bool& more);

// Reads the next chunk of a character LOB into column.buffer: count bytes of it, last when
// the value ends with them, isNull for a NULL. False after reporting a failure.
bool ReadLobTextChunk(TableRun& ctx, const ColumnDesc& column, int index, size_t& count, bool& last,
                      bool& isNull);

// True when the first count bytes, at most 7, are hexadecimal digits; true for count 0.
bool IsHexText(const char* bytes, size_t count);

// Each source byte becomes two characters of "0123456789ABCDEF", high half first. Nothing
// happens for null pointers or count 0.
void HexEncode(const unsigned char* source, char* destination, size_t count);

}  // namespace tavro
