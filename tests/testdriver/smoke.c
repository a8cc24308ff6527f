/* Drives the scripted test driver through the driver manager with the ODBC 2 calls the
 * application makes, against examples/all_features.fixture, and checks what a real driver
 * would deliver: descriptions, bound values, chunked reads, NULLs, injected failures and the
 * messages for statements and catalog calls the fixture does not know. */
#include <sql.h>
#include <sqlext.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Raised by fail_at; main turns a count above 0 into exit status 1. */
static int failures;

/* Reports and counts but does not stop, so one run shows every failed check. The line is passed in
   so that helpers can name the test that called them. */
static void fail_at(int line, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fprintf(stderr, "smoke.c:%d: ", line);
  vfprintf(stderr, fmt, ap);
  fputc('\n', stderr);
  va_end(ap);
  ++failures;
}

#define EXPECT(cond, ...)                        \
  do {                                           \
    if (!(cond)) fail_at(__LINE__, __VA_ARGS__); \
  } while (0)
/* Stores the result first, so that the ODBC call in `got` runs once although its value is used
   twice. */
#define EXPECT_RC(got, want)                                                                  \
  do {                                                                                        \
    SQLRETURN got_ = (got);                                                                   \
    if (got_ != (want)) fail_at(__LINE__, "%s returned %d, expected %d", #got, got_, (want)); \
  } while (0)

/* Directory for the ini files, fixtures and call log of this run; main fills it before anything
   else uses it. */
static char tmpdir[1024];
static SQLHENV env;
/* Opened by connect_and_info and shared by the tests after it. */
static SQLHDBC dbc;

/* Exits on failure, because the tests mean nothing without their configuration files. */
static void write_file(const char *name, const char *text) {
  char path[1200];
  snprintf(path, sizeof path, "%s/%s", tmpdir, name);
  FILE *f = fopen(path, "w");
  if (!f) {
    perror(path);
    exit(1);
  }
  fputs(text, f);
  fclose(f);
}

/* Returns NULL when the file cannot be opened. The text lives in a static buffer that the next
   call overwrites, and anything beyond 65,535 bytes is cut. */
static char *read_file(const char *name) {
  char path[1200];
  snprintf(path, sizeof path, "%s/%s", tmpdir, name);
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  static char text[65536];
  size_t n = fread(text, 1, sizeof text - 1, f);
  text[n] = '\0';
  fclose(f);
  return text;
}

/* Checks the first diagnostic record that SQLError gives for the handles, and that it is
 * the only one. */
static void expect_error_at(int line, SQLHDBC hdbc, SQLHSTMT stmt, const char *state,
                            const char *message) {
  /* Five characters of SQLSTATE and the terminator. */
  SQLCHAR got_state[6] = "", text[1024] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLError(env, hdbc, stmt, got_state, &native, text, sizeof text, &length);
  if (rc != SQL_SUCCESS) {
    fail_at(line, "SQLError returned %d, expected [%s] %s", rc, state, message);
    /* Without a record there is nothing to compare, and the second SQLError would only repeat the
       complaint. */
    return;
  }
  if (strcmp((char *)got_state, state) != 0 || strcmp((char *)text, message) != 0) {
    fail_at(line, "diagnostic [%s] %s, expected [%s] %s", got_state, text, state, message);
  }
  /* SQLError removes each record it returns, so asking again must find none. */
  rc = SQLError(env, hdbc, stmt, got_state, &native, text, sizeof text, &length);
  if (rc != SQL_NO_DATA) fail_at(line, "a second diagnostic [%s] %s", got_state, text);
}
#define EXPECT_ERROR(stmt, state, message) expect_error_at(__LINE__, dbc, stmt, state, message)

/* Hands back the statement even when the result is not the wanted one, because the caller may
   still read its diagnostics. The caller must drop it. */
static SQLHSTMT exec_at(int line, const char *sql, SQLRETURN want) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (SQLAllocStmt(dbc, &stmt) != SQL_SUCCESS) {
    fail_at(line, "SQLAllocStmt failed");
    /* Without a statement handle no later test could run. */
    exit(1);
  }
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR *)sql, SQL_NTS);
  if (rc != want) fail_at(line, "SQLExecDirect(%s) returned %d, expected %d", sql, rc, want);
  return stmt;
}
#define EXEC(sql, want) exec_at(__LINE__, sql, want)

/* SQL_DROP frees the handle itself and closes any open cursor, so tests may leave rows unread. */
static void drop(SQLHSTMT stmt) { SQLFreeStmt(stmt, SQL_DROP); }

/* Runs connects that fail or warn, each on a connection handle of its own, so the shared dbc is
   not touched. */
