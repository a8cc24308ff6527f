// The constraint scripts: primary key, unique constraints, foreign keys and checks, as
// ALTER TABLE statements under their headings. The constraints file of separate-file mode
// is created by the first writer that has something to write.
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "core/text.h"
#include "ddl/ddl_scripts.h"
#include "ddl/type_map.h"
#include "source/dbms_quirks.h"
#include "source/names.h"
#include "source/sqlite_schema.h"
#include "options/table_files.h"

namespace tavro {

namespace {

constexpr const char kCreateContext[] = "Creating script file for table constraints";
constexpr const char kWriteContext[] = "Writing script file for table constraints";

// The file the four writers share: the _ddl.sql file in one-file mode, or the _cns.sql file
// made on first need.
struct ConstraintStream {
  OutputFile* file = nullptr;  // where statements go; null until needed in separate-file mode
  OutputFile own;              // the _cns.sql file, when this stream created it
  std::string path;            // the file the statements go to: _cns.sql, or the shared _ddl.sql
  std::string* step = nullptr; // the move step the current writer's statements belong to
};

// Ends a catalog query whose rows a writer stops reading (a file it could not write).
struct CatalogQueryGuard {
  OdbcSource& source;
  ~CatalogQueryGuard() { source.CloseCatalogQuery(); }
};

// One writer's trace lines and its failure report.
class Writer {
 public:
  Writer(TableRun& ctx, const char* name) : ctx_(ctx), name_(name) {
    ctx_.console.TraceText(std::string("\nEntered ") + name_);
  }
  int Ok() {
    ctx_.console.TraceText(std::string("\nLeft ") + name_ + " - Ok");
    return 0;
  }
  // A key query that failed (a lost connection, a server error) fails the table: its DDL
  // would lack the key. One the source has no catalog for leaves the key out instead.
  int CatalogFailed(const char* what) {
    ctx_.console.Progress("Failed");
    ctx_.source.PrefixErrorText(Format("Reading the %s of the table from the catalog failed", what));
    ctx_.console.ReportError(ctx_.source.ErrorText());
    ctx_.console.TraceText(std::string("\nLeft ") + name_ + " - Error");
    return -1;
  }
  int Fail(const char* context, int err, const std::string& path) {
    ctx_.console.Progress("Failed");
    ctx_.console.ReportOsError(context, err, path);
    ctx_.console.TraceText(std::string("\nLeft ") + name_ + " - Error");
    return -1;
  }

