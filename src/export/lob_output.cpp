#include "export/lob_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/aside_files.h"
#include "core/text.h"

namespace tavro {

namespace {

// A chunk that reports more data: character data fills the buffer but for its terminator,
// binary data fills it whole.
constexpr size_t kFullCharChunk = kLobChunkSize - 1;
constexpr size_t kFullBinaryChunk = kLobChunkSize;
// How many leading bytes decide whether a chunk is hexadecimal text already.
constexpr size_t kHexProbeLength = 7;

// Bytes of the chunk just read: the length of the last chunk, or a full chunk.
size_t ChunkBytes(const ColumnDesc& column, SQLRETURN rc, size_t fullChunk) {
  if (rc == SQL_SUCCESS_WITH_INFO) return fullChunk;
  if (column.indicator <= 0) return 0;
  size_t count = static_cast<size_t>(column.indicator);
  return count < fullChunk ? count : fullChunk;
}

void ReportChunkFailure(TableRun& ctx) {
  ctx.console.Progress("Failed");
  ctx.source.PrefixErrorText("Retrieving LOB data");
  ctx.console.ReportError(ctx.source.ErrorText());
}

void ReportOsFailure(TableRun& ctx, const char* context, int errorCode, const std::string& path = std::string()) {
  ctx.console.Progress("Failed");
  if (path.empty()) {
    ctx.console.ReportError(ctx.console.OsErrorText(context, errorCode));
  } else {
    ctx.console.ReportOsError(context, errorCode, path);
  }
}

// The reference of a NULL value; a column that may not hold NULLs keeps the file name.
void SetNullReference(TableRun& ctx, const ColumnDesc& column) {
  if (column.nullable != SQL_NULLABLE) return;
  if (ctx.options.Target().blankCsvNullLob && ctx.job.format == kFormatCsv) {
    ctx.job.table.lobFileName = "\" \"";
  } else {
    ctx.job.table.lobFileName.clear();
  }
}

}  // namespace

bool IsHexText(const char* bytes, size_t count) {
  if (count > kHexProbeLength) count = kHexProbeLength;
  for (size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

void HexEncode(const unsigned char* source, char* destination, size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (source == nullptr || destination == nullptr || count == 0) return;
  for (size_t i = 0; i < count; ++i) {
    destination[2 * i] = kDigits[source[i] >> 4];
    destination[2 * i + 1] = kDigits[source[i] & 0x0F];
  }
}

namespace {

// Where the LOB file name in lobDir is written before it takes finalPath; "" with errno
// EISDIR when a directory stands at finalPath, so that it fails at once, as a file opened
// there would.
std::string LobAsidePath(const std::string& lobDir, const std::string& name, const std::string& finalPath) {
  struct stat st;
  if (stat(MapPath(finalPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return std::string();
  }
  return AsideLobPath(lobDir, name);
}

}  // namespace

const std::string* WriteLobFile(TableRun& ctx, const ColumnDesc& column, int index) {
  const RunOptions& options = ctx.options;
  TableState& table = ctx.job.table;
  // A /PART run names its LOB files after its part, so that the parts' files never meet.
  std::string name = Format("%s.%ld", PartFileName(options, table.outFilesName).c_str(), table.lobCounter);
  // SQL*Loader finds the file from the output directory, where the command file runs, on
  // Windows and Linux alike.
  table.lobFileName =
      options.Target().lobFilesFromOutputDir ? MapPath(PathFromOutputDir(options.outDir, options.lobDir)) + name : name;

  // Written into the table's aside LOB folder: the files take their place with the data file.
  OutputFile file;
  const std::string finalPath = options.lobDir + name;
  const std::string path = LobAsidePath(options.lobDir, name, finalPath);
  if (path.empty() || file.Create(path) != 0) {
    ReportOsFailure(ctx, "Writing to the LOB file", errno, finalPath);
    return nullptr;
  }
  size_t fullChunk = column.lobKind == 2 ? kFullBinaryChunk : kFullCharChunk;
  for (;;) {
    SQLRETURN rc = ctx.source.GetLobChunk(index, -1);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      ReportChunkFailure(ctx);
      return nullptr;
    }
    if (column.indicator == SQL_NULL_DATA) {
      SetNullReference(ctx, column);
      break;
    }
    size_t count = ChunkBytes(column, rc, fullChunk);
    if (file.Write(column.buffer.data(), count) != 0) {
      ReportOsFailure(ctx, "Writing to the LOB data file", errno, finalPath);
      return nullptr;
    }
    if (rc == SQL_SUCCESS) break;
  }
  if (file.Close() != 0) {
    ReportOsFailure(ctx, "Writing to the LOB data file", errno, finalPath);
    return nullptr;
  }
  ++table.lobCounter;
  return &table.lobFileName;
}

const std::string* LobPack::Write(TableRun& ctx, const ColumnDesc& column, int index) {
  const RunOptions& options = ctx.options;
  TableState& table = ctx.job.table;
  if (!file_.isOpen()) {
    // A /PART run's file is named after its part, as its per-value files are.
    const std::string name = PartFileName(options, table.outFilesName) + ".lob";
    // Named as the per-value files are: from the output directory for SQL*Loader.
    name_ = options.Target().lobFilesFromOutputDir ? MapPath(PathFromOutputDir(options.outDir, options.lobDir)) + name
                                                   : name;
    finalPath_ = options.lobDir + name;
    const std::string path = LobAsidePath(options.lobDir, name, finalPath_);
    if (path.empty() || file_.Create(path) != 0) {
      ReportOsFailure(ctx, "Writing to the LOB file", errno, finalPath_);
      return nullptr;
    }
    offset_ = 0;
  }
  const size_t fullChunk = column.lobKind == 2 ? kFullBinaryChunk : kFullCharChunk;
  const unsigned long long start = offset_;
  bool isNull = false;
  for (;;) {
    SQLRETURN rc = ctx.source.GetLobChunk(index, -1);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      ReportChunkFailure(ctx);
      return nullptr;
    }
    if (column.indicator == SQL_NULL_DATA) {
      isNull = true;
      break;
    }
    const size_t count = ChunkBytes(column, rc, fullChunk);
    if (count != 0 && file_.Write(column.buffer.data(), count) != 0) {
      ReportOsFailure(ctx, "Writing to the LOB data file", errno, finalPath_);
      return nullptr;
    }
    offset_ += count;
    if (rc == SQL_SUCCESS) break;
  }
  // A NULL is length -1; a column that may not hold NULLs gets an empty value, as it keeps
  // its (empty) file when each value has one.
  const bool asNull = isNull && column.nullable == SQL_NULLABLE;
  table.lobFileName = name_ + "." + std::to_string(start) + "." +
                      (asNull ? std::string("-1") : std::to_string(offset_ - start)) + "/";
  ++table.lobCounter;
  return &table.lobFileName;
}

int LobPack::Close(TableRun& ctx) {
  if (!file_.isOpen()) return 0;
  if (file_.Close() != 0) {
    ReportOsFailure(ctx, "Writing to the LOB data file", errno, finalPath_);
    return -1;
  }
  return 0;
}

bool ReadLobText(TableRun& ctx, const ColumnDesc& column, int index, std::string& text, bool& isNull) {
  bool more = false;
  return ReadLobTextStart(ctx, column, index, std::string::npos, text, isNull, more);
}

bool ReadLobTextStart(TableRun& ctx, const ColumnDesc& column, int index, size_t limit, std::string& text,
                      bool& isNull, bool& more) {
  text.clear();
  isNull = false;
  more = false;
  for (;;) {
    size_t count = 0;
    bool last = false;
    if (!ReadLobTextChunk(ctx, column, index, count, last, isNull)) return false;
    if (isNull) return true;
    text.append(column.buffer.data(), count);
    if (last) return true;
    if (text.size() >= limit) {
      more = true;
      return true;
    }
  }
}

bool ReadLobTextChunk(TableRun& ctx, const ColumnDesc& column, int index, size_t& count, bool& last,
                      bool& isNull) {
  SQLRETURN rc = ctx.source.GetLobChunk(index, SQL_C_CHAR);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    ReportChunkFailure(ctx);
    return false;
  }
  isNull = column.indicator == SQL_NULL_DATA;
  count = isNull ? 0 : ChunkBytes(column, rc, kFullCharChunk);
  last = isNull || rc == SQL_SUCCESS;
  return true;
}

const std::string* WriteLobInline(TableRun& ctx, OutputFile& dataFile, const ColumnDesc& column,
                                  int index, std::vector<char>& hexBuffer, std::string_view nullText,
                                  std::string_view emptyText, std::string_view prefix) {
  // Binary data is read as bytes and always encoded here: read as characters, drivers give
  // hexadecimal text, raw bytes or a quoted literal, and no look at the first bytes tells
  // them apart for certain.
  bool binary = column.lobKind == 2;
  SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
  size_t fullChunk = binary ? kFullBinaryChunk : kFullCharChunk;
  auto write = [&](const char* bytes, size_t count) {
    if (count == 0 || dataFile.Write(bytes, count) == 0) return true;
    ReportOsFailure(ctx, "Writing the LOB to the text file", errno);
    return false;
  };
  size_t total = 0;
  bool prefixWritten = false;
  for (;;) {
    SQLRETURN rc = ctx.source.GetLobChunk(index, cType);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      ReportChunkFailure(ctx);
      return nullptr;
    }
    if (column.indicator == SQL_NULL_DATA) {
      if (!write(nullText.data(), nullText.size())) return nullptr;
      break;
    }
    size_t count = ChunkBytes(column, rc, fullChunk);
    if (!prefixWritten && !write(prefix.data(), prefix.size())) return nullptr;
    prefixWritten = true;
    total += count;
    const char* bytes = column.buffer.data();
    if (binary) {
      if (hexBuffer.size() < 2 * count) hexBuffer.resize(2 * kLobChunkSize);
      HexEncode(reinterpret_cast<const unsigned char*>(bytes), hexBuffer.data(), count);
      bytes = hexBuffer.data();
      count *= 2;
    }
    if (!write(bytes, count)) return nullptr;
    if (rc == SQL_SUCCESS) {
      if (total == 0 && !write(emptyText.data(), emptyText.size())) return nullptr;
      break;
    }
  }
  ctx.job.table.lobFileName.clear();
  return &ctx.job.table.lobFileName;
}

}  // namespace tavro
