// The export cursor's statement: execution, the description of its result columns (LOB
// detection and text widths), the catalog column-size pass, and the release of statement and
// columns.
#include <cstring>

#include "core/text.h"
#include "source/catalog_reader.h"
#include "source/catalog_rows.h"
#include "source/dbms_quirks.h"
#include "source/export_cursor.h"
#include "targets/targets.h"

namespace tavro {

namespace {

constexpr SQLULEN kLobSizeThreshold = 0x10000;
constexpr SQLULEN kOracleDefaultPrecision = 38;
constexpr SQLULEN kSqlServerTimestampWidth = 23;
// "hh:mm:ss" and "yyyy-mm-dd hh:mm:ss": the texts before the fraction of the seconds.
constexpr SQLULEN kTimeWithoutFraction = 8;
constexpr SQLULEN kTimestampWithoutFraction = 19;

bool IsExactNumericType(SQLSMALLINT t) { return t == SQL_NUMERIC || t == SQL_DECIMAL; }

// A time or timestamp with fractional seconds whose size leaves no room for them.
bool IsFractionShort(const ColumnDesc& c) {
  if (c.decimalDigits <= 0) return false;
  SQLULEN full = static_cast<SQLULEN>(c.decimalDigits) + 1;
  if (IsTimeType(c.sqlType)) return c.columnSize < kTimeWithoutFraction + full;
  if (IsTimestampType(c.sqlType)) return c.columnSize < kTimestampWithoutFraction + full;
  return false;
}

bool IsLobColumn(const ColumnDesc& c, const SourceProfile& source, DbmsKind targetKind) {
  if (c.columnSize >= kLobSizeThreshold) return true;
  if (source.lobTypeCodes && (c.sqlType == kSqlClob || c.sqlType == kSqlBlob)) return true;
  const TargetDbms* target = FindTarget(targetKind);
  if (target != nullptr && target->longTextLobOver != 0 && IsLongCharType(c.sqlType) &&
      c.columnSize > target->longTextLobOver) {
    return true;
  }
  return IsBinaryType(c.sqlType);
}

// A name that fills the name buffer may have been cut silently (the SQLite3 driver does
// so): ask again with room to spare and see whether it is longer.
bool NameMayBeCut(SQLHSTMT stmt, SQLSMALLINT column, const char* name, SQLSMALLINT limit) {
  if (std::strlen(name) < static_cast<size_t>(limit)) return false;
  std::string longer(4 * static_cast<size_t>(limit), '\0');
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLDescribeCol(stmt,
                                /*ColumnNumber=*/static_cast<SQLUSMALLINT>(column),
                                /*ColumnName=*/reinterpret_cast<SQLCHAR*>(longer.data()),
                                /*BufferLength=*/static_cast<SQLSMALLINT>(longer.size()),
                                /*NameLengthPtr=*/&length,
                                /*DataTypePtr=*/nullptr,
                                /*ColumnSizePtr=*/nullptr,
                                /*DecimalDigitsPtr=*/nullptr,
                                /*NullablePtr=*/nullptr);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return false;
  longer.back() = '\0';
  return length > limit || std::strlen(longer.c_str()) > static_cast<size_t>(limit);
}

// The driver's unsigned flag of a numeric or binary column (character and other columns
// count as unsigned in ODBC, which says nothing about their values); false when it cannot
// tell. MariaDB sets it on the binary type it describes a BIT column with.
bool DescribesUnsigned(SQLHSTMT stmt, SQLSMALLINT column, SQLSMALLINT sqlType) {
  if (!IsIntegerType(sqlType) && !IsExactNumericType(sqlType) && sqlType != SQL_BINARY) return false;
  SQLLEN flag = SQL_FALSE;
  SQLRETURN rc = SQLColAttribute(stmt,
                                 /*ColumnNumber=*/static_cast<SQLUSMALLINT>(column),
                                 /*FieldIdentifier=*/SQL_DESC_UNSIGNED,
                                 /*CharacterAttributePtr=*/nullptr,
                                 /*BufferLength=*/0,
                                 /*StringLengthPtr=*/nullptr,
                                 /*NumericAttributePtr=*/&flag);
  return (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && flag == SQL_TRUE;
}

}  // namespace

void ClassifyColumn(ColumnDesc& c, const SourceProfile& source, DbmsKind targetKind) {
  c.isLob = IsLobColumn(c, source, targetKind);
  if (c.isLob && (IsBinaryType(c.sqlType) || (source.lobTypeCodes && c.sqlType == kSqlBlob))) {
    c.lobKind = 2;
  }

  c.bufferLength = c.columnSize;
  if (IsIntegerType(c.sqlType)) c.bufferLength = c.columnSize + 1;
  // Some drivers (and the MySQL catalog) give a time or timestamp with fractional seconds
  // the size of the text without the fraction; the text needs room for the point and the
  // digits too.
  if (IsFractionShort(c)) c.bufferLength = c.columnSize + static_cast<SQLULEN>(c.decimalDigits) + 1;
  // Oracle describes NUMBER without precision with size 0.
  if (source.numberSizeZeroIs38 && IsExactNumericType(c.sqlType) && c.columnSize == 0) {
    c.columnSize = kOracleDefaultPrecision;
    c.bufferLength = kOracleDefaultPrecision;
  }
  if (IsExactNumericType(c.sqlType)) c.bufferLength += c.decimalDigits != 0 ? 2 : 1;
  if (IsFloatType(c.sqlType)) c.bufferLength += 10;
  if (c.isLob) c.bufferLength = kLobBufferLength;
  // smalldatetime is described with size 16 but is read in the full datetime text.
  if (source.timestampsReadWhole && IsTimestampType(c.sqlType) &&
      c.columnSize < kSqlServerTimestampWidth) {
    c.bufferLength = kSqlServerTimestampWidth;
  }
}

SQLRETURN ExportCursor::Execute(const std::string& sql) {
  SQLRETURN rc = connection_.AllocStatement(stmt);
  if (rc != SQL_SUCCESS) return rc;
  rc = SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS);
  if (Succeeded(rc)) {
    stmtOpen = true;
    return SQL_SUCCESS;
  }
  // SQL_SUCCESS_WITH_INFO too: a statement that warns is not exported.
  connection_.CaptureDiagnostics(3, stmt.get());
  stmt.Drop();
  return rc;
}

SQLRETURN ExportCursor::DescribeColumns(DbmsKind targetKind, const std::string& tableName) {
  SQLSMALLINT count = 0;
  SQLRETURN rc = SQLNumResultCols(stmt.get(), &count);
  if (rc != SQL_SUCCESS) {
    connection_.CaptureDiagnostics(3, stmt.get());
    return rc;
  }
  columnCount = count;
  if (columnCount <= 0) {
    columnCount = 0;
    connection_.SetErrorText("There are no columns in the result set");
    return SQL_ERROR;
  }
  ForgetBoundColumns();
  columns.assign(static_cast<size_t>(columnCount), ColumnDesc{});

  for (SQLSMALLINT i = 0; i < columnCount; ++i) {
    ColumnDesc& c = columns[static_cast<size_t>(i)];
    const SQLSMALLINT limit = connection_.columnNameLimit;
    std::string buffer(static_cast<size_t>(limit) + 1, '\0');
    char* name = buffer.data();
    rc = SQLDescribeCol(stmt.get(),
                        /*ColumnNumber=*/static_cast<SQLUSMALLINT>(i + 1),
                        /*ColumnName=*/reinterpret_cast<SQLCHAR*>(name),
                        /*BufferLength=*/static_cast<SQLSMALLINT>(limit + 1),
                        /*NameLengthPtr=*/&c.nameLength,
                        /*DataTypePtr=*/&c.sqlType,
                        /*ColumnSizePtr=*/&c.columnSize,
                        /*DecimalDigitsPtr=*/&c.decimalDigits,
                        /*NullablePtr=*/&c.nullable);
    if (rc != SQL_SUCCESS) {
      // SQL_SUCCESS_WITH_INFO included: the name did not fit the name buffer.
      connection_.CaptureDiagnostics(3, stmt.get());
      return rc;
    }
    name[limit] = '\0';
    if (c.nameLength > limit || NameMayBeCut(stmt.get(), i + 1, name, limit)) {
      // here the driver cut the name without saying so.
      connection_.SetErrorText(Format("String data, right truncated: the name of column %d is longer than "
                          "%d characters",
                          i + 1, static_cast<int>(limit)));
      return SQL_SUCCESS_WITH_INFO;
    }
    c.name = name;
    c.bitCount = MySqlBitCount(connection_, stmt.get(), static_cast<SQLUSMALLINT>(i + 1), c);
    // PostgreSQL's driver hands a boolean over as the text 1 or 0: a target with a boolean
    // type that reads those values keeps it as one (MySQL's BOOLEAN is TINYINT(1)).
    const TargetDbms* target = FindTarget(targetKind);
    if (target != nullptr && target->textBooleanType != nullptr &&
        BooleanAsText(connection_, stmt.get(), static_cast<SQLUSMALLINT>(i + 1), c)) {
      c.ownType = target->textBooleanType;
    }
    c.isUnsigned = DescribesUnsigned(stmt.get(), i + 1, c.sqlType);
  }

  SQLRETURN result = SQL_SUCCESS;
  if (!tableName.empty() && connection_.profile.columnSizesFromCatalog) result = MySqlColumnSizePass(tableName);
  if (!tableName.empty()) DeclaredTypePass(tableName);
  DecideLobAndBufferLength(targetKind);
  return result;
}

void ExportCursor::DecideLobAndBufferLength(DbmsKind targetKind) {
  for (ColumnDesc& c : columns) {
    DescribeAsSource(c);
    ClassifyColumn(c, connection_.profile, targetKind);
    WidenTextWidth(connection_, c);
    if (c.isLob) {
      hasLob = true;
    } else if (hasLob) {
      lobBeforeNonLob = true;
    }
  }
}

SQLRETURN ExportCursor::MySqlColumnSizePass(const std::string& tableName) {
  StmtHandle columnsStmt;
  SQLRETURN rc = connection_.AllocStatement(columnsStmt);
  if (rc != SQL_SUCCESS) return rc;
  std::string owner;
  std::string table;
  connection_.SplitQualifiedName(tableName, owner, table);

  // The MySQL family's drivers know a database as a catalog, not a schema.
  rc = SQLColumns(columnsStmt.get(),
                  /*CatalogName=*/owner.empty() ? nullptr : (SQLCHAR*)owner.c_str(),
                  /*NameLength1=*/owner.empty() ? 0 : SQL_NTS,
                  /*SchemaName=*/nullptr, /*NameLength2=*/0,
                  /*TableName=*/(SQLCHAR*)table.c_str(), /*NameLength3=*/SQL_NTS,
                  /*ColumnName=*/nullptr, /*NameLength4=*/0);
  if (rc < 0) {
    connection_.CaptureDiagnostics(3, columnsStmt.get());
    columnsStmt.Drop();
    return rc;
  }

  char columnName[kCatalogNameBuffer] = {};
  SQLLEN columnNameLength = 0;
  // 64 bits: a longtext's size (2^32 - 1) does not fit a signed 32-bit value.
  SQLBIGINT columnSize = 0;
  SQLLEN columnSizeLength = 0;
  rc = SQLBindCol(columnsStmt.get(), 4, SQL_C_CHAR, columnName, sizeof columnName, &columnNameLength);
  if (rc == SQL_SUCCESS) {
    rc = SQLBindCol(columnsStmt.get(), 7, SQL_C_SBIGINT, &columnSize, sizeof columnSize,
                    &columnSizeLength);
  }
  if (rc != SQL_SUCCESS) {
    connection_.CaptureDiagnostics(3, columnsStmt.get());
    columnsStmt.Drop();
    return rc;
  }

  for (;;) {
    rc = SQLFetch(columnsStmt.get());
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    if (columnNameLength != SQL_NULL_DATA && columnSizeLength != SQL_NULL_DATA && columnSize >= 0) {
      ColumnDesc* c = FindColumn(columnName);
      if (c != nullptr) c->columnSize = static_cast<SQLULEN>(columnSize);
    }
    // here rc is SQL_SUCCESS_WITH_INFO: the row is applied and ends the pass.
    if (rc != SQL_SUCCESS) break;
  }
  if (rc != SQL_NO_DATA && rc != SQL_SUCCESS) connection_.CaptureDiagnostics(3, columnsStmt.get());
  columnsStmt.Drop();
  return rc == SQL_NO_DATA ? SQL_SUCCESS : rc;
}

namespace {

// The text of column number of the current row of stmt; false for NULL or a failure.
bool ReadText(SQLHSTMT stmt, SQLUSMALLINT number, std::string& out) {
  char text[kColumnNameLimit * 4 + 1] = {};
  SQLLEN length = 0;
  SQLRETURN rc = SQLGetData(stmt, number, SQL_C_CHAR, text, sizeof text, &length);
  if (rc != SQL_SUCCESS || length == SQL_NULL_DATA) return false;
  out = text;
  return true;
}

}  // namespace

// What the driver's description loses and the catalog keeps: the precision and scale of a
// SQLite3 decimal or numeric (described as VARCHAR of its precision, or as DOUBLE) and a
// PostgreSQL numeric without precision (described as numeric(28,6)). Missing catalog answers
// change nothing.
void ExportCursor::DeclaredTypePass(const std::string& tableName) {
  std::string owner;
  std::string table;
  connection_.SplitCatalogName(tableName, owner, table);
  const std::string declared = DeclaredTypeQuery(connection_, table);
  const std::string unbounded = UnboundedNumericQuery(connection_, owner, table);
  const std::string& sql = declared.empty() ? unbounded : declared;
  if (sql.empty()) return;
  // What one column's catalog row says: an unbounded numeric, or the declared type.
  auto apply = [&](const std::string& name, const std::string* type) {
    ColumnDesc* c = FindColumn(name);
    if (c == nullptr) return;
    if (!unbounded.empty()) {
      if (c->sqlType == SQL_NUMERIC || c->sqlType == SQL_DECIMAL) c->unboundedNumeric = true;
    } else if ((IsCharType(c->sqlType) || IsFloatType(c->sqlType)) && type != nullptr) {
      SQLULEN precision = 0;
      SQLSMALLINT scale = 0;
      if (ParseDeclaredDecimal(*type, precision, scale)) {
        c->sqlType = SQL_DECIMAL;
        c->columnSize = precision;
        c->decimalDigits = scale;
      }
    }
  };
  // The rows read ahead for the run's tables answer without a round trip.
  const std::shared_ptr<const CatalogCache> ahead = catalogs_ != nullptr ? catalogs_->catalogCache() : nullptr;
  if (const CatalogRowSet* rows = ahead ? ahead->Find(SourceCatalog::kDeclaredTypes, owner, table) : nullptr) {
    for (const std::vector<CatalogCell>& row : *rows) {
      if (row.size() < 2 || row[0].null) continue;
      apply(row[0].text, row[1].null ? nullptr : &row[1].text);
    }
    return;
  }
  StmtHandle catalogStmt;
  if (catalogStmt.Alloc(connection_.dbc()) != SQL_SUCCESS) return;
  if (SQLExecDirect(catalogStmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS) == SQL_SUCCESS) {
    std::string name;
    std::string type;
    while (SQLFetch(catalogStmt.get()) == SQL_SUCCESS) {
      if (!ReadText(catalogStmt.get(), 1, name)) continue;
      // The unbounded numerics' query has no second column: it is not read.
      const bool typed = unbounded.empty() && ReadText(catalogStmt.get(), 2, type);
      apply(name, typed ? &type : nullptr);
    }
  }
  catalogStmt.Drop();
}

void ExportCursor::CloseStatement() {
  if (stmtOpen) stmt.Drop();
}

void ExportCursor::ReleaseColumns() {
  // The buffers go below; a statement still held must not write into them.
  if (stmt) SQLFreeStmt(stmt.get(), SQL_UNBIND);
  if (stmtOpen) stmtOpen = false;
  ForgetBoundColumns();
  columns.clear();
  columns.shrink_to_fit();
  connection_.errorText.clear();
  columnCount = 0;
  hasLob = false;
  lobBeforeNonLob = false;
  floatsFormatted = false;
}

ColumnDesc* ExportCursor::FindColumn(const std::string& name) {
  for (ColumnDesc& c : columns) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace tavro
