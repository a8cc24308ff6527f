/*
 * Shows a progress text that is rewritten in place on the terminal's current line. Begin starts a
 * step and returns the row count at which Tick is due; each Tick redraws if enough time has passed
 * and returns the next such count. All drawing rests on two shared numbers: the column where
 * ordinary output ended, kept by NoteText, and the length of the text now drawn after it. Other
 * output must therefore be preceded by Clear and reported to NoteText, as Console::Print does.
 */
#include "options/live_progress.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/text.h"

namespace tavro {

namespace {

using std::chrono::milliseconds;

// How often the text changes, and how often the clock is read for it.
constexpr milliseconds kRedrawInterval{250};
constexpr milliseconds kCheckLow{10};
constexpr milliseconds kCheckHigh{40};
constexpr long kMaxStep = 65536;
constexpr int kDefaultWidth = 80;

int TerminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultWidth;
}

void Write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void LiveProgress::SetTable(long index, long count) {
  tableIndex_ = index;
  tableCount_ = count;
}

long LiveProgress::Begin(long expected) {
  // Without a terminal the threshold is one that a row count does not reach in practice, so a
  // caller that compares against it skips Tick.
  if (!terminal_) return LONG_MAX;
  expected_ = expected;
  width_ = TerminalWidth();
  step_ = 16;
  start_ = Clock::now();
  lastCheck_ = start_;
  lastDraw_ = start_;
  if (tableCount_ > 1) {
    std::string position = Format(" table %ld of %ld", tableIndex_, tableCount_);
    if (column_ + static_cast<int>(position.size()) < width_) Draw(position);
  }
  return step_;
}

long LiveProgress::Tick(long rows) {
  Clock::time_point now = Clock::now();
  if (now - lastDraw_ >= kRedrawInterval) {
    double seconds = std::chrono::duration<double>(now - start_).count();
    Draw(Text(rows, seconds, width_));
    lastDraw_ = now;
  }
  // About one clock read every few tens of milliseconds, whatever the speed of the rows.
  Clock::duration sinceCheck = now - lastCheck_;
  // The step adapts to the speed: 16 rows done in 5 ms make the next step 32, while 16 rows taking
  // 50 ms make it 8.
  if (sinceCheck < kCheckLow && step_ < kMaxStep) {
    step_ *= 2;
  } else if (sinceCheck > kCheckHigh && step_ > 1) {
    step_ /= 2;
  }
  lastCheck_ = now;
  // Stops at LONG_MAX, since the sum could overflow a signed long.
  return rows > LONG_MAX - step_ ? LONG_MAX : rows + step_;
}

std::string LiveProgress::Text(long rows, double seconds, int width) const {
  long rate = seconds > 0 ? static_cast<long>(static_cast<double>(rows) / seconds) : 0;
  std::string count = Format(" %ld rows", rows);
  std::string detail = Format(" (%ld rows/s", rate);
  if (expected_ > 0) {
    long share = static_cast<long>(static_cast<double>(rows) * 100.0 / static_cast<double>(expected_));
    detail += Format(", %ld%%", share);
  }
  detail += ")";
  std::string position = tableCount_ > 1 ? Format(" - table %ld of %ld", tableIndex_, tableCount_) : "";
  // The text stays on the cursor's line: a wrapped line could not be erased in place.
  int room = width - column_ - 1;
  for (const std::string& text : {count + detail + position, count + detail, count}) {
    if (static_cast<int>(text.size()) <= room) return text;
  }
  return "";
}

void LiveProgress::Draw(const std::string& text) {
  std::string bytes(drawn_, '\b');
  bytes += text;
  // A shorter text must blank the old tail: going from 10 characters to 7 writes 3 spaces, then
  // steps back 3, so the cursor ends right after the text.
  if (text.size() < drawn_) {
    size_t pad = drawn_ - text.size();
    bytes.append(pad, ' ');
    bytes.append(pad, '\b');
  }
  drawn_ = text.size();
  Write(bytes);
}

void LiveProgress::Show(const std::string& text) {
  if (!terminal_) return;
  const int width = TerminalWidth();
  const int room = width - column_ - 1;
  if (room <= 4) return;
  if (static_cast<int>(text.size()) <= room) {
    Draw(text);
  } else {
    Draw(text.substr(0, static_cast<size_t>(room - 3)) + "...");
  }
}

void LiveProgress::Clear() {
  if (drawn_ == 0) return;
  std::string bytes(drawn_, '\b');
  bytes.append(drawn_, ' ');
  bytes.append(drawn_, '\b');
  drawn_ = 0;
  Write(bytes);
}

void LiveProgress::NoteText(const std::string& text) {
  size_t lineEnd = text.rfind('\n');
  if (lineEnd == std::string::npos) {
    column_ += static_cast<int>(text.size());
  } else {
    column_ = static_cast<int>(text.size() - lineEnd - 1);
  }
}

}  // namespace tavro
