#include "source/odbc_source.h"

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
                              const std::string& password) {
  SQLHDBC h = nullptr;
  SQLRETURN rc = SQLAllocConnect(env, &h);
  if (rc != SQL_SUCCESS) return rc;
  dbc = h;
  // An empty user or password is passed as none, so the driver takes the one its data
  // source holds (odbc.ini UID/PWD); some drivers take an empty text as a given password.
  auto argOrNone = [](const std::string& text) {
    return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
  };
  rc = SQLConnect(dbc,
                  /*ServerName=*/(SQLCHAR*)dataSource.c_str(), SQL_NTS,
                  /*UserName=*/argOrNone(user), SQL_NTS,
                  /*Authentication=*/argOrNone(password), SQL_NTS);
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
