#include "source/names.h"

#include "source/odbc_source.h"

namespace tavro {

void OdbcSource::SplitQualifiedName(const std::string& q, std::string& owner, std::string& name) const {
  owner.clear(); name = q;
}
void OdbcSource::SplitWithDefaultOwner(const std::string& q, std::string& owner, std::string& name) const {
  SplitQualifiedName(q, owner, name);
}
int OdbcSource::MatchesQualifiedName(const std::string&, char*, char*, SQLLEN, SQLLEN) const { return 1; }
bool IsReservedWord(const std::string&, DbmsKind) { return false; }
std::string QuoteIdentifier(const std::string& name, DbmsKind) { return name; }
std::string QuoteQualifiedName(const OdbcSource&, const std::string& q, DbmsKind) { return q; }

}  // namespace tavro