static void connect_refused(void) {
  /* The driver manager puts its own prefix before the driver's connect diagnostics. */
  struct {
    const char *dsn;
    SQLRETURN rc;
    const char *state;
    const char *message;
  } cases[] = {
      {"refused", SQL_ERROR, "28000",
       "[unixODBC]ORA-01017: invalid username/password; logon denied"},
      {"nofixture", SQL_ERROR, "S1000", "[unixODBC]data source nofixture has no Fixture key"},
      {"warned", SQL_SUCCESS_WITH_INFO, "01000", "[unixODBC]password expires in 3 days"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SQLHDBC h;
    SQLAllocConnect(env, &h);
    SQLRETURN rc = SQLConnect(h, (SQLCHAR *)cases[i].dsn, SQL_NTS, (SQLCHAR *)"scott", SQL_NTS,
                              (SQLCHAR *)"tiger", SQL_NTS);
    EXPECT(rc == cases[i].rc, "connect to %s returned %d", cases[i].dsn, rc);
    /* Read before the disconnect and the release of the handle, which would discard the record.
       All cases report this same line; the expected text in the message tells them apart. */
    expect_error_at(__LINE__, h, SQL_NULL_HSTMT, cases[i].state, cases[i].message);
    /* The warned case did connect, and a connected handle cannot be freed before it is
       disconnected. */
    if (SQL_SUCCEEDED(rc)) SQLDisconnect(h);
    SQLFreeConnect(h);
  }

  /* A fixture with a mistake names its file and line. */
  SQLHDBC h;
  SQLAllocConnect(env, &h);
  EXPECT_RC(SQLConnect(h, (SQLCHAR *)"broken", SQL_NTS, NULL, 0, NULL, 0), SQL_ERROR);
  SQLCHAR state[6], text[1024];
  SQLINTEGER native;
  SQLSMALLINT length;
  EXPECT_RC(SQLError(env, h, SQL_NULL_HSTMT, state, &native, text, sizeof text, &length),
            SQL_SUCCESS);
  EXPECT(strstr((char *)text, "broken.fixture line 4: row has 1 values for 2 columns") != NULL,
         "parse error text: %s", text);
  SQLFreeConnect(h);
}

/* Leaves dbc connected for every test that follows, so it must run before them; main disconnects
   at the end. */
static void connect_and_info(void) {
  SQLAllocConnect(env, &dbc);
  EXPECT_RC(SQLConnect(dbc, (SQLCHAR *)"example", SQL_NTS, (SQLCHAR *)"scott", SQL_NTS,
                       (SQLCHAR *)"tiger", SQL_NTS),
            SQL_SUCCESS);
  /* The expected texts are the ones the example fixture gives for these three questions. */
  struct {
    SQLUSMALLINT type;
    const char *want;
  } infos[] = {
      {SQL_DATABASE_NAME, "SAMPLE"},
      {SQL_DBMS_NAME, "DB2/LINUXX8664"},
      {SQL_DBMS_VER, "11.05.0900"},
  };
  for (size_t i = 0; i < sizeof infos / sizeof infos[0]; ++i) {
    char value[259] = "";
    SQLSMALLINT length = 0;
    EXPECT_RC(SQLGetInfo(dbc, infos[i].type, value, sizeof value, &length), SQL_SUCCESS);
    EXPECT(strcmp(value, infos[i].want) == 0, "SQLGetInfo(%d) = %s", infos[i].type, value);
  }
}

/* Describe and fetch bound as text, the way the export binds its columns. */
static void describe_and_fetch_text(void) {
  SQLHSTMT stmt = EXEC("select ID, NAME, PRICE, NOTE from SCOTT.ITEMS", SQL_SUCCESS);
  SQLSMALLINT count = 0;
  EXPECT_RC(SQLNumResultCols(stmt, &count), SQL_SUCCESS);
  EXPECT(count == 4, "column count %d", count);
  /* Must match the column lines of this statement in the example fixture; `size` also sets the
     bound buffer length below. */
  struct {
    const char *name;
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT digits, nullable;
  } want[] = {
      {"ID", SQL_INTEGER, 10, 0, 0},
      {"NAME", SQL_VARCHAR, 20, 0, 1},
      {"PRICE", SQL_DOUBLE, 15, 0, 1},
      {"NOTE", SQL_VARCHAR, 60, 0, 1},
  };
  /* The widest column is 60 characters, 61 bytes with its terminator. A wider one in `want` would
     need larger buffers. */
  SQLCHAR buffers[4][64];
  SQLLEN ind[4];
  for (SQLUSMALLINT i = 0; i < 4; ++i) {
    SQLCHAR name[63];
    SQLSMALLINT name_len, type, digits, nullable;
    SQLULEN size;
    EXPECT_RC(
        SQLDescribeCol(stmt, i + 1, name, sizeof name, &name_len, &type, &size, &digits, &nullable),
        SQL_SUCCESS);
    /* The returned length is compared too; it counts characters without the terminator. */
    EXPECT(strcmp((char *)name, want[i].name) == 0 &&
               name_len == (SQLSMALLINT)strlen(want[i].name) && type == want[i].type &&
               size == want[i].size && digits == want[i].digits && nullable == want[i].nullable,
           "column %d described as %s/%d type %d size %lu digits %d nullable %d", i + 1, name,
           name_len, type, (unsigned long)size, digits, nullable);
    /* One byte above the column size leaves room for the terminator, so the 20 characters of NAME
       in row 5 fit exactly and must not be reported as cut. */
    EXPECT_RC(SQLBindCol(stmt, i + 1, SQL_C_CHAR, buffers[i], (SQLLEN)want[i].size + 1, &ind[i]),
              SQL_SUCCESS);
  }
  /* Row 2 holds real NULLs, while row 4 holds an empty text and the four letters NULL; a driver
     that mixes these up fails here. */
  struct {
    const char *values[4]; /* NULL for a NULL value */
  } rows[] = {
      {{"1", "chair", "12.5", "plain"}},
      {{"2", NULL, NULL, NULL}},
      {{"3", "tab\there", "0", "line\r\nbreak, \"quoted\", back\\slash, byte \x7F"}},
      {{"4", "", "-1e-20", "NULL"}},
      {{"5", "exactly twenty chars", "3.14159265", "joined pieces ababab"}},
  };
  for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
    EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
    for (int c = 0; c < 4; ++c) {
      const char *v = rows[r].values[c];
      if (!v) {
        /* For a NULL only the indicator counts, so the buffer is not looked at. */
        EXPECT(ind[c] == SQL_NULL_DATA, "row %zu column %d: indicator %ld, expected NULL", r + 1,
               c + 1, (long)ind[c]);
      } else {
        EXPECT(ind[c] == (SQLLEN)strlen(v) && strcmp((char *)buffers[c], v) == 0,
               "row %zu column %d: '%s' (%ld), expected '%s'", r + 1, c + 1, buffers[c],
               (long)ind[c], v);
      }
    }
  }
  /* The sixth fetch, after five rows, has to report the end. */
  EXPECT_RC(SQLFetch(stmt), SQL_NO_DATA);
  drop(stmt);

  /* The same text with trailing blanks is a different statement. */
  stmt = EXEC("select 1 from SYSIBM.SYSDUMMY1   ", SQL_SUCCESS);
  drop(stmt);
  /* Without the trailing blanks the text is not a key of the fixture, so the lookup must fail and
     not trim its way to a match. */
  stmt = EXEC("select 1 from SYSIBM.SYSDUMMY1", SQL_ERROR);
  EXPECT_ERROR(stmt, "37000", "unknown statement: select 1 from SYSIBM.SYSDUMMY1");
  drop(stmt);
}

