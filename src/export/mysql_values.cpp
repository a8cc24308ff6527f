#include "export/mysql_values.h"

#include <cerrno>
#include <cstring>

#include "export/lob_output.h"

namespace tavro {

namespace {

constexpr size_t kFullCharChunk = kLobChunkSize - 1;
constexpr size_t kFullBinaryChunk = kLobChunkSize;

size_t ChunkBytes(const ColumnDesc& column, SQLRETURN rc, size_t fullChunk) {
  if (rc == SQL_SUCCESS_WITH_INFO) return fullChunk;
  if (column.indicator <= 0) return 0;
  size_t count = static_cast<size_t>(column.indicator);
  return count < fullChunk ? count : fullChunk;
}

// Appends a chunk of a character LOB with the rules of the format.
void TransformChunk(const char* src, size_t n, bool tab, std::vector<char>& out) {
  out.clear();
  for (size_t i = 0; i < n; ++i) {
    char c = src[i];
    if (c == '\r' || c == '\n') {
      c = ' ';
    } else if (tab && (c == '\\' || c == '\t')) {
      out.push_back('\\');
      if (c == '\t') c = 't';
    } else if (!tab && c == '"') {
      out.push_back('"');
    }
    out.push_back(c);
  }
}

}  // namespace

bool MysqlEscapedTab(const RunOptions& options) {
  return options.target == kDbmsMySql && options.outFormat == kFormatTab;
}

const std::string* WriteMysqlLobInline(RunContext& ctx, OutputFile& dataFile, const ColumnDesc& column, int index,
                                       std::vector<char>& scratch) {
  const bool tab = ctx.options.outFormat == kFormatTab;
  const bool csv = ctx.options.outFormat == kFormatCsv;
  const bool binary = column.lobKind == 2;
  const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
  const size_t fullChunk = binary ? kFullBinaryChunk : kFullCharChunk;
  size_t total = 0;
  auto write = [&](const char* bytes, size_t count) {
    if (count == 0 || dataFile.Write(bytes, count) == 0) return true;
    int err = errno;
    ctx.console.Progress("Failed");
    ctx.console.ReportError(ctx.console.OsErrorText("Writing the LOB to the text file", err));
    return false;
  };
  for (bool first = true;; first = false) {
    SQLRETURN rc = ctx.source.GetLobChunk(index, cType);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      ctx.console.Progress("Failed");
      ctx.source.PrefixErrorText("Retrieving LOB data");
      ctx.console.ReportError(ctx.source.ErrorText());
      return nullptr;
    }
    if (column.indicator == SQL_NULL_DATA) {
      if (tab && !write("\\N", 2)) return nullptr;
      break;
    }
    if (first && csv && !binary && !write("\"", 1)) return nullptr;
    size_t count = ChunkBytes(column, rc, fullChunk);
    total += count;
    const char* bytes = column.buffer.data();
    if (binary) {
      if (scratch.size() < 2 * count) scratch.resize(2 * kLobChunkSize);
      HexEncode(reinterpret_cast<const unsigned char*>(bytes), scratch.data(), count);
      if (!write(scratch.data(), 2 * count)) return nullptr;
    } else {
      TransformChunk(bytes, count, tab, scratch);
      if (!write(scratch.data(), scratch.size())) return nullptr;
    }
    if (rc == SQL_SUCCESS) {
      // CSV: an empty value is one blank in quotes, as for the other character columns.
      if (csv && total == 0 && !write(binary ? "\" \"" : " ", binary ? 3 : 1)) return nullptr;
      if (csv && !binary && !write("\"", 1)) return nullptr;
      break;
    }
  }
  ctx.table.lobFileName.clear();
  return &ctx.table.lobFileName;
}

}  // namespace tavro
