/* A preload library of the test suite that makes one file operation of a process fail, as
 * a full disk or a refused permission would, or one of its connections to a data source, as
 * a server that refuses it would:
 *
 *   LD_PRELOAD=libtavro_fail_nth.so
 *   TAVRO_FAIL_OP=open|write|close|mkdir|rename|connect   which kind of call is counted
 *   TAVRO_FAIL_N=N                         the N-th counted call fails (1 is the first)
 *   TAVRO_FAIL_ERRNO=ENOSPC|EACCES|EIO     its errno (default ENOSPC; files only)
 *   TAVRO_FAIL_UNDER=/abs/dir              only paths under this directory are counted
 *                                          (needed for the file operations)
 *   TAVRO_FAIL_REPORT=/abs/file            when the failure is injected, "OP PATH\n" is
 *                                          appended here; a run without it did not reach N
 *
 * "open" counts creating or opening a file for writing (open, openat, creat, fopen with
 * a write mode), "mkdir" the creation of a directory that does not exist yet, "write" every write to such a file (write,
 * fwrite, fputs, fputc, fprintf, fflush: a flush is where a full disk shows), "close"
 * closing it (close, fclose: the file is closed and the call reports the error, as a
 * failed final flush would). Only files opened for writing under TAVRO_FAIL_UNDER count;
 * reads, the console and the ODBC drivers' own files never do. One call fails; the calls
 * after it succeed again. "rename" counts renaming a file to a path under the directory (rename,
 * renameat, renameat2: putting a file written aside into place); it reports the new path.
 *
 * "connect" counts the connections the process asks of the ODBC driver manager (SQLConnect,
 * SQLDriverConnect, from every thread): the N-th returns SQL_ERROR without reaching the
 * driver, and the report names its data source ("connect DSN"). The driver manager knows
 * nothing of that failure, so SQLError on that connection handle then gives one diagnostic
 * of its own: state 08001, "[fail_nth] connection refused". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

/* The C library's own stdio functions, found in libc itself: a sanitizer runtime that
 * intercepts the same names would otherwise lead the lookup back here. The plain system
 * calls are made directly, since a sanitizer runtime makes some before it is ready. */
static void* RealFunction(const char* name) {
  static void* libc;
  if (libc == NULL) libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  return dlsym(libc != NULL ? libc : RTLD_NEXT, name);
}

enum { kOpOpen, kOpWrite, kOpClose, kOpMkdir, kOpRename, kOpConnect, kOpNone };
static const char* const kOpNames[] = {"open", "write", "close", "mkdir", "rename", "connect"};

static int g_ready;
static int g_op = kOpNone;
static long g_n;
static long g_count;
static int g_errno = ENOSPC;
static char g_under[PATH_MAX];
static size_t g_underLength;
static char g_report[PATH_MAX];

/* The descriptors opened for writing under the directory, with their paths. */
#define kMaxFds 4096
static char* g_paths[kMaxFds];

static void Init(void) {
  if (g_ready) return;
  g_ready = 1;
  const char* op = getenv("TAVRO_FAIL_OP");
  const char* n = getenv("TAVRO_FAIL_N");
  const char* under = getenv("TAVRO_FAIL_UNDER");
  const char* report = getenv("TAVRO_FAIL_REPORT");
  const char* err = getenv("TAVRO_FAIL_ERRNO");
  if (op == NULL || n == NULL) return;
  const int connect = strcmp(op, kOpNames[kOpConnect]) == 0;
  /* Connections have no path: only the file operations need the directory. */
  if (!connect && (under == NULL || under[0] != '/')) return;
  for (int i = 0; i < kOpNone; ++i) {
    if (strcmp(op, kOpNames[i]) == 0) g_op = i;
  }
  g_n = strtol(n, NULL, 10);
  if (under != NULL && under[0] == '/') {
    snprintf(g_under, sizeof g_under, "%s", under);
    g_underLength = strlen(g_under);
    while (g_underLength > 1 && g_under[g_underLength - 1] == '/') g_under[--g_underLength] = '\0';
  }
  if (report != NULL) snprintf(g_report, sizeof g_report, "%s", report);
  if (err != NULL && strcmp(err, "EACCES") == 0) g_errno = EACCES;
  if (err != NULL && strcmp(err, "EIO") == 0) g_errno = EIO;
}

