// Catalog queries for primary keys, unique keys, foreign keys, check constraints and
// indexes, and their fetch operations. Indexes, primary and foreign keys come from the ODBC
// catalog functions; unique keys and checks from the system catalog of DB2, Oracle and
// SQL Server by SQL text.
#include <cstring>

#include "core/text.h"
#include "source/catalog_reader.h"
#include "source/dbms_quirks.h"

namespace tavro {

namespace {

// Base text (the table part goes into its '%s'), owner condition and ordering of the SQL
// texts, per system catalog.
struct CatalogText {
  // Key that TextOf compares with the source's profile; the lookup takes the first match, so each
  // system catalog has one entry per table of texts.
  SystemCatalog catalog;
  // A format string with one %s, for the table name. It ends inside the WHERE clause, so that the
  // owner condition can follow directly, and a literal percent sign added here would have to be
  // doubled.
  const char* base;
  // Also a format with one %s. It starts with " and" because it is appended to the base, and it is
  // left out when the table was named without an owner.
  const char* ownerCondition;
  // Goes last, after the optional owner condition; "" where the order of the rows carries no
  // meaning.
  const char* ordering;
};

// The select lists must keep the order constraint name, column name, position, because
// QueryUniqueKeys binds them by number. The ordering keeps the columns of one key together: a key
// over (A, B) arrives as two adjacent rows with the same name and positions 1 and 2.
constexpr CatalogText kUniqueKeyTexts[] = {
    {SystemCatalog::kDb2,
     "select tc.constname, colname, cl.colseq from syscat.tabconst tc, syscat.keycoluse cl "
     "where type='U' and tc.constname=cl.constname and tc.tabname='%s'",
     " and tc.tabschema='%s'", " order by tc.constname, cl.colseq"},
    {SystemCatalog::kOracle,
     "select c.constraint_name, column_name, position from all_constraints c, "
     "all_cons_columns cl where constraint_type='U' and c.constraint_name=cl.constraint_name "
     "and c.table_name='%s'",
     " and c.owner='%s'", " order by c.constraint_name, position"},
    {SystemCatalog::kSqlServer,
     "select t.constraint_name, column_name, ordinal_position from "
     "information_schema.table_constraints t, information_schema.key_column_usage cl where "
     "t.constraint_type = 'UNIQUE' and t.constraint_name=cl.constraint_name and "
     "t.table_name='%s'",
     " and t.table_schema='%s'", " order by t.constraint_name, ordinal_position"},
};

// Two columns per row, name and condition, bound by number in QueryCheckConstraints. One row is a
// whole constraint, so no ordering is given. In Oracle's dictionary type 'C' also covers NOT NULL
// constraints, whose condition reads like "COL" IS NOT NULL.
constexpr CatalogText kCheckTexts[] = {
    {SystemCatalog::kDb2, "select constname, text from syscat.checks where type='C' and tabname='%s'",
     " and tabschema='%s'", ""},
    {SystemCatalog::kOracle,
     "select constraint_name, search_condition from all_constraints where "
     "constraint_type='C' and table_name='%s'",
     " and owner='%s'", ""},
    {SystemCatalog::kSqlServer,
     "select c.constraint_name, check_clause from information_schema.check_constraints c, "
     "information_schema.table_constraints t where t.constraint_type = 'CHECK' and "
     "c.constraint_name = t.constraint_name and table_name='%s'",
     " and table_schema='%s'", ""},
};

// Oracle has no SQLForeignKeys answer worth reading; its dictionary stands in, with the 13
// columns in the places of the SQLForeignKeys result (table part, owner, owner).
constexpr const char kOracleForeignKeys[] =
    "select distinct NULL, c.r_owner, pcl.table_name, pcl.column_name, NULL, c.owner, "
    "cl.table_name, cl.column_name, cl.position, NULL, DECODE(c.delete_rule, 'NO ACTION', 3, "
    "'CASCADE', 0, 3), c.constraint_name, c.r_constraint_name from all_constraints c, "
    "all_cons_columns cl, all_cons_columns pcl where c.table_name='%s' and "
    "c.constraint_type='R' and c.constraint_name=cl.constraint_name and "
    "c.r_constraint_name=pcl.constraint_name and cl.position=pcl.position and c.owner='%s' "
    "and cl.owner='%s' and c.r_owner=pcl.owner and c.owner=cl.owner order by "
    "c.constraint_name, cl.position asc";

// Takes the array by reference so that its size is deduced and an entry can be added without
// touching a count. The result points into a constant table that lives as long as the program, so
// callers may keep it.
template <size_t N>
const CatalogText* TextOf(const CatalogText (&texts)[N], SystemCatalog catalog) {
  for (const CatalogText& t : texts) {
    if (t.catalog == catalog) return &t;
  }
  // Not an error: ConstraintQueryText then turns to the source's own catalog query.
  return nullptr;
}

// A value inserted into a SQL text as the body of a string literal.
std::string Literal(const std::string& value) { return DoubleChar(value, '\''); }

// Builds base, owner condition and ordering in that order, doubling quotes in both names. For the
// Oracle unique keys, name O'BRIEN and owner HR give "... and c.table_name='O''BRIEN' and
// c.owner='HR' order by c.constraint_name, position". With an empty owner the condition is
// dropped, and tables of that name under different owners all match.
std::string CatalogSql(const CatalogText& text, const std::string& owner, const std::string& name) {
  std::string sql = Format(text.base, Literal(name).c_str());
  if (!owner.empty()) sql += Format(text.ownerCondition, Literal(owner).c_str());
  sql += text.ordering;
  return sql;
}

// An empty name becomes a null pointer because the ODBC catalog functions tell the two apart: null
// leaves the argument unspecified, while "" asks for objects that have no catalog or schema. The
// pointer borrows the string's buffer, so the string must outlive the call; this is why callers
// hold OwnerArgs in a local variable. The cast is there only because ODBC declares its input
// strings non-const.
SQLCHAR* ArgOrNull(const std::string& text) {
  return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// Goes with ArgOrNull on the same string: length 0 beside the null pointer, otherwise SQL_NTS to
// have the driver find the terminator.
SQLSMALLINT ArgLength(const std::string& text) { return text.empty() ? 0 : SQL_NTS; }

// Where an owner goes in a catalog function: the schema argument, or the catalog argument
// for the MySQL family.
struct OwnerArgs {
  std::string catalog;
  std::string schema;
};

// Fills one of the two and leaves the other empty, which ArgOrNull then passes as null. Owner
// "shop" becomes catalog "shop" when the profile says owners are catalogs, and schema "shop"
// otherwise. An empty owner leaves both empty.
OwnerArgs OwnerArguments(const SourceConnection& source, const std::string& owner) {
  if (source.profile.ownerIsCatalog) return {owner, std::string()};
  return {std::string(), owner};
}

}  // namespace

// ------------------------------------------------------------------ binding and fetching

SQLRETURN CatalogReader::BindCatalogRow(StmtHandle& handle, BoundRow& bound,
                                        std::initializer_list<CatalogColumn> columns,
                                        std::initializer_list<OwnerFallback> owners) {
  // The buffers and indicators belong to the caller's row, and the driver writes to them on each
  // fetch, so that row must stay in place until the query is closed. Presetting them to NULL, ""
  // and 0 keeps values of an earlier query from showing through in a column that is not filled.
  for (const CatalogColumn& c : columns) {
    *c.indicator = SQL_NULL_DATA;
    SQLRETURN rc;
    if (c.text != nullptr) {
      c.text[0] = '\0';
      // Remembered so that FetchBoundRow can terminate the text and detect a cut one after each
      // fetch; shorts need neither and are not recorded.
      bound.texts.push_back({c.text, c.indicator, c.bufferLength});
      rc = SQLBindCol(handle.get(),
                      /*ColumnNumber=*/c.number,
                      /*TargetType=*/SQL_C_CHAR,
                      /*TargetValue=*/c.text,
                      /*BufferLength=*/c.bufferLength,
                      /*StrLen_or_Ind=*/c.indicator);
    } else {
      *c.value = 0;
      rc = SQLBindCol(handle.get(),
                      /*ColumnNumber=*/c.number,
                      /*TargetType=*/SQL_C_SHORT,
                      /*TargetValue=*/c.value,
                      /*BufferLength=*/sizeof(SQLSMALLINT),
                      /*StrLen_or_Ind=*/c.indicator);
    }
    // Columns bound so far stay bound and recorded; the caller must pass the code to FailQuery,
    // which drops the statement and clears the record.
    if (rc < 0) return rc;
  }
  // Only where the owner travels as the catalog may FetchBoundRow copy the catalog column into an
  // empty schema column; elsewhere a NULL schema stays NULL.
  if (connection_.profile.ownerIsCatalog) bound.owners.insert(bound.owners.end(), owners);
  return SQL_SUCCESS;
}

// With no statement to ask, the diagnostic of a failed allocation is read from the connection
// handle. The code is handed back unchanged, so a caller can return this call directly.
SQLRETURN CatalogReader::AllocFailed(SQLRETURN rc) {
  if (rc < 0) connection_.CaptureDiagnostics(2, connection_.dbc());
  return rc;
}

// Diagnostics are read first because they go away with the statement. Dropping the handle and
// clearing the row together leaves no binding to a statement that is gone. The caller's code is
// returned unchanged.
SQLRETURN CatalogReader::FailQuery(StmtHandle& handle, BoundRow& bound, SQLRETURN rc) {
  if (handle) connection_.CaptureDiagnostics(3, handle.get());
  handle.Drop();
  bound.Clear();
  return rc;
}

// One fetch for both origins: rows read ahead, or a live statement. Both leave the whole length of
// a value in the indicator, so the termination, cut check and owner fallback below work alike for
// either. At the end or on an error the query closes itself, and a further fetch on a closed query
// answers SQL_NO_DATA. With captureAtEnd set, the diagnostics are read even when the rows of a
// statement simply ran out.
SQLRETURN CatalogReader::FetchBoundRow(StmtHandle& handle, BoundRow& bound, bool& cut, bool captureAtEnd) {
  cut = false;
  SQLRETURN rc;
  // Must be tested before the handle, since served rows have no statement and would otherwise look
  // like a closed query.
  if (bound.cached != nullptr) {
    rc = FillServedRow(bound);
    // Served rows end here, ahead of the common end below, because there is no statement to read
    // diagnostics from.
    if (rc == SQL_NO_DATA) {
      bound.Clear();
      return rc;
    }
  } else if (!handle) {
    return SQL_NO_DATA;
  } else {
    rc = SQLFetch(handle.get());
  }
  if (rc < 0 || rc == SQL_NO_DATA) {
    if (captureAtEnd || rc < 0) connection_.CaptureDiagnostics(3, handle.get());
    handle.Drop();
    bound.Clear();
    return rc;
  }
  // A text is read by its indicator: a driver may leave a cut value unterminated.
  for (const BoundText& t : bound.texts) {
    // For a buffer of 128 bytes, length 127 fits and gets its terminator at index 127. Length 128
    // leaves no room for it, so the last byte is overwritten and the row is marked cut. Negative
    // lengths other than SQL_NULL_DATA, such as SQL_NO_TOTAL, take the cut branch too, as the true
    // length is unknown.
    const SQLLEN n = *t.indicator;
    if (n == SQL_NULL_DATA) {
      t.field[0] = '\0';
    } else if (n >= 0 && n < t.bufferLength) {
      t.field[n] = '\0';
    } else {
      t.field[t.bufferLength - 1] = '\0';
      // One flag for the whole row: it tells that some text was cut, not which one.
      cut = true;
    }
  }
  // Runs after the texts are terminated, so the copy takes a finished string. Whole buffers are
  // copied, so both must have kCatalogNameBuffer bytes. A schema the driver did fill is left
  // alone.
  for (const OwnerFallback& o : bound.owners) {
    if (*o.ownerIndicator == SQL_NULL_DATA && *o.catalogIndicator != SQL_NULL_DATA) {
      std::memcpy(o.owner, o.catalog, kCatalogNameBuffer);
      *o.ownerIndicator = *o.catalogIndicator;
    }
  }
  return rc;
}

// The primary, unique and foreign key, check and nullability queries share this one statement and
// bound row, so starting one ends the fetches of another. The row pointer is reset as well, or
// FetchPrimaryKey could filter by a row that belongs to an earlier query.
void CatalogReader::CloseCatalogQuery() {
  catalogStmt.Drop();
  catalogRow_.Clear();
  primaryKeyRow_ = nullptr;
}

// Indexes have a statement and row of their own, so they can be read while a catalog query is
// still open.
void CatalogReader::CloseIndexQuery() {
  indexStmt.Drop();
  indexRow_.Clear();
}

// Releases the statements together with their bindings and the pointers to callers' records. The
// last two go through their close functions, which also resets primaryKeyRow_.
void CatalogReader::DropStatements() {
  tableListStmt.Drop();
  tableRow_.Clear();
  tableRecord_ = nullptr;
  viewStmt.Drop();
  viewRow_.Clear();
  viewRecord_ = nullptr;
  CloseIndexQuery();
  CloseCatalogQuery();
}

// Expects catalogStmt to be allocated already, and only executes: checking the code and cleaning
// up are left to the caller, since QueryForeignKeys treats a failure here differently from the
// others.
SQLRETURN CatalogReader::ExecuteCatalogText(const std::string& sql) {
  return SQLExecDirect(catalogStmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                       SQL_NTS);
}

// ------------------------------------------------------------------ queries

SQLRETURN CatalogReader::QueryIndexes(const std::string& table, IndexRow& row) {
  CloseIndexQuery();
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  // Numbers are positions in the SQLStatistics result. Rows read ahead keep the same places, so
  // one list serves both the live query and the served rows. The cardinality and page columns that
  // follow are not bound.
  const std::initializer_list<CatalogColumn> columns{
      Text(1, row.TABLE_CAT, kCatalogNameBuffer, row.TABLE_CATLength),
      Text(2, row.TABLE_SCHEM, kCatalogNameBuffer, row.TABLE_SCHEMLength),
      Text(3, row.TABLE_NAME, kCatalogNameBuffer, row.TABLE_NAMELength),
      Short(4, row.NON_UNIQUE, row.NON_UNIQUELength),
      Text(5, row.INDEX_QUALIFIER, kCatalogNameBuffer, row.INDEX_QUALIFIERLength),
      Text(6, row.INDEX_NAME, kCatalogNameBuffer, row.INDEX_NAMELength),
      Short(7, row.TYPE, row.TYPELength),
      Short(8, row.ORDINAL_POSITION, row.ORDINAL_POSITIONLength),
      Text(9, row.COLUMN_NAME, kCatalogNameBuffer, row.COLUMN_NAMELength),
      Text(10, row.ASC_OR_DESC, sizeof row.ASC_OR_DESC, row.ASC_OR_DESCLength)};
  const std::initializer_list<OwnerFallback> owners{
      {row.TABLE_SCHEM, &row.TABLE_SCHEMLength, row.TABLE_CAT, &row.TABLE_CATLength}};
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kIndexes, owner, name)) {
    return ServeRows(indexRow_, *rows, columns, owners);
  }
  SQLRETURN rc = connection_.AllocStatement(indexStmt);
  if (rc != SQL_SUCCESS) return AllocFailed(rc);
  const OwnerArgs args = OwnerArguments(connection_, owner);
  // SQL_INDEX_ALL asks for unique and non-unique indexes alike. SQL_QUICK spares the server from
  // computing the statistics, whose columns are not read here.
  rc = SQLStatistics(indexStmt.get(),
                     /*CatalogName=*/ArgOrNull(args.catalog), /*NameLength1=*/ArgLength(args.catalog),
                     /*SchemaName=*/ArgOrNull(args.schema), /*NameLength2=*/ArgLength(args.schema),
                     /*TableName=*/ArgOrNull(name), /*NameLength3=*/ArgLength(name),
                     /*Unique=*/SQL_INDEX_ALL,
                     /*Reserved=*/SQL_QUICK);
  if (rc < 0) return FailQuery(indexStmt, indexRow_, rc);
  // Kept apart from rc so that a warning from the query itself, such as SQL_SUCCESS_WITH_INFO,
  // still reaches the caller.
  SQLRETURN brc = BindCatalogRow(indexStmt, indexRow_, columns, owners);
  if (brc < 0) return FailQuery(indexStmt, indexRow_, brc);
  return rc;
}