/* A bound value that does not fit: cut, terminated, full length, SQL_SUCCESS_WITH_INFO. */
static void bound_truncation_and_numbers(void) {
  SQLHSTMT stmt = EXEC("select ID, NAME, PRICE, NOTE from SCOTT.ITEMS", SQL_SUCCESS);
  SQLINTEGER id = 0;
  double price = 0;
  /* Room for five characters and the terminator: "chair" just fits, while the eight characters of
     "tab\there" are cut to "tab\th" with the full length 8 in the indicator. */
  char name[6];
  SQLLEN id_ind, name_ind, price_ind;
  EXPECT_RC(SQLBindCol(stmt, 1, SQL_C_SLONG, &id, sizeof id, &id_ind), SQL_SUCCESS);
  EXPECT_RC(SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &name_ind), SQL_SUCCESS);
  EXPECT_RC(SQLBindCol(stmt, 3, SQL_C_DOUBLE, &price, sizeof price, &price_ind), SQL_SUCCESS);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS); /* "chair" fits in 6 bytes */
  EXPECT(id == 1 && id_ind == 4 && price == 12.5 && price_ind == 8 && strcmp(name, "chair") == 0,
         "row 1: %d (%ld) %s %g (%ld)", (int)id, (long)id_ind, name, price, (long)price_ind);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  /* The id shows that the row did arrive, since a NULL is visible only in the indicators of the
     other two columns. */
  EXPECT(id == 2 && name_ind == SQL_NULL_DATA && price_ind == SQL_NULL_DATA, "row 2 not NULLs");
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO); /* "tab\there" does not */
  EXPECT(strcmp(name, "tab\th") == 0 && name_ind == 8, "cut value '%s' (%ld)", name,
         (long)name_ind);
  EXPECT_ERROR(stmt, "01004", "String data, right truncated");
  /* Row 4 comes without a warning, which shows that the truncation in row 3 neither stopped the
     cursor nor left its diagnostic on later calls. */
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  /* An exact comparison works because both sides convert the same decimal text to a double. */
  EXPECT(price == -1e-20, "price %g", price);
  drop(stmt);
}