/* The absolute form of path (relative ones from the current directory), "" if too long. */
static void Absolute(const char* path, char* out, size_t size) {
  out[0] = '\0';
  if (path == NULL) return;
  if (path[0] == '/') {
    snprintf(out, size, "%s", path);
    return;
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == NULL) return;
  snprintf(out, size, "%s/%s", cwd, path);
}

static int Under(const char* absolute) {
  return g_underLength > 0 && strncmp(absolute, g_under, g_underLength) == 0 &&
         (absolute[g_underLength] == '/' || absolute[g_underLength] == '\0');
}

static void Report(int op, const char* path) {
  if (g_report[0] == '\0') return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, g_report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  char line[PATH_MAX + 16];
  int length = snprintf(line, sizeof line, "%s %s\n", kOpNames[op], path);
  if (length > 0) (void)syscall(SYS_write, fd, line, (size_t)length);
  (void)syscall(SYS_close, fd);
}

/* Counts a call of kind op on path; true when this one is to fail (errno is then set). */
static int ShouldFail(int op, const char* path) {
  Init();
  if (op != g_op) return 0;
  /* Several threads may make counted calls at once (tables exported side by side). */
  if (__atomic_add_fetch(&g_count, 1, __ATOMIC_SEQ_CST) != g_n) return 0;
  Report(op, path);
  errno = g_errno;
  return 1;
}