// Starts the query whose rows FetchPrimaryKey reads. A profile with a primaryKeyIndex name gets
// the unique indexes of the table instead of a key, and FetchPrimaryKey then picks the right rows
// by that name. The row passed in is remembered for this and must outlive the fetches.
SQLRETURN CatalogReader::QueryPrimaryKey(const std::string& table, PrimaryKeyRow& row) {
  CloseCatalogQuery();
  SQLRETURN rc = connection_.AllocStatement(catalogStmt);
  if (rc != SQL_SUCCESS) return AllocFailed(rc);
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  const bool access = *connection_.profile.primaryKeyIndex != '\0';
  // The index route never looks in the cache: rows are served in the places of the SQLPrimaryKeys
  // result, not those of SQLStatistics.
  if (const CatalogRowSet* rows = access ? nullptr : CachedRows(SourceCatalog::kPrimaryKey, owner, name)) {
    // Serving needs no statement, so the one just allocated is given back.
    catalogStmt.Drop();
    primaryKeyRow_ = &row;
    return ServeRows(catalogRow_, *rows,
                     {Text(1, row.TABLE_CAT, kCatalogNameBuffer, row.TABLE_CATLength),
                      Text(2, row.TABLE_SCHEM, kCatalogNameBuffer, row.TABLE_SCHEMLength),
                      Text(3, row.TABLE_NAME, kCatalogNameBuffer, row.TABLE_NAMELength),
                      Text(4, row.COLUMN_NAME, kCatalogNameBuffer, row.COLUMN_NAMELength),
                      Short(5, row.KEY_SEQ, row.KEY_SEQLength),
                      Text(6, row.PK_NAME, kCatalogNameBuffer, row.PK_NAMELength)},
                     {{row.TABLE_SCHEM, &row.TABLE_SCHEMLength, row.TABLE_CAT, &row.TABLE_CATLength}});
  }
  if (access) {
    // Access has no primary-key call: its key is the unique index named PRIMARYKEY.
    rc = SQLStatistics(catalogStmt.get(),
                       /*CatalogName=*/nullptr, /*NameLength1=*/0,
                       /*SchemaName=*/nullptr, /*NameLength2=*/0,
                       /*TableName=*/ArgOrNull(name), /*NameLength3=*/ArgLength(name),
                       /*Unique=*/SQL_INDEX_UNIQUE,
                       /*Reserved=*/SQL_QUICK);
  } else {
    const OwnerArgs args = OwnerArguments(connection_, owner);
    rc = SQLPrimaryKeys(catalogStmt.get(),
                        /*CatalogName=*/ArgOrNull(args.catalog), /*NameLength1=*/ArgLength(args.catalog),
                        /*SchemaName=*/ArgOrNull(args.schema), /*NameLength2=*/ArgLength(args.schema),
                        /*TableName=*/ArgOrNull(name), /*NameLength3=*/ArgLength(name));
  }
  if (rc < 0) return FailQuery(catalogStmt, catalogRow_, rc);
  BoundRow& b = catalogRow_;
  StmtHandle& h = catalogStmt;
  // The two results differ in layout. SQLPrimaryKeys has the column name at 4 and its sequence at
  // 5; SQLStatistics has them at 9 and 8. Column 6 is the key's name in one and the index name in
  // the other, so PK_NAME receives the name FetchPrimaryKey compares.
  SQLRETURN brc = BindCatalogRow(h, b,
                                 {Text(1, row.TABLE_CAT, kCatalogNameBuffer, row.TABLE_CATLength),
                                  Text(2, row.TABLE_SCHEM, kCatalogNameBuffer, row.TABLE_SCHEMLength),
                                  Text(3, row.TABLE_NAME, kCatalogNameBuffer, row.TABLE_NAMELength),
                                  Text(access ? 9 : 4, row.COLUMN_NAME, kCatalogNameBuffer, row.COLUMN_NAMELength),
                                  Short(access ? 8 : 5, row.KEY_SEQ, row.KEY_SEQLength),
                                  Text(6, row.PK_NAME, kCatalogNameBuffer, row.PK_NAMELength)},
                                 {{row.TABLE_SCHEM, &row.TABLE_SCHEMLength, row.TABLE_CAT, &row.TABLE_CATLength}});
  if (brc < 0) return FailQuery(catalogStmt, catalogRow_, brc);
  primaryKeyRow_ = &row;
  return rc;
}

