// A table read in key ranges (/SPLIT=n): a single-column integer primary key (or unique
// key) is cut into n ranges between its smallest and largest value; the first range is read
// by the table's own export statement, the others are executed at once, each on a connection
// of its own. Each of those ranges is read ahead on its own thread into an unnamed file of
// the output directory, and the data file writer appends them in key order after the
// first, so that the data file and the row count are those of one stream in key order. A
// table whose LOB values go to LOB files (numbered through the table) or whose INSERT file
// commits every so many rows is read range after range by the writer itself instead. With
// /PART=k only range k is read, on the run's connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "export/data_file.h"
#include "source/run_context.h"

namespace tavro {

class KeyRanges {
 public:
  explicit KeyRanges(TableRun& ctx);
  // Gives back a statement read from another connection, then closes those connections.
  ~KeyRanges();
  KeyRanges(const KeyRanges&) = delete;
  KeyRanges& operator=(const KeyRanges&) = delete;

  // Before the export statement: finds the key and its bounds and sets the job's range
  // clause (for a split table one that reads no row: the statement then only describes the
  // columns), and opens the other ranges' connections. A table that cannot be split is read
  // in one stream, with a log line saying why.
  void Plan();
  // After the export statement ran (its text in the job) to describe the columns: executes
  // the ranges after the first on their connections (opened by Plan), then the first on
  // the table's own. Sets the job's ranges when there are any. -1 after reporting a failure.
  [[nodiscard]] int Start();
  // The writer has bound the columns and is about to read the first range: with ahead, the
  // other ranges are read ahead into files of their own from here on, each with a row
  // buffer like rows; without it they wait for Next.
  void Begin(bool ahead, const RowBuffer& rows);
  bool readsAhead() const { return ahead_; }
  // A /PART run, after its rows: a numeric without precision gets its target type from the
  // digits of the whole table's values, not of the part's, so that every part writes the
  // same scripts.
  void CountDigitsOfWholeTable();
  // The table failed: ranges read ahead stop at their next row.
  void Stop() { firstFailed_ = 0; }
  // The writer is at the end of a range: 1 when the export cursor reads the next range now,
  // 0 when none is left (always when the ranges are read ahead), -1 when the next range
  // failed (the source's error text says why).
  int Next();
  // After the first range, when the ranges are read ahead: appends each range's rows to file
  // in key order, adding them to the table's rows. -1 after reporting why a range failed
  // (file then holds the ranges before it).
  int AppendRanges(OutputFile& file, const std::string& path);

 private:
  struct Range;
  void OneStream(const std::string& why);
  // Opens the connections of the ranges after the first, each on its thread, where they
  // wait for the statement.
  void Connect();
  void TellStatement(const std::string& statement);
  void ReadAhead(Range& range, size_t index);
  void NoteFailure(size_t index);
  // Lets ranges waiting to be read go (ahead or not), once.
  void Release(bool ahead);

  TableRun& ctx_;
  std::string key_;                  // the key column as the statements name it
  std::vector<std::string> clauses_; // per range: what the export statement ends with
  std::vector<std::unique_ptr<Range>> ranges_;  // ranges 2..n
  size_t current_ = 0;               // the range the export cursor reads (from 0)
  bool ahead_ = false;               // the ranges are read ahead (Begin)
  bool released_ = false;
  std::promise<bool> go_;            // set once: true read ahead, false do not
  std::shared_future<bool> goTold_;
  std::promise<std::string> statement_;  // set once: the export statement, "" for none
  std::shared_future<std::string> statementTold_;
  bool statementSet_ = false;
  // The first range (from 0, the table's own) that failed: the ranges after it stop reading
  // ahead, those before it read on, so that the rows before the failure are whole.
  std::atomic<size_t> firstFailed_{SIZE_MAX};
  size_t bufferSize_ = 0;            // the row buffers of the ranges read ahead
  std::string rowHead_;
  long valueReserve_ = 0;
};

}  // namespace tavro
