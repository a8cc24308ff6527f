#include "tables/table_list.h"

#include <cerrno>

#include "core/aside_files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "source/dbms_quirks.h"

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
  header += Format(";Timestamp: %s\n", CtimeText(ctx.facts.Timestamp()).c_str());
  return header;
}

// True when the driver cut a catalog field to its buffer (or could not say how long it was).
bool FieldWasCut(SQLLEN length) {
  return length != SQL_NULL_DATA && (length == SQL_NO_TOTAL || length >= kCatalogNameBuffer);
}

void ReportOsFailure(RunContext& ctx, const char* context, int err, const std::string& path) {
  ctx.console.Progress("Failed");
  ctx.console.ReportOsError(context, err, path);
}

// A LIKE pattern ("%" any text, "_" one character) against a text, both upper-cased.
bool LikeMatches(const char* text, const char* pattern) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '%') return LikeMatches(text, pattern + 1) || (*text != '\0' && LikeMatches(text + 1, pattern));
  if (*text == '\0') return false;
  return (*pattern == '_' || *pattern == *text) && LikeMatches(text + 1, pattern + 1);
}

// True when the template's owner part (before its first period) is the owner itself, not a
// pattern that happens to match it: "mysql.%" names the schema mysql, "%.%" does not.
bool NamesOwner(const std::string& templ, const char* owner) {
  const size_t dot = templ.find('.');
  if (dot == std::string::npos) return false;
  const std::string part = templ.substr(0, dot);
  if (part.find('%') != std::string::npos) return false;
  // An underscore is a pattern character too, but one that stands for itself in the names
  // of these schemas (performance_schema).
  return EqualsNoCase(part, owner);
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

void TableList::Select(const std::string& text) {
  ListedTable t;
  t.name = text;
  const Origin* origin = position_ < origins_.size() ? &origins_[position_] : nullptr;
  t.fromCatalog = origin != nullptr && origin->fromCatalog;
  t.catalogOwner = t.fromCatalog ? origin->owner : std::string();
  t.catalogName = t.fromCatalog ? origin->name : std::string();
  t.nameCut = origin != nullptr ? origin->nameCut : std::string();
  current_ = std::move(t);
}

std::vector<AheadTable> TableList::ListedTables(RunContext& ctx) const {
  std::vector<AheadTable> tables;
  const std::vector<std::string>& items = ctx.tables.items();
  for (size_t i = 0; i < items.size() && i < origins_.size(); ++i) {
    const Origin& o = origins_[i];
    if (!o.fromCatalog || !o.nameCut.empty()) continue;
    // Split as GenerateDDL has the queries split it, with the catalog's own parts.
    ctx.source.SetListedTable(items[i], o.owner, o.name);
    AheadTable t;
    ctx.source.SplitWithDefaultOwner(items[i], t.owner, t.name);
    tables.push_back(std::move(t));
  }
  ctx.source.SetListedTable(std::string(), std::string(), std::string());
  return tables;
}

void TableList::BuildTableList(RunContext& ctx) {
  current_.reset();
  origins_.clear();
  position_ = 0;
  failed_ = false;
  if (ctx.options.tableSpec) {
    for (const std::string& item : SplitSpecItems(*ctx.options.tableSpec)) {
      if (AddTableItem(ctx, item) != 0) {
        // No table of this run is processed once one item failed.
        ctx.tables.Clear();
        origins_.clear();
        failed_ = true;
        return;
      }
    }
  } else if (ReadTableListFile(ctx) != 0) {
    // Without /TF there is no list to read (a run for views only): that is no failure.
    failed_ = ctx.options.tableFileName.has_value();
    return;
  }
  if (const std::string* first = ctx.tables.First()) Select(*first);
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
  std::string text = Format("\nRetrieving the list of tables (template %s)...", templ.c_str());
  console.Progress(text);

  const size_t dot = templ.find('.');
  // A driver that takes any owner without testing it: the owner part must match the one
  // owner its catalog has, or the template names no table.
  const std::string single = source.profile.singleCatalogOwner;
  const bool ownerMatches = single.empty() || dot == std::string::npos ||
                            LikeMatches(single.c_str(), ToUpper(templ.substr(0, dot)).c_str());
  // Where the catalog keeps names by case, the template is tried first as written, so that
  // capitals find capitals; when that finds nothing, upper-cased, which the driver also
  // matches with lower-case names.
  const bool asWritten = source.profile.catalogNamesExact;
  int count = 0;
  SQLRETURN rc = SQL_NO_DATA;
  for (int pass = asWritten ? 0 : 1; ownerMatches && pass < 2 && count == 0; ++pass) {
    TableCatalogRow row;
    if (pass == 0) {
      rc = source.QueryTableParts(dot == std::string::npos ? std::string() : templ.substr(0, dot),
                                  dot == std::string::npos ? templ : templ.substr(dot + 1), row);
    } else {
      rc = source.QueryTables(templ, row);
    }
    while (rc >= 0) {
      rc = source.FetchTable();
      if (rc == SQL_NO_DATA || rc < 0) break;
      std::string name = CatalogTableName(row);
      if (FieldWasCut(row.nameLength) || FieldWasCut(row.ownerLength)) {
        // A cut name would select another table, or none, under this one's name: the table
        // is listed as read, and fails naming why.
        Origin origin;
        origin.fromCatalog = true;
        origin.nameCut = Format("The catalog holds a table name longer than %d bytes, which cannot be read whole: %s...",
                                static_cast<int>(kCatalogNameBuffer - 1), OneLine(name.substr(0, 60)).c_str());
        Append(ctx, name + "...", std::move(origin));
        ++count;
        continue;
      }
      if (EqualsNoCase(name, source.profile.systemTable)) continue;
      if (row.ownerLength != SQL_NULL_DATA && IsSystemSchema(source, row.owner) && !NamesOwner(templ, row.owner)) {
        continue;
      }
      Origin origin;
      origin.fromCatalog = true;
      if (row.ownerLength != SQL_NULL_DATA) origin.owner = row.owner;
      origin.name = row.name;
      Append(ctx, std::move(name), std::move(origin));
      ++count;
    }
    if (rc < 0) {
      console.Progress("Failed");
      console.ReportError(source.ErrorText());
      return -1;
    }
  }
  text = Format("Ok (%d tables)", count);
  console.Progress(text);
  // A template the job named and no table matched is not a success.
  if (count == 0) ctx.facts.NoteNothingMatched();
  return 0;
}

TableList::Origin TableList::ListedOrigin(RunContext& ctx, const std::string& text) {
  Origin found;
  if (!ctx.source.profile.listedNamesFromCatalog) return found;
  // The list holds owner, a dot and the name, or the name alone; a name may hold dots of
  // its own, so each dot is tried as the one between owner and name, then none.
  std::vector<size_t> dots;
  for (size_t d = text.find('.'); d != std::string::npos; d = text.find('.', d + 1)) dots.push_back(d);
  dots.push_back(std::string::npos);
  for (size_t d : dots) {
    const std::string owner = d == std::string::npos ? std::string() : text.substr(0, d);
    const std::string name = d == std::string::npos ? text : text.substr(d + 1);
    if (name.empty()) continue;
    TableCatalogRow row;
    // The parts go as patterns: the rows are every table they match, and only the one
    // spelt exactly so is taken.
    SQLRETURN rc = ctx.source.QueryTableParts(owner, name, row);
    while (rc >= 0) {
      rc = ctx.source.FetchTable();
      if (rc == SQL_NO_DATA || rc < 0) break;
      const std::string rowOwner = row.ownerLength != SQL_NULL_DATA ? row.owner : "";
      if (!found.fromCatalog && rowOwner == owner && name == row.name) {
        found.fromCatalog = true;
        found.owner = rowOwner;
        found.name = row.name;
      }
    }
    if (found.fromCatalog) break;
  }
  // Not found: the name is used as typed, and the export says what the source answers.
  return found;
}

int TableList::ReadTableListFile(RunContext& ctx) {
  if (!ctx.options.tableFileName) return -1;
  const std::string& fileName = *ctx.options.tableFileName;
  std::string path = ctx.options.outDir + (fileName.empty() ? kDefaultListFile : fileName);
  ctx.console.Progress(Format("\nReading the list of tables (%s)...", ShownPath(path).c_str()));

  // The whole file at once, CR LF read as LF: a line of any length is one name.
  // Only a regular file, and a bounded one: a device, a FIFO or an endless file would hang.
  std::string text;
  if (ReadRegularTextFile(path, kListFileLimit, text) != 0) {
    int err = errno;
    if (err == ENOTSUP) {
      ctx.console.Progress("Failed");
      ctx.console.ReportError(Format("Reading the table list file\n%s is not a regular file", ShownPath(path).c_str()));
    } else {
      ReportOsFailure(ctx, "Reading the table list file", err, path);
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
    if (end > start) {
      std::string name = text.substr(start, end - start);
      Origin origin = ListedOrigin(ctx, name);
      Append(ctx, std::move(name), std::move(origin));
    }
  }
  return 0;
}

int TableList::SaveListEntry(RunContext& ctx, const ListedTable& listed) {
  if (!listFile_.isOpen()) {
    const std::string& fileName = *ctx.options.listFileName;
    std::string path = ctx.options.outDir + (fileName.empty() ? kDefaultListFile : fileName);
    std::string text = Format("\nSaving the list of tables (%s)...", ShownPath(path).c_str());
    ctx.console.Progress(text);
    listPath_ = path;
    // Written aside: the list takes its name only when it is complete.
    if (listFile_.CreateAside(path) != 0) {
      ReportOsFailure(ctx, "Creating the table list file", errno, path);
      return -1;
    }
    if (listFile_.Write(ListFileHeader(ctx)) != 0) {
      ReportOsFailure(ctx, "Writing the table list file", errno, path);
      return -1;
    }
  }
  if (!listed.nameCut.empty()) {
    ctx.console.ReportError(listed.nameCut);
    return -1;
  }
  // One name per line: a line break inside a name would read back as the names of other tables.
  if (listFile_.Write(OneLine(listed.name) + "\n") != 0) {
    ReportOsFailure(ctx, "Writing the table list file", errno, listPath_);
    return -1;
  }
  return 0;
}

void TableList::NextTable(RunContext& ctx) {
  current_.reset();
  ++position_;
  if (const std::string* next = ctx.tables.Next()) Select(*next);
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
    ReportOsFailure(ctx, "Writing the table list file", err, listPath_);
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
