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
  std::string name;
  ReadInfoText(dbc, SQL_DBMS_NAME, name);
  ReadInfoText(dbc, SQL_DBMS_VER, dbmsVersion);
  std::string quote;
  ReadInfoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote);
  SQLUSMALLINT folding = 0;
  if (!SucceededWithInfo(SQLGetInfo(dbc, SQL_IDENTIFIER_CASE, &folding, sizeof folding, nullptr))) folding = 0;
  DescribeSource(name, quote, folding);
  return rc;
}

void OdbcSource::DescribeSource(const std::string& name, const std::string& identifierQuote,
                                SQLUSMALLINT identifierCase) {
  dbmsName = name;
  profile = MakeSourceProfile(name, identifierQuote, identifierCase);
  sourceKind = profile.kind;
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
  }
}

void OdbcSource::SetErrorText(const std::string& text) {
  errorText = text.substr(0, kErrorTextLimit);
}

void OdbcSource::PrefixErrorText(const std::string& prefix) {
  SetErrorText(prefix + "\n" + errorText);
}

}  // namespace tavro
