// The export cursor: the statement that reads the current table, the description of its
// result columns (LOB detection, text widths) and their binding, the row fetch and the
// chunked LOB reads. Works on the source connection.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "core/kinds.h"
#include "source/column_desc.h"
#include "source/odbc_handle.h"
#include "source/source_connection.h"

namespace tavro {

class CatalogReader;

class ExportCursor {
 public:
  // catalogs: where the catalog rows read ahead are kept (none when null).
  explicit ExportCursor(SourceConnection& connection, const CatalogReader* catalogs = nullptr)
      : connection_(connection), catalogs_(catalogs) {}
  ~ExportCursor() { CloseStatement(); }
  ExportCursor(const ExportCursor&) = delete;
  ExportCursor& operator=(const ExportCursor&) = delete;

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
  // Goes on reading from handle, a statement executed (on any connection) with the same
  // result columns: the current statement is dropped and the columns are bound again to
  // the buffers of the description's binding. Failures set errorText.
  SQLRETURN AdoptStatement(StmtHandle handle);
  // What a binding decided, for a cursor on another connection that reads rows of the same
  // statement (a key range read ahead): a copy of the description with buffers of its own.
  struct Binding {
    std::vector<ColumnDesc> columns;
    SQLSMALLINT columnCount = 0;
    bool hasLob = false;
    bool lobBeforeNonLob = false;
    bool floatsFormatted = false;
    bool exactFloats = false;
    std::vector<size_t> boundText, formattedFloat, bit, exactText, lowerCase;
  };
  Binding CopyBinding() const;
  // Reads the executed stmt as binding says, its columns bound to binding's own buffers.
  SQLRETURN ReadWithBinding(Binding binding);
  // 0 a row, SQL_NO_DATA no more rows, anything else a failure (errorText set).
  SQLRETURN Fetch();
  // Next chunk of LOB column index (from 0) into its buffer; cType -1 means the column's own
  // kind. 0 last chunk, 1 more follows, other values a failure.
  SQLRETURN GetLobChunk(int index, SQLSMALLINT cType);

  // --- state read by the writers ------------------------------------------------------
  StmtHandle stmt;  // export query of the current table
  bool stmtOpen = false;
  std::vector<ColumnDesc> columns;
  SQLSMALLINT columnCount = 0;
  bool hasLob = false;
  bool lobBeforeNonLob = false;
  bool floatsFormatted = false;
  // Floats formatted here get a text that reads back as the same number (FormatExactFloatText).
  bool exactFloats = false;
  // After a fetch the driver reported as cut: the column (from 0) whose value did not fit
  // its buffer, -1 when none could be told.
  int truncatedColumn = -1;

 private:
  SQLRETURN MySqlColumnSizePass(const std::string& tableName);
  // What the description loses and the catalog keeps: a SQLite3 decimal's precision and
  // scale, a PostgreSQL numeric without precision.
  void DeclaredTypePass(const std::string& tableName);
  void DecideLobAndBufferLength(DbmsKind targetKind);
  void ExactValueText(ColumnDesc& column);
  // Forgets the per-row work lists of the last binding.
  void ForgetBoundColumns();
  SourceConnection& connection_;
  const CatalogReader* catalogs_;
  // Decided once per binding, so a fetch touches only these columns: the ones bound as
  // text (checked for values that did not fit) and the floats turned into text here.
  std::vector<size_t> boundTextColumns_;
  std::vector<size_t> formattedFloatColumns_;
  std::vector<size_t> bitColumns_;  // MySQL BIT columns, bound as bytes and written as numbers
  std::vector<size_t> exactTextColumns_;  // read through the exact-value expression
  std::vector<size_t> lowerCaseColumns_;  // uuids the driver upper-cases (uuidsUpperCased)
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
