#include "tables/table_list.h"

namespace tavro {

void TableList::BuildTableList(RunContext&) {}
int TableList::SaveListEntry(RunContext&) { return 0; }
void TableList::NextTable(RunContext& ctx) { ctx.table.currentTable.clear(); }
void TableList::FinishListFile(RunContext&, bool) {}
int TableList::AddTableItem(RunContext&, const std::string&) { return 0; }
int TableList::ReadTableListFile(RunContext&) { return -1; }
bool ContainsTable(const NameList&, const std::string*, const std::string&) { return false; }
std::vector<std::string> SplitSpecItems(const std::string&) { return {}; }

}  // namespace tavro
