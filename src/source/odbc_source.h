// The only door to the source database: the ODBC environment, the connection, one statement
// per purpose, the description of the export query's columns, the detected source DBMS and
// the text of the last failure. Names, quoting and catalog rows that depend on the source
// kind live here too; callers print errors, this class only keeps their text.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "core/kinds.h"
#include "source/catalog_rows.h"
#include "source/column_desc.h"
#include "source/odbc_handle.h"
#include "source/source_profile.h"

namespace tavro {

// Limit of errorText and of a driver message taken into it.
constexpr size_t kErrorTextLimit = 416;
constexpr SQLSMALLINT kDiagMessageBuffer = 316;

// Which ODBC results count as success for a step.
inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS; }
inline bool SucceededWithInfo(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Bound row of the table catalog query; each text bound with buffer length 128.
struct TableCatalogRow {
  char owner[129] = {};
  char name[129] = {};
  char type[130] = {};
  SQLLEN ownerLength = 0;
  SQLLEN nameLength = 0;
  SQLLEN typeLength = 0;
  // TABLE_CAT: the owner of a MySQL-family row, whose drivers report no schema.
  char catalog[129] = {};
  SQLLEN catalogLength = 0;
};

// Bound row of the view query; the text is bound with buffer length 3999.
constexpr SQLLEN kViewTextBuffer = 3999;
struct ViewRow {
  char owner[129] = {};
  char name[129] = {};
  char text[4002] = {};
  SQLLEN ownerLength = 0;
  SQLLEN nameLength = 0;
  SQLLEN textLength = 0;
};

class OdbcSource {
 public:
  OdbcSource() = default;
  virtual ~OdbcSource();
  OdbcSource(const OdbcSource&) = delete;
  OdbcSource& operator=(const OdbcSource&) = delete;

  // --- connection ---------------------------------------------------------------------
  SQLRETURN AllocEnv();
  SQLRETURN FreeEnv();
  // Connects and detects the source DBMS; negative on failure (errorText set).
  SQLRETURN Connect(const std::string& dataSource, const std::string& user, const std::string& password);
  // CloseStatement, ReleaseColumns, SQLDisconnect; frees the connection when that succeeds.
  SQLRETURN Disconnect();

  // --- the export statement -----------------------------------------------------------
  // Allocates stmt and runs the text; only SQL_SUCCESS is success (then stmtOpen).
  SQLRETURN Execute(const std::string& sql);
  // Builds columns for the executed stmt; targetKind takes part in LOB detection;
  // tableName is the source table as given (empty for a free query).
  SQLRETURN DescribeColumns(DbmsKind targetKind, const std::string& tableName);
  // Drops stmt when stmtOpen.
  void CloseStatement();
  void FreeStatement(StmtHandle& handle) { handle.Drop(); }
  // Frees the columns when stmtOpen; always clears errorText, columnCount and the flags.
  void ReleaseColumns();
  // First column whose name equals name exactly, or null.
  ColumnDesc* FindColumn(const std::string& name);

  // --- binding and fetching -----------------------------------------------------------
  // Binds every column of the description; excluded columns are skipped.
  SQLRETURN BindColumns(const std::string* excludeList, bool convertFloats);
  // 0 a row, SQL_NO_DATA no more rows, anything else a failure (errorText set).
  SQLRETURN Fetch();
  // Next chunk of LOB column index (from 0) into its buffer; cType -1 means the column's own
  // kind. 0 last chunk, 1 more follows, other values a failure.
  SQLRETURN GetLobChunk(int index, SQLSMALLINT cType);

  // --- table and view catalog ---------------------------------------------------------
  // The row is bound and must outlive the fetch loop. Negative on failure (errorText set,
  // nothing left allocated). For a MySQL source the owner goes as the catalog argument.
  SQLRETURN QueryTables(const std::string& templ, TableCatalogRow& row);
  // As QueryTables, with the owner and name patterns passed exactly as given.
  SQLRETURN QueryTableParts(const std::string& owner, const std::string& name, TableCatalogRow& row);
  // 0 or 1 a row (texts terminated, cut at 127 characters; a MySQL row without schema
  // gets its catalog as owner), 100 the end, negative a failure (errorText set); the
  // statement is dropped at the end or on failure.
  SQLRETURN FetchTable();
  // 100 when the source has no view query (nothing executed); the row must outlive the
  // fetch loop.
  SQLRETURN QueryViews(const std::string& templ, ViewRow& row);
  // As FetchTable; the text is cut at 3998 characters.
  SQLRETURN FetchView();
  StmtHandle& viewStatement() { return viewStmt; }

  // --- keys, constraints, indexes, defaults and comments -----------------------------
  // Each query takes the source table name (owner.name or name) and the caller's row
  // record, which must outlive the fetch loop. Returns below 0 when the query failed
  // (errorText set, statement freed), 100 when the source has no query of this kind
  // (nothing to read), 0 or 1 when the rows are ready to be fetched.
  SQLRETURN QueryIndexes(const std::string& table, IndexRow& row);          // indexStmt
  SQLRETURN QueryPrimaryKey(const std::string& table, PrimaryKeyRow& row);  // catalogStmt
  SQLRETURN QueryUniqueKeys(const std::string& table, UniqueKeyRow& row);
  SQLRETURN QueryForeignKeys(const std::string& table, ForeignKeyRow& row);
  SQLRETURN QueryCheckConstraints(const std::string& table, CheckRow& row);
  SQLRETURN QueryColumnDefaults(const std::string& table, DefaultRow& row);
  SQLRETURN QueryComments(const std::string& table, CommentRow& row);
  // The MySQL family's ENUM, SET and YEAR columns with their type texts; 100 for other sources.
  SQLRETURN QueryOwnColumnTypes(const std::string& table, DefaultRow& row);
  // The MySQL family's FULLTEXT and SPATIAL indexes with their kind; 100 for other sources.
  SQLRETURN QueryOwnIndexTypes(const std::string& table, DefaultRow& row);
  // SQLite3: the CREATE TABLE text sqlite_master keeps for the table, read whole into sql.
  // 0 with the text, 100 when there is none (or the source is not SQLite3), below 0 on failure.
  SQLRETURN ReadSqliteTableText(const std::string& table, std::string& sql);
  // The table's columns as the catalog lists them (SQLColumns), for their nullability.
  SQLRETURN QueryColumnNullability(const std::string& table, ColumnNullRow& row);
  // The SQLFetch code: 0 or 1 a row, 100 no more rows, below 0 a failure; the statement
  // is freed on 100 or a failure.
  SQLRETURN FetchCatalogRow();   // catalogStmt
  SQLRETURN FetchIndex();        // indexStmt
  SQLRETURN FetchForeignKey();   // catalogStmt; captures diagnostics on 100 or a failure
  SQLRETURN FetchPrimaryKey();   // catalogStmt; for Access only the PRIMARYKEY index
  // True when a text of the row just fetched did not fit its field (it is cut there).
  bool CatalogRowCut() const { return catalogRowCut_; }
  bool IndexRowCut() const { return indexRowCut_; }
  // Ends a query on catalogStmt or indexStmt whose rows a caller stops reading early.
  void CloseCatalogQuery();
  void CloseIndexQuery();

  // --- names ----------------------------------------------------------------------------
  // Splits at the first dot; both parts upper-cased unless the source is MySQL.
  void SplitQualifiedName(const std::string& qualified, std::string& owner, std::string& name) const;
  // A table name for a catalog query: as SplitQualifiedName, but the table the catalog listed
  // (SetListedTable) is asked for in the parts the catalog spelt where the source's catalog
  // tells names apart by case.
  void SplitCatalogName(const std::string& qualified, std::string& owner, std::string& name) const;
  // The table the next catalog queries are about, as the table list has it and in the
  // catalog's own parts; an empty name for a table the user named.
  void SetListedTable(const std::string& table, const std::string& owner, const std::string& name);
  // As SplitCatalogName; a missing owner becomes the user (upper-cased) for DB2, Oracle
  // and SQL Server sources.
  void SplitWithDefaultOwner(const std::string& qualified, std::string& owner, std::string& name) const;
  // 0 when the catalog row names the same table; trims the fields in place.
  int MatchesQualifiedName(const std::string& qualified, char* ownerField, char* nameField,
                           SQLLEN ownerIndicator, SQLLEN nameIndicator) const;

  // --- diagnostics ----------------------------------------------------------------------
  // Handle kind 1 environment, 2 connection, 3 statement.
  void CaptureDiagnostics(int handleKind, SQLHANDLE handle);
  void SetErrorText(const std::string& text);
  const std::string& ErrorText() const { return errorText; }
  void PrefixErrorText(const std::string& prefix);

  // --- state read by the writers ------------------------------------------------------
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  StmtHandle stmt;           // export query of the current table
  StmtHandle tableListStmt;  // table listing by template
  StmtHandle viewStmt;       // view-definition query
  StmtHandle indexStmt;      // index catalog query
  StmtHandle catalogStmt;    // keys, constraints, defaults, comments; MySQL column sizes
  std::string errorText;
  std::string userName;
  bool stmtOpen = false;
  std::vector<ColumnDesc> columns;
  SQLSMALLINT columnCount = 0;
  bool hasLob = false;
  std::string listedTable;  // SetListedTable
  std::string listedOwner;
  std::string listedName;
  bool lobBeforeNonLob = false;
  bool floatsFormatted = false;
  // Floats formatted here get a text that reads back as the same number (FormatExactFloatText).
  bool exactFloats = false;
  DbmsKind sourceKind = kDbmsUndefined;  // profile.kind
  std::string databaseName;
  std::string dbmsName;
  std::string dbmsVersion;
  // How the source differs, filled once by DescribeSource after connecting.
  SourceProfile profile;
  // Fills dbmsName, sourceKind and profile from what the driver reports: the DBMS name, the
  // identifier quote ("" when not given, " " when the source has none) and
  // SQL_IDENTIFIER_CASE (0 when not given).
  void DescribeSource(const std::string& name, const std::string& identifierQuote = {},
                      SQLUSMALLINT identifierCase = 0);

 private:
  SQLRETURN MySqlColumnSizePass(const std::string& tableName);
  void DecideLobAndBufferLength(DbmsKind targetKind);
  // Forgets the per-row work lists of the last binding.
  void ForgetBoundColumns();
  bool connected_ = false;
  // Decided once per binding, so a fetch touches only these columns: the ones bound as
  // text (checked for values that did not fit) and the floats turned into text here.
  std::vector<size_t> boundTextColumns_;
  std::vector<size_t> formattedFloatColumns_;
  std::vector<size_t> bitColumns_;  // MySQL BIT columns, bound as bytes and written as numbers
  TableCatalogRow* tableRow_ = nullptr;  // bound by QueryTables, read back by FetchTable
  ViewRow* viewRow_ = nullptr;           // bound by QueryViews, read back by FetchView
  PrimaryKeyRow* primaryKeyRow_ = nullptr;  // bound by QueryPrimaryKey, read by FetchPrimaryKey
  // The texts and owners a key or index query bound, so that each fetch can terminate them
  // by their indicators and tell a cut one; forgotten when the statement goes.
  struct BoundText {
    char* field;
    SQLLEN* indicator;
    SQLLEN bufferLength;
  };
  struct OwnerFallback {  // a NULL owner read from the catalog column of a MySQL-family row
    char* owner;
    SQLLEN* ownerIndicator;
    const char* catalog;
    const SQLLEN* catalogIndicator;
  };
  struct BoundRow {
    std::vector<BoundText> texts;
    std::vector<OwnerFallback> owners;
    void Clear() {
      texts.clear();
      owners.clear();
    }
  };
  SQLRETURN BindRowText(StmtHandle& handle, BoundRow& bound, SQLUSMALLINT column, char* field,
                        SQLLEN bufferLength, SQLLEN* indicator);
  SQLRETURN BindRowShort(StmtHandle& handle, SQLUSMALLINT column, SQLSMALLINT* field, SQLLEN* indicator);
  SQLRETURN FetchBoundRow(StmtHandle& handle, BoundRow& bound, bool& cut, bool captureAtEnd);
  SQLRETURN FailQuery(StmtHandle& handle, BoundRow& bound, SQLRETURN rc);
  SQLRETURN ExecuteCatalogText(const std::string& sql);
  // Runs sql on a fresh catalogStmt. executed is false when the statement could not be
  // allocated (the allocation's code is returned) or the execution failed (freed, errorText set).
  SQLRETURN RunCatalogText(const std::string& sql, bool& executed);
  // Runs sql on a fresh catalogStmt and binds a row of a name and a text.
  SQLRETURN NameTextQuery(const std::string& sql, char* name, SQLLEN* nameLength, char* text, SQLLEN* textLength);
  BoundRow catalogRow_;
  BoundRow indexRow_;
  bool catalogRowCut_ = false;
  bool indexRowCut_ = false;
};

// Decides for one described column whether it is a LOB (and of which kind) and the width of
// its value as text; an Oracle NUMBER without precision gets columnSize 38 too.
void ClassifyColumn(ColumnDesc& column, const SourceProfile& source, DbmsKind targetKind);

// Writes a float value as the system formats it ("%.7g" for SQL_REAL, else "%.15g"; a lone
// 0 becomes 0.0) into out, terminated; returns the text's length. out must hold
// kFloatTextMin bytes or more.
constexpr size_t kFloatTextMin = 32;
size_t FormatFloatText(double value, SQLSMALLINT sqlType, char* out, size_t size);

// True when name is one of the items of the exclusion list (commas and blanks), ignoring case.
bool IsExcludedColumn(const std::string* list, const std::string& name);

}  // namespace tavro