/* Reads one value with SQLGetData in chunks and checks the results and lengths. */
static void expect_chunks_at(int line, SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT ctype,
                             const SQLLEN *indicators, int chunks, const char *first_bytes) {
  static char buffer[65536];
  for (int i = 0; i < chunks; ++i) {
    /* Starts at a value that none of the expected lists contain, so a call that leaves the
       indicator alone is reported. */
    SQLLEN ind = 12345;
    SQLRETURN rc = SQLGetData(stmt, col, ctype, buffer, sizeof buffer, &ind);
    /* Every chunk but the last must warn that more data follows. */
    SQLRETURN want = i + 1 < chunks ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    if (rc != want || ind != indicators[i]) {
      fail_at(line, "column %d chunk %d: result %d indicator %ld, expected %d and %ld", col, i + 1,
              rc, (long)ind, want, (long)indicators[i]);
    }
    if (i == 0 && first_bytes && memcmp(buffer, first_bytes, strlen(first_bytes)) != 0) {
      fail_at(line, "column %d starts with %.8s", col, buffer);
    }
    /* A cut text fills the whole buffer, so its terminator has to be in the last byte. */
    if (ctype == SQL_C_CHAR && rc == SQL_SUCCESS_WITH_INFO && buffer[sizeof buffer - 1] != '\0') {
      fail_at(line, "column %d chunk %d is not terminated", col, i + 1);
    }
  }
  /* Once the value is used up, a further call must say so and not begin again. */
  SQLLEN ind;
  SQLRETURN rc = SQLGetData(stmt, col, ctype, buffer, sizeof buffer, &ind);
  if (rc != SQL_NO_DATA) fail_at(line, "column %d: a call after the last chunk gave %d", col, rc);
}
/* Takes the expected indicators as trailing arguments and derives the number of chunks from them,
   so the two cannot disagree. */
#define EXPECT_CHUNKS(stmt, col, ctype, first, ...)                                             \
  do {                                                                                          \
    const SQLLEN inds_[] = {__VA_ARGS__};                                                       \
    expect_chunks_at(__LINE__, stmt, col, ctype, inds_, sizeof inds_ / sizeof inds_[0], first); \
  } while (0)

/* Works through three rows: large values, then NULLs, then empty and small values together with
   the no_total column. */
static void large_objects(void) {
  SQLHSTMT stmt = EXEC("select ID, DOC, PIC, MEMO, RAW from SCOTT.LOBS", SQL_SUCCESS);
  SQLSMALLINT types[5];
  for (SQLUSMALLINT i = 0; i < 5; ++i) {
    SQLCHAR name[63];
    SQLULEN size;
    SQLSMALLINT len, digits, nullable;
    SQLDescribeCol(stmt, i + 1, name, sizeof name, &len, &types[i], &size, &digits, &nullable);
  }
  /* These are the codes the fixture names SQL_CLOB, SQL_BLOB, SQL_LONGVARCHAR and
     SQL_LONGVARBINARY; the first two lie outside the standard ODBC types and must come through
     unchanged. */
  EXPECT(types[1] == -99 && types[2] == -98 && types[3] == -1 && types[4] == -4,
         "DB2 LOB type codes %d %d %d %d", types[1], types[2], types[3], types[4]);

  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  /* 150,000 characters: chunks of 65,535 and a terminator, then the rest. */
  EXPECT_CHUNKS(stmt, 2, SQL_C_CHAR, "xxxx", 150000, 84465, 18930);
  /* 150,000 bytes read as their own kind: 65,536 + 65,536 + 18,928. */
  EXPECT_CHUNKS(stmt, 3, SQL_C_BINARY, "\x00\xFF\x00\xFF", 150000, 84464, 18928);
  /* Binary read as characters is upper-case hex; a column read again starts over. */
  EXPECT_CHUNKS(stmt, 5, SQL_C_CHAR, "DEADBEEF", 8);
  /* The 150,000 bytes become 300,000 digits, and each chunk delivers 65,535: 300000 - 65535 =
     234465, and so on down to 37860. As 65,535 is odd, the first chunk ends in the middle of a
     byte's two digits. */
  EXPECT_CHUNKS(stmt, 3, SQL_C_CHAR, "00FF00FF", 300000, 234465, 168930, 103395, 37860);

  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  for (SQLUSMALLINT col = 2; col <= 5; ++col) {
    /* A NULL is one successful call with SQL_NULL_DATA, followed by SQL_NO_DATA as for any
       finished value. */
    EXPECT_CHUNKS(stmt, col, col == 3 || col == 5 ? SQL_C_BINARY : SQL_C_CHAR, NULL, SQL_NULL_DATA);
  }

  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  /* An empty value also takes one successful call, but with length 0 and not the NULL indicator. */
  EXPECT_CHUNKS(stmt, 2, SQL_C_CHAR, "", 0);
  EXPECT_CHUNKS(stmt, 3, SQL_C_BINARY, NULL, 0);
  /* While data remains the length is unknown, but the last chunk gives its real size: 65535 + 4465
     makes a value of 70,000 characters. */
  EXPECT_CHUNKS(stmt, 4, SQL_C_CHAR, "mmmm", SQL_NO_TOTAL, 4465); /* no_total column */
  EXPECT_CHUNKS(stmt, 5, SQL_C_BINARY, "\x00", 1);
  EXPECT_RC(SQLFetch(stmt), SQL_NO_DATA);
  drop(stmt);
}

