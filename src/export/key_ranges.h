// A table read in key ranges (/SPLIT=n): a single-column integer primary key (or unique
// key) is cut into n ranges between its smallest and largest value; the first range is read
// by the table's own export statement, the others are executed at once, each on a connection
// of its own, and the data file writer reads them in key order after the first, so that the
// data file, its LOB files and the row count are those of one stream in key order. With
// /PART=k only range k is read, on the run's connection.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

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
  // clause. A table that cannot be split is read in one stream, with a log line saying why.
  void Plan();
  // After the export statement ran (its text in the job): executes the ranges after the
  // first on connections of their own. Sets the job's ranges when there are any.
  void Start();
  // The writer is at the end of a range: 1 when the export cursor reads the next range now,
  // 0 when none is left, -1 when the next range failed (the source's error text says why).
  int Next();

 private:
  struct Range;
  void OneStream(const std::string& why);

  TableRun& ctx_;
  std::string key_;                  // the key column as the statements name it
  std::vector<std::string> clauses_; // per range: what the export statement ends with
  std::vector<std::unique_ptr<Range>> ranges_;  // ranges 2..n
  size_t current_ = 0;               // the range the export cursor reads (from 0)
};

}  // namespace tavro
