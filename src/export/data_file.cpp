#include "export/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "core/aside_files.h"
#include "core/files.h"
#include "core/text.h"
#include "export/export_report.h"
#include "export/key_ranges.h"
#include "export/lob_output.h"
#include "export/value_encoder.h"
#include "loaders/loaders.h"
#include "options/settings.h"
#include "source/dbms_quirks.h"
#include "source/field_layout.h"

namespace tavro {

namespace {

constexpr SQLULEN kOracleLongVarcharWidth = 2000;
constexpr SQLULEN kOracleLongVarcharLimit = 4000;
constexpr size_t kWriteBlock = size_t{1} << 20;
constexpr char kLobWriteContext[] = "Writing the LOB to the text file";
// A character LOB written inline is held whole up to this size; a longer one is read on into
// a spill file and written out in chunks.
constexpr size_t kInlineLobMemory = 4 * kLobChunkSize;

// Number types whose values can be an infinity or NaN (floats, and PostgreSQL's numeric).
bool IsNumericValueType(SQLSMALLINT t) { return IsFloatType(t) || t == SQL_NUMERIC || t == SQL_DECIMAL; }

// Adds with a check; false when the sum does not fit.
bool AddChecked(uint64_t& total, uint64_t value) { return !__builtin_add_overflow(total, value, &total); }
bool MulChecked(uint64_t& total, uint64_t value) { return !__builtin_mul_overflow(total, value, &total); }

// A buffer larger than the machine's memory cannot be used even where the system would
// promise it.
uint64_t PhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  uint64_t bytes = static_cast<uint64_t>(pages);
  if (!MulChecked(bytes, static_cast<uint64_t>(pageSize))) return UINT64_MAX;
  return bytes;
}

// The output buffer for prefetchRows rows of width bytes; false when the size overflows or
// the memory is not there.
bool AllocateRowBuffer(long prefetchRows, uint64_t width, RowBuffer& rows) {
  if (prefetchRows < 0) return false;
  uint64_t size = static_cast<uint64_t>(prefetchRows);
  if (!MulChecked(size, width) || size > PhysicalMemory() || size > SIZE_MAX) return false;
  // Not cleared: only the part the rows fill is ever touched.
  rows.data.reset(new (std::nothrow) char[size == 0 ? 1 : size]);
  if (!rows.data) return false;
  rows.size = static_cast<size_t>(size);
  return true;
}

bool DecodeNullCharSetting(const Settings& settings) {
  return StartsWithNoCase(settings.Read("oracle", "fixfmt_decode_nullchar", kShortKeyBuffer), "YES");
}

// Writes the rows of one table; the state of ExportRows.
// The rest of a long character LOB while its bytes are scanned: a file without a name in
// the output directory (or one with an aside name, removed at once), gone when closed.
class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile() {
    if (fd_ >= 0) close(fd_);
  }
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // 0, or -1 with errno set.
  int Open(const std::string& dir) {
    const std::string mapped = dir.empty() ? std::string(".") : MapPath(dir);
    fd_ = open(mapped.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return 0;
    std::string pattern = mapped + "/" + kAsidePrefix + std::to_string(static_cast<long>(getpid())) + "-lob-XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return -1;
    (void)unlink(pattern.c_str());
    return 0;
  }
  int Write(const char* bytes, size_t count) {
    while (count > 0) {
      ssize_t n = write(fd_, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      bytes += n;
      count -= static_cast<size_t>(n);
    }
    return 0;
  }
  int Rewind() { return lseek(fd_, 0, SEEK_SET) == 0 ? 0 : -1; }
  // Bytes read (0 at the end), or -1 with errno set.
  ssize_t Read(char* bytes, size_t count) {
    for (;;) {
      ssize_t n = read(fd_, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

 private:
  int fd_ = -1;
};

// Writes the rows of one table; the state of ExportRows. The format's encoder forms the
// values; the writer keeps the buffer, the row loop, the LOB values and the column plan.
class DataFileWriter {
 public:
  DataFileWriter(TableRun& ctx, RowBuffer& rows) : ctx_(ctx), rows_(rows), file_(ownFile_) {}
  // The writer of a key range read ahead: its rows into part, until stop turns true.
  DataFileWriter(TableRun& ctx, RowBuffer& rows, OutputFile& part, const std::atomic<size_t>& firstFailed,
                 size_t index)
      : ctx_(ctx), rows_(rows), file_(part), firstFailed_(&firstFailed), rangeIndex_(index) {}
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;

  int Run();

 private:
  using Status = ValueStatus;

  std::string DataFilePath() const;
  void PlanColumns(const FormatEncoder& encoder);
  Status WriteRow();
  Status WriteValue(const ColumnPlan& plan);
  Status RefuseEndOfData(const ColumnPlan& plan);
  Status CheckNumber(const ColumnPlan& plan);
  Status WriteLob(const ColumnPlan& plan);
  Status WriteLongLobText(const ColumnPlan& plan);
  int WriteLobPiece(const char* src, size_t n, bool transform, const ColumnPlan& plan);
  Status Append(const char* bytes, size_t count);
  int FetchFailed(long row);
  int EndedAfterFailure(Status status);
  void CloseQuietly();

  bool ReadsRangesAhead() const;
  // A row's number as messages show it; a range read ahead does not know the rows before it
  // yet and marks its own count for the writer of the table to complete (RangeRowMark).
  std::string RowText(long row) const {
    return firstFailed_ != nullptr ? RangeRowMark(row) : std::to_string(row);
  }

  TableRun& ctx_;
  RowBuffer& rows_;
  OutputFile ownFile_;
  OutputFile& file_;  // the data file, or the unnamed file of a range read ahead
  // A range read ahead: the first range that failed, and this range's place.
  const std::atomic<size_t>* firstFailed_ = nullptr;
  size_t rangeIndex_ = 0;
  RowOutput out_;
  TableRules rules_;
  long rowNumber_ = 0;     // of the result, for a refused value's message
  std::vector<ColumnPlan> plans_;
  std::vector<char> hexBuffer_; // encoded chunks of binary LOBs written inline
  std::string lobText_;         // a character LOB written inline: whole, or its start when long
  std::vector<char> pieceBuffer_;  // a chunk of a long character LOB as written
  std::vector<char> lobReadBuffer_;  // a chunk of a long character LOB read back from its spill file
  bool packLobs_ = false;       // LOB values into one file ([data] lob_pack)
  LobPack lobPack_;
};

std::string DataFileWriter::DataFilePath() const {
  // The load commands name the same file; a /PART run writes its part beside that name.
  return ctx_.options.outDir + PartFileName(ctx_.options, ctx_.job.files.dataFile);
}

void DataFileWriter::PlanColumns(const FormatEncoder& encoder) {
  const RunOptions& options = ctx_.options;
  OdbcSource& source = ctx_.source;
  bool shortTimestamps = ShortTimestamps(source.profile, options.db2ShortTimestamp, options.mssqlShortDatetime);
  const TableFacts facts{options, options.Target()};
  encoder.planTable(rules_, out_, facts);

  plans_.clear();
  for (int i = 0; i < ctx_.job.table.lastColumn && i < source.columnCount; ++i) {
    ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    ColumnPlan plan;
    plan.column = &column;
    plan.index = i;
    plan.last = i + 1 == ctx_.job.table.lastColumn;
    plan.fieldWidth = FixFieldWidth(column, shortTimestamps);
    SQLSMALLINT type = column.sqlType;
    if (column.isLob) {
      plan.lob = true;
      plan.lobInline = options.lobsInFile || (!options.clobConversionType.empty() && column.lobKind == 1);
      plan.lobText = plan.lobInline && column.lobKind == 1;
    } else {
      plan.finiteCheck = IsNumericValueType(type);
      plan.countDigits = column.unboundedNumeric;
      plan.shortTimestamp = shortTimestamps && IsTimestampType(type);
    }
    encoder.planColumn(plan, rules_, facts);
    plans_.push_back(plan);
  }
}
// Bytes that do not come from a value (the INSERT head, the final COMMIT): through the
// buffer, or straight to the file when they are larger than it.
DataFileWriter::Status DataFileWriter::Append(const char* bytes, size_t count) {
  if (out_.pending + count > out_.size && out_.Flush() != 0) return Status::kWriteFailed;
  if (count > out_.size) {
    return WriteBlock(ctx_, file_, bytes, count, "Writing to the text file", out_.path) == 0 ? Status::kOk
                                                                                            : Status::kWriteFailed;
  }
  std::memcpy(out_.data + out_.pending, bytes, count);
  out_.pending += count;
  return Status::kOk;
}

// Before a number is written: an infinity or NaN, which no target's number types hold, fails
// the table, or with [data] nonfinite=null becomes NULL and is counted; the digits of a numeric
// without precision are counted for its target type.
DataFileWriter::Status DataFileWriter::CheckNumber(const ColumnPlan& plan) {
  ColumnDesc& column = *plan.column;
  if (column.indicator == SQL_NULL_DATA) return Status::kOk;
  const char* src = column.buffer.data();
  const size_t n = ValueLength(column);
  if (plan.finiteCheck && IsNonFiniteText(src, n)) {
    // A target whose number types hold it gets it as it spells it.
    const char* spelt = rules_.escapes->keepsNonFinite ? NonFiniteSpelling(src, n) : nullptr;
    const size_t length = spelt != nullptr ? std::strlen(spelt) : 0;
    if (spelt != nullptr && length < column.buffer.size()) {
      std::memcpy(column.buffer.data(), spelt, length + 1);
      column.indicator = static_cast<SQLLEN>(length);
      return Status::kOk;
    }
    if (ctx_.options.nonFiniteAsNull) {
      column.indicator = SQL_NULL_DATA;
      ++ctx_.job.counts.nonFiniteNulls;
      return Status::kOk;
    }
    Console& console = ctx_.console;
    console.Progress("Failed");
    console.ReportError(Format("Column %s of row %s holds %.*s, which the target cannot store (with [data] "
                               "nonfinite=null it is written as NULL)",
                               column.name.c_str(), RowText(rowNumber_).c_str(), static_cast<int>(n), src));
    return Status::kValueRefused;
  }
  if (plan.countDigits && plan.refusesWider && n > plan.fieldWidth) {
    Console& console = ctx_.console;
    console.Progress("Failed");
    console.ReportError(Format("Column %s of row %s holds a number of %zu characters, wider than its FIX field of "
                               "%zu: use another format",
                               column.name.c_str(), RowText(rowNumber_).c_str(), n, plan.fieldWidth));
    return Status::kValueRefused;
  }
  if (plan.countDigits) {
    size_t integer = 0;
    size_t scale = 0;
    bool point = false;
    for (size_t i = 0; i < n && src[i] != 'e' && src[i] != 'E'; ++i) {
      if (src[i] == '.') {
        point = true;
      } else if (src[i] >= '0' && src[i] <= '9') {
        ++(point ? scale : integer);
      }
    }
    column.digitsCounted = true;
    if (integer > column.integerDigits) column.integerDigits = integer;
    if (scale > column.scaleDigits) column.scaleDigits = scale;
  }
  return Status::kOk;
}

// A text the target's loader would read as the end of its data fails the table.
DataFileWriter::Status DataFileWriter::RefuseEndOfData(const ColumnPlan& plan) {
  Console& console = ctx_.console;
  console.Progress("Failed");
  console.ReportError(Format("Column %s of row %s holds a line that is only %s, which the target's loader reads as "
                             "the end of the CSV data: use /OF=TAB",
                             OneLine(plan.column->name).c_str(), RowText(rowNumber_).c_str(), plan.endOfData));
  return Status::kValueRefused;
}

DataFileWriter::Status DataFileWriter::WriteValue(const ColumnPlan& plan) {
  if (plan.finiteCheck || plan.countDigits) {
    Status status = CheckNumber(plan);
    if (status != Status::kOk) return status;
  }
  if (plan.endOfData != nullptr && !plan.lob && plan.column->indicator != SQL_NULL_DATA &&
      HoldsEndOfDataLine(plan.column->buffer.data(), ValueLength(*plan.column), plan.endOfData)) {
    return RefuseEndOfData(plan);
  }
  if (plan.lob) return WriteLob(plan);
  return plan.encode(out_, rules_, plan);
}

// A LOB value: its reference to a LOB file, or the value itself inline; the format's encoder
// writes what stands in the field.
DataFileWriter::Status DataFileWriter::WriteLob(const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  if (plan.lobText) {
    // As for every inline LOB: what comes before it is written out first, and the value
    // itself goes out at once (its failure reads as a LOB write).
    if (out_.Flush() != 0) return Status::kWriteFailed;
    bool more = false;
    bool isNull = false;
    if (!ReadLobTextStart(ctx_, column, plan.index, kInlineLobMemory, lobText_, isNull, more)) {
      return Status::kLobFailed;
    }
    if (more) return WriteLongLobText(plan);
    if (plan.endOfData != nullptr && HoldsEndOfDataLine(lobText_.data(), lobText_.size(), plan.endOfData)) {
      return RefuseEndOfData(plan);
    }
    return plan.encodeText(out_, rules_, plan, ValueText{lobText_.data(), lobText_.size(), isNull});
  }
  const std::string* reference;
  if (plan.binaryInline) {
    if (out_.Flush() != 0) return Status::kWriteFailed;
    reference = WriteLobInline(ctx_, file_, column, plan.index, hexBuffer_, plan.binaryNull, plan.binaryEmpty,
                               plan.binaryPrefix);
  } else if (plan.lobInline) {
    if (out_.Flush() != 0) return Status::kWriteFailed;
    reference = WriteLobInline(ctx_, file_, column, plan.index, hexBuffer_);
  } else {
    reference = packLobs_ ? lobPack_.Write(ctx_, column, plan.index) : WriteLobFile(ctx_, column, plan.index);
  }
  if (reference == nullptr) return Status::kLobFailed;
  return plan.encodeText(out_, rules_, plan, ValueText{reference->data(), reference->size(), false});
}

// Writes part of a long character LOB straight to the file, with the value rules applied.
int DataFileWriter::WriteLobPiece(const char* src, size_t n, bool transform, const ColumnPlan& plan) {
  while (n > 0) {
    size_t take = n < kLobChunkSize ? n : kLobChunkSize;
    const char* out = src;
    size_t count = take;
    if (transform) {
      // A byte becomes at most two.
      if (pieceBuffer_.size() < 2 * kLobChunkSize) pieceBuffer_.resize(2 * kLobChunkSize);
      count = static_cast<size_t>(CopyTransformed(rules_, plan, src, take, pieceBuffer_.data()) - pieceBuffer_.data());
      out = pieceBuffer_.data();
    }
    if (WriteBlock(ctx_, file_, out, count, kLobWriteContext) != 0) return -1;
    src += take;
    n -= take;
  }
  return 0;
}

// A character LOB longer than kInlineLobMemory: the rest of it goes to a spill file while
// its bytes are scanned, so that it is quoted as a value held whole would be; then it is
// written out in chunks. Memory stays at a few chunks whatever the size of the value.
DataFileWriter::Status DataFileWriter::WriteLongLobText(const ColumnPlan& plan) {
  const ColumnDesc& column = *plan.column;
  Console& console = ctx_.console;
  auto osFailure = [&](int err) {
    console.Progress("Failed");
    console.ReportError(console.OsErrorText(kLobWriteContext, err));
    return Status::kLobFailed;
  };
  SpillFile spill;
  if (spill.Open(ctx_.options.outDir) != 0) return osFailure(errno);
  uint8_t found = ScanPiece(rules_, plan, lobText_.data(), lobText_.size());
  EndOfDataScan endOfData(plan.endOfData != nullptr ? plan.endOfData : "");
  bool endSeen = plan.endOfData != nullptr && endOfData.Found(lobText_.data(), lobText_.size());
  for (;;) {
    size_t count = 0;
    bool last = false;
    bool isNull = false;
    if (!ReadLobTextChunk(ctx_, column, plan.index, count, last, isNull)) return Status::kLobFailed;
    if (count != 0) {
      found |= ScanPiece(rules_, plan, column.buffer.data(), count);
      if (plan.endOfData != nullptr) endSeen = endOfData.Found(column.buffer.data(), count);
      if (spill.Write(column.buffer.data(), count) != 0) return osFailure(errno);
    }
    if (last) break;
  }
  if (endSeen) return RefuseEndOfData(plan);
  if (spill.Rewind() != 0) return osFailure(errno);

  // The format's rules for a value that is not empty and not NULL.
  char quote = LongTextQuote(rules_, plan, found);
  const bool transform = LongTextTransforms(plan, found);
  if (quote != 0 && WriteBlock(ctx_, file_, &quote, 1, kLobWriteContext) != 0) return Status::kLobFailed;
  if (WriteLobPiece(lobText_.data(), lobText_.size(), transform, plan) != 0) return Status::kLobFailed;
  std::vector<char>& chunk = lobReadBuffer_;
  chunk.resize(kLobChunkSize);
  for (;;) {
    ssize_t n = spill.Read(chunk.data(), chunk.size());
    if (n < 0) return osFailure(errno);
    if (n == 0) break;
    if (WriteLobPiece(chunk.data(), static_cast<size_t>(n), transform, plan) != 0) return Status::kLobFailed;
  }
  if (quote != 0 && WriteBlock(ctx_, file_, &quote, 1, kLobWriteContext) != 0) return Status::kLobFailed;
  // Blanks the format keeps after the value (FIX: its whole, empty, reference field).
  static const std::string kBlanks(4096, ' ');
  for (size_t left = plan.lobTrailer; left > 0;) {
    size_t take = left < kBlanks.size() ? left : kBlanks.size();
    if (WriteBlock(ctx_, file_, kBlanks.data(), take, kLobWriteContext) != 0) return Status::kLobFailed;
    left -= take;
  }
  char* start = out_.data;
  char* d = out_.EndValue(start, plan.last);
  out_.pending = 0;
  out_.rowStart = 0;
  if (WriteBlock(ctx_, file_, start, static_cast<size_t>(d - start), kLobWriteContext) != 0) {
    return Status::kLobFailed;
  }
  return Status::kOk;
}

DataFileWriter::Status DataFileWriter::WriteRow() {
  const std::string& head = out_.rowHead;
  if (!head.empty()) {
    if (head.size() + out_.pending + 1 >= out_.size && out_.Flush() != 0) return Status::kWriteFailed;
    Status status = Append(head.data(), head.size());
    if (status != Status::kOk) return status;
  }
  for (const ColumnPlan& plan : plans_) {
    Status status = WriteValue(plan);
    if (status != Status::kOk) return status;
  }
  return Status::kOk;
}

void DataFileWriter::CloseQuietly() { (void)file_.Close(); }

// The key ranges after the first can be read ahead into files of their own when the bytes
// of a row do not depend on the rows before it: no LOB file numbered through the table, no
// COMMIT after every so many rows.
bool DataFileWriter::ReadsRangesAhead() const {
  if (out_.commitEvery != 0 || packLobs_) return false;
  for (const ColumnPlan& plan : plans_) {
    if (plan.lob && !plan.lobText && !plan.binaryInline && !plan.lobInline) return false;
  }
  return true;
}

// The fetch failed between rows: the whole rows formed so far still reach the file.
// row counts the rows of the result from 1.
int DataFileWriter::FetchFailed(long row) {
  Console& console = ctx_.console;
  console.Progress("Failed");
  const OdbcSource& source = ctx_.source;
  if (source.truncatedColumn >= 0 && static_cast<size_t>(source.truncatedColumn) < source.columns.size()) {
    const ColumnDesc& c = source.columns[static_cast<size_t>(source.truncatedColumn)];
    console.ReportError(source.ErrorText() +
                        Format("\nThe value of column %s in row %s does not fit its %lu bytes",
                               OneLine(c.name).c_str(), RowText(row).c_str(),
                               static_cast<unsigned long>(c.buffer.size() - 1)));
  } else {
    console.ReportError(source.ErrorText());
  }
  WriteColumnTrace(ctx_);
  if (file_.Write(out_.data, out_.pending) == 0 && file_.Close() == 0) out_.rowsWritten = ctx_.job.counts.rowsExported;
  CloseQuietly();
  ctx_.job.counts.rowsExported = out_.rowsWritten;
  return -1;
}

// A value could not be written: the file keeps the whole rows before the failed one.
int DataFileWriter::EndedAfterFailure(Status status) {
  if ((status == Status::kLobFailed || status == Status::kValueRefused) &&
      file_.Write(out_.data, out_.rowStart) == 0 && file_.Close() == 0) {
    out_.rowsWritten = ctx_.job.counts.rowsExported;
  }
  CloseQuietly();
  ctx_.job.counts.rowsExported = out_.rowsWritten;
  ctx_.job.counts.timestamp = std::time(nullptr);
  ctx_.facts.NoteTimestamp(ctx_.job.counts.timestamp);
  return -1;
}

int DataFileWriter::Run() {
  const RunOptions& options = ctx_.options;
  Console& console = ctx_.console;
  TableCounters& counts = ctx_.job.counts;

  const bool range = firstFailed_ != nullptr;
  if (!range) console.Progress("\nExporting rows...");
  // A table that fails before its first row reports no rows, not the previous table's.
  counts.rowsExported = 0;
  counts.nonFiniteNulls = 0;
  packLobs_ = options.PacksLobs(ctx_.job.format);
  const FormatEncoder& encoder = EncoderFor(ctx_.job.format);
  std::string path = DataFilePath();
  if (encoder.checkTable != nullptr && encoder.checkTable(ctx_) != 0) return -1;
  (void)MakeDirectory(options.outDir);
  if ((range ? file_.CreateTemporary(options.outDir) : file_.CreateAside(path)) != 0) {
    int err = errno;
    console.Progress("Failed");
    console.ReportOsError("Creating text file", err, path);
    return -1;
  }
  // Rows are written in blocks: what a write took is in the file, so that a table that fails
  // reports the rows that reached it.
  file_.Unbuffered();
  out_.data = rows_.data.get();
  out_.size = rows_.size;
  out_.valueReserve = rows_.valueReserve;
  out_.rowHead = rows_.rowHead;
  out_.rowsDone = &counts.rowsExported;
  out_.ctx = &ctx_;
  out_.file = &file_;
  out_.path = path;
  PlanColumns(encoder);
  KeyRanges* ranges = range ? nullptr : ctx_.job.ranges;
  if (ranges != nullptr) ranges->Begin(ReadsRangesAhead(), rows_);

  out_.pending = 0;
  out_.rowStart = 0;
  counts.rowsExported = 0;
  out_.rowsWritten = 0;
  counts.nonFiniteNulls = 0;
  long skipped = 0;
  out_.commitPending = false;
  counts.startTime = std::time(nullptr);
  // On a terminal the row count shows live; the loop itself only compares a counter.
  long liveDue = console.live().Begin(options.rowCount);

  for (;;) {
    SQLRETURN rc = ctx_.source.Fetch();
    if (rc == SQL_NO_DATA) {
      // A table read in key ranges goes on with the next range, in key order.
      const int next = ranges != nullptr ? ranges->Next() : 0;
      if (next > 0) continue;
      if (next < 0) return FetchFailed(skipped + counts.rowsExported + 1);
      break;
    }
    if (rc != SQL_SUCCESS) return FetchFailed(skipped + counts.rowsExported + 1);
    if (range && firstFailed_->load(std::memory_order_relaxed) < rangeIndex_) {
      CloseQuietly();
      return 1;
    }
    if (skipped + 1 < options.startRow) {
      ++skipped;
      continue;
    }
    if (options.rowCount != -1 && counts.rowsExported == options.rowCount) break;
    rowNumber_ = skipped + counts.rowsExported + 1;
    Status status = WriteRow();
    if (status != Status::kOk) return EndedAfterFailure(status);
    ++counts.rowsExported;
    if (counts.rowsExported >= liveDue) liveDue = console.live().Tick(counts.rowsExported);
    out_.rowStart = out_.pending;
    // Whole rows go out in blocks of a few megabytes: the buffer keeps its room for the
    // widest rows, but only its first blocks are ever touched, and they stay in the cache.
    if (out_.pending >= kWriteBlock) {
      if (out_.Flush() != 0) return EndedAfterFailure(Status::kWriteFailed);
    }
  }

  if (range) {
    // The rows stay in the unnamed file until the writer of the table appends them.
    if (out_.Flush() != 0) {
      CloseQuietly();
      return -1;
    }
    if (file_.Flush() != 0) {
      const int err = errno;
      console.Progress("Failed");
      console.ReportOsError("Writing to the text file", err, path);
      CloseQuietly();
      return -1;
    }
    return 0;
  }
  if (ranges != nullptr && ranges->readsAhead()) {
    // The ranges read ahead follow the first, in key order.
    if (out_.Flush() != 0) return EndedAfterFailure(Status::kWriteFailed);
    const int appended = ranges->AppendRanges(file_, path);
    out_.rowsWritten = counts.rowsExported;
    if (appended != 0) {
      CloseQuietly();
      return -1;
    }
  }
  // The last rows since a COMMIT get one of their own.
  if (out_.commitEvery != 0 && counts.rowsExported != 0 && !out_.commitPending) {
    std::string commit = "COMMIT" + options.statementTerminator;
    if (Append(commit.data(), commit.size()) != Status::kOk) {
      CloseQuietly();
      counts.rowsExported = out_.rowsWritten;
      return -1;
    }
  }
  if (out_.Flush() != 0) {
    CloseQuietly();
    counts.rowsExported = out_.rowsWritten;
    return -1;
  }
  if (lobPack_.Close(ctx_) != 0) {
    CloseQuietly();
    counts.rowsExported = out_.rowsWritten;
    return -1;
  }
  if (file_.Close() != 0) {
    int err = errno;
    counts.rowsExported = out_.rowsWritten;
    console.Progress("Failed");
    console.ReportOsError("Writing to the text file", err, path);
    return -1;
  }
  counts.timestamp = std::time(nullptr);
  ctx_.facts.NoteTimestamp(counts.timestamp);
  console.Progress(Format("Ok (%ld rows exported)", counts.rowsExported));
  if (counts.nonFiniteNulls != 0) {
    console.Progress(Format("\n%ld infinite or NaN values written as NULL ([data] nonfinite=null)", counts.nonFiniteNulls));
  }
  return 0;
}

}  // namespace

int RowOutput::Flush() {
  if (pending == 0) return 0;
  size_t count = pending;
  pending = 0;
  rowStart = 0;
  if (WriteBlock(*ctx, *file, data, count, "Writing to the text file", path) != 0) return -1;
  rowsWritten = ctx->job.counts.rowsExported;
  return 0;
}

ValueStatus RowOutput::Put(char* start, char* end, bool apart, bool lobText) {
  size_t written = static_cast<size_t>(end - start);
  const char* context = lobText ? kLobWriteContext : "Writing to the text file";
  if (apart) return WriteBlock(*ctx, *file, start, written, context) == 0 ? ValueStatus::kOk : ValueStatus::kLobFailed;
  pending += written;
  if (lobText) {
    pending = 0;
    rowStart = 0;
    if (WriteBlock(*ctx, *file, data, written, context) != 0) return ValueStatus::kLobFailed;
  }
  return ValueStatus::kOk;
}

int WriteBlock(TableRun& ctx, OutputFile& file, const char* bytes, size_t count, const char* context,
               const std::string& path) {
  if (file.Write(bytes, count) == 0) return 0;
  int err = errno;
  ctx.console.Progress("Failed");
  if (path.empty()) {
    ctx.console.ReportError(ctx.console.OsErrorText(context, err));
  } else {
    ctx.console.ReportOsError(context, err, path);
  }
  return -1;
}

int PrepareRowBuffer(TableRun& ctx, RowBuffer& rows) {
  const RunOptions& options = ctx.options;
  OdbcSource& source = ctx.source;
  LoaderFacts& facts = ctx.job.loader;

  // Where the target's loader needs it, floats are formatted here, with a text that reads back
  // as the same number: a driver's text may have fewer digits than the value needs.
  const ValueEscapes* escapes = options.Target().values;
  const bool exactFloats = escapes != nullptr && escapes->exactFloats;
  source.exactFloats = exactFloats;
  SQLRETURN rc = source.BindColumns(options.excludeColumns ? &*options.excludeColumns : nullptr,
                                    !options.odbcFloatConversion || exactFloats);
  if (rc != SQL_SUCCESS) {
    ctx.console.ReportError(source.ErrorText());
    return -1;
  }

  uint64_t width = 0;
  bool widthOverflow = false;
  short lastColumn = 0;
  short lastNonLobColumn = 0;
  for (int i = 0; i < source.columnCount; ++i) {
    const ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    short position = static_cast<short>(i + 1);
    if (!column.isLob) {
      widthOverflow |= !AddChecked(width, column.bufferLength);
      lastNonLobColumn = position;
    }
    if (options.Target().readsNullCharColumns) {
      bool fixed = ctx.job.format == kFormatFix || ctx.job.format == kFormatAuto;
      if (fixed && column.nullable == SQL_NO_NULLS && (column.sqlType == SQL_CHAR || column.sqlType == SQL_WCHAR) &&
          !facts.decodeNullChar && DecodeNullCharSetting(ctx.settings)) {
        facts.decodeNullCharDirect = true;
        facts.decodeNullChar = true;
      }
      bool longText = column.sqlType == SQL_VARCHAR ||
                      (column.sqlType == SQL_LONGVARCHAR && column.columnSize < kOracleLongVarcharLimit);
      if (longText && column.columnSize > kOracleLongVarcharWidth) facts.longVarcharSeen = true;
    }
    lastColumn = position;
  }
  ctx.job.table.lastColumn = lastColumn;
  ctx.job.table.lastNonLobColumn = lastNonLobColumn;
  if (lastColumn == 0) {
    // Rows without a value would be empty lines or INSERT heads without an end.
    ctx.console.ReportError("All columns of the result set are excluded");
    return -1;
  }
  facts.rowBufferSize = static_cast<unsigned long>(width);
  if (options.ddlOnly) return 0;

  uint64_t columnCount = static_cast<uint64_t>(source.columnCount);
  widthOverflow |= !MulChecked(width, 2) || !AddChecked(width, columnCount + 1);
  // The format's room: the head of every row and what its values take beyond their width.
  const FormatEncoder& encoder = EncoderFor(ctx.job.format);
  rows.rowHead.clear();
  rows.valueReserve = encoder.valueReserve;
  if (encoder.rowHead != nullptr) {
    rows.rowHead = encoder.rowHead(ctx);
    widthOverflow |= !AddChecked(width, rows.rowHead.size()) ||
                     !AddChecked(width, columnCount * encoder.roomPerColumn);
  }
  if (widthOverflow || !AllocateRowBuffer(options.prefetchRows, width, rows)) {
    ctx.console.ReportError(ctx.console.OsErrorText("Data buffer allocation failed.", ENOMEM));
    ctx.console.PrintResponse("Possibly row prefetch count is very large.");
    return -1;
  }
  facts.rowBufferSize = static_cast<unsigned long>(rows.size);
  return 0;
}

int ExportRows(TableRun& ctx, RowBuffer& rows) {
  DataFileWriter writer(ctx, rows);
  return writer.Run();
}

namespace {
constexpr char kRowMark = '\x1e';
}  // namespace

std::string RangeRowMark(long row) { return kRowMark + std::to_string(row) + kRowMark; }

void CompleteRangeRows(std::string& text, long rowsBefore) {
  for (size_t at = text.find(kRowMark); at != std::string::npos; at = text.find(kRowMark, at)) {
    const size_t end = text.find(kRowMark, at + 1);
    if (end == std::string::npos) break;
    const long row = std::strtol(text.c_str() + at + 1, nullptr, 10);
    const std::string number = std::to_string(rowsBefore + row);
    text.replace(at, end + 1 - at, number);
    at += number.size();
  }
}

int ExportRangeRows(TableRun& ctx, RowBuffer& rows, size_t bufferSize, OutputFile& part,
                    const std::atomic<size_t>& firstFailed, size_t index) {
  if (!AllocateRowBuffer(1, bufferSize, rows)) {
    ctx.console.ReportError(ctx.console.OsErrorText("Data buffer allocation failed.", ENOMEM));
    return -1;
  }
  DataFileWriter writer(ctx, rows, part, firstFailed, index);
  return writer.Run();
}

}  // namespace tavro
