// Which tables a run processes: /T names, lists and templates, /TF list files, and the
// list-only mode that writes a table-list file.
//
// This folder, tables/, is what a run selects beside the tables' own export: the table list
// and the view scripts. It reads the source's catalog and the run's facts; export/ and ddl/
// never include it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "source/run_context.h"

namespace tavro {

class TableList {
 public:
  TableList() = default;
  virtual ~TableList() = default;
  TableList(const TableList&) = delete;
  TableList& operator=(const TableList&) = delete;

  // Fills ctx.tables and selects the first entry; a failure has been reported and leaves
  // none selected.
  void BuildTableList(RunContext& ctx);
  // The selected table, or null when the list is done.
  const ListedTable* Current() const { return current_ && !current_->name.empty() ? &*current_ : nullptr; }
  // Writes the selected table listed into the list file, creating it first; 0 or -1.
  [[nodiscard]] int SaveListEntry(RunContext& ctx, const ListedTable& listed);
  // Selects the next table (none at the end).
  void NextTable(RunContext& ctx);
  // Closes the list file if it is open, printing "Ok" when ok. Returns -1 when closing
  // fails (a full disk: the list is incomplete, reported here), else 0.
  [[nodiscard]] int FinishListFile(RunContext& ctx, bool ok);
  bool listFileOpen() const { return listFile_.isOpen(); }
  // True when the last BuildTableList failed: a template's catalog query, or a /TF list
  // that could not be read.
  bool failed() const { return failed_; }
  // The tables of the list the catalog gave, each once, with owner and name as the catalog
  // queries split them: what a run reads the catalogs of ahead.
  std::vector<AheadTable> ListedTables(RunContext& ctx) const;

 private:
  [[nodiscard]] int AddTableItem(RunContext& ctx, const std::string& item);
  [[nodiscard]] int ReadTableListFile(RunContext& ctx);
  // Where each entry of ctx.tables came from, in the same order.
  struct Origin {
    bool fromCatalog = false;
    std::string owner;
    std::string name;
    std::string nameCut;  // ListedTable::nameCut
  };
  // The catalog's own owner and name of a table named in a list file, when the source
  // needs them to find it (ListedNamesFromCatalog): a name a list-only run wrote selects
  // exactly that table. fromCatalog stays false when the catalog holds no such table.
  Origin ListedOrigin(RunContext& ctx, const std::string& text);
  void Append(RunContext& ctx, std::string text, Origin origin);
  void Append(RunContext& ctx, std::string text) { Append(ctx, std::move(text), Origin()); }
  // Selects text with its catalog parts from the entry at position.
  void Select(const std::string& text);
  std::vector<Origin> origins_;
  size_t position_ = 0;
  std::optional<ListedTable> current_;
  OutputFile listFile_;
  std::string listPath_;
  bool failed_ = false;
};

// True when owner.name (or name) is among the selected tables, ignoring case.
bool ContainsTable(const NameList& tables, const std::string* owner, const std::string& name);

// Splits a /T or /V value at commas; blanks after a comma are skipped, blanks before kept.
// Empty items are left out: an empty name selects nothing and must not end the list.
std::vector<std::string> SplitSpecItems(const std::string& spec);

}  // namespace tavro
