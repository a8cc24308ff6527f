#include "options/option_values.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/files.h"
#include "core/text.h"

namespace tavro {

namespace {

constexpr const char* kTargets[] = {"DB2", "ORA", "Oracle", "MSSQL", "Sybase", "MySQL", "PG", "PostgreSQL"};
constexpr const char* kFormats[] = {"CSV", "FIX", "TAB", "AUTO", "INS"};
constexpr const char* kNonFinite[] = {"fail", "null"};
constexpr const char* kCharAccepts = "one character, or 0x followed by one or two hexadecimal digits";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A whole number of at least `least`, digits only, that fits a long.
bool IsCount(const std::string& text, long least) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  errno = 0;
  long value = std::strtol(text.c_str(), nullptr, 10);
  return errno != ERANGE && value >= least;
}

// One character, or "0x" and one or two hexadecimal digits (what ParseCharOption reads whole).
bool IsCharText(const std::string& text) {
  if (text.size() == 1) return true;
  if (text.size() < 3 || text.size() > 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  for (size_t i = 2; i < text.size(); ++i) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

template <size_t N>
bool IsWord(const std::string& text, const char* const (&words)[N]) {
  for (const char* w : words) {
    if (EqualsNoCase(text, w)) return true;
  }
  return false;
}

template <size_t N>
std::string WordList(const char* const (&words)[N]) {
  std::string out;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) out += i + 1 == N ? " or " : ", ";
    out += words[i];
  }
  return out;
}

struct ValueRule {
  const char* option;
  const char* section;  // nullptr: no settings key
  const char* key;
  size_t keyBuffer;
  bool (*accepts)(const std::string&);
  std::string (*describe)();
};

bool TargetOk(const std::string& v) { return IsWord(v, kTargets); }
bool FormatOk(const std::string& v) { return IsWord(v, kFormats); }
bool NonFiniteOk(const std::string& v) { return IsWord(v, kNonFinite); }
bool StartRowOk(const std::string& v) { return IsCount(v, 1); }
bool CountOk(const std::string& v) { return IsCount(v, 0); }
bool StreamsOk(const std::string& v) { return IsCount(v, 1) && std::strtol(v.c_str(), nullptr, 10) <= kMaxStreams; }

std::string TargetText() { return "one of " + WordList(kTargets) + " (in any case)"; }
std::string FormatText() { return "one of " + WordList(kFormats) + " (in any case)"; }
std::string NonFiniteText() { return WordList(kNonFinite) + " (in any case)"; }
std::string StartRowText() { return "a whole number, 1 or more"; }
std::string CountText() { return "a whole number, 0 or more"; }
std::string CharText() { return kCharAccepts; }
std::string StreamsText() { return Format("a whole number from 1 to %ld", kMaxStreams); }

const ValueRule kRules[] = {
    {"/TARGET", "common", "target", kTextKeyBuffer, TargetOk, TargetText},
    {"/OF", "common", "outformat", kTextKeyBuffer, FormatOk, FormatText},
    {"/SROW", nullptr, nullptr, 0, StartRowOk, StartRowText},
    {"/CNROWS", nullptr, nullptr, 0, CountOk, CountText},
    {"/CDEL", "data", "column_delimiter", kTextKeyBuffer, IsCharText, CharText},
    {"/DECPT", "data", "decimal_point", kTextKeyBuffer, IsCharText, CharText},
    {"/STDEL", "ddl", "statement_delimiter", kTextKeyBuffer, IsCharText, CharText},
    {"/R", "common", "prefetchrows", kShortKeyBuffer, CountOk, CountText},
    {"/PAR", "common", "parallel", kShortKeyBuffer, StreamsOk, StreamsText},
    {"/SPLIT", "data", "split", kShortKeyBuffer, StreamsOk, StreamsText},
    {"/PART", nullptr, nullptr, 0, StreamsOk, StreamsText},
    {nullptr, "ddl", "insert_commit_count", kShortKeyBuffer, CountOk, CountText},
    {nullptr, "data", "nonfinite", kShortKeyBuffer, NonFiniteOk, NonFiniteText},
};

// Restores the terminal when the password prompt is interrupted, then ends as the signal would.
termios gSavedTerminal;
volatile sig_atomic_t gTerminalSaved = 0;

void RestoreTerminalAndExit(int signal) {
  if (gTerminalSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// One line from the terminal with echo off; the prompt and the line break after the answer
// go to the terminal's own output, never into the console transcript or the log.
std::string AskPassword() {
  std::FILE* tty = std::fopen("/dev/tty", "w");
  std::FILE* out = tty != nullptr ? tty : stderr;
  // The console's last line (the copyright) is not ended yet: the prompt takes a line of its own.
  std::fputs("\nPassword: ", out);
  std::fflush(out);
  termios saved;
  bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
  void (*oldInt)(int) = SIG_DFL;
  void (*oldTerm)(int) = SIG_DFL;
  if (quiet) {
    gSavedTerminal = saved;
    gTerminalSaved = 1;
    oldInt = std::signal(SIGINT, RestoreTerminalAndExit);
    oldTerm = std::signal(SIGTERM, RestoreTerminalAndExit);
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ICANON;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  std::string password;
  char c;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (c != '\r') password.push_back(c);
  }
  if (quiet) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    gTerminalSaved = 0;
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
  }
  // The answer is not echoed: on a console of its own the next message ends the prompt's line,
  // otherwise (the console goes to a file or pipe) the line is ended here.
  if (isatty(STDOUT_FILENO) != 1) std::fputs("\n", out);
  std::fflush(out);
  if (tty != nullptr) std::fclose(tty);
  return password;
}

bool IsDirectoryOrAbsent(const std::string& dir, int& err) {
  struct stat st;
  if (stat(MapPath(dir).c_str(), &st) == 0) {
    err = ENOTDIR;
    return S_ISDIR(st.st_mode);
  }
  err = errno;
  // A missing directory is made later; one below a file never can be.
  return err != ENOTDIR;
}

}  // namespace

int CheckOptionValues(const CmdLine& cmdLine, const Settings& settings, Console& console) {
  for (const ValueRule& rule : kRules) {
    const std::string* option = rule.option != nullptr ? cmdLine.Value(rule.option) : nullptr;
    if (option != nullptr) {
      if (option->empty() || rule.accepts(*option)) continue;
      console.ReportError(Format("Parameter %s=%s is not valid: the value must be %s.", rule.option,
                                 option->c_str(), rule.describe().c_str()));
      return -1;
    }
    if (rule.section == nullptr) continue;
    std::string value = settings.Read(rule.section, rule.key, rule.keyBuffer);
    if (value.empty() || rule.accepts(value)) continue;
    console.ReportError(Format("Setting [%s] %s=%s in tavro.ini is not valid: the value must be %s.", rule.section,
                               rule.key, value.c_str(), rule.describe().c_str()));
    return -1;
  }
  return 0;
}

std::string ResolvePassword(const CmdLine& cmdLine, const Settings& settings) {
  const std::string* option = cmdLine.Value("/P");
  if (option != nullptr && !option->empty()) return *option;
  if (option != nullptr && isatty(STDIN_FILENO) == 1) return AskPassword();
  if (const char* env = std::getenv(kPasswordVariable); env != nullptr && *env != '\0') return env;
  if (option == nullptr) return settings.Read("common", "pwd");
  return std::string();
}

int CheckOutputDirectories(RunOptions& options, Console& console) {
  const struct {
    std::string* dir;
    const char* what;
  } dirs[] = {{&options.outDir, "output directory"}, {&options.lobDir, "LOB directory"}};
  // The default LOB directory is made only when a table has LOB files to write: a file of
  // that name fails only such a table, as it always did.
  const bool defaultLobDir = options.lobDir == WithSeparator(options.outDir + "lobs");
  for (const auto& d : dirs) {
    int err = 0;
    if (d.dir == &options.lobDir && defaultLobDir) continue;
    if (d.dir->empty() || IsDirectoryOrAbsent(*d.dir, err)) continue;
    std::string shown = ShownPath(*d.dir);
    if (shown.size() > 1) shown.pop_back();  // as the user wrote it, without the separator added
    // The log cannot be made in an output directory that is a file: it goes to the current one.
    if (d.dir == &options.outDir) options.outDir.clear();
    console.ReportError(console.OsErrorText(Format("The %s is not a directory", d.what), err) + shown);
    return -1;
  }
  return 0;
}

std::string WithSeparator(std::string dir) {
  if (dir.empty()) return dir;
  const bool slashesOnly = dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos;
  const char separator = slashesOnly ? '/' : '\\';
  if (dir.back() != separator) dir += separator;
  return dir;
}

}  // namespace tavro