static int Writing(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

static const char* TrackedPath(int fd) { return fd >= 0 && fd < kMaxFds ? g_paths[fd] : NULL; }

static void Track(int fd, const char* absolute) {
  if (fd < 0 || fd >= kMaxFds) return;
  free(g_paths[fd]);
  g_paths[fd] = absolute != NULL ? strdup(absolute) : NULL;
}

/* ---------------------------------------------------------------- open */

static int OpenCommon(int dirfd, const char* path, int flags, mode_t mode, const char* name) {
  Init();
  char absolute[PATH_MAX];
  Absolute(path, absolute, sizeof absolute);
  int counted = dirfd == AT_FDCWD && Writing(flags) && Under(absolute);
  if (counted && ShouldFail(kOpOpen, absolute)) return -1;
  int fd = (int)syscall(SYS_openat, dirfd, path, strcmp(name, "open64") == 0 ? flags | O_LARGEFILE : flags, mode);
  if (fd >= 0) Track(fd, counted ? absolute : NULL);
  return fd;
}

static mode_t ModeArg(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArg(flags, args);
  va_end(args);
  return OpenCommon(AT_FDCWD, path, flags, mode, "open");
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArg(flags, args);
  va_end(args);
  return OpenCommon(AT_FDCWD, path, flags, mode, "open64");
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArg(flags, args);
  va_end(args);
  return OpenCommon(path != NULL && path[0] == '/' ? AT_FDCWD : dirfd, path, flags, mode, "openat");
}

int creat(const char* path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

static FILE* FopenCommon(const char* path, const char* mode, const char* name) {
  Init();
  char absolute[PATH_MAX];
  Absolute(path, absolute, sizeof absolute);
  int counted = mode != NULL && strpbrk(mode, "wa+") != NULL && Under(absolute);
  if (counted && ShouldFail(kOpOpen, absolute)) return NULL;
  FILE* (*real)(const char*, const char*) = (FILE * (*)(const char*, const char*)) RealFunction(name);
  FILE* f = real(path, mode);
  if (f != NULL) Track(fileno(f), counted ? absolute : NULL);
  return f;
}

FILE* fopen(const char* path, const char* mode) { return FopenCommon(path, mode, "fopen"); }
FILE* fopen64(const char* path, const char* mode) { return FopenCommon(path, mode, "fopen64"); }

/* ---------------------------------------------------------------- mkdir */

int mkdir(const char* path, mode_t mode) {
  Init();
  char absolute[PATH_MAX];
  Absolute(path, absolute, sizeof absolute);
  /* An existing directory gives EEXIST whatever else is wrong: only real creations count. */
  struct stat st;
  if (Under(absolute) && stat(absolute, &st) != 0 && ShouldFail(kOpMkdir, absolute)) return -1;
  return (int)syscall(SYS_mkdir, path, mode);
}

/* ---------------------------------------------------------------- rename */

static int FailRename(const char* to) {
  Init();
  char absolute[PATH_MAX];
  Absolute(to, absolute, sizeof absolute);
  return Under(absolute) && ShouldFail(kOpRename, absolute);
}

int rename(const char* from, const char* to) {
  if (FailRename(to)) return -1;
  return (int)syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if ((toDir == AT_FDCWD || (to != NULL && to[0] == '/')) && FailRename(to)) return -1;
  return (int)syscall(SYS_renameat2, fromDir, from, toDir, to, 0);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if ((toDir == AT_FDCWD || (to != NULL && to[0] == '/')) && FailRename(to)) return -1;
  return (int)syscall(SYS_renameat2, fromDir, from, toDir, to, flags);
}

/* ---------------------------------------------------------------- write */

static int FailWrite(int fd) {
  const char* path = TrackedPath(fd);
  return path != NULL && ShouldFail(kOpWrite, path);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (FailWrite(fd)) return -1;
  return (ssize_t)syscall(SYS_write, fd, bytes, count);
}

size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
  if (stream != NULL && FailWrite(fileno(stream))) return 0;
  size_t (*real)(const void*, size_t, size_t, FILE*) =
      (size_t(*)(const void*, size_t, size_t, FILE*))RealFunction("fwrite");
  return real(bytes, size, count, stream);
}

int fputs(const char* text, FILE* stream) {
  if (stream != NULL && FailWrite(fileno(stream))) return EOF;
  int (*real)(const char*, FILE*) = (int (*)(const char*, FILE*))RealFunction("fputs");
  return real(text, stream);
}

int fputc(int c, FILE* stream) {
  if (stream != NULL && FailWrite(fileno(stream))) return EOF;
  int (*real)(int, FILE*) = (int (*)(int, FILE*))RealFunction("fputc");
  return real(c, stream);
}

int vfprintf(FILE* stream, const char* format, va_list args) {
  if (stream != NULL && FailWrite(fileno(stream))) return -1;
  int (*real)(FILE*, const char*, va_list) = (int (*)(FILE*, const char*, va_list))RealFunction("vfprintf");
  return real(stream, format, args);
}

int fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int rc = vfprintf(stream, format, args);
  va_end(args);
  return rc;
}

int fflush(FILE* stream) {
  if (stream != NULL && FailWrite(fileno(stream))) return EOF;
  int (*real)(FILE*) = (int (*)(FILE*))RealFunction("fflush");
  return real(stream);
}

/* ---------------------------------------------------------------- close */

int close(int fd) {
  char* path = fd >= 0 && fd < kMaxFds ? g_paths[fd] : NULL;
  int fail = path != NULL && ShouldFail(kOpClose, path);
  if (fd >= 0 && fd < kMaxFds) g_paths[fd] = NULL;
  free(path);
  int rc = (int)syscall(SYS_close, fd);
  if (fail) {
    errno = g_errno;
    return -1;
  }
  return rc;
}

int fclose(FILE* stream) {
  int fd = stream != NULL ? fileno(stream) : -1;
  char* path = fd >= 0 && fd < kMaxFds ? g_paths[fd] : NULL;
  int fail = path != NULL && ShouldFail(kOpClose, path);
  if (fd >= 0 && fd < kMaxFds) g_paths[fd] = NULL;
  free(path);
  int (*real)(FILE*) = (int (*)(FILE*))RealFunction("fclose");
  int rc = real(stream);
  if (fail) {
    errno = g_errno;
    return EOF;
  }
  return rc;
}