// Unlike the Query functions, this reads its single value and closes the statement itself, so no
// fetch follows. SQL_NO_DATA stands for a source that keeps no such text, a table not found, and a
// NULL or empty text; sql is empty in those cases and on errors.
SQLRETURN CatalogReader::ReadSqliteTableText(const std::string& table, std::string& sql) {
  sql.clear();
  if (!connection_.profile.keepsTableText) return SQL_NO_DATA;
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  // SQLite3 compares table names without regard to case.
  const std::string schema = owner.empty() ? std::string() : "\"" + DoubleChar(owner, '"') + "\".";
  // The two names need different quoting: the owner is an identifier, with double quotes doubled,
  // the table a string literal, with single quotes doubled. Owner main and table it's give from
  // "main".sqlite_master ... name = 'it''s'.
  const std::string text = "select sql from " + schema +
                           "sqlite_master where type = 'table' and name = '" + Literal(name) + "' collate nocase";
  bool executed = false;
  SQLRETURN rc = RunCatalogText(text, executed);
  if (!executed) return rc;
  rc = SQLFetch(catalogStmt.get());
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    char chunk[4096];
    for (;;) {
      SQLLEN length = 0;
      rc = SQLGetData(catalogStmt.get(), 1, SQL_C_CHAR, chunk, sizeof chunk, &length);
      if (rc == SQL_NO_DATA) break;
      if (rc < 0) break;
      if (length == SQL_NULL_DATA) {
        rc = SQL_NO_DATA;
        break;
      }
      // A full chunk holds sizeof chunk - 1 characters and its terminator.
      const size_t got = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof chunk)
                             ? sizeof chunk - 1
                             : static_cast<size_t>(length);
      // Each SQLGetData call continues where the last stopped and reports the length still left. A
      // text of 10000 bytes comes as 4095, 4095 and 1810; the last call returns SQL_SUCCESS and
      // ends the loop.
      sql.append(chunk, got);
      if (rc == SQL_SUCCESS) break;
    }
  }
  // Reached by a failed fetch as well as a failed read. The part already collected is discarded,
  // so a caller never gets half a statement.
  if (rc < 0) {
    sql.clear();
    return FailQuery(catalogStmt, catalogRow_, rc);
  }
  CloseCatalogQuery();
  return sql.empty() ? SQL_NO_DATA : SQL_SUCCESS;
}

