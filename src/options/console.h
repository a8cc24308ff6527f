// The console and the log of the run. Every component reports through Console: progress
// lines, log-only texts, trace lines and error blocks. Texts are written unchanged, never
// used as formats.
#pragma once

#include <string>

#include "core/files.h"
#include "core/os_error.h"
#include "options/live_progress.h"
#include "options/run_options.h"

namespace tavro {

class Console {
 public:
  // The options name the log (LogPath) and fill its header; they must outlive this.
  explicit Console(const RunOptions& options);
  virtual ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Console, flushed, then the log.
  void Progress(const std::string& text);
  // Log only; opens the log (with its header) on first use.
  void LogText(const std::string& text);
  // Log only and flushed, when tracing.
  void TraceText(const std::string& text);
  // "\n\nError: %s\n" through Progress.
  void ReportError(const std::string& text);
  // ReportError of the OS error text of the context, followed by the path on a line of its own.
  void ReportOsError(const std::string& context, int errorCode, const std::string& path);
  // "Response: %s\n" on the console only.
  void PrintResponse(const std::string& text);
  // Console only, flushed (banner, usage, closing line).
  void Print(const std::string& text);

  // OS error text of errno (captured by the caller right after the failing call).
  const std::string& OsErrorText(const std::string& context, int errorCode);

  bool logOpen() const { return log_.isOpen(); }
  // The live progress of the long steps; it shows only on a terminal, and never for a
  // thread whose texts are held (Capture).
  LiveProgress& live();

  // The texts of a table exported beside others, held until the run shows that table's
  // block whole, in the order of the table list: what goes to the console and to the log.
  struct Capture {
    std::string console;
    std::string log;
  };
  // From here on the calling thread's texts go into capture instead (nullptr: written again).
  static void CaptureThread(Capture* capture);
  // Writes what a thread held: the console's texts, then the log's.
  void Emit(const Capture& capture);

  // Closes the log at the end of the run. Returns -1 when a write to the log or the close
  // failed, so the log is not whole; LogFailureText then says what failed.
  int CloseLog();
  // "Writing the log file <path>" with the OS message of the first failed log write.
  std::string LogFailureText();

 private:
  const RunOptions& options_;
  OsError osError_;
  OutputFile log_;
  LiveProgress live_;
  bool directoryTried_ = false;  // the output directory is made once, before the first open
  bool openFailureShown_ = false;
  int logWriteError_ = 0;        // errno of the first failed open or write of the log, 0 when none
};

}  // namespace tavro