/* ---------------------------------------------------------------- connect */

/* The connection handle whose connect was made to fail, until its diagnostic is read. */
static SQLHDBC g_refused;

/* The driver manager's own function of that name. */
static void* DriverManagerFunction(const char* name) { return dlsym(RTLD_NEXT, name); }

static int FailConnect(SQLHDBC dbc, const char* dataSource) {
  if (!ShouldFail(kOpConnect, dataSource)) return 0;
  __atomic_store_n(&g_refused, dbc, __ATOMIC_SEQ_CST);
  return 1;
}

SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* server, SQLSMALLINT serverLength, SQLCHAR* user,
                             SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength) {
  char name[SQL_MAX_DSN_LENGTH + 1] = "";
  if (server != NULL) {
    size_t length = serverLength == SQL_NTS ? strlen((const char*)server) : (size_t)(serverLength < 0 ? 0 : serverLength);
    if (length > SQL_MAX_DSN_LENGTH) length = SQL_MAX_DSN_LENGTH;
    memcpy(name, server, length);
    name[length] = '\0';
  }
  if (FailConnect(dbc, name)) return SQL_ERROR;
  SQLRETURN (*real)(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) =
      (SQLRETURN(*)(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT))
          DriverManagerFunction("SQLConnect");
  if (real == NULL) return SQL_ERROR;
  return real(dbc, server, serverLength, user, userLength, password, passwordLength);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  /* The data source of the connection string ("DSN=name;..." or "DSN={name};..."); never
   * the rest, which may hold a password. */
  char name[SQL_MAX_DSN_LENGTH + 1] = "";
  if (in != NULL) {
    size_t length = inLength == SQL_NTS ? strlen((const char*)in) : (size_t)(inLength < 0 ? 0 : inLength);
    const char* text = (const char*)in;
    for (size_t i = 0; i + 4 <= length; ++i) {
      if ((i == 0 || text[i - 1] == ';') && strncasecmp(text + i, "DSN=", 4) == 0) {
        size_t from = i + 4;
        const int braced = from < length && text[from] == '{';
        if (braced) ++from;
        size_t to = from;
        while (to < length && text[to] != (braced ? '}' : ';')) ++to;
        size_t count = to - from > SQL_MAX_DSN_LENGTH ? SQL_MAX_DSN_LENGTH : to - from;
        memcpy(name, text + from, count);
        name[count] = '\0';
        break;
      }
    }
  }
  if (FailConnect(dbc, name)) return SQL_ERROR;
  SQLRETURN (*real)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) =
      (SQLRETURN(*)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT))
          DriverManagerFunction("SQLDriverConnect");
  if (real == NULL) return SQL_ERROR;
  return real(dbc, window, in, inLength, out, outMax, outLength, completion);
}

SQLRETURN SQL_API SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* state, SQLINTEGER* native,
                           SQLCHAR* text, SQLSMALLINT textMax, SQLSMALLINT* textLength) {
  SQLHDBC refused = dbc;
  if (stmt == SQL_NULL_HSTMT && dbc != SQL_NULL_HDBC &&
      __atomic_compare_exchange_n(&g_refused, &refused, (SQLHDBC)NULL, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
    static const char kText[] = "[fail_nth] connection refused";
    if (state != NULL) memcpy(state, "08001", 6);
    if (native != NULL) *native = 0;
    if (text != NULL && textMax > 0) snprintf((char*)text, (size_t)textMax, "%s", kText);
    if (textLength != NULL) *textLength = (SQLSMALLINT)(sizeof kText - 1);
    return text != NULL && textMax < (SQLSMALLINT)sizeof kText ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
  }
  SQLRETURN (*real)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) =
      (SQLRETURN(*)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*))
          DriverManagerFunction("SQLError");
  if (real == NULL) return SQL_NO_DATA;
  return real(env, dbc, stmt, state, native, text, textMax, textLength);
}