SQLRETURN CatalogReader::QueryColumnNullability(const std::string& table, ColumnNullRow& row) {
  CloseCatalogQuery();
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kNullability, owner, name)) {
    // NULLABLE is at 11 here whatever the source, because rows read ahead have the SQLColumns
    // layout; only the live query against the server's own catalog has it at 5.
    return ServeRows(catalogRow_, *rows,
                     {Text(1, row.TABLE_CAT, kCatalogNameBuffer, row.TABLE_CATLength),
                      Text(2, row.TABLE_SCHEM, kCatalogNameBuffer, row.TABLE_SCHEMLength),
                      Text(3, row.TABLE_NAME, kCatalogNameBuffer, row.TABLE_NAMELength),
                      Text(4, row.COLUMN_NAME, kCatalogNameBuffer, row.COLUMN_NAMELength),
                      Short(11, row.NULLABLE, row.NULLABLELength)},
                     {{row.TABLE_SCHEM, &row.TABLE_SCHEMLength, row.TABLE_CAT, &row.TABLE_CATLength}});
  }
  SQLRETURN rc = catalogStmt.Alloc(connection_.dbc());
  if (rc != SQL_SUCCESS) return rc;
  // The MySQL family's driver lists a TIMESTAMP NOT NULL as nullable in SQLColumns too: its
  // own catalog says what the table says (the owner and table columns NULL, matching the
  // table the query names).
  const bool ownText = connection_.profile.nullabilityFromOwnCatalog;
  if (ownText) {
    // MySQL by default also treats a backslash in a literal as an escape, so it is doubled besides
    // the quote: a\b'c becomes a\\b''c. Without an owner the connection's current database is
    // meant.
    const std::string db = owner.empty() ? std::string("database()") : "'" + DoubleChar(Literal(owner), '\\') + "'";
    // The 0 and 1 are the values SQLColumns uses for SQL_NO_NULLS and SQL_NULLABLE, so readers of
    // the row need not know which query supplied it.
    rc = ExecuteCatalogText("select NULL, NULL, NULL, column_name, case when is_nullable = 'NO' then 0 else 1 end "
                            "from information_schema.columns where table_schema = " + db + " and table_name = '" +
                            DoubleChar(Literal(name), '\\') + "' order by ordinal_position");
  } else {
    const OwnerArgs args = OwnerArguments(connection_, owner);
    rc = SQLColumns(catalogStmt.get(),
                    /*CatalogName=*/ArgOrNull(args.catalog), /*NameLength1=*/ArgLength(args.catalog),
                    /*SchemaName=*/ArgOrNull(args.schema), /*NameLength2=*/ArgLength(args.schema),
                    /*TableName=*/ArgOrNull(name), /*NameLength3=*/ArgLength(name),
                    /*ColumnName=*/nullptr, /*NameLength4=*/0);
  }
  if (rc < 0) return FailQuery(catalogStmt, catalogRow_, rc);
  BoundRow& b = catalogRow_;
  StmtHandle& h = catalogStmt;
  SQLRETURN brc = BindCatalogRow(h, b,
                                 {Text(1, row.TABLE_CAT, kCatalogNameBuffer, row.TABLE_CATLength),
                                  Text(2, row.TABLE_SCHEM, kCatalogNameBuffer, row.TABLE_SCHEMLength),
                                  Text(3, row.TABLE_NAME, kCatalogNameBuffer, row.TABLE_NAMELength),
                                  Text(4, row.COLUMN_NAME, kCatalogNameBuffer, row.COLUMN_NAMELength),
                                  Short(ownText ? 5 : 11, row.NULLABLE, row.NULLABLELength)},
                                 {{row.TABLE_SCHEM, &row.TABLE_SCHEMLength, row.TABLE_CAT, &row.TABLE_CATLength}});
  if (brc < 0) return FailQuery(catalogStmt, catalogRow_, brc);
  return rc;
}

