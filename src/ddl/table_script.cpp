// The table script: DROP TABLE, CREATE TABLE with mapped types, defaults and comments.
// The column defaults and comments come from the source catalog into the column
// descriptions first; a default or comment that cannot be written as valid SQL is left out.
#include <algorithm>
#include <cerrno>
#include <regex>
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

// ---------------------------------------------------------------- defaults

// The current-date expression of a source; the target's row says what it becomes. Keyed by
// the source kind on purpose: the same text means the current date only in that source's SQL,
// and the target rows name their replacements by the same key.
struct DateDefault {
  DbmsKind source;
  const char* expression;
};

constexpr DateDefault kDateDefaults[] = {
    {kDbmsOracle, "SYSDATE"},
    {kDbmsDb2, "CURRENT TIMESTAMP"},
    {kDbmsSqlServer, "GETDATE()"},
};

// null keeps the text, "" drops the default.
const char* DateDefaultFor(const DateDefault& d, const TargetDbms& target) {
  for (const SourceText& s : target.currentTimeFrom) {
    if (s.text != nullptr && s.source == d.source) return s.text;
  }
  return nullptr;
}

// A catalog text as a C++ string: a NULL is empty, a text is read by its length and never
// past the buffer.
std::string FieldText(const char* field, SQLLEN length, SQLLEN bufferLength) {
  if (length == SQL_NULL_DATA) return {};
  size_t limit = static_cast<size_t>(bufferLength - 1);
  size_t n = length >= 0 && static_cast<size_t>(length) < limit ? static_cast<size_t>(length) : limit;
  return std::string(field, std::find(field, field + n, '\0'));
}

// True when the driver cut the text to fit the buffer (or could not say how long it was).
bool WasCut(SQLLEN length, SQLLEN bufferLength) {
  return length == SQL_NO_TOTAL || length >= bufferLength;
}

// A default expression goes into the column line as it is, so it must not end the statement
// or the line early: its quotes must pair up, and outside them it may hold no comment and no
// terminator. Line breaks (and the tab) outside quotes become blanks; a literal that holds a
// line break cannot stand on one line, and the default is left out.
bool MakeSafeDefault(std::string& text, const std::string& terminator) {
  const char terminatorChar = terminator.size() == 1 ? terminator[0] : ';';
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') {
      quoted = !quoted;
      continue;
    }
    const size_t lineBreak = LineBreakAt(text, i);
    if (quoted) {
      if (lineBreak != 0) return false;
      continue;
    }
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if ((c == '-' && next == '-') || (c == '/' && next == '*') || c == terminatorChar || c == ';') {
      return false;
    }
    if (lineBreak != 0) {
      text.replace(i, lineBreak, " ");
    } else if (c == '\t') {
      text[i] = ' ';
    }
  }
  return !quoted;
}

// True when the text is enclosed in one pair of parentheses that belong together: "(0)" and
// "((0))" are, "(1)+(2)" is not (removing its ends would break it).
bool IsEnclosedInParentheses(const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0 && i + 1 < text.size()) return false;
  }
  return depth == 0;
}

std::string Unenclosed(const std::string& text) { return text.substr(1, text.size() - 2); }

// A number or one string literal, which every target takes as a default as it is.
bool IsPlainLiteral(const std::string& text) {
  static const std::regex kLiteral(R"(^[-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$|^N?'([^']|'')*'$)");
  return std::regex_match(text, kLiteral);
}

// A current-date default of the source rewritten for the target; other texts unchanged.
std::string& TranslateDefault(std::string& text, DbmsKind sourceKind, const TargetDbms& target) {
  for (const DateDefault& d : kDateDefaults) {
    if (d.source != sourceKind || !EqualsNoCase(text, d.expression)) continue;
    const char* replacement = DateDefaultFor(d, target);
    if (replacement != nullptr) text = replacement;
    break;
  }
  return text;
}

