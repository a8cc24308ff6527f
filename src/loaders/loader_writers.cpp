#include "loaders/loader_writers.h"

#include <cerrno>

#include "core/files.h"
#include "core/kinds.h"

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
    default:
      return nullptr;
  }
}

std::string CommandText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '%') out += c;
  }
  return out;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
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

int WriteSideFile(const LoaderContext& ctx, const char* extension, const std::string& text,
                  const char* createContext, const char* writeContext) {
  Console& console = ctx.run.console;
  OutputFile file;
  if (file.Create(ctx.options().outDir + ctx.base() + extension) != 0) {
    int err = errno;
    console.ReportError(console.OsErrorText(createContext, err));
    return -1;
  }
  int rc = file.Write(WithCrLf(text));
  if (rc == 0) rc = file.Close();
  if (rc != 0) {
    int err = errno;
    console.ReportError(console.OsErrorText(writeContext, err));
    return -1;
  }
  return 0;
}

}  // namespace tavro
