// Catalogs read ahead: one query per kind for all the tables of a run (per database for the
// MySQL family), its rows kept by table and served to the per-table queries as if fetched.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "source/catalog_reader.h"
#include "source/dbms_quirks.h"

namespace tavro {

namespace {

struct AheadKind {
  SourceCatalog kind;
  const char* shape;  // the columns after the one that names the table: 'T' text, 'S' short
};

constexpr AheadKind kAheadKinds[] = {
    {SourceCatalog::kPrimaryKey, "TTTTST"},
    {SourceCatalog::kUniqueKeys, "TTS"},
    {SourceCatalog::kForeignKeys, "TTTTTTTTSSSTT"},
    {SourceCatalog::kChecks, "TT"},
    {SourceCatalog::kDefaults, "TT"},
    {SourceCatalog::kComments, "TT"},
    {SourceCatalog::kColumnTypes, "TT"},
    {SourceCatalog::kIndexTypes, "TT"},
    {SourceCatalog::kIndexes, "TTTSTTSSTT"},
    {SourceCatalog::kNullability, "TTTTTTTTTTS"},
    {SourceCatalog::kDeclaredTypes, "TT"},
};

// The text of column number of the current row, whole; false on a failure.
bool ReadText(SQLHSTMT stmt, SQLUSMALLINT number, CatalogCell& cell) {
  cell.text.clear();
  cell.null = false;
  char chunk[4096];
  for (;;) {
    SQLLEN length = 0;
    const SQLRETURN rc = SQLGetData(stmt, number, SQL_C_CHAR, chunk, sizeof chunk, &length);
    if (rc == SQL_NO_DATA) return true;
    if (rc < 0) return false;
    if (length == SQL_NULL_DATA) {
      cell.null = true;
      return true;
    }
    // A full chunk holds sizeof chunk - 1 characters and its terminator.
    const size_t got = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof chunk)
                           ? sizeof chunk - 1
                           : static_cast<size_t>(length);
    cell.text.append(chunk, got);
    if (rc == SQL_SUCCESS) return true;
  }
}

bool ReadShort(SQLHSTMT stmt, SQLUSMALLINT number, CatalogCell& cell) {
  SQLLEN indicator = 0;
  cell.value = 0;
  const SQLRETURN rc = SQLGetData(stmt, number, SQL_C_SHORT, &cell.value, sizeof cell.value, &indicator);
  if (rc < 0) return false;
  cell.null = indicator == SQL_NULL_DATA;
  return true;
}

// True when two foreign-key rows share their column position and referenced table: the
// MySQL family's driver orders its rows by those alone, so which of the two comes first is
// the server's to choose, and only the driver's own query can tell it. Such a table is left
// to that query.
bool HasOrderTies(const CatalogRowSet& rows) {
  constexpr size_t kReferencedTable = 2;  // PKTABLE_NAME
  constexpr size_t kKeySeq = 8;           // KEY_SEQ
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[i][kKeySeq].value == rows[j][kKeySeq].value &&
          rows[i][kReferencedTable].text == rows[j][kReferencedTable].text) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

SQLRETURN CatalogReader::ServeRows(BoundRow& bound, const CatalogRowSet& rows,
                                   std::initializer_list<CatalogColumn> columns,
                                   std::initializer_list<OwnerFallback> owners) {
  bound.Clear();
  for (const CatalogColumn& c : columns) {
    *c.indicator = SQL_NULL_DATA;
    if (c.text != nullptr) {
      c.text[0] = '\0';
      bound.texts.push_back({c.text, c.indicator, c.bufferLength});
    } else {
      *c.value = 0;
    }
    bound.columns.push_back(c);
  }
  if (connection_.profile.ownerIsCatalog) bound.owners.insert(bound.owners.end(), owners);
  bound.cached = &rows;
  bound.next = 0;
  return SQL_SUCCESS;
}

SQLRETURN CatalogReader::FillServedRow(BoundRow& bound) {
  if (bound.next >= bound.cached->size()) return SQL_NO_DATA;
  const std::vector<CatalogCell>& cells = (*bound.cached)[bound.next++];
  for (size_t i = 0; i < bound.columns.size(); ++i) {
    const CatalogColumn& c = bound.columns[i];
    const size_t at = static_cast<size_t>(c.number) - 1;
    if (at >= cells.size() || cells[at].null) {
      *c.indicator = SQL_NULL_DATA;
      continue;
    }
    const CatalogCell& cell = cells[at];
    if (c.text != nullptr) {
      // As a driver fills a bound text: what fits, and the whole length as indicator.
      const size_t n = std::min(cell.text.size(), static_cast<size_t>(c.bufferLength - 1));
      std::memcpy(c.text, cell.text.data(), n);
      c.text[n] = '\0';
      *c.indicator = static_cast<SQLLEN>(cell.text.size());
    } else {
      *c.value = cell.value;
      *c.indicator = sizeof(SQLSMALLINT);
    }
  }
  return SQL_SUCCESS;
}

bool CatalogReader::ReadAhead(SourceCatalog kind, const std::vector<AheadTable>& tables, const char* shape,
                              CatalogCache& cache) {
  const std::string sql = SourceCatalogBulkQuery(connection_, kind, tables);
  if (sql.empty()) return false;
  StmtHandle stmt;
  if (connection_.AllocStatement(stmt) != SQL_SUCCESS) return false;
  SQLRETURN rc = SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (rc < 0) return false;
  const bool byName = CatalogRowsNameTheTable(connection_);
  std::map<std::string, size_t> positions;  // by name, for rows that name their table
  if (byName) {
    for (size_t i = 0; i < tables.size(); ++i) positions.emplace(tables[i].name, i);
  }
  std::vector<CatalogRowSet> rows(tables.size());
  const size_t width = std::strlen(shape);
  CatalogCell first;
  while ((rc = SQLFetch(stmt.get())) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    if (!ReadText(stmt.get(), 1, first) || first.null) return false;
    size_t position = tables.size();
    if (byName) {
      // The catalog compares names without regard to case; the row is the table's only
      // when it names it exactly, as the per-table query finds it.
      const auto it = positions.find(first.text);
      if (it == positions.end()) continue;
      position = it->second;
    } else {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(first.text.c_str(), &end, 10);
      if (end == first.text.c_str() || n >= tables.size()) return false;
      position = static_cast<size_t>(n);
    }
    std::vector<CatalogCell> cells(width);
    for (size_t c = 0; c < width; ++c) {
      const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(c + 2);
      if (!(shape[c] == 'S' ? ReadShort(stmt.get(), number, cells[c]) : ReadText(stmt.get(), number, cells[c]))) {
        return false;
      }
    }
    rows[position].push_back(std::move(cells));
  }
  if (rc != SQL_NO_DATA) return false;
  for (size_t i = 0; i < tables.size(); ++i) {
    cache.Entry(kind, tables[i].owner, tables[i].name) = std::move(rows[i]);
  }
  return true;
}

void CatalogReader::ReadCatalogsAhead(const std::vector<AheadTable>& tables, bool ownColumnTypes) {
  // Each table once, grouped by owner for the sources whose rows name their table, and at
  // most kAheadGroup tables a query, so that no query text grows without bound.
  constexpr size_t kAheadGroup = 500;
  std::map<std::pair<std::string, size_t>, std::vector<AheadTable>> groups;
  std::map<std::string, size_t> counts;
  std::map<std::pair<std::string, std::string>, bool> seen;
  const bool byName = CatalogRowsNameTheTable(connection_);
  for (const AheadTable& t : tables) {
    if (!seen.emplace(std::make_pair(t.owner, t.name), true).second) continue;
    const std::string owner = byName ? t.owner : std::string();
    groups[{owner, counts[owner]++ / kAheadGroup}].push_back(t);
  }
  if (groups.empty()) return;
  auto cache = std::make_shared<CatalogCache>();
  for (const AheadKind& k : kAheadKinds) {
    if (k.kind == SourceCatalog::kColumnTypes && !ownColumnTypes) continue;
    for (const auto& group : groups) {
      CatalogCache part;
      // A kind read whole for a group, or not at all.
      if (ReadAhead(k.kind, group.second, k.shape, part)) {
        for (const AheadTable& t : group.second) {
          const CatalogRowSet& rows = *part.Find(k.kind, t.owner, t.name);
          if (byName && k.kind == SourceCatalog::kForeignKeys && HasOrderTies(rows)) continue;
          cache->Entry(k.kind, t.owner, t.name) = rows;
        }
      }
    }
  }
  if (!cache->empty()) cache_ = std::move(cache);
}

}  // namespace tavro