namespace {

// The text of a constraint query: the specified one of the source kind, or the source's own
// catalog text; "" when the source has neither.
std::string ConstraintQueryText(const SourceConnection& source, const CatalogText* text, SourceCatalog kind,
                                const std::string& table) {
  // Both branches must yield the same columns in the same order, since the callers bind the result
  // without knowing which text was used.
  std::string owner;
  std::string name;
  source.SplitCatalogName(table, owner, name);
  return text != nullptr ? CatalogSql(*text, owner, name) : SourceCatalogQuery(source, kind, owner, name);
}

}  // namespace

// The flag tells the caller whether there is a result to bind. It is needed beside the code
// because an allocation that does not return SQL_SUCCESS stops here whatever the sign of its code.
// When it stays false, diagnostics and cleanup are done and the code can be returned as is.
SQLRETURN CatalogReader::RunCatalogText(const std::string& sql, bool& executed) {
  executed = false;
  CloseCatalogQuery();
  SQLRETURN rc = connection_.AllocStatement(catalogStmt);
  if (rc != SQL_SUCCESS) return AllocFailed(rc);
  rc = ExecuteCatalogText(sql);
  if (rc < 0) return FailQuery(catalogStmt, catalogRow_, rc);
  executed = true;
  return rc;
}

SQLRETURN CatalogReader::QueryUniqueKeys(const std::string& table, UniqueKeyRow& row) {
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  const std::initializer_list<CatalogColumn> columns{
      Text(1, row.CONSTRAINT_NAME, kCatalogNameBuffer, row.CONSTRAINT_NAMELength),
      Text(2, row.COLUMN_NAME, kCatalogNameBuffer, row.COLUMN_NAMELength), Short(3, row.POSITION, row.POSITIONLength)};
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kUniqueKeys, owner, name)) {
    // RunCatalogText closes the previous query on the live path; the served path does not get
    // there and has to do it itself.
    CloseCatalogQuery();
    return ServeRows(catalogRow_, *rows, columns);
  }
  const CatalogText* text = TextOf(kUniqueKeyTexts, connection_.profile.catalog);
  const std::string sql = ConstraintQueryText(connection_, text, SourceCatalog::kUniqueKeys, table);
  if (sql.empty()) return SQL_NO_DATA;
  bool executed = false;
  SQLRETURN rc = RunCatalogText(sql, executed);
  if (!executed) return rc;
  SQLRETURN brc = BindCatalogRow(catalogStmt, catalogRow_, columns);
  if (brc < 0) return FailQuery(catalogStmt, catalogRow_, brc);
  return rc;
}

