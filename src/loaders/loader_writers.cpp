/*
 * Picks the writer entry for a target and turns raw values into text that the batch interpreter or
 * a POSIX shell reads back as intended. LoaderContext's Arg, PathArg and Program branch on
 * posix(), and only the shell side passes paths through MapPath. WriteSideFile puts a loader's
 * side file on disk and notes a failure in the context, where WriteLoaderFiles picks it up after
 * writing both command files.
 */
#include "loaders/loader_writers.h"

#include <cerrno>

#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"

namespace tavro {

const LoaderWriters* LoaderWritersFor(DbmsKind target) {
  switch (target) {
    case kDbmsDb2:
      return &kDb2Writers;
    case kDbmsOracle:
      return &kOracleWriters;
    case kDbmsSqlServer:
      return &kSqlServerWriters;
    case kDbmsSybase:
      return &kSybaseWriters;
    case kDbmsMySql:
      return &kMySqlWriters;
    case kDbmsPostgres:
      return &kPostgresWriters;
    default:
      // WriteLoaderFiles takes null as "no target": it writes nothing and returns 0.
      return nullptr;
  }
}

// One pass with a single flag: a&b "c&d" 5% becomes a^&b "c&d" 5%%. The percent sign is doubled
// inside quotes too, because cmd expands variables there as well.
std::string CommandText(std::string_view raw) {
  // Whatever the text holds, it stays on its line of the batch file.
  const std::string flat = OneLine(raw);
  const std::string_view text = flat;
  std::string out;
  out.reserve(text.size());
  bool quoted = false;  // inside a double-quoted part, where only "%" and '"' are special
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      out += "%%";
    } else if (c == '"') {
      // A quote without its partner would leave the rest of the line quoted: write it escaped.
      if (!quoted && text.find('"', i + 1) == std::string_view::npos) {
        out += "^\"";
      } else {
        // An opening quote gets here only if a later one exists, so quoted is false again when the
        // loop ends.
        quoted = !quoted;
        out += c;
      }
    } else {
      if (!quoted && std::string_view("&|<>^").find(c) != std::string_view::npos) out += '^';
      out += c;
    }
  }
  return out;
}

std::string ShellWord(std::string_view text) {
  // Empty text must come out as '', or the word would vanish from the command line.
  bool plain = !text.empty();
  for (char c : text) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!safe && std::string_view("_-.,/:=@+").find(c) == std::string_view::npos) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(text);
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

std::string LoaderContext::Arg(std::string_view text) const {
  return posix() ? ShellWord(text) : CommandText(text);
}

std::string LoaderContext::PathArg(std::string_view path) const {
  return posix() ? ShellWord(MapPath(path)) : CommandText(path);
}

std::string LoaderContext::Program(const std::string& bin, const char* windowsName, const char* linuxName) const {
  if (posix()) return ShellWord(MapPath(bin) + linuxName);
  const std::string program = bin + windowsName;
  // A path with a blank (C:\Program Files\...) is one word only inside double quotes.
  if (program.find_first_of(" \t,;=") != std::string::npos && program.find('"') == std::string::npos) {
    return "\"" + DoubleChar(OneLine(program), '%') + "\"";
  }
  return CommandText(program);
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // A "\r\n" already in the text would become "\r\r\n", so callers pass bare "\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string QuotedFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    out += c;
    if (c == '\'') out += c;
  }
  return out;
}

int WriteSideFile(const LoaderContext& ctx, const std::string& text,
                  const char* createContext, const char* writeContext) {
  // The shell script's pass skips the file that the batch pass already tried, and counts as
  // success.
  if (!ctx.writeSideFiles) return 0;
  Console& console = ctx.run.console;
  OutputFile file;
  const std::string path = ctx.options().outDir + ctx.loaderFile();
  if (file.CreateAside(path) != 0) {
    // Saved first, since later calls may overwrite errno.
    int err = errno;
    console.ReportOsError(createContext, err, path);
    ctx.fileFailed = true;
    return -1;
  }
  int rc = file.Write(WithCrLf(text));
  if (rc == 0) rc = file.Close();
  if (rc != 0) {
    int err = errno;
    console.ReportOsError(writeContext, err, path);
    ctx.fileFailed = true;
    return -1;
  }
  return 0;
}

}  // namespace tavro
