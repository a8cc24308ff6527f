#include "source/odbc_source.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace tavro {

namespace {

// SQLGetInfo text into a 259-byte buffer; a value the driver does not give leaves out as it was.
void ReadInfoText(SQLHDBC dbc, SQLUSMALLINT info, std::string& out) {
  char buf[259];
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLGetInfo(dbc, info, buf, sizeof buf, &length);
  if (SucceededWithInfo(rc)) {
    buf[sizeof buf - 1] = '\0';
    out = buf;
  }
}

// The driver name the driver manager gives for a data source ("" when it has none).
std::string DataSourceDriver(SQLHENV env, const std::string& dataSource) {
  SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
  SQLCHAR driver[512];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT driverLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SucceededWithInfo(SQLDataSources(env, direction, name, sizeof name, &nameLength, driver, sizeof driver,
                                          &driverLength))) {
    direction = SQL_FETCH_NEXT;
    if (EqualsNoCase(reinterpret_cast<const char*>(name), dataSource)) {
      std::string found(reinterpret_cast<const char*>(driver));
      // The rest of the list is not needed: the enumeration starts again next time.
      return found;
    }
  }
  return {};
}

// True for the MySQL family's drivers, which bound their connecting and reading only by the
// timeouts of the data source's own keys (the connection attributes leave them waiting).
bool IsMySqlFamilyDriver(const std::string& driver) {
  const std::string upper = ToUpper(driver);
  for (const char* word : {"MARIADB", "MYSQL", "MAODBC", "MYODBC"}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}

// A value of a connection string: in braces when it holds a character of the syntax, a
// closing brace inside written twice.
std::string ConnectionValue(const std::string& value) {
  if (value.find_first_of(";{}= ") == std::string::npos && !value.empty()) return value;
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += c;
  }
  return out + "}";
}

}  // namespace

DbmsKind DetectDbmsKind(const std::string& dbmsName) {
  static const struct {
    const char* needle;
    DbmsKind kind;
  } kOrder[] = {
      {"DB2", kDbmsDb2},          {"ORACLE", kDbmsOracle}, {"SQL SERVER", kDbmsSqlServer},
      {"ACCESS", kDbmsAccess},    {"MYSQL", kDbmsMySql},   {"ADVANTAGE", kDbmsAdvantage},
      // MariaDB is the MySQL family and behaves as MySQL everywhere.
      {"MARIADB", kDbmsMySql},
  };
  std::string upper = ToUpper(dbmsName);
  for (const auto& entry : kOrder) {
    if (upper.find(entry.needle) != std::string::npos) return entry.kind;
  }
  return kDbmsUndefined;
}

OdbcSource::~OdbcSource() { CloseStatement(); }

SQLRETURN OdbcSource::AllocEnv() {
  SQLHENV h = nullptr;
  SQLRETURN rc = SQLAllocEnv(&h);
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) env = h;
  return rc;
}

SQLRETURN OdbcSource::FreeEnv() {
  if (env == nullptr) return SQL_SUCCESS;
  SQLRETURN rc = SQLFreeEnv(env);
  if (rc == SQL_SUCCESS) env = nullptr;
  return rc;
}

