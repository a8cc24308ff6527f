#include "tables/table_list.h"

#include <cerrno>

#include "core/aside_files.h"
#include "core/kinds.h"
#include "core/text.h"

namespace tavro {

namespace {

constexpr const char* kDefaultListFile = "tavro.lst";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
// A list file is read whole; one larger than this is refused rather than read without end.
constexpr size_t kListFileLimit = size_t{64} << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A catalog row's table as the run names it: owner.name, or the name alone when the row
// has no owner.
std::string CatalogTableName(const TableCatalogRow& row) {
  if (row.ownerLength != SQL_NULL_DATA && row.owner[0] != '\0') {
    return Format("%s.%s", row.owner, row.name);
  }
  return row.name;
}

// The list file's header: the template, the program, the time (ctime ends with its own
// line break, so an empty line follows).
std::string ListFileHeader(const RunContext& ctx) {
  const std::string& spec = ctx.options.tableSpec ? *ctx.options.tableSpec : std::string();
  std::string header = Format(";List of tables by template: %s\n", spec.c_str());
  header += Format(";%s\n", kProductName);
  header += Format(";Timestamp: %s\n", CtimeText(ctx.run.runTimestamp).c_str());
  return header;
}

void ReportOsFailure(RunContext& ctx, const char* context, int err) {
  ctx.console.Progress("Failed");
  ctx.console.ReportError(ctx.console.OsErrorText(context, err));
}

}  // namespace

std::vector<std::string> SplitSpecItems(const std::string& spec) {
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos <= spec.size()) {
    size_t comma = spec.find(',', pos);
    size_t end = comma == std::string::npos ? spec.size() : comma;
    if (end > pos) items.push_back(spec.substr(pos, end - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
    while (pos < spec.size() && IsBlank(spec[pos])) ++pos;
  }
  return items;
}

bool ContainsTable(const NameList& tables, const std::string* owner, const std::string& name) {
  std::string wanted = owner != nullptr && !owner->empty() ? *owner + "." + name : name;
  for (const std::string& entry : tables.items()) {
    if (EqualsNoCase(entry, wanted)) return true;
  }
  return false;
}

void TableList::Append(RunContext& ctx, std::string text, Origin origin) {
  ctx.tables.Append(std::move(text));
  origins_.push_back(std::move(origin));
}

void TableList::Select(RunContext& ctx, const std::string& text) {
  TableState& t = ctx.table;
  t.currentTable = text;
  const Origin* origin = position_ < origins_.size() ? &origins_[position_] : nullptr;
  t.fromCatalog = origin != nullptr && origin->fromCatalog;
  t.catalogOwner = t.fromCatalog ? origin->owner : std::string();
  t.catalogName = t.fromCatalog ? origin->name : std::string();
}

void TableList::BuildTableList(RunContext& ctx) {
  ctx.table.currentTable.clear();
  origins_.clear();
  position_ = 0;
  if (ctx.options.tableSpec) {
    for (const std::string& item : SplitSpecItems(*ctx.options.tableSpec)) {
      if (AddTableItem(ctx, item) != 0) {
        // No table of this run is processed once one item failed.
        ctx.tables.Clear();
        origins_.clear();
        return;
      }
    }
  } else if (ReadTableListFile(ctx) != 0) {
    return;
  }
  if (const std::string* first = ctx.tables.First()) Select(ctx, *first);
}

int TableList::AddTableItem(RunContext& ctx, const std::string& item) {
  std::string templ = item;
  if (templ.find('%') == std::string::npos) {
    if (templ.find('*') == std::string::npos) {
      Append(ctx, item);
      return 0;
    }
    ReplaceChar(templ, '*', '%');
  }
  Console& console = ctx.console;
  OdbcSource& source = ctx.source;
  console.message = Format("\nRetrieving the list of tables (template %s)...", templ.c_str());
  console.Progress(console.message);

  TableCatalogRow row;
  SQLRETURN rc = source.QueryTables(templ, row);
  int count = 0;
  while (rc >= 0) {
    rc = source.FetchTable();
    if (rc == SQL_NO_DATA) {
      console.message = Format("Ok (%d tables)", count);
      console.Progress(console.message);
      return 0;
    }
    if (rc < 0) break;
    std::string name = CatalogTableName(row);
    if (source.sourceKind == kDbmsSqlServer && EqualsNoCase(name, "dbo.dtproperties")) continue;
    Origin origin;
    origin.fromCatalog = true;
    if (row.ownerLength != SQL_NULL_DATA) origin.owner = row.owner;
    origin.name = row.name;
    Append(ctx, std::move(name), std::move(origin));
    ++count;
  }
  console.Progress("Failed");
  console.ReportError(source.ErrorText());
  return -1;
}

int TableList::ReadTableListFile(RunContext& ctx) {
  if (!ctx.options.tableFileName) return -1;
  const std::string& fileName = *ctx.options.tableFileName;
  std::string path = ctx.options.outDir + (fileName.empty() ? kDefaultListFile : fileName);
  ctx.console.message = Format("\nReading the list of tables (%s)...", path.c_str());
  ctx.console.Progress(ctx.console.message);

  // The whole file at once, CR LF read as LF: a line of any length is one name.
  // Only a regular file, and a bounded one: a device, a FIFO or an endless file would hang.
  std::string text;
  if (ReadRegularTextFile(path, kListFileLimit, text) != 0) {
    int err = errno;
    if (err == ENOTSUP) {
      ctx.console.Progress("Failed");
      ctx.console.ReportError(Format("Reading the table list file\n%s is not a regular file", path.c_str()));
    } else {
      ReportOsFailure(ctx, "Reading the table list file", err);
    }
    return -1;
  }
  // A byte-order mark that an editor put before the first line is not part of a name.
  size_t pos = text.compare(0, sizeof kUtf8Bom - 1, kUtf8Bom) == 0 ? sizeof kUtf8Bom - 1 : 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    size_t start = pos;
    pos = eol + 1;
    while (start < eol && IsBlank(text[start])) ++start;
    if (start < eol && text[start] == ';') continue;
    // A lone carriage return also ends the name.
    size_t end = start;
    while (end < eol && text[end] != '\r') ++end;
    if (end > start) Append(ctx, text.substr(start, end - start));
  }
  return 0;
}

int TableList::SaveListEntry(RunContext& ctx) {
  if (!listFile_.isOpen()) {
    const std::string& fileName = *ctx.options.listFileName;
    std::string path = ctx.options.outDir + (fileName.empty() ? kDefaultListFile : fileName);
    ctx.console.message = Format("\nSaving the list of tables (%s)...", path.c_str());
    ctx.console.Progress(ctx.console.message);
    // Written aside: the list takes its name only when it is complete.
    if (listFile_.CreateAside(path) != 0) {
      ReportOsFailure(ctx, "Creating the table list file", errno);
      return -1;
    }
    if (listFile_.Write(ListFileHeader(ctx)) != 0) {
      ReportOsFailure(ctx, "Writing the table list file", errno);
      return -1;
    }
  }
  // One name per line: a line break inside a name would read back as the names of other tables.
  if (listFile_.Write(OneLine(ctx.table.currentTable) + "\n") != 0) {
    ReportOsFailure(ctx, "Writing the table list file", errno);
    return -1;
  }
  return 0;
}

void TableList::NextTable(RunContext& ctx) {
  TableState& t = ctx.table;
  t.outFilesName.clear();  // a name given with /OFN applies to the first table only
  t.primaryKeyColumns.clear();
  t.currentTable.clear();
  t.uniqueKeyColumns.Clear();
  t.lobCounter = 0;
  t.sourceOwner.clear();
  t.tableComment.clear();
  t.constraintsScriptWritten = false;
  t.indexScriptWritten = false;
  t.fromCatalog = false;
  t.catalogOwner.clear();
  t.catalogName.clear();
  ++position_;
  if (const std::string* next = ctx.tables.Next()) Select(ctx, *next);
}

int TableList::FinishListFile(RunContext& ctx, bool ok) {
  if (!listFile_.isOpen()) {
    DiscardTableFiles();
    return 0;
  }
  std::string failedPath;
  if (listFile_.Close() != 0 || (ok && CommitTableFiles(failedPath) != 0)) {
    int err = errno;
    DiscardTableFiles();
    ReportOsFailure(ctx, "Writing the table list file", err);
    return -1;
  }
  if (!ok) {
    // A list that misses names is not left to be read back.
    DiscardTableFiles();
    return 0;
  }
  ctx.console.Progress("Ok");
  return 0;
}

}  // namespace tavro
