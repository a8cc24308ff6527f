#include "options/console.h"

#include <cstdio>
#include <unistd.h>

#include "core/kinds.h"
#include "core/text.h"

namespace tavro {

Console::Console(const RunOptions& options) : options_(options), live_(isatty(STDOUT_FILENO) == 1) {}

Console::~Console() { live_.Clear(); }

void Console::Print(const std::string& text) {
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
  if (!log_.isOpen()) {
    std::string path = options_.outDir + options_.logName;
    if (log_.Create(path) != 0) {
      int err = errno;
      Print(Format("\n\nError: %s\n", OsErrorText("Creating log file", err).c_str()));
      return;
    }
    std::string header = Format("%s - %s", kProductName, kProductDescription);
    header += Format("\n\nDatasource alias: %s", options_.dataSource.c_str());
    if (!options_.targetName.empty()) header += Format("\nTarget database: %s", options_.targetName.c_str());
    (void)log_.Write(header);
  }
  (void)log_.Write(text);
}

void Console::TraceText(const std::string& text) {
  if (!options_.trace) return;
  LogText(text);
  log_.Flush();
}

void Console::ReportError(const std::string& text) {
  // text may be message itself: the block is built before message is overwritten.
  message = "\n\nError: " + text + "\n";
  Progress(message);
}

void Console::PrintResponse(const std::string& text) { Print("Response: " + text + "\n"); }

void Console::CloseLog() { (void)log_.Close(); }

}  // namespace tavro