// The current-time default of a column for a target whose current time follows the column's
// type (MySQL): CURRENT_TIMESTAMP with the fraction digits of its DATETIME or TIMESTAMP type
// (MySQL refuses another precision), the current date in parentheses for a DATE; "" for any
// other type. onUpdate adds the ON UPDATE clause.
std::string MySqlCurrentTime(const TableRun& ctx, const ColumnDesc& column, bool onUpdate) {
  const TypeMapContext types{ctx.source, ctx.options.clobConversionType};
  const std::string type = MapColumnType(ctx.options.target, column, types);
  if (StartsWithNoCase(type, "DATETIME") || StartsWithNoCase(type, "TIMESTAMP")) {
    const size_t open = type.find('(');
    const std::string now = "CURRENT_TIMESTAMP" + (open == std::string::npos ? std::string() : type.substr(open));
    return onUpdate ? now + " ON UPDATE " + now : now;
  }
  if (EqualsNoCase(type, "DATE")) return "(CURRENT_DATE)";
  return {};
}

// The MySQL family keeps ON UPDATE beside the default; the catalog query gives it after the
// default text as " on update <expression>". Splits it off into update; true when there was
// one that sets the current time.
bool SplitOnUpdate(const OdbcSource& source, std::string& text, std::string& update) {
  update.clear();
  if (!source.profile.defaultsCarryOnUpdate) return false;
  const std::string upper = ToUpper(text);
  const size_t at = upper.find(" ON UPDATE ");
  if (at == std::string::npos) return false;
  update = text.substr(at + 11);
  text.resize(at);
  std::string expression = update;
  return ClassifySourceDefault(source, expression) == DefaultClass::kCurrentTimestamp;
}

// True when the text is the current-date expression of the source (SYSDATE, CURRENT
// TIMESTAMP, GETDATE()).
bool IsDateDefault(const std::string& text, DbmsKind sourceKind) {
  for (const DateDefault& d : kDateDefaults) {
    if (d.source == sourceKind && EqualsNoCase(text, d.expression)) return true;
  }
  return false;
}

