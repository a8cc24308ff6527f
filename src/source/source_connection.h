// The connection to the source database: the ODBC environment and connection handles (each
// with one owner), what the driver reports about the source after connecting (its profile),
// the source's rules for splitting and matching table names (and the table the catalog
// listed, which the next queries are about), and the text of the last failure. The export cursor and the catalog reader work on it.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "core/kinds.h"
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

class SourceConnection {
 public:
  SourceConnection() = default;
  SourceConnection(const SourceConnection&) = delete;
  SourceConnection& operator=(const SourceConnection&) = delete;

  SQLRETURN AllocEnv() { return env_.Alloc(); }
  SQLRETURN FreeEnv() { return env_.Free(); }
  // Connects and describes the source (DescribeSource); negative on failure (errorText set).
  // loginTimeout bounds the connecting, queryTimeout each statement and catalog call on the
  // connection (seconds, 0 for none), as far as the driver keeps to them.
  SQLRETURN Connect(const std::string& dataSource, const std::string& user, const std::string& password,
                    long loginTimeout = 0, long queryTimeout = 0);
  // Before the first connection of a run that opens several at once (/PAR, /SPLIT): the
  // SQLite3 library, which its driver shares in the process, keeps memory statistics under
  // one lock of the whole process taken on every allocation, so that connections read in
  // threads would wait on each other (several times slower than one). They are turned off
  // while the library is not in use yet; nothing here reads them. Without the library
  // installed, nothing is done.
  static void PrepareForManyConnections();
  // Allocates a statement of this connection into handle, with the query timeout.
  [[nodiscard]] SQLRETURN AllocStatement(StmtHandle& handle);
  // SQLDisconnect; frees the connection when that succeeds. Its statements must be gone.
  SQLRETURN Disconnect();
  // Runs a statement without a result that sets up the session (SET ...); negative on
  // failure, with errorText set.
  SQLRETURN ExecuteSetting(const std::string& sql);
  // For a target whose scripts load in UTC (loadsInUtc): a source whose driver hands out
  // times with time zone in the session's zone, without their offset, gets a UTC session.
  // Every connection of a run that exports rows is set so. Negative on failure (errorText).
  SQLRETURN SetUtcSession(bool loadsInUtc);
  static constexpr char kUtcSessionFailed[] = "Setting the source session's time zone to UTC failed\n";
  SQLHDBC dbc() const { return dbc_.get(); }

  // Fills dbmsName, sourceKind and profile from what the driver reports: the DBMS name, the
  // identifier quote ("" when not given, " " when the source has none) and
  // SQL_IDENTIFIER_CASE (0 when not given).
  void DescribeSource(const std::string& name, const std::string& identifierQuote = {},
                      SQLUSMALLINT identifierCase = 0);

  // --- names ----------------------------------------------------------------------------
  // Splits at the first dot; both parts upper-cased unless the source keeps names' case.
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
  // True when the last captured diagnostic says the source has no such catalog or call, or
  // lets this user not read it (an optional feature, a missing object, a syntax or access
  // error), rather than that the query failed (a lost connection, a timeout, a server
  // error): the part it would have given is left out then.
  bool CatalogNotAvailable() const;
  // True when the last captured diagnostic says the connection is gone or timed out: no
  // catalog part may be left out for that.
  bool ConnectionLost() const;

  std::string errorText;
  std::string errorState;  // SQLSTATE of the last captured diagnostic, "" when none
  std::string userName;
  DbmsKind sourceKind = kDbmsUndefined;  // profile.kind
  std::string databaseName;
  std::string dbmsName;
  std::string dbmsVersion;
  // How the source differs, filled once by DescribeSource after connecting.
  SourceProfile profile;
  // Bytes a described column name may hold: kColumnNameLimit, or the source's own longer
  // limit (SQL_MAX_COLUMN_NAME_LEN) up to kColumnNameMaximum.
  SQLSMALLINT columnNameLimit = kColumnNameLimit;
  long queryTimeout = 0;  // seconds each statement may take (SQL_ATTR_QUERY_TIMEOUT); 0 none
  // The session bounds every statement by queryTimeout (sessionTimeoutSetting took): the
  // statements go without the attribute.
  bool sessionTimeout = false;
  std::string listedTable;  // SetListedTable
  std::string listedOwner;
  std::string listedName;

 private:
  // Sets the query timeout for the whole session where the source has a setting for it
  // (sessionTimeout then), after DescribeSource.
  void BoundSessionStatements();
  EnvHandle env_;
  ConnHandle dbc_;
};

}  // namespace tavro
