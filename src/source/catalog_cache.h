// Catalog rows of many tables read at once (a template run with a target reads the keys,
// defaults and comments of all its tables in a few queries), kept for the per-table
// queries to serve. Filled once, then only read: several streams may share one.
#pragma once

#include <sql.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "source/dbms_quirks.h"

namespace tavro {

// One value of a catalog row: a text (whole, as long as the catalog has it) or a short.
struct CatalogCell {
  bool null = true;
  std::string text;
  SQLSMALLINT value = 0;
};
using CatalogRowSet = std::vector<std::vector<CatalogCell>>;

class CatalogCache {
 public:
  // The rows of a kind for the table (owner and name as the per-table query splits them);
  // nullptr when they were not read ahead.
  const CatalogRowSet* Find(SourceCatalog kind, const std::string& owner, const std::string& name) const {
    const auto it = rows_.find({kind, owner, name});
    return it == rows_.end() ? nullptr : &it->second;
  }
  CatalogRowSet& Entry(SourceCatalog kind, const std::string& owner, const std::string& name) {
    return rows_[{kind, owner, name}];
  }
  bool empty() const { return rows_.empty(); }

 private:
  std::map<std::tuple<SourceCatalog, std::string, std::string>, CatalogRowSet> rows_;
};

}  // namespace tavro
