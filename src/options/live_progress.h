// Live progress of a long step on a terminal: a count of rows and their rate that updates
// in place after the step's text, and the table position of a multi-table run. It writes
// to standard output only when that is a terminal, never to the log, and leaves no trace:
// the console erases it before its next text.
#pragma once

#include <chrono>
#include <climits>
#include <string>

namespace tavro {

class LiveProgress {
 public:
  // terminal: standard output is a terminal; otherwise every call does nothing.
  explicit LiveProgress(bool terminal) : terminal_(terminal) {}
  LiveProgress(const LiveProgress&) = delete;
  LiveProgress& operator=(const LiveProgress&) = delete;

  bool terminal() const { return terminal_; }

  // The table the run is on, index of count (from 1); shown while count is above 1.
  void SetTable(long index, long count);

  // Starts the live count of a step that goes on after the console's last text; expected
  // is the number of rows the step stops at (-1 when unknown). Returns the row count at
  // which Tick is due next: LONG_MAX when nothing is shown, so the caller's loop only
  // compares a counter.
  [[nodiscard]] long Begin(long expected);
  // rows done so far; returns the next due count. Reads the clock, and redraws a few
  // times a second.
  [[nodiscard]] long Tick(long rows);

  // Shows text as the live text (cut to the terminal's width), for a step that counts no
  // rows of its own: the tables a parallel run has in hand.
  void Show(const std::string& text);

  // Erases the live text, if any (the console calls it before it writes).
  void Clear();
  // The console's text as written, to know the column the live text starts in.
  void NoteText(const std::string& text);

  // The live text for a row count (without erasing), for a given time since Begin and
  // terminal width; "" when even the shortest form does not fit. Exposed for tests.
  std::string Text(long rows, double seconds, int width) const;

 private:
  using Clock = std::chrono::steady_clock;

  void Draw(const std::string& text);

  bool terminal_;
  long tableIndex_ = 0;
  long tableCount_ = 0;
  long expected_ = -1;
  int column_ = 0;      // column of the console's cursor before any live text
  int width_ = 0;       // terminal columns, 0 when unknown
  size_t drawn_ = 0;    // characters of live text on the screen
  long step_ = 16;      // rows between two clock reads
  Clock::time_point start_{};
  Clock::time_point lastCheck_{};
  Clock::time_point lastDraw_{};
};

}  // namespace tavro
