/* The floor of the exporter's design: the same ODBC work as tavro's CSV export and nothing
 * more. Binds every column as text once, fetches one row per SQLFetch, copies each value
 * into a large buffer with a delimiter, ends rows with CR LF and writes the buffer when it
 * fills. No quoting, no value rules.
 *
 *   floor DSN USER PASSWORD "SELECT ..." OUTFILE
 */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kOutputBuffer = 4 << 20, kTextRoom = 32 };

static void Fail(const char* what, SQLSMALLINT kind, SQLHANDLE handle) {
  SQLCHAR state[6] = "", text[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(kind, handle, 1, state, &native, text, sizeof text, &length);
  fprintf(stderr, "floor: %s failed: %s %s\n", what, state, text);
  exit(1);
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: floor DSN USER PASSWORD QUERY OUTFILE\n");
    return 2;
  }
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC2, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)argv[1], SQL_NTS, (SQLCHAR*)argv[2], SQL_NTS, (SQLCHAR*)argv[3],
                                SQL_NTS))) {
    Fail("connect", SQL_HANDLE_DBC, dbc);
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)argv[4], SQL_NTS))) Fail("execute", SQL_HANDLE_STMT, stmt);

  SQLSMALLINT count = 0;
  SQLNumResultCols(stmt, &count);
  char** values = calloc((size_t)count, sizeof *values);
  SQLLEN* lengths = calloc((size_t)count, sizeof *lengths);
  for (SQLSMALLINT i = 0; i < count; ++i) {
    SQLCHAR name[256];
    SQLSMALLINT nameLength, type, digits, nullable;
    SQLULEN size;
    SQLDescribeCol(stmt, (SQLUSMALLINT)(i + 1), name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
    SQLLEN room = (SQLLEN)size + kTextRoom;
    values[i] = malloc((size_t)room);
    if (!SQL_SUCCEEDED(SQLBindCol(stmt, (SQLUSMALLINT)(i + 1), SQL_C_CHAR, values[i], room, &lengths[i]))) {
      Fail("bind", SQL_HANDLE_STMT, stmt);
    }
  }

  FILE* out = fopen(argv[5], "wb");
  if (out == NULL) {
    perror("floor: output file");
    return 1;
  }
  char* buffer = malloc(kOutputBuffer);
  size_t used = 0;
  long rows = 0;
  SQLRETURN rc;
  while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    for (SQLSMALLINT i = 0; i < count; ++i) {
      size_t n = lengths[i] > 0 ? (size_t)lengths[i] : 0;
      if (used + n + 3 > kOutputBuffer) {
        fwrite(buffer, 1, used, out);
        used = 0;
      }
      memcpy(buffer + used, values[i], n);
      used += n;
      buffer[used++] = i + 1 < count ? ',' : '\r';
    }
    buffer[used++] = '\n';
    ++rows;
  }
  if (rc != SQL_NO_DATA) Fail("fetch", SQL_HANDLE_STMT, stmt);
  fwrite(buffer, 1, used, out);
  if (fclose(out) != 0) {
    perror("floor: closing the output file");
    return 1;
  }
  printf("floor: %ld rows\n", rows);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}
