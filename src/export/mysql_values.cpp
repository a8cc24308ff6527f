#include "export/mysql_values.h"

#include <cerrno>
#include <cstring>

#include "export/lob_output.h"

namespace tavro {

namespace {

constexpr size_t kFullBinaryChunk = kLobChunkSize;

size_t ChunkBytes(const ColumnDesc& column, SQLRETURN rc, size_t fullChunk) {
  if (rc == SQL_SUCCESS_WITH_INFO) return fullChunk;
  if (column.indicator <= 0) return 0;
  size_t count = static_cast<size_t>(column.indicator);
  return count < fullChunk ? count : fullChunk;
}

}  // namespace

bool MysqlEscapedTab(const RunOptions& options) {
  return options.target == kDbmsMySql && options.outFormat == kFormatTab;
}

const std::string* WriteMysqlBinaryInline(RunContext& ctx, OutputFile& dataFile, const ColumnDesc& column,
                                          int index, std::vector<char>& scratch) {
  const bool tab = ctx.options.outFormat == kFormatTab;
  const bool csv = ctx.options.outFormat == kFormatCsv;
  size_t total = 0;
  auto write = [&](const char* bytes, size_t count) {
    if (count == 0 || dataFile.Write(bytes, count) == 0) return true;
    int err = errno;
    ctx.console.Progress("Failed");
    ctx.console.ReportError(ctx.console.OsErrorText("Writing the LOB to the text file", err));
    return false;
  };
  for (;;) {
    SQLRETURN rc = ctx.source.GetLobChunk(index, SQL_C_BINARY);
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
    size_t count = ChunkBytes(column, rc, kFullBinaryChunk);
    total += count;
    if (scratch.size() < 2 * count) scratch.resize(2 * kLobChunkSize);
    HexEncode(reinterpret_cast<const unsigned char*>(column.buffer.data()), scratch.data(), count);
    if (!write(scratch.data(), 2 * count)) return nullptr;
    if (rc == SQL_SUCCESS) {
      // CSV: an empty value is one blank in quotes, as an empty text is.
      if (csv && total == 0 && !write("\" \"", 3)) return nullptr;
      break;
    }
  }
  ctx.table.lobFileName.clear();
  return &ctx.table.lobFileName;
}

}  // namespace tavro
