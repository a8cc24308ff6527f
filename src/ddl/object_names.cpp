// Names of indexes and constraints for a target that keeps them unique in a schema (an
// index and a key's index are relations of the schema there) and cuts them at a length of
// its own: the run remembers every name it gave in each schema, so the index "idx_name"
// that stands on two tables of a MySQL database becomes idx_name and idx_name_<table>.
#include <string>

#include "ddl/ddl_scripts.h"

namespace tavro {

namespace {

// At most limit bytes of the name, not cutting a UTF-8 character in two.
std::string CutToBytes(const std::string& name, size_t limit) {
  if (name.size() <= limit) return name;
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

// The key under which the run's facts hold a name given in a schema. The output file names
// the facts hold too never contain a NUL, so the two kinds of names never meet.
std::string FactKey(const std::string& scope, const std::string& name) {
  std::string key("\0object\0", 8);
  key += scope;
  key.push_back('\0');
  key += name;
  return key;
}

// The scope's part of the key: the schema (all tables go into one without an owner, /EMPS)
// or the table. A schema's names and a table's are kept apart by what follows.
std::string ScopeOf(const TableRun& ctx, ObjectScope scope) {
  if (scope == ObjectScope::kTable) return ctx.job.table.outTableQualified + '\2';
  return (ctx.options.emptySchema ? std::string() : ctx.job.table.outSchema) + '\1';
}

}  // namespace

void TakeTableName(const TableRun& ctx) {
  if (ctx.options.Target().schemaObjectNameBytes == 0 || ctx.job.table.outTable.empty()) return;
  ctx.facts.Take(FactKey(ScopeOf(ctx, ObjectScope::kSchema), ctx.job.table.outTable), ctx.job.table.outTableQualified);
}

std::string SchemaObjectName(const TableRun& ctx, const std::string& name, ObjectScope scope) {
  const size_t limit = ctx.options.Target().schemaObjectNameBytes;
  if (limit == 0 || name.empty()) return name;
  RunFacts& facts = ctx.facts;
  const std::string& owner = ctx.job.table.outTableQualified;
  const std::string where = ScopeOf(ctx, scope);
  auto take = [&](const std::string& candidate) { return facts.TakeIfFree(FactKey(where, candidate), owner); };
  const std::string first = CutToBytes(name, limit);
  if (take(first)) return first;
  const std::string withTable = CutToBytes(name + "_" + ctx.job.table.outTable, limit);
  if (take(withTable)) return withTable;
  for (unsigned n = 2;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    const std::string numbered = CutToBytes(withTable, limit - suffix.size()) + suffix;
    if (take(numbered)) return numbered;
  }
}

}  // namespace tavro