static void long_column_name(void) {
  SQLHSTMT stmt = EXEC("select * from SCOTT.WIDE", SQL_SUCCESS);
  /* 62 characters and the terminator, too short on purpose for the 70-character name of column 1. */
  SQLCHAR name[63];
  SQLSMALLINT len = 0, type, digits, nullable;
  SQLULEN size;
  EXPECT_RC(SQLDescribeCol(stmt, 1, name, sizeof name, &len, &type, &size, &digits, &nullable),
            SQL_SUCCESS_WITH_INFO);
  /* The length must be that of the whole name, so that an application can tell how much was cut. */
  EXPECT(len == 70 && strlen((char *)name) == 62 && name[0] == 'A', "cut name %s (%d)", name, len);
  EXPECT_ERROR(stmt, "01004", "String data, right truncated");
  /* The next column describes without a warning, so the cut name affects only its own call. */
  EXPECT_RC(SQLDescribeCol(stmt, 2, name, sizeof name, &len, &type, &size, &digits, &nullable),
            SQL_SUCCESS);
  drop(stmt);
}

/* Goes through failures and warnings at execute, column count, describe, bind, fetch and chunked
   read, and checks after most of them that the statement can still be used. */
static void injected_failures(void) {
  SQLHSTMT stmt = EXEC("select * from SCOTT.MISSING", SQL_ERROR);
  EXPECT_ERROR(stmt, "S0002", "SQL0204N  \"SCOTT.MISSING\" is an undefined name.  SQLSTATE=42704");
  drop(stmt);

  /* No block has this text, so the message comes from the lookup and not from an injected failure. */
  stmt = EXEC("select * from nope", SQL_ERROR);
  EXPECT_ERROR(stmt, "37000", "unknown statement: select * from nope");
  drop(stmt);

  stmt = EXEC("select * from SCOTT.NOTICE", SQL_SUCCESS_WITH_INFO);
  EXPECT_ERROR(stmt, "01000", "NOTICE: the statement ran with a warning");
  /* A warning on execute must not cost the result set: its row is still delivered. */
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  drop(stmt);

  SQLSMALLINT count = -1;
  stmt = EXEC("select * from SCOTT.NOCOLS", SQL_SUCCESS);
  /* Execution succeeded, so the failure has to appear at this call and no earlier. */
  EXPECT_RC(SQLNumResultCols(stmt, &count), SQL_ERROR);
  EXPECT_ERROR(stmt, "S1000", "cannot count the columns");
  drop(stmt);

  /* A block without columns stands for a statement that yields no result set: it succeeds and
     counts 0 columns. */
  stmt = EXEC("delete from SCOTT.TEMP", SQL_SUCCESS);
  EXPECT_RC(SQLNumResultCols(stmt, &count), SQL_SUCCESS);
  EXPECT(count == 0, "a result without columns has %d", count);
  drop(stmt);

  SQLCHAR name[63];
  SQLSMALLINT len, type, digits, nullable;
  SQLULEN size;
  stmt = EXEC("select X, Y from SCOTT.DESCINFO", SQL_SUCCESS);
  /* Column 1 succeeds, which shows that the injection applies only to the column it names. */
  EXPECT_RC(SQLDescribeCol(stmt, 1, name, sizeof name, &len, &type, &size, &digits, &nullable),
            SQL_SUCCESS);
  EXPECT_RC(SQLDescribeCol(stmt, 2, name, sizeof name, &len, &type, &size, &digits, &nullable),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_ERROR(stmt, "01000", "a warning while describing Y");
  drop(stmt);

  SQLINTEGER a = 0;
  char b[11];
  SQLLEN a_ind, b_ind;
  stmt = EXEC("select A, B from SCOTT.BROKEN", SQL_SUCCESS);
  EXPECT_RC(SQLBindCol(stmt, 1, SQL_C_SLONG, &a, sizeof a, &a_ind), SQL_SUCCESS);
  EXPECT_RC(SQLBindCol(stmt, 2, SQL_C_CHAR, b, sizeof b, &b_ind), SQL_ERROR);
  EXPECT_ERROR(stmt, "S1000", "cannot bind B");
  /* The failed bind leaves column 2 unbound, yet the fetch goes on with column 1. */
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  EXPECT(a == 1, "row 1: %d", (int)a);
  /* The failing fetch uses up row 2: the next one delivers row 3, as the value of `a` shows below. */
  EXPECT_RC(SQLFetch(stmt), SQL_ERROR);
  EXPECT_ERROR(stmt, "S1000",
               "SQL0802N  Arithmetic overflow or other arithmetic exception occurred.");
  /* An info line warns but still delivers the data, so `a` must have been filled. */
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO);
  EXPECT(a == 3, "row 3: %d", (int)a);
  EXPECT_ERROR(stmt, "01000", "a warning with row 3");
  EXPECT_RC(SQLFetch(stmt), SQL_NO_DATA);
  drop(stmt);

  static char chunk[65536];
  SQLLEN ind;
  stmt = EXEC("select ID, DOC from SCOTT.BADLOB", SQL_SUCCESS);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  /* The first chunk succeeds and the second fails, as an object that breaks off halfway would. */
  EXPECT_RC(SQLGetData(stmt, 2, SQL_C_CHAR, chunk, sizeof chunk, &ind), SQL_SUCCESS_WITH_INFO);
  EXPECT_RC(SQLGetData(stmt, 2, SQL_C_CHAR, chunk, sizeof chunk, &ind), SQL_ERROR);
  EXPECT_ERROR(stmt, "S1000", "the LOB locator is no longer valid");
  /* Moving to the next row recovers from the failed read, and its value is complete. */
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  EXPECT_CHUNKS(stmt, 2, SQL_C_CHAR, "fine", 4);
  drop(stmt);
}