SQLRETURN OdbcSource::Connect(const std::string& dataSource, const std::string& user,
                              const std::string& password, long loginTimeout, long queryTimeout) {
  SQLHDBC h = nullptr;
  SQLRETURN rc = SQLAllocConnect(env, &h);
  if (rc != SQL_SUCCESS) return rc;
  dbc = h;
  // A server that accepts and never answers must not hold the run: the driver gives up after
  // the login timeout, and a request on the connection after the query timeout. A driver
  // that keeps neither is not refused for it.
  if (loginTimeout > 0) {
    (void)SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
  }
  if (queryTimeout > 0) {
    (void)SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)), 0);
  }
  this->queryTimeout = queryTimeout;
  if ((loginTimeout > 0 || queryTimeout > 0) && IsMySqlFamilyDriver(DataSourceDriver(env, dataSource))) {
    // The data source with its own keys, and the timeouts added as keys of the connection.
    std::string text = "DSN=" + ConnectionValue(dataSource);
    if (!user.empty()) text += ";UID=" + ConnectionValue(user);
    if (!password.empty()) text += ";PWD=" + ConnectionValue(password);
    if (loginTimeout > 0) text += Format(";CONN_TIMEOUT=%ld", loginTimeout);
    if (queryTimeout > 0) text += Format(";READ_TIMEOUT=%ld;WRITE_TIMEOUT=%ld", queryTimeout, queryTimeout);
    SQLSMALLINT outLength = 0;
    rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0, &outLength,
                          SQL_DRIVER_NOPROMPT);
    // The text holds the password: it goes as soon as it is used.
    std::fill(text.begin(), text.end(), '\0');
  } else {
    // An empty user or password is passed as none, so the driver takes the one its data
    // source holds (odbc.ini UID/PWD); some drivers take an empty text as a given password.
    auto argOrNone = [](const std::string& text) {
      return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
    };
    rc = SQLConnect(dbc,
                    /*ServerName=*/(SQLCHAR*)dataSource.c_str(), SQL_NTS,
                    /*UserName=*/argOrNone(user), SQL_NTS,
                    /*Authentication=*/argOrNone(password), SQL_NTS);
  }
  if (rc < 0) {
    CaptureDiagnostics(2, dbc);
    SQLFreeConnect(dbc);
    dbc = nullptr;
    return rc;
  }
  connected_ = true;
  userName = user;
  ReadInfoText(dbc, SQL_DATABASE_NAME, databaseName);
  ReadInfoText(dbc, SQL_DBMS_NAME, dbmsName);
  ReadInfoText(dbc, SQL_DBMS_VER, dbmsVersion);
  sourceKind = DetectDbmsKind(dbmsName);
  ReadInfoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR, identifierQuote);
  SQLUSMALLINT folding = 0;
  if (SucceededWithInfo(SQLGetInfo(dbc, SQL_IDENTIFIER_CASE, &folding, sizeof folding, nullptr))) {
    identifierCase = folding;
  }
  // A name the source allows is read whole: MariaDB's 64 characters take up to 256 bytes.
  SQLUSMALLINT nameLimit = 0;
  columnNameLimit = kColumnNameLimit;
  if (SucceededWithInfo(SQLGetInfo(dbc, SQL_MAX_COLUMN_NAME_LEN, &nameLimit, sizeof nameLimit, nullptr)) &&
      nameLimit > kColumnNameLimit) {
    columnNameLimit = static_cast<SQLSMALLINT>(nameLimit < kColumnNameMaximum ? nameLimit : kColumnNameMaximum);
  }
  return rc;
}

SQLRETURN OdbcSource::AllocStatement(StmtHandle& handle) {
  SQLRETURN rc = handle.Alloc(dbc);
  if (rc == SQL_SUCCESS && queryTimeout > 0) {
    (void)SQLSetStmtAttr(handle.get(), SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)), 0);
  }
  return rc;
}

SQLRETURN OdbcSource::Disconnect() {
  CloseStatement();
  ReleaseColumns();
  // Catalog statements must go before the connection can be freed.
  tableListStmt.Drop();
  viewStmt.Drop();
  indexStmt.Drop();
  catalogStmt.Drop();
  if (dbc == nullptr) return SQL_SUCCESS;
  SQLRETURN rc = SQL_SUCCESS;
  if (connected_) {
    rc = SQLDisconnect(dbc);
    if (rc != SQL_SUCCESS) return rc;
    connected_ = false;
  }
  SQLFreeConnect(dbc);
  dbc = nullptr;
  return rc;
}

void OdbcSource::CaptureDiagnostics(int handleKind, SQLHANDLE handle) {
  errorText.clear();
  errorState.clear();
  SQLHENV e = env;
  SQLHDBC c = SQL_NULL_HDBC;
  SQLHSTMT s = SQL_NULL_HSTMT;
  switch (handleKind) {
    case 1: break;
    case 2: c = handle != nullptr ? static_cast<SQLHDBC>(handle) : dbc; break;
    case 3: c = dbc; s = static_cast<SQLHSTMT>(handle); break;
    default: return;
  }
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[kDiagMessageBuffer] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLError(e, c, s, state, &native, text, sizeof text, &length);
  if (SucceededWithInfo(rc)) {
    text[sizeof text - 1] = '\0';
    errorText = reinterpret_cast<char*>(text);
    errorState = reinterpret_cast<char*>(state);
  }
}

bool OdbcSource::ConnectionLost() const {
  const std::string& s = errorState;
  return s.rfind("08", 0) == 0 || s == "HYT00" || s == "HYT01" || s == "S1T00";
}

bool OdbcSource::CatalogNotAvailable() const {
  const std::string& s = errorState;
  // IM001 / HYC00 (S1C00): the driver has no such call or feature; class 42 (37000 and the
  // S0 states for an ODBC 2 application): no such object, a syntax or access error.
  return s == "IM001" || s == "HYC00" || s == "S1C00" || s.rfind("42", 0) == 0 || s.rfind("37", 0) == 0 ||
         s.rfind("S0", 0) == 0;
}

void OdbcSource::SetErrorText(const std::string& text) {
  errorText = text.substr(0, kErrorTextLimit);
}

void OdbcSource::PrefixErrorText(const std::string& prefix) {
  SetErrorText(prefix + "\n" + errorText);
}

}  // namespace tavro