// Both readers return -1 when the connection went (the table fails then), else 0.
int ReadColumnDefaults(TableRun& ctx) {
  const TargetDbms& target = ctx.options.Target();
  OdbcSource& source = ctx.source;
  // An exported SELECT statement has no table to ask about.
  if (ctx.job.table.currentTable.empty()) return 0;
  DefaultRow row;
  SQLRETURN rc = source.QueryColumnDefaults(ctx.job.table.currentTable, row);
  TraceCatalogFailure(ctx, "QueryColumnDefaults", rc);
  if (rc < 0 && source.ConnectionLost()) return -1;
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return 0;
  while ((rc = source.FetchCatalogRow()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    if (row.COLUMN_NAMELength == SQL_NULL_DATA || row.COLUMN_DEFLength == SQL_NULL_DATA) continue;
    // here a cut default would be half an expression: it is left out.
    if (WasCut(row.COLUMN_DEFLength, kCatalogTextBuffer)) continue;
    std::string text = FieldText(row.COLUMN_DEF, row.COLUMN_DEFLength, kCatalogTextBuffer);
    TrimRight(text);
    if (text.empty()) continue;
    if (source.profile.keepsOwnCatalogs) {
      // A default in the source's own dialect: literals and the current date or time are
      // carried, anything else is named above the statement instead of breaking it.
      ColumnDesc* own = source.FindColumn(FieldText(row.COLUMN_NAME, row.COLUMN_NAMELength, kCatalogNameBuffer));
      if (own == nullptr) continue;
      std::string update;
      const bool onUpdate = SplitOnUpdate(source, text, update);
      // Only MySQL sets a column again on every change; the others are told in a comment.
      if (!update.empty() && (!target.typedCurrentTime || !onUpdate)) own->uncarriedOnUpdate = update;
      const std::string written = text;
      const DefaultClass kind = ClassifySourceDefault(source, text);
      if (kind == DefaultClass::kNone) continue;
      if (kind == DefaultClass::kOther) {
        own->uncarriedDefault = written;
        own->autoIncrement = IsAutoNumberingDefault(written);
        continue;
      }
      if (kind != DefaultClass::kLiteral && target.typedCurrentTime) {
        text = MySqlCurrentTime(ctx, *own, onUpdate);
        if (text.empty() || !MakeSafeDefault(text, ctx.options.statementTerminator)) continue;
        own->defaultText = text;
        own->defaultLength = static_cast<SQLLEN>(text.size());
        continue;
      }
      if (kind != DefaultClass::kLiteral) {
        text = CurrentTimeDefault(kind, target.kind);
        if (text.empty()) continue;
      }
    }
    if (source.profile.defaultsInParentheses && IsEnclosedInParentheses(text)) text = Unenclosed(text);
    // DB2 takes a constant as a default, not an expression in parentheses.
    if (target.constantDefaults) {
      while (IsEnclosedInParentheses(text)) text = Unenclosed(text);
    }
    ColumnDesc* column =
        source.FindColumn(FieldText(row.COLUMN_NAME, row.COLUMN_NAMELength, kCatalogNameBuffer));
    if (column == nullptr) continue;
    // The current-date expressions are a table written per source kind (kDateDefaults).
    const bool currentTime = IsDateDefault(text, source.profile.kind);
    TranslateDefault(text, source.profile.kind, target);
    if (currentTime && target.typedCurrentTime) text = MySqlCurrentTime(ctx, *column, false);
    if (text.empty()) continue;
    if (!MakeSafeDefault(text, ctx.options.statementTerminator)) {
      // A literal with a line break: named above the statement, on one line.
      if (LineBreakInsideQuotes(text)) column->uncarriedDefault = text;
      continue;
    }
    if (currentTime && target.typedCurrentTime) {
      column->defaultText = text;
      column->defaultLength = static_cast<SQLLEN>(text.size());
      continue;
    }
    // MySQL takes an expression as a default only in parentheses.
    if (target.parenthesizedDefaults && !IsPlainLiteral(text) && !IsEnclosedInParentheses(text)) {
      text = "(" + text + ")";
    }
    column->defaultText = text;
    column->defaultLength = static_cast<SQLLEN>(text.size());
  }
  TraceCatalogFailure(ctx, "QueryColumnDefaults", rc);
  return rc < 0 && source.ConnectionLost() ? -1 : 0;
}

// ---------------------------------------------------------------- nullability

// Some drivers describe a result column as nullable where the table says NOT NULL (SQLite3
// for every declared NOT NULL, the MySQL family for TIMESTAMP NOT NULL): the catalog's
// column rows tell the table script. Their own-catalog sources are asked; for the others the
// description holds.
void ReadCatalogNullability(TableRun& ctx) {
  OdbcSource& source = ctx.source;
  if (ctx.job.table.currentTable.empty() || !source.profile.keepsOwnCatalogs) return;
  ColumnNullRow row;
  SQLRETURN rc = source.QueryColumnNullability(ctx.job.table.currentTable, row);
  TraceCatalogFailure(ctx, "QueryColumnNullability", rc);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return;
  while ((rc = source.FetchCatalogRow()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    if (row.COLUMN_NAMELength == SQL_NULL_DATA || row.NULLABLELength == SQL_NULL_DATA ||
        row.NULLABLE != SQL_NO_NULLS || source.CatalogRowCut() ||
        source.MatchesQualifiedName(ctx.job.table.currentTable, row.TABLE_SCHEM, row.TABLE_NAME, row.TABLE_SCHEMLength,
                                    row.TABLE_NAMELength) != 0) {
      continue;
    }
    ColumnDesc* column = source.FindColumn(FieldText(row.COLUMN_NAME, row.COLUMN_NAMELength, kCatalogNameBuffer));
    if (column != nullptr) column->catalogNotNull = true;
  }
  TraceCatalogFailure(ctx, "QueryColumnNullability", rc);
  // SQLite3 lists an INTEGER PRIMARY KEY (the rowid, never NULL) as nullable; DB2 and SQL
  // Server make a primary key only over NOT NULL columns.
  if (!source.profile.keepsTableText) return;
  PrimaryKeyRow key;
  rc = source.QueryPrimaryKey(ctx.job.table.currentTable, key);
  while (rc >= 0 && rc != SQL_NO_DATA) {
    rc = source.FetchPrimaryKey();
    if (rc < 0 || rc == SQL_NO_DATA) break;
    if (source.MatchesQualifiedName(ctx.job.table.currentTable, key.TABLE_SCHEM, key.TABLE_NAME, key.TABLE_SCHEMLength,
                                    key.TABLE_NAMELength) != 0) {
      continue;
    }
    ColumnDesc* column = source.FindColumn(FieldText(key.COLUMN_NAME, key.COLUMN_NAMELength, kCatalogNameBuffer));
    if (column != nullptr) column->catalogNotNull = true;
  }
  source.CloseCatalogQuery();
}

// ---------------------------------------------------------------- own types

// A MySQL target takes the MySQL family's ENUM, SET and YEAR types as the source has them, a
// PostgreSQL target a PostgreSQL source's types as its catalog names them.
void ReadOwnColumnTypes(TableRun& ctx) {
  OdbcSource& source = ctx.source;
  if (!ctx.options.Target().takesSourceOwnTypes || ctx.job.table.currentTable.empty() ||
      source.profile.ownTypesTarget != ctx.options.target) {
    return;
  }
  DefaultRow row;
  SQLRETURN rc = source.QueryOwnColumnTypes(ctx.job.table.currentTable, row);
  TraceCatalogFailure(ctx, "QueryOwnColumnTypes", rc);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return;
  while ((rc = source.FetchCatalogRow()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    if (row.COLUMN_NAMELength == SQL_NULL_DATA || row.COLUMN_DEFLength == SQL_NULL_DATA || source.CatalogRowCut()) {
      continue;
    }
    std::string type = FieldText(row.COLUMN_DEF, row.COLUMN_DEFLength, kCatalogTextBuffer);
    // The type goes into the column line as it is: its literals must keep to that line.
    if (!MakeSafeDefault(type, ctx.options.statementTerminator) || type.find_first_of("\r\n") != std::string::npos) {
      continue;
    }
    ColumnDesc* column = source.FindColumn(FieldText(row.COLUMN_NAME, row.COLUMN_NAMELength, kCatalogNameBuffer));
    if (column != nullptr) column->ownType = type;
  }
  TraceCatalogFailure(ctx, "QueryOwnColumnTypes", rc);
}

// ---------------------------------------------------------------- auto-increment

// SQLite3 keeps AUTOINCREMENT only in the CREATE TABLE text; it is named like the other
// sources' numbering defaults.
void ReadSqliteAutoIncrement(TableRun& ctx) {
  OdbcSource& source = ctx.source;
  if (ctx.job.table.currentTable.empty() || !source.profile.keepsTableText) return;
  std::string sql;
  SQLRETURN rc = source.ReadSqliteTableText(ctx.job.table.currentTable, sql);
  TraceCatalogFailure(ctx, "ReadSqliteTableText", rc);
  SqliteTableFacts facts;
  if (rc != SQL_SUCCESS || !ParseSqliteCreateTable(sql, facts)) return;
  for (const std::string& name : facts.autoIncrementColumns) {
    ColumnDesc* column = source.FindColumn(name);
    if (column == nullptr) {
      for (ColumnDesc& c : source.columns) {
        if (EqualsNoCase(c.name, name)) column = &c;
      }
    }
    if (column == nullptr) continue;
    column->autoIncrement = true;
    column->uncarriedDefault = "AUTOINCREMENT";
  }
}

// The MySQL target numbers a column as the source does when it leads the primary key (MySQL
// numbers only a column that leads a key, and only one); the constraints script gives it
// AUTO_INCREMENT after the key. A target with an identity clause numbers every integer
// column the source numbers, key or not, in its CREATE TABLE. Any other numbered column
// keeps its note.
void DecideAutoIncrement(TableRun& ctx) {
  OdbcSource& source = ctx.source;
  const TargetDbms& target = ctx.options.Target();
  if (target.identityClause != nullptr) {
    const TypeMapContext types{source, ctx.options.clobConversionType};
    for (ColumnDesc& c : source.columns) {
      if (!c.autoIncrement || c.excluded || !IsIntegerType(c.sqlType)) continue;
      const std::string type = c.ownType.empty() ? MapColumnType(ctx.options.target, c, types) : c.ownType;
      for (size_t i = 0; i < target.identityTypes.count; ++i) {
        if (EqualsNoCase(type, target.identityTypes.words[i])) c.carryAutoIncrement = true;
      }
    }
    return;
  }
  if (!ctx.options.Target().numbersLeadingKeyColumn || ctx.job.table.currentTable.empty()) return;
  bool any = false;
  for (const ColumnDesc& c : source.columns) any = any || (c.autoIncrement && !c.excluded);
  if (!any) return;
  PrimaryKeyRow row;
  SQLRETURN rc = source.QueryPrimaryKey(ctx.job.table.currentTable, row);
  std::string first;
  while (rc >= 0 && rc != SQL_NO_DATA) {
    rc = source.FetchPrimaryKey();
    if (rc < 0 || rc == SQL_NO_DATA) break;
    if (row.KEY_SEQ != 1 || source.MatchesQualifiedName(ctx.job.table.currentTable, row.TABLE_SCHEM, row.TABLE_NAME,
                                                        row.TABLE_SCHEMLength, row.TABLE_NAMELength) != 0) {
      continue;
    }
    first = FieldText(row.COLUMN_NAME, row.COLUMN_NAMELength, kCatalogNameBuffer);
  }
  source.CloseCatalogQuery();
  if (first.empty()) return;
  for (ColumnDesc& c : source.columns) {
    if (c.autoIncrement && !c.excluded && EqualsNoCase(c.name, first) && IsIntegerType(c.sqlType)) {
      c.carryAutoIncrement = true;
      return;
    }
  }
}

// ---------------------------------------------------------------- comments

int ReadComments(TableRun& ctx) {
  OdbcSource& source = ctx.source;
  if (ctx.job.table.currentTable.empty()) return 0;
  CommentRow row;
  SQLRETURN rc = source.QueryComments(ctx.job.table.currentTable, row);
  TraceCatalogFailure(ctx, "QueryComments", rc);
  if (rc < 0 && source.ConnectionLost()) return -1;
  if (rc != SQL_SUCCESS) return 0;
  // A row fetched with a warning (a comment cut to the record) is used too.
  while ((rc = source.FetchCatalogRow()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    if (row.REMARKSLength == SQL_NULL_DATA) continue;
    std::string comment = FieldText(row.REMARKS, row.REMARKSLength, kCatalogTextBuffer);
    if (row.COLUMN_NAMELength == SQL_NULL_DATA) {
      ctx.job.table.tableComment = comment;
      continue;
    }
    ColumnDesc* column =
        source.FindColumn(FieldText(row.COLUMN_NAME, row.COLUMN_NAMELength, kCatalogNameBuffer));
    if (column != nullptr) column->commentText = comment;
  }
  TraceCatalogFailure(ctx, "QueryComments", rc);
  return rc < 0 && source.ConnectionLost() ? -1 : 0;
}

// A comment as the body of one SQL string literal on one line: quotes doubled, line breaks
// as blanks (SQL*Plus would end the statement at an empty line inside it).
std::string CommentLiteral(const std::string& comment) { return DoubleChar(OneLine(comment), '\''); }

// ---------------------------------------------------------------- the statements

std::string Db2Tablespaces(const TableRun& ctx) {
  std::string text;
  const char* section = ctx.options.Target().tablespaceSection;
  if (section == nullptr) return text;
  std::string tablespace = ctx.settings.Read(section, "tablespace");
  if (!tablespace.empty()) text += "\n  IN " + ToUpper(tablespace);
  std::string indexTablespace = ctx.settings.Read(section, "index_tablespace");
  if (!indexTablespace.empty()) text += " INDEX IN " + ToUpper(indexTablespace);
  if (ctx.source.hasLob) {
    std::string longTablespace = ctx.settings.Read("db2", "long_tablespace");
    if (!longTablespace.empty()) text += " LONG IN " + ToUpper(longTablespace);
  }
  return text;
}

// For a target that creates the owner's schema: a block that creates it when it is missing.
// CREATE SCHEMA IF NOT EXISTS would not do: it asks for the right to create schemas even
// where the schema exists, which a user loading into a given schema seldom has.
std::string CreateSchemaText(const TableRun& ctx) {
  const RunOptions& options = ctx.options;
  const std::string schema = OneLine(ctx.job.table.outSchema);
  if (!options.Target().createsSchema || schema.empty() || options.emptySchema) return {};
  const std::string quoted = QuoteIdentifier(schema, options.target);
  if (schema.find("$tavro$") != std::string::npos) {
    return "CREATE SCHEMA IF NOT EXISTS " + quoted + options.statementTerminator + "\n\n";
  }
  return "DO $tavro$ BEGIN\n  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = '" +
         DoubleChar(schema, '\'') + "') THEN\n    CREATE SCHEMA " + quoted + ";\n  END IF;\nEND $tavro$" +
         options.statementTerminator + "\n\n";
}

std::string CreateTableText(const TableRun& ctx, const std::string& ddlTableName) {
  const RunOptions& options = ctx.options;
  const OdbcSource& source = ctx.source;
  const TypeMapContext typeContext{source, options.clobConversionType};
  std::string text;
  if (ctx.settings.ReadYesNoAuto("ddl", "generate_drop_table") == 0) {
    text += "DROP TABLE " + ddlTableName + options.statementTerminator + "\n\n";
  }
  const int last = std::min<int>(ctx.job.table.lastColumn, static_cast<int>(source.columns.size()));
  // Every column excluded: the export has failed the table before, and no statement is made.
  if (last <= 0) return text;
  std::vector<const ColumnDesc*> included;
  for (int i = 0; i < last; ++i) {
    if (!source.columns[static_cast<size_t>(i)].excluded) included.push_back(&source.columns[static_cast<size_t>(i)]);
  }
  for (const ColumnDesc* c : included) {
    if (!c->uncarriedDefault.empty() && !c->carryAutoIncrement) {
      text += NotCarriedNote("Default of column", c->name, c->uncarriedDefault);
    }
    if (!c->uncarriedOnUpdate.empty()) text += NotCarriedNote("On update of column", c->name, c->uncarriedOnUpdate);
  }
  text += CreateSchemaText(ctx);
  text += "CREATE TABLE " + ddlTableName + "\n(\n";
  const std::vector<std::string> types = MapTableTypes(options.target, included, typeContext);
  for (size_t k = 0; k < included.size(); ++k) {
    const ColumnDesc& c = *included[k];
    text += "  ";
    text += QuoteIdentifier(c.name, options.target);
    text += ' ';
    text += c.ownType.empty() ? types[k] : c.ownType;
    if (c.carryAutoIncrement && options.Target().identityClause != nullptr) text += options.Target().identityClause;
    if (c.defaultLength != -1) text += " DEFAULT " + c.defaultText;
    if (c.nullable == SQL_NO_NULLS || c.catalogNotNull) text += " NOT NULL";
    // The last included column is the one at lastColumn.
    if (k + 1 == included.size()) {
      text += "\n)" + Db2Tablespaces(ctx) + options.statementTerminator + "\n\n";
    } else {
      text += ",\n";
    }
  }
  return text;
}

std::string CommentsText(const TableRun& ctx, const std::string& ddlTableName) {
  const RunOptions& options = ctx.options;
  const OdbcSource& source = ctx.source;
  if (!options.Target().writesComments) return {};
  const int last = std::min<int>(ctx.job.table.lastColumn, static_cast<int>(source.columns.size()));
  std::string columns;
  for (int i = 0; i < last; ++i) {
    const ColumnDesc& c = source.columns[static_cast<size_t>(i)];
    if (c.excluded || c.commentText.empty()) continue;
    columns += "COMMENT ON COLUMN " + ddlTableName + "." + QuoteIdentifier(c.name, options.target) +
               " IS\n    '" + CommentLiteral(c.commentText) + "'" + options.statementTerminator + "\n\n";
  }
  const std::string& tableComment = ctx.job.table.tableComment;
  if (tableComment.empty() && columns.empty()) return {};
  std::string text = "-- Comments\n\n";
  if (!tableComment.empty()) {
    text += "COMMENT ON TABLE " + ddlTableName + " IS\n    '" + CommentLiteral(tableComment) + "'" +
            options.statementTerminator + "\n\n";
  }
  return text + columns;
}

int LeaveWithError(TableRun& ctx, const char* context, int err, const std::string& path) {
  ctx.console.Progress("Failed");
  ctx.console.ReportOsError(context, err, path);
  ctx.console.TraceText("\nLeft CreateTabScript - Error");
  return -1;
}

}  // namespace

int CreateTabScript(TableRun& ctx, OutputFile* ddlFile, const std::string& ddlTableName) {
  const RunOptions& options = ctx.options;
  ctx.console.TraceText("\nEntered CreateTabScript");
  // A write that fails is reported as the file it went to could not be made.
  const char* failure = ddlFile != nullptr ? "Creating DDL script file" : "Creating table script file";
  OutputFile tabFile;
  if (ddlFile == nullptr) {
    const std::string path = options.outDir + ctx.job.files.tableScript;
    if (tabFile.CreateAside(path) != 0) return LeaveWithError(ctx, failure, errno, path);
  }
  TakeTableName(ctx);
  ReadCatalogNullability(ctx);
  ReadOwnColumnTypes(ctx);
  const int defaults = ReadColumnDefaults(ctx);
  ReadSqliteAutoIncrement(ctx);
  DecideAutoIncrement(ctx);
  if (defaults != 0 || ReadComments(ctx) != 0) {
    // The connection went: the DDL would lose the defaults or comments.
    ctx.source.CloseCatalogQuery();
    ctx.console.Progress("Failed");
    ctx.source.PrefixErrorText("Reading the columns of the table from the catalog failed");
    ctx.console.ReportError(ctx.source.ErrorText());
    ctx.console.TraceText("\nLeft CreateTabScript - Error");
    return -1;
  }

  std::string text;
  if (ddlFile == nullptr) {
    text = ScriptHeader(Format("-- Table creation script for the table %s for %s database\n",
                               OneLine(ddlTableName).c_str(), options.targetName.c_str()),
                        ctx.job.counts.timestamp);
  } else {
    text = "-- Create table statement\n\n";
  }
  std::string statements = CreateTableText(ctx, ddlTableName);
  statements += CommentsText(ctx, ddlTableName);
  text += statements;
  ctx.job.table.steps.create = statements;
  if (ddlFile == nullptr) text += ExitLine(options);

  OutputFile& out = ddlFile != nullptr ? *ddlFile : tabFile;
  int rc = out.Write(text);
  if (rc == 0 && ddlFile == nullptr) rc = tabFile.Close();
  if (rc != 0) {
    const int err = errno;
    const TableFiles& files = ctx.job.files;
    return LeaveWithError(ctx, failure, err, options.outDir + (ddlFile != nullptr ? files.ddlScript : files.tableScript));
  }
  ctx.console.TraceText("\nLeft CreateTabScript - Ok");
  return 0;
}

}  // namespace tavro