/* Runs SQLTables and returns the fetched "schema.table" names joined by blanks. */
static SQLRETURN tables(const char *schema, SQLSMALLINT schema_len, char *out, size_t out_size) {
  /* Puts either the names or the diagnostic text into `out`, so that catalog_calls can compare a
     single string in both cases. */
  SQLHSTMT stmt;
  SQLAllocStmt(dbc, &stmt);
  /* The type argument includes its single quotes, hence the length 7 for five letters. */
  SQLRETURN rc = SQLTables(stmt, NULL, 0, (SQLCHAR *)schema, schema_len, (SQLCHAR *)"%", SQL_NTS,
                           (SQLCHAR *)"'TABLE'", 7);
  out[0] = '\0';
  if (rc == SQL_SUCCESS) {
    char owner[129], name[129];
    SQLLEN owner_ind, name_ind;
    SQLBindCol(stmt, 2, SQL_C_CHAR, owner, 128, &owner_ind);
    SQLBindCol(stmt, 3, SQL_C_CHAR, name, 128, &name_ind);
    /* Stops at anything but plain success, so a fetch with a warning would end the list as well. */
    while (SQLFetch(stmt) == SQL_SUCCESS) {
      size_t used = strlen(out);
      /* A blank goes before each name except the first. The schema buffer is not used for a NULL,
         as only the indicator is meaningful then. */
      snprintf(out + used, out_size - used, "%s%s.%s", used ? " " : "",
               owner_ind == SQL_NULL_DATA ? "NULL" : owner, name);
    }
  } else {
    SQLCHAR state[6];
    SQLINTEGER native;
    SQLSMALLINT len;
    SQLError(env, dbc, stmt, state, &native, (SQLCHAR *)out, (SQLSMALLINT)out_size, &len);
  }
  drop(stmt);
  return rc;
}

/* Checks how arguments reach the catalog lookup, then reads a few columns from each of the other
   functions and ends with an unknown call. */
