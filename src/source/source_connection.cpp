// The connection: connecting, describing the source once, disconnecting, and the driver's
// diagnostics taken into the last failure's text.
#include "source/source_connection.h"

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

SQLRETURN SourceConnection::Connect(const std::string& dataSource, const std::string& user,
                                    const std::string& password) {
  SQLRETURN rc = dbc_.Alloc(env_.get());
  if (rc != SQL_SUCCESS) return rc;
  // An empty user or password is passed as none, so the driver takes the one its data
  // source holds (odbc.ini UID/PWD); some drivers take an empty text as a given password.
  auto argOrNone = [](const std::string& text) {
    return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
  };
  rc = SQLConnect(dbc_.get(),
                  /*ServerName=*/(SQLCHAR*)dataSource.c_str(), SQL_NTS,
                  /*UserName=*/argOrNone(user), SQL_NTS,
                  /*Authentication=*/argOrNone(password), SQL_NTS);
  if (rc < 0) {
    CaptureDiagnostics(2, dbc_.get());
    dbc_.Free();
    return rc;
  }
  dbc_.MarkConnected();
  userName = user;
  const SQLHDBC dbc = dbc_.get();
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
  }
}

void SourceConnection::SetErrorText(const std::string& text) {
  errorText = text.substr(0, kErrorTextLimit);
}

void SourceConnection::PrefixErrorText(const std::string& prefix) {
  SetErrorText(prefix + "\n" + errorText);
}

}  // namespace tavro