SQLRETURN CatalogReader::QueryForeignKeys(const std::string& table, ForeignKeyRow& row) {
  CloseCatalogQuery();
  std::string owner;
  std::string name;
  // Splits with a default owner, unlike the other queries: the Oracle text below has the owner as
  // a fixed condition that cannot be left out.
  connection_.SplitWithDefaultOwner(table, owner, name);
  // The 13 columns in the places of the SQLForeignKeys result, for a query and for rows read ahead.
  const std::initializer_list<CatalogColumn> columns{
      Text(1, row.PKTABLE_CAT, kCatalogNameBuffer, row.PKTABLE_CATLength),
      Text(2, row.PKTABLE_SCHEM, kCatalogNameBuffer, row.PKTABLE_SCHEMLength),
      Text(3, row.PKTABLE_NAME, kCatalogNameBuffer, row.PKTABLE_NAMELength),
      Text(4, row.PKCOLUMN_NAME, kCatalogNameBuffer, row.PKCOLUMN_NAMELength),
      Text(5, row.FKTABLE_CAT, kCatalogNameBuffer, row.FKTABLE_CATLength),
      Text(6, row.FKTABLE_SCHEM, kCatalogNameBuffer, row.FKTABLE_SCHEMLength),
      Text(7, row.FKTABLE_NAME, kCatalogNameBuffer, row.FKTABLE_NAMELength),
      Text(8, row.FKCOLUMN_NAME, kCatalogNameBuffer, row.FKCOLUMN_NAMELength),
      Short(9, row.KEY_SEQ, row.KEY_SEQLength),
      Short(10, row.UPDATE_RULE, row.UPDATE_RULELength),
      Short(11, row.DELETE_RULE, row.DELETE_RULELength),
      Text(12, row.FK_NAME, kCatalogNameBuffer, row.FK_NAMELength),
      Text(13, row.PK_NAME, kCatalogNameBuffer, row.PK_NAMELength)};
  const std::initializer_list<OwnerFallback> owners{
      {row.PKTABLE_SCHEM, &row.PKTABLE_SCHEMLength, row.PKTABLE_CAT, &row.PKTABLE_CATLength},
      {row.FKTABLE_SCHEM, &row.FKTABLE_SCHEMLength, row.FKTABLE_CAT, &row.FKTABLE_CATLength}};
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kForeignKeys, owner, name)) {
    return ServeRows(catalogRow_, *rows, columns, owners);
  }
  SQLRETURN rc = connection_.AllocStatement(catalogStmt);
  if (rc != SQL_SUCCESS) return AllocFailed(rc);
  // PostgreSQL's own catalog gives the rows of SQLForeignKeys in one plain query.
  const std::string own = SourceCatalogQuery(connection_, SourceCatalog::kForeignKeys, owner, name);
  bool ownRead = false;
  if (!own.empty()) {
    rc = ExecuteCatalogText(own);
    ownRead = rc >= 0;
    // A server that speaks the protocol without that catalog still has the driver's call.
    if (!ownRead) {
      connection_.CaptureDiagnostics(3, catalogStmt.get());
      // On a lost connection the driver's call would fail as well, so the query ends here.
      // Otherwise the failed statement is dropped and a new one allocated, and the code goes on to
      // the branches below with ownRead still false.
      if (connection_.ConnectionLost()) return FailQuery(catalogStmt, catalogRow_, rc);
      CloseCatalogQuery();
      rc = connection_.AllocStatement(catalogStmt);
      if (rc != SQL_SUCCESS) return AllocFailed(rc);
    }
  }
  if (ownRead) {
    // The rows are ready.
  } else if (connection_.profile.foreignKeysFromDictionary) {
    // The text takes the table once and the owner twice, in that order.
    const std::string o = Literal(owner);
    rc = ExecuteCatalogText(Format(kOracleForeignKeys, Literal(name).c_str(), o.c_str(), o.c_str()));
    // A dictionary the user cannot read is told from a query that failed by its diagnostic.
    if (rc < 0) return FailQuery(catalogStmt, catalogRow_, rc);
  } else {
    const OwnerArgs args = OwnerArguments(connection_, owner);
    // Only the referencing side is given, which asks for the keys this table holds towards others.
    // Naming the referenced side instead would list the keys pointing at it.
    rc = SQLForeignKeys(catalogStmt.get(),
                        /*PKCatalogName=*/nullptr, /*NameLength1=*/0,
                        /*PKSchemaName=*/nullptr, /*NameLength2=*/0,
                        /*PKTableName=*/nullptr, /*NameLength3=*/0,
                        /*FKCatalogName=*/ArgOrNull(args.catalog), /*NameLength4=*/ArgLength(args.catalog),
                        /*FKSchemaName=*/ArgOrNull(args.schema), /*NameLength5=*/ArgLength(args.schema),
                        /*FKTableName=*/ArgOrNull(name), /*NameLength6=*/ArgLength(name));
    if (rc < 0) return FailQuery(catalogStmt, catalogRow_, rc);
  }
  // The own catalog, the dictionary and the driver's call deliver the same 13 columns, so one
  // binding fits whichever was used.
  SQLRETURN brc = BindCatalogRow(catalogStmt, catalogRow_, columns, owners);
  if (brc < 0) return FailQuery(catalogStmt, catalogRow_, brc);
  return rc;
}

