// The connection: connecting, describing the source once, disconnecting, and the driver's
// diagnostics taken into the last failure's text.
#include "source/source_connection.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>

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

void SourceConnection::PrepareForManyConnections() {
  // sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0): the option's number as sqlite3.h gives it.
  constexpr int kSqliteConfigMemstatus = 9;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) return;
    using Config = int (*)(int, ...);
    if (auto config = reinterpret_cast<Config>(dlsym(library, "sqlite3_config"))) (void)config(kSqliteConfigMemstatus, 0);
    // Kept loaded: the driver uses the same library.
  });
}

SQLRETURN SourceConnection::SetUtcSession(bool loadsInUtc) {
  if (!loadsInUtc || profile.utcSession == nullptr) return SQL_SUCCESS;
  return ExecuteSetting(profile.utcSession);
}

SQLRETURN SourceConnection::Connect(const std::string& dataSource, const std::string& user,
                                    const std::string& password, long loginTimeout, long queryTimeout) {
  // Not every driver may connect from two threads at once (psqlODBC sets the process's
  // locale while it connects): a run with several connections opens them one at a time.
  static std::mutex connecting;
  std::lock_guard<std::mutex> lock(connecting);
  SQLRETURN rc = dbc_.Alloc(env_.get());
  if (rc != SQL_SUCCESS) return rc;
  const SQLHDBC dbc = dbc_.get();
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
  sessionTimeout = false;
  // Before connecting there is no profile yet: the driver the data source names tells.
  if ((loginTimeout > 0 || queryTimeout > 0) && IsMySqlFamilyDriver(DataSourceDriver(env_.get(), dataSource))) {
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
    // A driver that fails without a diagnostic still gets its failure a text.
    if (errorText.empty()) errorText = "The driver reported the connection as failed without saying why";
    dbc_.Free();
    return rc;
  }
  dbc_.MarkConnected();
  userName = user;
  ReadInfoText(dbc, SQL_DATABASE_NAME, databaseName);
  std::string name;
  ReadInfoText(dbc, SQL_DBMS_NAME, name);
  ReadInfoText(dbc, SQL_DBMS_VER, dbmsVersion);
  std::string quote;
  ReadInfoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote);
  SQLUSMALLINT folding = 0;
  if (!SucceededWithInfo(SQLGetInfo(dbc, SQL_IDENTIFIER_CASE, &folding, sizeof folding, nullptr))) folding = 0;
  DescribeSource(name, quote, folding);
  BoundSessionStatements();
  // A name the source allows is read whole: MariaDB's 64 characters take up to 256 bytes.
  SQLUSMALLINT nameLimit = 0;
  columnNameLimit = kColumnNameLimit;
  if (SucceededWithInfo(SQLGetInfo(dbc, SQL_MAX_COLUMN_NAME_LEN, &nameLimit, sizeof nameLimit, nullptr)) &&
      nameLimit > kColumnNameLimit) {
    columnNameLimit = static_cast<SQLSMALLINT>(nameLimit < kColumnNameMaximum ? nameLimit : kColumnNameMaximum);
  }
  return rc;
}

void SourceConnection::BoundSessionStatements() {
  if (queryTimeout <= 0 || profile.sessionTimeoutSetting == nullptr) return;
  // On a statement without the attribute: the driver would reset the server's timeout
  // after it. A source that does not take the setting keeps the attribute per statement.
  StmtHandle stmt;
  if (stmt.Alloc(dbc_.get()) != SQL_SUCCESS) return;
  std::string sql = profile.sessionTimeoutSetting + std::to_string(static_cast<long long>(queryTimeout) * 1000);
  const SQLRETURN rc = SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  sessionTimeout = Succeeded(rc);
}

SQLRETURN SourceConnection::AllocStatement(StmtHandle& handle) {
  SQLRETURN rc = handle.Alloc(dbc_.get());
  if (rc == SQL_SUCCESS && queryTimeout > 0 && !sessionTimeout) {
    (void)SQLSetStmtAttr(handle.get(), SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)), 0);
  }
  return rc;
}

SQLRETURN SourceConnection::ExecuteSetting(const std::string& sql) {
  StmtHandle stmt;
  SQLRETURN rc = AllocStatement(stmt);
  if (rc != SQL_SUCCESS) {
    CaptureDiagnostics(2, dbc_.get());
    return rc < 0 ? rc : SQL_ERROR;
  }
  rc = SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (rc < 0) CaptureDiagnostics(3, stmt.get());
  return rc;
}

void SourceConnection::DescribeSource(const std::string& name, const std::string& identifierQuote,
                                      SQLUSMALLINT identifierCase) {
  dbmsName = name;
  profile = MakeSourceProfile(name, identifierQuote, identifierCase);
  sourceKind = profile.kind;
}

SQLRETURN SourceConnection::Disconnect() {
  if (dbc_.get() == nullptr) return SQL_SUCCESS;
  SQLRETURN rc = dbc_.Disconnect();
  if (rc != SQL_SUCCESS) return rc;
  dbc_.Free();
  return rc;
}

void SourceConnection::CaptureDiagnostics(int handleKind, SQLHANDLE handle) {
  errorText.clear();
  errorState.clear();
  SQLHENV e = env_.get();
  SQLHDBC c = SQL_NULL_HDBC;
  SQLHSTMT s = SQL_NULL_HSTMT;
  switch (handleKind) {
    case 1: break;
    case 2: c = handle != nullptr ? static_cast<SQLHDBC>(handle) : dbc_.get(); break;
    case 3: c = dbc_.get(); s = static_cast<SQLHSTMT>(handle); break;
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

bool SourceConnection::ConnectionLost() const {
  const std::string& s = errorState;
  return s.rfind("08", 0) == 0 || s == "HYT00" || s == "HYT01" || s == "S1T00";
}

bool SourceConnection::CatalogNotAvailable() const {
  const std::string& s = errorState;
  // IM001 / HYC00 (S1C00): the driver has no such call or feature; class 42 (37000 and the
  // S0 states for an ODBC 2 application): no such object, a syntax or access error.
  return s == "IM001" || s == "HYC00" || s == "S1C00" || s.rfind("42", 0) == 0 || s.rfind("37", 0) == 0 ||
         s.rfind("S0", 0) == 0;
}

void SourceConnection::SetErrorText(const std::string& text) {
  errorText = text.substr(0, kErrorTextLimit);
}

void SourceConnection::PrefixErrorText(const std::string& prefix) {
  SetErrorText(prefix + "\n" + errorText);
}

}  // namespace tavro