static void catalog_calls(void) {
  char got[1024];
  struct {
    const char *schema;
    SQLSMALLINT length;
    SQLRETURN rc;
    /* The joined names on success, or else the whole diagnostic message. */
    const char *want;
  } cases[] = {
      {"SCOTT", SQL_NTS, SQL_SUCCESS, "SCOTT.EMP SCOTT.DEPT"},
      {"SCOTTISH", 5, SQL_SUCCESS, "SCOTT.EMP SCOTT.DEPT"}, /* the length counts */
      {NULL, 0, SQL_SUCCESS, "NULL.LONELY"},
      {"", SQL_NTS, SQL_ERROR, "an empty schema is not a NULL schema"},
      {"HR", SQL_NTS, SQL_ERROR, "unknown catalog call: SQLTables(NULL,\"HR\",\"%\",\"'TABLE'\")"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SQLRETURN rc = tables(cases[i].schema, cases[i].length, got, sizeof got);
    EXPECT(rc == cases[i].rc && strcmp(got, cases[i].want) == 0,
           "SQLTables schema %s: %d '%s', expected %d '%s'",
           cases[i].schema ? cases[i].schema : "NULL", rc, got, cases[i].rc, cases[i].want);
  }

  /* The other catalog functions, each read the way the catalog queries bind them. */
  SQLHSTMT stmt;
  char text[129];
  SQLLEN ind, num_ind;
  SQLSMALLINT number = 0;
  SQLINTEGER size = 0;

  SQLAllocStmt(dbc, &stmt);
  EXPECT_RC(
      SQLColumns(stmt, NULL, 0, (SQLCHAR *)"SCOTT", SQL_NTS, (SQLCHAR *)"EMP", SQL_NTS, NULL, 0),
      SQL_SUCCESS);
  SQLBindCol(stmt, 4, SQL_C_CHAR, text, 63, &ind);
  /* The buffer length may be 0 because ODBC ignores it for fixed-size C types such as this one. */
  SQLBindCol(stmt, 7, SQL_C_SLONG, &size, 0, &num_ind);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  /* The second fetch has overwritten the first row, so this is about ENAME only. */
  EXPECT(strcmp(text, "ENAME") == 0 && size == 30, "SQLColumns row 2: %s %d", text, (int)size);
  EXPECT_RC(SQLFetch(stmt), SQL_NO_DATA);
  drop(stmt);

  SQLAllocStmt(dbc, &stmt);
  EXPECT_RC(SQLStatistics(stmt, NULL, 0, (SQLCHAR *)"SCOTT", SQL_NTS, (SQLCHAR *)"EMP", SQL_NTS,
                          SQL_INDEX_ALL, SQL_QUICK),
            SQL_SUCCESS);
  SQLBindCol(stmt, 6, SQL_C_CHAR, text, 128, &ind);
  SQLBindCol(stmt, 7, SQL_C_SHORT, &number, 0, &num_ind);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  /* The table's own statistics row comes before the indexes and has no index name, so the name
     must be NULL. */
  EXPECT(ind == SQL_NULL_DATA && number == 0, "SQLStatistics table row");
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  EXPECT(strcmp(text, "PK_EMP") == 0 && number == 3, "SQLStatistics index row: %s %d", text,
         number);
  /* Dropped without fetching to the end, which SQL_DROP allows. */
  drop(stmt);

  SQLAllocStmt(dbc, &stmt);
  EXPECT_RC(SQLPrimaryKeys(stmt, NULL, 0, (SQLCHAR *)"SCOTT", SQL_NTS, (SQLCHAR *)"EMP", SQL_NTS),
            SQL_SUCCESS);
  SQLBindCol(stmt, 4, SQL_C_CHAR, text, 128, &ind);
  SQLBindCol(stmt, 5, SQL_C_SHORT, &number, 0, &num_ind);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  EXPECT(strcmp(text, "EMPNO") == 0 && number == 1, "SQLPrimaryKeys: %s %d", text, number);
  drop(stmt);

  SQLAllocStmt(dbc, &stmt);
  /* Only the foreign key side is given, which asks for the tables that EMP refers to; the other
     three arguments must arrive as NULL and not as empty texts. */
  EXPECT_RC(SQLForeignKeys(stmt, NULL, 0, NULL, 0, NULL, 0, NULL, 0, (SQLCHAR *)"SCOTT", SQL_NTS,
                           (SQLCHAR *)"EMP", SQL_NTS),
            SQL_SUCCESS);
  SQLBindCol(stmt, 3, SQL_C_CHAR, text, 128, &ind);
  SQLBindCol(stmt, 11, SQL_C_SHORT, &number, 0, &num_ind);
  EXPECT_RC(SQLFetch(stmt), SQL_SUCCESS);
  EXPECT(strcmp(text, "DEPT") == 0 && number == 0, "SQLForeignKeys: %s %d", text, number);
  drop(stmt);

  SQLAllocStmt(dbc, &stmt);
  /* The quote, backslash and newline in the table name must come back escaped, so that the key in
     the message could be pasted into a fixture. An unknown catalog call has its own SQLSTATE,
     S1C00, where an unknown statement gives 37000. */
  EXPECT_RC(
      SQLPrimaryKeys(stmt, NULL, 0, (SQLCHAR *)"SCOTT", SQL_NTS, (SQLCHAR *)"E\"M\\P\n", SQL_NTS),
      SQL_ERROR);
  EXPECT_ERROR(stmt, "S1C00",
               "unknown catalog call: SQLPrimaryKeys(NULL,\"SCOTT\",\"E\\\"M\\\\P\\n\")");
  drop(stmt);
}

/* Looks for calls made by the earlier tests, so it has to run after them. The connection is still
   open at this point, so the entries must already be in the file. */
static void call_log(void) {
  const char *log = read_file("calls.log");
  /* The statement with trailing blanks is expected in quotes, which keep them visible; an ordinary
     one is logged bare. The 1,0 at the end are SQL_INDEX_ALL and SQL_QUICK. */
  const char *want[] = {
      "statement select ID, NAME, PRICE, NOTE from SCOTT.ITEMS\n",
      "statement \"select 1 from SYSIBM.SYSDUMMY1   \"\n",
      "catalog SQLTables(NULL,\"SCOTT\",\"%\",\"'TABLE'\")\n",
      "catalog SQLTables(NULL,NULL,\"%\",\"'TABLE'\")\n",
      "catalog SQLStatistics(NULL,\"SCOTT\",\"EMP\",1,0)\n",
  };
  EXPECT(log != NULL, "no call log");
  /* The test of `log` keeps strstr from getting NULL when the file is missing, which the check
     above has already reported. */
  for (size_t i = 0; log && i < sizeof want / sizeof want[0]; ++i) {
    EXPECT(strstr(log, want[i]) != NULL, "call log lacks %s", want[i]);
  }
}

/* rmdir removes only an empty directory, so each new file that a test creates there must be added
   to the list. Files that do not exist are passed over silently. */
static void remove_tmpdir(void) {
  const char *names[] = {"odbc.ini",       "odbcinst.ini",   "refused.fixture",
                         "broken.fixture", "warned.fixture", "calls.log"};
  char path[1200];
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    snprintf(path, sizeof path, "%s/%s", tmpdir, names[i]);
    unlink(path);
  }
  rmdir(tmpdir);
}