SQLRETURN CatalogReader::QueryCheckConstraints(const std::string& table, CheckRow& row) {
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  // The condition has its own buffer size, kCatalogTextBuffer; FetchBoundRow marks a row whose
  // condition does not fit as cut instead of failing.
  const std::initializer_list<CatalogColumn> columns{
      Text(1, row.CONSTRAINT_NAME, kCatalogNameBuffer, row.CONSTRAINT_NAMELength),
      Text(2, row.CHECK_CONDITION, kCatalogTextBuffer, row.CHECK_CONDITIONLength)};
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kChecks, owner, name)) {
    CloseCatalogQuery();
    return ServeRows(catalogRow_, *rows, columns);
  }
  const CatalogText* text = TextOf(kCheckTexts, connection_.profile.catalog);
  const std::string sql = ConstraintQueryText(connection_, text, SourceCatalog::kChecks, table);
  if (sql.empty()) return SQL_NO_DATA;
  bool executed = false;
  SQLRETURN rc = RunCatalogText(sql, executed);
  if (!executed) return rc;
  SQLRETURN brc = BindCatalogRow(catalogStmt, catalogRow_, columns);
  if (brc < 0) return FailQuery(catalogStmt, catalogRow_, brc);
  return rc;
}

// ------------------------------------------------------------------ fetches