 private:
  TableRun& ctx_;
  const char* name_;
};

OutputFile* OpenConstraintScript(const std::string& path, const std::string& ddlTableName,
                                 const std::string& targetName, std::time_t timestamp, OutputFile& file,
                                 int& err) {
  const std::string first = Format("-- DDL scripts for constraints and indexes for the table %s for %s\n",
                                   OneLine(ddlTableName).c_str(), targetName.c_str());
  return OpenScriptFile(path, first, timestamp, file, err);
}

// Makes sure the stream has its file; 0, or -1 after the writer's failure report.
int EnsureFile(TableRun& ctx, ConstraintStream& stream, const std::string& ddlTableName, Writer& writer) {
  if (stream.file != nullptr) return 0;
  int err = 0;
  stream.file = OpenConstraintScript(stream.path, ddlTableName, ctx.options.targetName,
                                     ctx.job.counts.timestamp, stream.own, err);
  if (stream.file == nullptr) {
    const char* context = stream.own.isOpen() ? kWriteContext : kCreateContext;
    (void)stream.own.Close();
    return writer.Fail(context, err, stream.path);
  }
  return 0;
}

int WriteText(ConstraintStream& stream, const std::string& text, Writer& writer) {
  if (stream.file->Write(text) != 0) {
    const int err = errno;
    return writer.Fail(kWriteContext, err, stream.path);
  }
  if (stream.step != nullptr) stream.step->append(text);
  return 0;
}

// The optional CONSTRAINT part: with [ddl] use_constraint_names and a name from the catalog.
// A primary or unique key is an index of the schema in some targets (scope kSchema), a
// foreign key or check a name of its table only.
std::string ConstraintName(const TableRun& ctx, const char* name, SQLLEN indicator, const char* separator,
                           ObjectScope scope) {
  if (!ctx.options.useConstraintNames || indicator == SQL_NULL_DATA) return {};
  return " CONSTRAINT " + QuoteIdentifier(SchemaObjectName(ctx, name, scope), ctx.options.target) + separator;
}

// The note written in place of a statement whose catalog rows held a name or text longer
// than the catalog record: a cut name would name another column or table.
std::string LeftOutNote(const char* kind) {
  return Format("-- %s left out: a name or text in the catalog is longer than %d characters\n\n", kind,
                static_cast<int>(kCatalogNameBuffer - 1));
}

// A target that names every primary key alike (the MySQL family: PRIMARY) refuses that name
// (quoted or not) in ADD CONSTRAINT: the key gets its name without one.
bool IsTargetsOwnPrimaryKeyName(const TargetDbms& target, const char* name) {
  return target.ownPrimaryKeyName != nullptr && EqualsNoCase(name, target.ownPrimaryKeyName);
}

// A target whose names are unique in a schema gets no name for a key the source names as it
// names every primary key (the MySQL family's PRIMARY): it names the key itself.
bool IsSourcesOwnPrimaryKeyName(const RunContext& ctx, const char* name) {
  const TargetDbms* source = FindTarget(ctx.source.profile.kind);
  return ctx.options.Target().schemaObjectNameBytes > 0 && source != nullptr && IsTargetsOwnPrimaryKeyName(*source, name);
}

bool SameTextNoCase(const char* a, const char* b) { return EqualsNoCase(a, b); }

// True when a key query or fetch failed for another reason than a catalog the source lacks.
bool KeyQueryFailed(const OdbcSource& source, SQLRETURN rc) { return rc < 0 && !source.CatalogNotAvailable(); }

// True when the selected tables of this run hold owner.name (any case).
bool IsSelectedTable(const NameList& tables, const std::string& owner, const std::string& name) {
  const std::string wanted = owner.empty() ? name : owner + "." + name;
  for (const std::string& entry : tables.items()) {
    if (EqualsNoCase(entry, wanted)) return true;
  }
  return false;
}

// ------------------------------------------------------------------ primary key

// The MySQL target numbers the column that leads the key as the source did, once the key
// stands: rows loaded before or after keep their values, and the counter goes on after the
// largest of them.
std::string AutoIncrementText(const TableRun& ctx, const std::string& ddlTableName) {
  std::string text;
  if (!ctx.options.Target().numbersLeadingKeyColumn) return text;
  const TypeMapContext types{ctx.source, ctx.options.clobConversionType};
  for (const ColumnDesc& c : ctx.source.columns) {
    if (!c.carryAutoIncrement || c.excluded) continue;
    text += Format("ALTER TABLE %s MODIFY %s %s NOT NULL AUTO_INCREMENT%s\n\n", ddlTableName.c_str(),
                   QuoteIdentifier(c.name, ctx.options.target).c_str(),
                   MapColumnType(ctx.options.target, c, types).c_str(), ctx.options.statementTerminator.c_str());
  }
  return text;
}

int CreatePriKeyScript(TableRun& ctx, ConstraintStream& stream, const std::string& ddlTableName) {
  Writer writer(ctx, "CreatePriKeyScript");
  OdbcSource& source = ctx.source;
  const DbmsKind target = ctx.options.target;
  PrimaryKeyRow row;
  SQLRETURN rc = source.QueryPrimaryKey(ctx.job.table.currentTable, row);
  CatalogQueryGuard guard{source};
  ctx.job.table.primaryKeyColumns.clear();
  if (KeyQueryFailed(source, rc)) return writer.CatalogFailed("primary key");
  if (rc < 0 || rc == SQL_NO_DATA) return writer.Ok();

  std::string statement;  // heading and statement up to the column list
  std::vector<std::pair<SQLSMALLINT, std::string>> columns;  // KEY_SEQ and quoted name
  bool cut = false;
  std::string missing;  // why the target cannot make the key, from its first such column
  SQLSMALLINT previousSeq = -1;
  while (true) {
    rc = source.FetchPrimaryKey();
    if (KeyQueryFailed(source, rc)) return writer.CatalogFailed("primary key");
    if (rc < 0 || rc == SQL_NO_DATA) break;
    if (row.KEY_SEQ == previousSeq ||
        source.MatchesQualifiedName(ctx.job.table.currentTable, row.TABLE_SCHEM, row.TABLE_NAME,
                                    row.TABLE_SCHEMLength, row.TABLE_NAMELength) != 0) {
      continue;
    }
    // The statement starts with the key's first column, whichever row brings it.
    if (row.KEY_SEQ == 1 && statement.empty()) {
      if (EnsureFile(ctx, stream, ddlTableName, writer) != 0) return -1;
      statement = "-- Primary key\n\n";
      statement += Format("ALTER TABLE %s ADD", ddlTableName.c_str());
      if (!IsTargetsOwnPrimaryKeyName(ctx.options.Target(), row.PK_NAME) && !IsSourcesOwnPrimaryKeyName(ctx, row.PK_NAME)) {
        statement += ConstraintName(ctx, row.PK_NAME, row.PK_NAMELength, "\n   ", ObjectScope::kSchema);
      }
      statement += " PRIMARY KEY ";
    }
    if (source.CatalogRowCut()) cut = true;
    if (missing.empty()) missing = UnkeyableColumnReason(ctx, row.COLUMN_NAME);
    columns.emplace_back(row.KEY_SEQ, QuoteIdentifier(row.COLUMN_NAME, target));
    previousSeq = row.KEY_SEQ;
  }
  // No KEY_SEQ 1 row: no key statement to write.
  if (statement.empty()) return writer.Ok();
  // The key's columns in KEY_SEQ order, whatever order the driver sent them in.
  std::stable_sort(columns.begin(), columns.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string& list = ctx.job.table.primaryKeyColumns;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0 && columns[i].first == columns[i - 1].first) continue;
    if (!list.empty()) list += ", ";
    list += columns[i].second;
  }
  if (cut) {
    list.clear();
    statement = "-- Primary key\n\n" + LeftOutNote("Primary key");
  } else if (!missing.empty()) {
    // The index of the same columns is left out with the key.
    statement = "-- Primary key\n\n" + NotCarriedNote("Primary key", "", missing);
  } else {
    statement += Format("(%s)%s\n\n", list.c_str(), ctx.options.statementTerminator.c_str());
    statement += AutoIncrementText(ctx, ddlTableName);
  }
  if (WriteText(stream, statement, writer) != 0) return -1;
  return writer.Ok();
}

// ------------------------------------------------------------------ unique constraints

int CreateUniqueScript(TableRun& ctx, ConstraintStream& stream, const std::string& ddlTableName) {
  Writer writer(ctx, "CreateUniqueScript");
  OdbcSource& source = ctx.source;
  const DbmsKind target = ctx.options.target;
  UniqueKeyRow row;
  SQLRETURN rc = source.QueryUniqueKeys(ctx.job.table.currentTable, row);
  TraceCatalogFailure(ctx, "QueryUniqueKeys", rc);
  CatalogQueryGuard guard{source};
  if (KeyQueryFailed(source, rc)) return writer.CatalogFailed("unique keys");
  if (rc < 0 || rc == SQL_NO_DATA) return writer.Ok();

  bool headingPending = true;
  bool open = false;
  bool cut = false;
  std::string previousName;
  std::string statement;
  std::string columns;
  std::string missing;  // why the target cannot make the constraint, from its first such column
  auto finish = [&]() -> int {
    std::string text;
    if (cut) {
      text = LeftOutNote("Unique constraint");
    } else if (!missing.empty()) {
      ctx.job.table.uniqueKeyColumns.Append(columns);  // its index is left out with it
      text = NotCarriedNote("Unique constraint", ctx.options.useConstraintNames ? previousName : "", missing);
    } else {
      ctx.job.table.uniqueKeyColumns.Append(columns);
      text = statement + Format("%s)%s\n\n", columns.c_str(), ctx.options.statementTerminator.c_str());
    }
    open = false;
    cut = false;
    missing.clear();
    columns.clear();
    return WriteText(stream, text, writer);
  };
  while (true) {
    rc = source.FetchCatalogRow();
    if (KeyQueryFailed(source, rc)) return writer.CatalogFailed("unique keys");
    if (rc < 0 || rc == SQL_NO_DATA) {
      TraceCatalogFailure(ctx, "QueryUniqueKeys", rc);
      break;
    }
    const bool rowCut = source.CatalogRowCut();
    if (open && previousName == row.CONSTRAINT_NAME) {
      columns += ", " + QuoteIdentifier(row.COLUMN_NAME, target);
      if (missing.empty()) missing = UnkeyableColumnReason(ctx, row.COLUMN_NAME);
      cut = cut || rowCut;
      continue;
    }
    if (open && finish() != 0) return -1;
    previousName = row.CONSTRAINT_NAME;
    if (EnsureFile(ctx, stream, ddlTableName, writer) != 0) return -1;
    if (headingPending) {
      if (WriteText(stream, "-- Unique constraints\n\n", writer) != 0) return -1;
      headingPending = false;
    }
    statement = Format("ALTER TABLE %s ADD", ddlTableName.c_str());
    statement += ConstraintName(ctx, row.CONSTRAINT_NAME, row.CONSTRAINT_NAMELength, "\n   ", ObjectScope::kSchema);
    statement += " UNIQUE (";
    columns = QuoteIdentifier(row.COLUMN_NAME, target);
    missing = UnkeyableColumnReason(ctx, row.COLUMN_NAME);
    cut = rowCut;
    open = true;
  }
  if (open && finish() != 0) return -1;
  return writer.Ok();
}

// ------------------------------------------------------------------ foreign keys

// The ON DELETE (and, where the target carries them, ON UPDATE) clauses of a foreign key, in
// the target's rule words. A target that updates a referenced key only under NO ACTION or
// RESTRICT (DB2) gets another update rule returned in uncarried ("ON UPDATE CASCADE") for a
// note.
std::string RuleText(const TargetDbms& target, const ForeignKeyRow& row, std::string& uncarried) {
  uncarried.clear();
  const WordList& words = target.deleteRuleWords;
  std::string text;
  if (words.count == 0) return text;
  auto word = [&](SQLSMALLINT code) -> const char* {
    return code >= 0 && static_cast<size_t>(code) < words.count ? words.words[code] : nullptr;
  };
  if (row.DELETE_RULELength != SQL_NULL_DATA) {
    if (const char* w = word(row.DELETE_RULE)) text += Format(" ON DELETE %s", w);
  }
  if (target.carriesUpdateRules && row.UPDATE_RULELength != SQL_NULL_DATA) {
    const char* w = word(row.UPDATE_RULE);
    if (w != nullptr && target.updatesOnlyRestrict && (row.UPDATE_RULE == SQL_CASCADE || row.UPDATE_RULE == SQL_SET_NULL)) {
      uncarried = std::string("ON UPDATE ") + w;
    } else if (w != nullptr) {
      text += Format(" ON UPDATE %s", w);
    }
  }
  return text;
}

// The qualifier of the referenced table (empty for none).
std::string ReferenceQualifier(const TableRun& ctx, const ForeignKeyRow& row) {
  const RunOptions& options = ctx.options;
  const TableState& table = ctx.job.table;
  if (options.emptySchema || row.FKTABLE_SCHEMLength == SQL_NULL_DATA) return {};
  const bool pkSchemaNull = row.PKTABLE_SCHEMLength == SQL_NULL_DATA;
  const std::string pkSchema = pkSchemaNull ? std::string() : std::string(row.PKTABLE_SCHEM);
  // Named without owner and referring into its own schema: the reference goes where the
  // table goes.
  if (table.sourceOwner.empty() && !pkSchemaNull && SameTextNoCase(row.FKTABLE_SCHEM, row.PKTABLE_SCHEM)) {
    return {};
  }
  if (EqualsNoCase(table.sourceOwner, pkSchema) && !EqualsNoCase(table.sourceOwner, table.outSchema) &&
      IsSelectedTable(ctx.tables, pkSchema, row.PKTABLE_NAME)) {
    // A target that tells databases apart by case (the MySQL family): keep the case the
    // table's own name is written in.
    return options.Target().names.keepsCase ? table.outSchema : ToUpper(table.outSchema);
  }
  // The referenced table is made under its owner as the output owner is written: upper-cased
  // for every target but those that tell databases apart by case (the MySQL family).
  return options.Target().names.keepsCase ? pkSchema : ToUpper(pkSchema);
}

// True when the row's key refers to the table it belongs to: the referenced table is the
// current table as the source compares names (SQLite3's driver gives the referring table's
// name in the case it was asked for), in the referring table's owner (a NULL owner is the
// empty one).
bool RefersToItself(TableRun& ctx, ForeignKeyRow& row) {
  const std::string pkOwner = row.PKTABLE_SCHEMLength == SQL_NULL_DATA ? std::string() : row.PKTABLE_SCHEM;
  const std::string fkOwner = row.FKTABLE_SCHEMLength == SQL_NULL_DATA ? std::string() : row.FKTABLE_SCHEM;
  return EqualsNoCase(pkOwner, fkOwner) &&
         ctx.source.MatchesQualifiedName(ctx.job.table.currentTable, row.PKTABLE_SCHEM, row.PKTABLE_NAME,
                                         row.PKTABLE_SCHEMLength, row.PKTABLE_NAMELength) == 0;
}

// "REFERENCES table (" with the referenced table, qualified as chosen; the columns follow.
// A table that refers to itself names itself as it is written when that is another table
// than the chosen name (/OTN, or /OSN for a table named without owner), so the reference
// goes with it.
std::string ReferencesText(TableRun& ctx, ForeignKeyRow& row, const std::string& ddlTableName) {
  const DbmsKind target = ctx.options.target;
  const std::string qualifier = ReferenceQualifier(ctx, row);
  // Named as the table script of the referenced table names it.
  const std::string name = TargetTableName(ctx.source, qualifier, row.PKTABLE_NAME, target);
  if (RefersToItself(ctx, row) && !EqualsNoCase(name, ddlTableName)) return Format("REFERENCES %s (", ddlTableName.c_str());
  return Format("REFERENCES %s (", name.c_str());
}

struct KeyColumn {
  SQLSMALLINT seq;
  std::string column;      // quoted
  std::string referenced;  // quoted; empty when the catalog names none
};

// A key whose catalog rows name no referenced columns refers to the primary key of the
// referenced table: its columns, in key order, fill them in. Returns why the key cannot be
// written when they cannot be found (no primary key, another number of columns); "" else.
std::string FillReferencedPrimaryKey(TableRun& ctx, const std::string& pkSchema, const std::string& pkTable,
                                     std::vector<KeyColumn>& columns) {
  bool wanted = false;
  for (const KeyColumn& c : columns) wanted = wanted || c.referenced.empty();
  if (!wanted) return {};
  OdbcSource& source = ctx.source;
  const std::string referenced = pkSchema.empty() ? pkTable : pkSchema + "." + pkTable;
  PrimaryKeyRow row;
  SQLRETURN rc = source.QueryPrimaryKey(referenced, row);
  CatalogQueryGuard guard{source};
  std::vector<std::pair<SQLSMALLINT, std::string>> key;
  while (rc >= 0 && rc != SQL_NO_DATA) {
    rc = source.FetchPrimaryKey();
    if (rc < 0 || rc == SQL_NO_DATA) break;
    if (source.MatchesQualifiedName(referenced, row.TABLE_SCHEM, row.TABLE_NAME, row.TABLE_SCHEMLength,
                                    row.TABLE_NAMELength) != 0) {
      continue;
    }
    key.emplace_back(row.KEY_SEQ, QuoteIdentifier(row.COLUMN_NAME, ctx.options.target));
  }
  std::stable_sort(key.begin(), key.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (key.size() != columns.size()) return "the referenced columns of " + pkTable + " are not known";
  for (size_t i = 0; i < columns.size(); ++i) columns[i].referenced = key[i].second;
  return {};
}

int CreateForKeyScript(TableRun& ctx, ConstraintStream& stream, const std::string& ddlTableName) {
  Writer writer(ctx, "CreateForKeyScript");
  OdbcSource& source = ctx.source;
  const DbmsKind target = ctx.options.target;
  ForeignKeyRow row;
  SQLRETURN rc = source.QueryForeignKeys(ctx.job.table.currentTable, row);
  CatalogQueryGuard guard{source};
  if (KeyQueryFailed(source, rc)) return writer.CatalogFailed("foreign keys");
  if (rc < 0 || rc == SQL_NO_DATA) return writer.Ok();

  // Rows of one foreign key may come between those of another (MariaDB's driver orders
  // them by column position): each further column joins the key of its own name and
  // referenced table, and the keys are written in the order their first rows came.
  struct PendingKey {
    bool named = false;
    std::string name;        // FK_NAME as fetched
    std::string pkSchema;    // PKTABLE_SCHEM as fetched
    std::string pkTable;     // PKTABLE_NAME as fetched
    std::string statement;   // up to " FOREIGN KEY ("
    std::string references;  // "REFERENCES table ("
    std::string rules;
    std::string uncarriedRule;  // a rule the target has no form for
    bool cut = false;
    std::string missing;     // why the key cannot be written (a column not exported, ...)
    std::vector<KeyColumn> columns;
  };
  std::vector<PendingKey> keys;
  auto owner = [&](const ForeignKeyRow& r) -> PendingKey* {
    if (keys.empty()) return nullptr;
    if (r.FK_NAMELength != SQL_NULL_DATA) {
      const std::string pkSchema = r.PKTABLE_SCHEMLength == SQL_NULL_DATA ? std::string() : r.PKTABLE_SCHEM;
      for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (it->named && it->name == r.FK_NAME && it->pkSchema == pkSchema && it->pkTable == r.PKTABLE_NAME) {
          return &*it;
        }
      }
    }
    return &keys.back();
  };
  while (true) {
    rc = source.FetchForeignKey();
    if (KeyQueryFailed(source, rc)) return writer.CatalogFailed("foreign keys");
    if (rc < 0 || rc == SQL_NO_DATA) break;
    if (source.MatchesQualifiedName(ctx.job.table.currentTable, row.FKTABLE_SCHEM, row.FKTABLE_NAME,
                                    row.FKTABLE_SCHEMLength, row.FKTABLE_NAMELength) != 0) {
      continue;
    }
    const bool rowCut = source.CatalogRowCut();
    // SQLite3 names no referenced column for a key written without a column list: it refers
    // to the primary key, whose columns are read below.
    const bool noReferenced = row.PKCOLUMN_NAMELength == SQL_NULL_DATA || row.PKCOLUMN_NAME[0] == '\0';
    KeyColumn column{row.KEY_SEQ, QuoteIdentifier(row.FKCOLUMN_NAME, target),
                     noReferenced ? std::string() : QuoteIdentifier(row.PKCOLUMN_NAME, target)};
    if (row.KEY_SEQ != 1) {
      // A further column with no key to extend is skipped.
      PendingKey* key = owner(row);
      if (key == nullptr) continue;
      if (key->missing.empty() && !IsExportedColumn(source, row.FKCOLUMN_NAME)) {
        key->missing = std::string(row.FKCOLUMN_NAME) + " is not an exported column";
      }
      key->columns.push_back(std::move(column));
      key->cut = key->cut || rowCut;
      continue;
    }
    PendingKey key;
    key.named = row.FK_NAMELength != SQL_NULL_DATA;
    if (key.named) key.name = row.FK_NAME;
    if (row.PKTABLE_SCHEMLength != SQL_NULL_DATA) key.pkSchema = row.PKTABLE_SCHEM;
    key.pkTable = row.PKTABLE_NAME;
    key.statement = Format("ALTER TABLE %s ADD", ddlTableName.c_str());
    key.statement += ConstraintName(ctx, row.FK_NAME, row.FK_NAMELength, "\n ", ObjectScope::kTable);
    key.statement += " FOREIGN KEY (";
    key.references = ReferencesText(ctx, row, ddlTableName);
    key.rules = RuleText(ctx.options.Target(), row, key.uncarriedRule);
    key.cut = rowCut;
    if (!IsExportedColumn(source, row.FKCOLUMN_NAME)) {
      key.missing = std::string(row.FKCOLUMN_NAME) + " is not an exported column";
    }
    key.columns.push_back(std::move(column));
    keys.push_back(std::move(key));
  }
  source.CloseCatalogQuery();
  for (PendingKey& key : keys) {
    std::stable_sort(key.columns.begin(), key.columns.end(),
                     [](const KeyColumn& a, const KeyColumn& b) { return a.seq < b.seq; });
    if (!key.cut && key.missing.empty()) {
      key.missing = FillReferencedPrimaryKey(ctx, key.pkSchema, key.pkTable, key.columns);
    }
  }
  for (size_t k = 0; k < keys.size(); ++k) {
    PendingKey& key = keys[k];
    if (k == 0) {
      if (EnsureFile(ctx, stream, ddlTableName, writer) != 0) return -1;
      if (WriteText(stream, "-- Foreign keys\n\n", writer) != 0) return -1;
    }
    std::string text;
    if (key.cut) {
      text = LeftOutNote("Foreign key");
    } else if (!key.missing.empty()) {
      text = NotCarriedNote("Foreign key", ctx.options.useConstraintNames ? key.name : "", key.missing);
    } else {
      std::string columns;
      std::string referenced;
      for (size_t i = 0; i < key.columns.size(); ++i) {
        columns += (i == 0 ? "" : ", ") + key.columns[i].column;
        referenced += (i == 0 ? "" : ", ") + key.columns[i].referenced;
      }
      if (!key.uncarriedRule.empty()) {
        text = NotCarriedNote("Update rule of foreign key", ctx.options.useConstraintNames ? key.name : "",
                              key.uncarriedRule);
      }
      text += key.statement + columns + Format(")\n    %s%s)%s%s\n\n", key.references.c_str(), referenced.c_str(),
                                              key.rules.c_str(), ctx.options.statementTerminator.c_str());
    }
    if (WriteText(stream, text, writer) != 0) return -1;
  }
  return writer.Ok();
}

// ------------------------------------------------------------------ check constraints

// Oracle keeps NOT NULL as a check "<column> IS NOT NULL"; CREATE TABLE carries those.
bool IsNotNullCheck(const std::string& condition) {
  bool quoted = false;
  for (size_t i = 0; i < condition.size(); ++i) {
    if (condition[i] == '"') quoted = !quoted;
    if (condition[i] == ' ' && !quoted) return condition.compare(i + 1, std::string::npos, "IS NOT NULL") == 0;
  }
  return false;
}

// SQL Server stores "([col]>(0))": one outer pair of parentheses and bracketed names.
// The pair goes; a bracketed name of a column of the table loses its brackets, unless it
// needs quoting for the target, where it is quoted as the target quotes it.
std::string SqlServerCondition(OdbcSource& source, DbmsKind target, std::string text) {
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t open = text.find('[', pos);
    if (open == std::string::npos) break;
    size_t close = text.find(']', open + 1);
    if (close == std::string::npos) return text;
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    if (source.FindColumn(name) != nullptr) {
      out += QuoteIdentifier(name, target);
    } else {
      out.append(text, open, close - open + 1);
    }
    pos = close + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// SQLite3 keeps its checks only in the table's CREATE TABLE text: they are read from there and
// carried, or named, as the checks of the other sources with catalogs of their own.
int CreateSqliteCheckScript(TableRun& ctx, ConstraintStream& stream, const std::string& ddlTableName,
                            Writer& writer) {
  OdbcSource& source = ctx.source;
  std::string sql;
  SQLRETURN rc = source.ReadSqliteTableText(ctx.job.table.currentTable, sql);
  TraceCatalogFailure(ctx, "ReadSqliteTableText", rc);
  SqliteTableFacts facts;
  if (rc != SQL_SUCCESS || !ParseSqliteCreateTable(sql, facts) || facts.checks.empty()) return writer.Ok();
  if (EnsureFile(ctx, stream, ddlTableName, writer) != 0) return -1;
  std::string text = "-- Check constraints\n\n";
  for (SqliteCheck& check : facts.checks) {
    if (!PortableCheckCondition(source, check.condition, ctx.options.target)) {
      text += NotCarriedNote("Check constraint", check.name, check.condition);
      continue;
    }
    text += Format("ALTER TABLE %s ADD", ddlTableName.c_str());
    if (ctx.options.useConstraintNames && !check.name.empty()) {
      text += " CONSTRAINT " + QuoteIdentifier(SchemaObjectName(ctx, check.name, ObjectScope::kTable), ctx.options.target) + "\n   ";
    }
    text += Format(" CHECK (%s)%s\n\n", check.condition.c_str(), ctx.options.statementTerminator.c_str());
  }
  if (WriteText(stream, text, writer) != 0) return -1;
  return writer.Ok();
}

int CreateCheckScript(TableRun& ctx, ConstraintStream& stream, const std::string& ddlTableName) {
  Writer writer(ctx, "CreateCheckScript");
  OdbcSource& source = ctx.source;
  if (source.profile.keepsTableText) return CreateSqliteCheckScript(ctx, stream, ddlTableName, writer);
  CheckRow row;
  SQLRETURN rc = source.QueryCheckConstraints(ctx.job.table.currentTable, row);
  TraceCatalogFailure(ctx, "QueryCheckConstraints", rc);
  CatalogQueryGuard guard{source};
  if (rc < 0 && source.ConnectionLost()) return writer.CatalogFailed("check constraints");
  if (rc < 0 || rc == SQL_NO_DATA) return writer.Ok();

  bool headingPending = true;
  while (true) {
    rc = source.FetchCatalogRow();
    if (rc < 0 && source.ConnectionLost()) return writer.CatalogFailed("check constraints");
    if (rc < 0 || rc == SQL_NO_DATA) {
      TraceCatalogFailure(ctx, "QueryCheckConstraints", rc);
      break;
    }
    if (EnsureFile(ctx, stream, ddlTableName, writer) != 0) return -1;
    std::string condition = row.CHECK_CONDITION;
    if (source.profile.checksRepeatNotNull && IsNotNullCheck(condition)) continue;
    if (source.profile.checksInBrackets) condition = SqlServerCondition(source, ctx.options.target, condition);
    std::string text;
    if (headingPending) {
      text = "-- Check constraints\n\n";
      headingPending = false;
    }
    if (source.CatalogRowCut()) {
      text += LeftOutNote("Check constraint");
    } else if (!FlattenCondition(condition) ||
               (source.profile.keepsOwnCatalogs && !PortableCheckCondition(source, condition, ctx.options.target))) {
      // A condition in the source's own dialect would break the script: it is named instead.
      text += NotCarriedNote("Check constraint", row.CONSTRAINT_NAMELength == SQL_NULL_DATA ? "" : row.CONSTRAINT_NAME,
                             condition);
    } else {
      text += Format("ALTER TABLE %s ADD", ddlTableName.c_str());
      text += ConstraintName(ctx, row.CONSTRAINT_NAME, row.CONSTRAINT_NAMELength, "\n   ", ObjectScope::kTable);
      text += Format(" CHECK (%s)%s\n\n", condition.c_str(), ctx.options.statementTerminator.c_str());
    }
    if (WriteText(stream, text, writer) != 0) return -1;
  }
  return writer.Ok();
}

}  // namespace

bool IsUniqueKeyColumns(const TableState& table, const std::string& columns) {
  for (const std::string& entry : table.uniqueKeyColumns.items()) {
    if (EqualsNoCase(entry, columns)) return true;
  }
  return false;
}

int CreateConstraintsScript(TableRun& ctx, OutputFile* ddlFile, const std::string& ddlTableName) {
  ctx.console.TraceText("\nEntered CreateConstraintsScript");
  if (ctx.job.table.currentTable.empty() || !ctx.options.HasTarget()) return 0;

  ConstraintStream stream;
  stream.file = ddlFile;
  const TableFiles& files = ctx.job.files;
  stream.path = ctx.options.outDir + (ddlFile == nullptr ? files.constraintScript : files.ddlScript);

  // A whole-run move adds the foreign keys after every table has its keys and checks.
  StepScripts& steps = ctx.job.table.steps;
  stream.step = &steps.keys;
  int rc = CreatePriKeyScript(ctx, stream, ddlTableName);
  if (rc == 0) rc = CreateUniqueScript(ctx, stream, ddlTableName);
  if (rc == 0) {
    stream.step = &steps.foreignKeys;
    rc = CreateForKeyScript(ctx, stream, ddlTableName);
  }
  if (rc == 0) {
    stream.step = &steps.keys;
    rc = CreateCheckScript(ctx, stream, ddlTableName);
  }
  if (rc != 0) {
    (void)stream.own.Close();
    ctx.console.TraceText("\nLeft CreateConstraintsScript - Error");
    return -1;
  }

  ctx.job.table.constraintsScriptWritten = stream.file != nullptr;
  if (stream.own.isOpen()) {
    int rc = stream.own.Write(ExitLine(ctx.options));
    if (rc == 0) rc = stream.own.Close();
    if (rc != 0) {
      const int err = errno;
      ctx.console.Progress("Failed");
      ctx.console.ReportOsError(kWriteContext, err, stream.path);
      ctx.console.TraceText("\nLeft CreateConstraintsScript - Error");
      return -1;
    }
  }
  ctx.console.TraceText("\nLeft CreateConstraintsScript - Ok");
  return 0;
}

}  // namespace tavro