/* Writes the whole ODBC configuration into a private directory, points the driver manager at it
   and then runs the tests in a fixed order, since later ones use the connection and the log of
   earlier ones. */
int main(void) {
  const char *base = getenv("TMPDIR");
  snprintf(tmpdir, sizeof tmpdir, "%s/testdriver_smoke.XXXXXX", base && *base ? base : "/tmp");
  /* Replaces the XXXXXX in place, so tmpdir holds the real name from here on. */
  if (!mkdtemp(tmpdir)) {
    perror("mkdtemp");
    return 1;
  }
  char text[16384];
  /* The section name TavroTest is what each Driver= line in odbc.ini refers to, so the two have to
     agree. */
  snprintf(text, sizeof text, "[ODBC]\nPooling=No\n\n[TavroTest]\nDriver=%s\n", TESTDRIVER_PATH);
  write_file("odbcinst.ini", text);
  /* Only `example` keeps a call log, and `nofixture` goes without its Fixture key so that
     connect_refused can check the message for it. */
  snprintf(text, sizeof text,
           "[example]\nDriver=TavroTest\nFixture=%s\nCallLog=%s/calls.log\n\n"
           "[refused]\nDriver=TavroTest\nFixture=%s/refused.fixture\n\n"
           "[broken]\nDriver=TavroTest\nFixture=%s/broken.fixture\n\n"
           "[warned]\nDriver=TavroTest\nFixture=%s/warned.fixture\n\n"
           "[nofixture]\nDriver=TavroTest\n",
           TESTDRIVER_EXAMPLE, tmpdir, tmpdir, tmpdir, tmpdir);
  write_file("odbc.ini", text);
  write_file("refused.fixture",
             "dbms_name Oracle\nfail connect 28000 ORA-01017: invalid username/password; "
             "logon denied\n");
  write_file("warned.fixture", "info connect 01000 password expires in 3 days\n");
  /* Line 4 is wrong on purpose: a row with one value for two columns. */
  write_file("broken.fixture",
             "statement select A, B from T\ncolumn A type=4\ncolumn B type=4\nrow 1\n");
  snprintf(text, sizeof text, "%s/odbc.ini", tmpdir);
  /* Set before the first ODBC call, so that the driver manager finds these files and not the
     user's own. ODBCSYSINI names a directory, ODBCINI a file. */
  setenv("ODBCSYSINI", tmpdir, 1);
  setenv("ODBCINI", text, 1);

  SQLAllocEnv(&env);
  connect_refused();
  connect_and_info();
  describe_and_fetch_text();
  bound_truncation_and_numbers();
  large_objects();
  long_column_name();
  injected_failures();
  catalog_calls();
  call_log();
  EXPECT_RC(SQLDisconnect(dbc), SQL_SUCCESS);
  SQLFreeConnect(dbc);
  SQLFreeEnv(env);
  /* Runs whether or not checks failed, so the directory does not stay behind after a normal run. */
  remove_tmpdir();
  if (failures) {
    fprintf(stderr, "%d failures\n", failures);
    return 1;
  }
  printf("testdriver smoke: all checks passed\n");
  return 0;
}
