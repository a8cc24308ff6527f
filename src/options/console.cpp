#include "options/console.h"

#include <cstdio>
#include <unistd.h>

#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"

namespace tavro {

namespace {

// The texts the calling thread holds back, when it exports a table beside others.
thread_local Console::Capture* tCapture = nullptr;

}  // namespace

void Console::CaptureThread(Capture* capture) { tCapture = capture; }

void Console::Emit(const Capture& capture) {
  if (!capture.console.empty()) Print(capture.console);
  if (!capture.log.empty()) LogText(capture.log);
}

const std::string& Console::OsErrorText(const std::string& context, int errorCode) {
  if (tCapture != nullptr) {
    thread_local OsError own;
    return own.Text(context, errorCode);
  }
  return osError_.Text(context, errorCode);
}

LiveProgress& Console::live() {
  if (tCapture != nullptr) {
    thread_local LiveProgress quiet(false);
    return quiet;
  }
  return live_;
}

Console::Console(const RunOptions& options) : options_(options), live_(isatty(STDOUT_FILENO) == 1) {}

Console::~Console() { live_.Clear(); }

void Console::Print(const std::string& text) {
  if (tCapture != nullptr) {
    tCapture->console += text;
    return;
  }
  if (live_.terminal()) {
    live_.Clear();
    live_.NoteText(text);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Console::Progress(const std::string& text) {
  Print(text);
  LogText(text);
}

void Console::LogText(const std::string& text) {
  if (tCapture != nullptr) {
    tCapture->log += text;
    return;
  }
  if (!log_.isOpen()) {
    // The log lives in the output directory: made (with its parents) before the first open,
    // so that the log holds the run from its first line.
    if (!directoryTried_) {
      directoryTried_ = true;
      if (MakeDirectories(options_.outDir) != 0) {
        int err = errno;
        std::string context = Format("Creating output directory %s", options_.outDir.c_str());
        Print(Format("\n\nError: %s\n", OsErrorText(context, err).c_str()));
      }
    }
    std::string path = options_.LogPath();
    if (log_.Create(path) != 0) {
      // Told once; later texts try again quietly.
      int err = errno;
      // A log made later misses these lines: it is not whole.
      if (logWriteError_ == 0) logWriteError_ = err;
      if (!openFailureShown_) {
        openFailureShown_ = true;
        std::string context = Format("Creating log file %s", path.c_str());
        Print(Format("\n\nError: %s\n", OsErrorText(context, err).c_str()));
      }
      return;
    }
    std::string header = Format("%s - %s", kProductName, kProductDescription);
    header += Format("\n\nDatasource alias: %s", options_.dataSource.c_str());
    if (!options_.targetName.empty()) header += Format("\nTarget database: %s", options_.targetName.c_str());
    if (log_.Write(header) != 0 && logWriteError_ == 0) logWriteError_ = errno;
  }
  if (log_.Write(text) != 0 && logWriteError_ == 0) logWriteError_ = errno;
  // On disk at once: a run that is interrupted or killed leaves a log of what it did.
  if (log_.Flush() != 0 && logWriteError_ == 0) logWriteError_ = errno;
}

void Console::TraceText(const std::string& text) {
  if (!options_.trace) return;
  LogText(text);
  if (tCapture == nullptr) log_.Flush();
}

void Console::ReportError(const std::string& text) {
  Progress("\n\nError: " + text + "\n");
}

void Console::ReportOsError(const std::string& context, int errorCode, const std::string& path) {
  ReportError(OsErrorText(context, errorCode) + ShownPath(path));
}

void Console::PrintResponse(const std::string& text) { Print("Response: " + text + "\n"); }

int Console::CloseLog() {
  if (!log_.isOpen()) return logWriteError_ != 0 ? -1 : 0;
  if (log_.Close() != 0 && logWriteError_ == 0) logWriteError_ = errno;
  return logWriteError_ != 0 ? -1 : 0;
}

std::string Console::LogFailureText() {
  std::string context = Format("Writing the log file %s", options_.LogPath().c_str());
  return OsErrorText(context, logWriteError_);
}

}  // namespace tavro