SQLRETURN CatalogReader::FetchIndex() {
  return FetchBoundRow(indexStmt, indexRow_, indexRowCut_, /*captureAtEnd=*/false);
}

SQLRETURN CatalogReader::FetchForeignKey() {
  // Asks for diagnostics at the end of the rows too, so that a message left by a query with no
  // rows to give is not lost. Rows served from the cache end without any.
  return FetchBoundRow(catalogStmt, catalogRow_, catalogRowCut_, /*captureAtEnd=*/true);
}

// Where the key is found by index name, the rows of other unique indexes are skipped. For a table
// with indexes CODE and PRIMARYKEY, the CODE rows are fetched and passed over, and the call
// returns with a PRIMARYKEY row in place. Each fetch overwrites the caller's row, so the test
// reads the current one. If no row matches, the final SQL_NO_DATA is returned.
SQLRETURN CatalogReader::FetchPrimaryKey() {
  SQLRETURN rc = FetchCatalogRow();
  if (*connection_.profile.primaryKeyIndex == '\0' || primaryKeyRow_ == nullptr) return rc;
  while (rc == SQL_SUCCESS) {
    const PrimaryKeyRow& row = *primaryKeyRow_;
    if (row.PK_NAMELength != SQL_NULL_DATA && EqualsNoCase(row.PK_NAME, connection_.profile.primaryKeyIndex)) break;
    rc = FetchCatalogRow();
  }
  return rc;
}

}  // namespace tavro
