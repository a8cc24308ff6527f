// The ODBC 3 entry points of the scripted test driver. It plays the source DBMS that the
// fixture of the data source describes (fixture.h); the driver manager maps the
// application's ODBC 2 calls onto these functions. Single-threaded, like its users.
#include <sql.h>
#include <sqlext.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fixture.h"
#include "profile.h"

namespace testdriver {
namespace {

// Diagnostics of one handle. An entry point calls Clear first and then leaves through Error or
// Done, so returnCode matches what the application got; a plain return of SQL_SUCCESS also fits,
// because Clear has already reset the code. SQLGetDiagRec and SQLGetDiagField read the list
// without clearing it, so the records can be read repeatedly until the next other call on the
// handle.
struct DiagList {
  std::vector<Diag> records;
  SQLRETURN returnCode = SQL_SUCCESS;  // of the last call on the handle

  void Clear() {
    records.clear();
    returnCode = SQL_SUCCESS;
  }
  void Add(std::string_view sqlstate, std::string_view message) {
    records.push_back(Diag{std::string(sqlstate), std::string(message)});
  }
  // Adds a record and sets the return code in one step, so a caller can write "return
  // diags.Error(...)". Records added earlier in the same call stay in front of it.
  SQLRETURN Error(std::string_view sqlstate, std::string_view message) {
    Add(sqlstate, message);
    return returnCode = SQL_ERROR;
  }
  // Records the final code without touching the records; needed wherever the result may be
  // something other than SQL_SUCCESS, or SQL_DIAG_RETURNCODE would report the wrong value.
  SQLRETURN Done(SQLRETURN rc) { return returnCode = rc; }
};

constexpr char kTruncated[] = "String data, right truncated";

struct Stmt;

// An environment handle. The version and the two pooling settings are stored for SQLGetEnvAttr to
// read back; they change nothing in how the other functions behave.
struct Env {
  SQLINTEGER odbcVersion = 0;
  SQLUINTEGER pooling = SQL_CP_OFF;
  SQLUINTEGER poolMatch = SQL_CP_STRICT_MATCH;
  // Counts the allocated connection handles, whether connected or not. SQLFreeHandle refuses to
  // free the environment while it is above zero, since every Dbc keeps a raw pointer to its Env.
  int connections = 0;
  DiagList diags;
};

// A connection handle. It owns the loaded fixture, and the open result of a statement points into
// that fixture, so the statements must be gone before the fixture is replaced or destroyed.
struct Dbc {
  Env* env = nullptr;
  bool connected = false;
  // An empty callLog means that no log is kept for this connection.
  std::string dsn, user, callLog;
  Fixture fixture;
  // The statements allocated on this connection. FreeStmt takes a statement out of this list as it
  // deletes it, and the loops that free all statements rely on that to come to an end.
  std::vector<Stmt*> stmts;
  DiagList diags;
};

// One application buffer registered by SQLBindCol. The driver keeps only the addresses and writes
// through them at every fetch, so the application must keep the buffers alive until it unbinds the
// column or frees the statement.
struct Binding {
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLPOINTER target = nullptr;
  SQLLEN length = 0;
  SQLLEN* indicator = nullptr;
};

// A statement handle: the open cursor, the bindings and the progress of piecewise reading. The
// current row is rows[fetches - 1] of the result, which is meaningful only while onRow is true.
struct Stmt {
  Dbc* dbc = nullptr;
  // Borrowed from the connection's fixture, not owned. It being null is also the test for "no
  // cursor open" that the entry points use.
  const ResultSet* result = nullptr;  // the open result, none before execute or after close
  long fetches = 0;                   // fetch calls since execute; the current row number
  // True only after a fetch that reached a real row. It is dropped at the start of each fetch that
  // finds an open result, so SQLGetData is refused after a failed injected fetch or at the end of
  // the rows.
  bool onRow = false;
  // Keyed by the 1-based column number, so a fetch fills the buffers in ascending column order.
  // Bindings belong to the statement and not to the cursor, which is why CloseCursor leaves them
  // alone.
  std::map<SQLUSMALLINT, Binding> bindings;
  // Progress of SQLGetData on the current row.
  SQLUSMALLINT dataColumn = 0;
  // Counts bytes of the data as delivered: for a binary column read as characters that is an
  // offset into the hex text, two for each source byte.
  size_t dataOffset = 0;
  // Set once the value has been handed over completely; the next SQLGetData on the same column
  // then answers SQL_NO_DATA.
  bool dataDone = false;
  // Number of the current SQLGetData call on this column, starting at 1. Injections name their
  // chunk by it, and failed or zero-length calls count as well.
  long dataCalls = 0;
  std::string dataText;  // a binary value as hex text, kept across chunks
  DiagList diags;

  // Returns the statement to its state before execution. Setting dataColumn to 0, which no valid
  // column number equals, makes the next SQLGetData start its column afresh and reset the other
  // progress fields.
  void CloseCursor() {
    result = nullptr;
    fetches = 0;
    onRow = false;
    dataColumn = 0;
  }
};

// Handles given out and not yet freed, one set per kind, so a stale or foreign handle is
// refused rather than followed.
template <typename T>
std::unordered_set<const void*>& Live() {
  // A function-local static in a template gives one separate set per handle type, so a live
  // statement handle passed as a connection is not found in the connection set.
  static std::unordered_set<const void*> handles;
  return handles;
}

// The sets are shared by every connection of the process, which a run may use from several
// threads at once.
std::mutex& LiveMutex() {
  static std::mutex mutex;
  return mutex;
}

// Turns an application handle into an object, or null when it is not a live handle of that type.
// The address is looked up before anything is read through it, so a freed handle is not
// dereferenced. The lock guards the set, not the object that is returned.
template <typename T>
T* As(SQLHANDLE handle) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  return Live<T>().count(handle) ? static_cast<T*>(handle) : nullptr;
}

// Registers a new object and hands its ownership over to the handle; from here on Release is what
// deletes it.
template <typename T>
T* Track(std::unique_ptr<T> object) {
  T* raw = object.release();
  std::lock_guard<std::mutex> lock(LiveMutex());
  Live<T>().insert(raw);
  return raw;
}

// Ends the life of a handle. It is taken out of the set first, so a lookup can no longer find it
// once deletion starts, and the inner block lets the lock go before the destructor runs.
template <typename T>
void Release(T* object) {
  {
    std::lock_guard<std::mutex> lock(LiveMutex());
    Live<T>().erase(object);
  }
  delete object;
}

Env* AsEnv(SQLHANDLE h) { return As<Env>(h); }
Dbc* AsDbc(SQLHANDLE h) { return As<Dbc>(h); }
Stmt* AsStmt(SQLHANDLE h) { return As<Stmt>(h); }

// Frees a statement and removes it from its connection's list. Leaving it in the list would make a
// later SQLDisconnect or SQLFreeHandle free it a second time. The pointer is dead afterwards, so
// callers return without touching it.
void FreeStmt(Stmt* s) {
  auto& list = s->dbc->stmts;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == s) {
      list.erase(it);
      break;
    }
  }
  Release(s);
}

// Turns an ODBC text argument into a string: null gives an empty string, SQL_NTS reads up to the
// NUL, and a positive length takes exactly that many bytes. Other negative lengths give an empty
// string here; callers that must report them check beforehand.
std::string TextArg(const SQLCHAR* text, SQLINTEGER length) {
  if (!text) return std::string();
  const char* p = reinterpret_cast<const char*>(text);
  if (length == SQL_NTS) return std::string(p);
  return std::string(p, length > 0 ? static_cast<size_t>(length) : 0);
}

// Copies a text into an application buffer the ODBC way: cut to fit and terminated.
// Returns true when it was cut.
bool CopyText(std::string_view text, SQLCHAR* out, SQLLEN bufferLength) {
  // With no buffer nothing counts as cut, because the application asked only for the length. With
  // a buffer of size 0 a non-empty text does count as cut, and nothing is written, not even the
  // terminator.
  if (!out || bufferLength <= 0) return !text.empty() && out;
  // Keeps one byte for the terminator. "schema" into 4 bytes gives n = 3, so "sch" plus NUL, and
  // reports a cut; into 7 bytes it fits whole, as 6 < 7.
  size_t n = text.size() < static_cast<size_t>(bufferLength)
                 ? text.size()
                 : static_cast<size_t>(bufferLength) - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n < text.size();
}

// Collects the injections of a result set that apply to one event. Returns SQL_ERROR when
// one of them fails, SQL_SUCCESS_WITH_INFO when there are only infos, else SQL_SUCCESS;
// their diagnostics are added in fixture order.
SQLRETURN Inject(const std::vector<Injection>& list, Event event, long row, long column, long chunk,
                 DiagList& diags) {
  SQLRETURN rc = SQL_SUCCESS;
  for (const Injection& inj : list) {
    if (inj.event != event) continue;
    // Only the coordinates that an event has are compared. Execute and NumCols match on the event
    // alone, so the zeros their callers pass for row, column and chunk have no effect.
    if ((event == Event::Fetch || event == Event::GetData) && inj.row != row) continue;
    if ((event == Event::Describe || event == Event::Bind || event == Event::GetData) &&
        inj.column != column) {
      continue;
    }
    // The chunk is the count of SQLGetData calls on the column in this row, so a script can let
    // the first piece through and fail on the second.
    if (event == Event::GetData && inj.chunk != chunk) continue;
    diags.Add(inj.diag.sqlstate, inj.diag.message);
    // An error outranks an info and is not taken back by later infos. The loop goes on after a
    // failure, so all matching records reach the application.
    if (inj.fails)
      rc = SQL_ERROR;
    else if (rc == SQL_SUCCESS)
      rc = SQL_SUCCESS_WITH_INFO;
  }
  return rc;
}

// Appends one line to the call log. Opening and closing the file for each line puts it on disk at
// once and lets several connections add to the same file. A log that cannot be opened is ignored
// and does not fail the call.
void AppendCallLog(const Dbc& dbc, const std::string& line) {
  if (dbc.callLog.empty()) return;
  if (FILE* f = std::fopen(dbc.callLog.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

// The statement key as a fixture line would write it: raw when that is exact.
std::string StatementKeyText(const std::string& text) {
  // Raw form is kept only for text that has no leading or trailing blank and does not begin with a
  // quote. For example, SELECT 1 stays as it is, while the same text with a space in front, or an
  // empty text, goes through QuoteText.
  bool raw = !text.empty() && text.front() != '"' && text.front() != ' ' && text.front() != '\t' &&
             text.back() != ' ' && text.back() != '\t';
  // Control characters such as a line break also force the quoted form, since a log entry takes
  // one line. Going through unsigned char keeps bytes from 0x80 up, as in UTF-8 text, from looking
  // negative and being taken for controls.
  for (unsigned char ch : text) raw = raw && ch >= 0x20 && ch != 0x7f;
  return raw ? text : QuoteText(text);
}

// --- Conversion of fixture values into the application's C types --------------------

bool IsSupportedCType(SQLSMALLINT cType) {
  // The types listed here must agree with those that ConvertNumber handles, plus the character,
  // binary and default types that are dealt with before it is called.
  switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_BINARY:
    case SQL_C_DEFAULT:
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT: return true;
    default: return false;
  }
}

// Settles SQL_C_DEFAULT from the column: binary columns are delivered as bytes and all others,
// numeric ones included, as characters. Explicit types pass through unchanged.
SQLSMALLINT ResolveCType(SQLSMALLINT cType, const Column& col) {
  if (cType != SQL_C_DEFAULT) return cType;
  return IsBinaryType(col.type) ? SQL_C_BINARY : SQL_C_CHAR;
}

// Two upper-case digits for each byte, high half first: the bytes 0x0A 0xFF become "0AFF". The
// loop variable is unsigned so that the shift yields an index from 0 to 15.
std::string HexText(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A value read as characters: binary columns give upper-case hex, as real drivers do.
std::string_view CharData(const Column& col, const Value& v, std::string& scratch) {
  // The returned view points either into the fixture value or into scratch, so scratch must live
  // as long as the view is used.
  if (!IsBinaryType(col.type)) return v.bytes;
  scratch = HexText(v.bytes);
  return scratch;
}

// Converts a value's text into a fixed-size number type. SQL_SUCCESS_WITH_INFO (01S07)
// when a fraction was dropped.
SQLRETURN ConvertNumber(SQLSMALLINT cType, const Value& v, SQLPOINTER target, SQLLEN* indicator,
                        DiagList& diags) {
  // Works on a copy so that trailing blanks can be cut off; otherwise strtod would stop in front
  // of them and the end check below would refuse a padded number such as "42  ".
  std::string text = v.bytes;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(start, &end);
  // Refuses text that is empty, has leftover characters behind the number ("12abc"), or spells an
  // infinity or NaN, both of which strtod would accept.
  if (*start == '\0' || *end != '\0' || !std::isfinite(d)) {
    return diags.Error("22018", "Invalid character value for cast");
  }
  if (errno == ERANGE && std::fabs(d) > 1.0)
    return diags.Error("22003", "Numeric value out of range");

  // Shared path for the integer types. The range is tested on the truncated value, so 2147483647.9
  // still fits a 32-bit integer. "12.7" as SQL_C_SLONG stores 12, sets the indicator to 4 and
  // returns 01S07; "-0.5" as an unsigned type truncates to zero, passes the lower bound and stores
  // 0 with the same warning.
  auto integral = [&](double lo, double hi, auto store, SQLLEN size) -> SQLRETURN {
    double whole = std::trunc(d);
    if (whole < lo || whole > hi) return diags.Error("22003", "Numeric value out of range");
    // Exact digits for big integers: parse them as integers rather than through a double.
    store(whole, start);
    // Written only after the range check has passed, so a refused value leaves both target and
    // indicator as they were.
    if (indicator) *indicator = size;
    if (whole != d) {
      diags.Add("01S07", "Fractional truncation");
      return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
  };
  // Builds the function that writes the number; the sample argument exists only to carry the
  // target type T. The text is parsed as an integer first, because a double cannot hold every
  // 64-bit value: 9007199254740993 would come out as 9007199254740992.
  auto storeAs = [&](auto sample) {
    using T = decltype(sample);
    return [target](double whole, const char* digits) {
      T value;
      char* e = nullptr;
      if (std::numeric_limits<T>::is_signed) {
        long long ll = std::strtoll(digits, &e, 10);
        // When the integer parse stops early, as at the point in "12.7" or the e in "1e3", the
        // truncated double is used instead, giving 12 and 1000.
        value = (*e == '\0') ? static_cast<T>(ll) : static_cast<T>(whole);
      } else {
        unsigned long long ull = std::strtoull(digits, &e, 10);
        // strtoull accepts a minus sign and wraps the result around, so text that starts with one
        // takes the value from the range-checked double.
        value = (*e == '\0' && digits[0] != '-') ? static_cast<T>(ull) : static_cast<T>(whole);
      }
      // Copied byte by byte because the application's buffer need not be aligned for T. A null
      // target skips the write but still reports size and warnings.
      if (target) std::memcpy(target, &value, sizeof value);
    };
  };

  // The buffer length plays no part in these conversions: the C type alone fixes how many bytes
  // are written, and the application must provide that many.
  switch (cType) {
    case SQL_C_DOUBLE:
      if (target) std::memcpy(target, &d, sizeof d);
      if (indicator) *indicator = sizeof(double);
      return SQL_SUCCESS;
    case SQL_C_FLOAT: {
      // Tested before the cast, since converting a double beyond the range of float is undefined.
      // Digits lost to rounding within the range are not reported.
      if (std::fabs(d) > std::numeric_limits<float>::max()) {
        return diags.Error("22003", "Numeric value out of range");
      }
      float f = static_cast<float>(d);
      if (target) std::memcpy(target, &f, sizeof f);
      if (indicator) *indicator = sizeof(float);
      return SQL_SUCCESS;
    }
    case SQL_C_LONG:
    case SQL_C_SLONG:
      return integral(-2147483648.0, 2147483647.0, storeAs(SQLINTEGER{}), sizeof(SQLINTEGER));
    case SQL_C_ULONG:
      return integral(0.0, 4294967295.0, storeAs(SQLUINTEGER{}), sizeof(SQLUINTEGER));
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      return integral(-32768.0, 32767.0, storeAs(SQLSMALLINT{}), sizeof(SQLSMALLINT));
    case SQL_C_USHORT: return integral(0.0, 65535.0, storeAs(SQLUSMALLINT{}), sizeof(SQLUSMALLINT));
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: return integral(-128.0, 127.0, storeAs(SQLSCHAR{}), sizeof(SQLSCHAR));
    case SQL_C_UTINYINT: return integral(0.0, 255.0, storeAs(SQLCHAR{}), sizeof(SQLCHAR));
    case SQL_C_SBIGINT:
      return integral(-9223372036854775808.0, 9223372036854775807.0, storeAs(SQLBIGINT{}),
                      sizeof(SQLBIGINT));
    case SQL_C_UBIGINT:
      return integral(0.0, 18446744073709551615.0, storeAs(SQLUBIGINT{}), sizeof(SQLUBIGINT));
    default: return diags.Error("HY003", "Program type out of range");
  }
}

// Transfers the part of a character or binary value from `offset` on. Returns the number of
// bytes placed; `*cut` tells whether more remain. Character data keeps room for the NUL.
size_t TransferBytes(std::string_view data, size_t offset, bool asText, SQLPOINTER target,
                     SQLLEN bufferLength, bool* cut) {
  // Needs offset <= data.size(); a larger offset would wrap around to a huge count. Callers pass 0
  // or the sum of the pieces already delivered.
  size_t remaining = data.size() - offset;
  size_t room = 0;
  if (target && bufferLength > 0) {
    // A character buffer gives up one byte for the NUL, a binary buffer uses all of its bytes. For
    // "abcdef" and a buffer of 4 that means 3 bytes as text and 4 as binary.
    room = asText ? static_cast<size_t>(bufferLength) - 1 : static_cast<size_t>(bufferLength);
  }
  size_t n = remaining < room ? remaining : room;
  // With a null target or a length of 0 nothing is written and n is 0, so any data that is left
  // counts as cut. This is how an application can ask for the length first without losing data.
  if (target && bufferLength > 0) {
    std::memcpy(target, data.data() + offset, n);
    if (asText) static_cast<char*>(target)[n] = '\0';
  }
  *cut = n < remaining;
  return n;
}

// One bound column of the fetched row.
SQLRETURN FetchColumn(const Column& col, const Value& v, const Binding& b, DiagList& diags,
                      bool* cut) {
  *cut = false;
  // NULL can be reported only through the indicator, so a binding without one turns it into an
  // error. The target buffer is left unchanged.
  if (v.isNull) {
    if (!b.indicator) return diags.Error("22002", "Indicator variable required but not supplied");
    *b.indicator = SQL_NULL_DATA;
    return SQL_SUCCESS;
  }
  SQLSMALLINT cType = ResolveCType(b.cType, col);
  if (cType == SQL_C_CHAR || cType == SQL_C_BINARY) {
    // Declared outside the expression that fills it because data may point into it until the
    // transfer is done.
    std::string scratch;
    std::string_view data =
        cType == SQL_C_CHAR ? CharData(col, v, scratch) : std::string_view(v.bytes);
    TransferBytes(data, 0, cType == SQL_C_CHAR, b.target, b.length, cut);
    // The indicator gets the full length and not the copied one, so the application can see how
    // much it missed. When the value was cut and the column is marked noTotal, SQL_NO_TOTAL is
    // given instead, as by a driver that does not know the length.
    if (b.indicator) {
      *b.indicator = (*cut && col.noTotal) ? SQL_NO_TOTAL : static_cast<SQLLEN>(data.size());
    }
    return SQL_SUCCESS;
  }
  return ConvertNumber(cType, v, b.target, b.indicator, diags);
}

// Last step of SQLExecDirect and of the catalog functions. Callers have made sure that no cursor
// is open. The statement keeps a pointer to rs, so rs must be an entry of the connection's fixture
// and not a temporary.
SQLRETURN OpenResult(Stmt* s, const ResultSet& rs) {
  SQLRETURN rc = Inject(rs.injections, Event::Execute, 0, 0, 0, s->diags);
  // An injected failure leaves before the result is attached, so the statement stays without a
  // cursor and can be executed again right away.
  if (rc == SQL_ERROR) return s->diags.Done(rc);
  // Resets the fetch count and the SQLGetData progress before the new result becomes visible.
  s->CloseCursor();
  s->result = &rs;
  return s->diags.Done(rc);
}

// Runs a catalog function: looks the call up in the fixture by its canonical form.
SQLRETURN CatalogCall(SQLHSTMT handle, const char* function,
                      std::initializer_list<std::pair<const SQLCHAR*, SQLSMALLINT>> texts,
                      std::initializer_list<long> numbers = {}) {
  Stmt* s = AsStmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  if (s->result) return s->diags.Error("24000", "Invalid cursor state");
  std::vector<CatalogArg> args;
  // Texts come first and numbers after them, each in the order of the ODBC function's parameters;
  // the lookup key is built from this sequence.
  for (const auto& [text, length] : texts) {
    CatalogArg arg;
    // A null pointer leaves the argument at its default kind instead of making it an empty Text,
    // because ODBC gives a null name and an empty name different meanings in catalog calls.
    if (text) {
      if (length < 0 && length != SQL_NTS) {
        return s->diags.Error("HY090", "Invalid string or buffer length");
      }
      arg.kind = CatalogArg::Text;
      arg.text = TextArg(text, length);
    }
    args.push_back(std::move(arg));
  }
  for (long n : numbers) {
    CatalogArg arg;
    arg.kind = CatalogArg::Number;
    arg.number = n;
    args.push_back(arg);
  }
  std::string key = CanonicalCall(function, args);
  // Logged before the lookup, so a call that the fixture lacks still shows up in the log in the
  // form its key would need.
  AppendCallLog(*s->dbc, "catalog " + key);
  auto it = s->dbc->fixture.catalogCalls.find(key);
  if (it == s->dbc->fixture.catalogCalls.end()) {
    // As a driver without the call answers: the application may leave the part out.
    return s->diags.Error("HYC00", "unknown catalog call: " + key);
  }
  return OpenResult(s, it->second);
}

// Finds the diagnostics for a handle of the stated type, or null when the handle is not live or
// not of that type. The caller then answers SQL_INVALID_HANDLE.
DiagList* DiagsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
  switch (handleType) {
    case SQL_HANDLE_ENV:
      if (Env* e = AsEnv(handle)) return &e->diags;
      break;
    case SQL_HANDLE_DBC:
      if (Dbc* d = AsDbc(handle)) return &d->diags;
      break;
    case SQL_HANDLE_STMT:
      if (Stmt* s = AsStmt(handle)) return &s->diags;
      break;
    default: break;
  }
  return nullptr;
}

// Writes a text answer of SQLGetInfo or SQLGetDiagField.
SQLRETURN InfoText(std::string_view text, SQLPOINTER value, SQLSMALLINT bufferLength,
                   SQLSMALLINT* stringLength, DiagList& diags) {
  if (bufferLength < 0) return diags.Error("HY090", "Invalid string or buffer length");
  // Reports the full length even when the text is cut: "03.00" into a buffer of 4 stores "03." and
  // returns length 5 with 01004.
  if (stringLength) *stringLength = static_cast<SQLSMALLINT>(text.size());
  // The warning is added to the list, but its return code is not; a caller that answers from a
  // handle's own list passes the result on to Done.
  if (CopyText(text, static_cast<SQLCHAR*>(value), bufferLength)) {
    diags.Add("01004", kTruncated);
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

// Copies sizeof(T) bytes, so the type of the argument decides how wide the answer is. Callers
// spell the type out, as in SQLUSMALLINT{0}, because the application's variable must have exactly
// that width.
template <typename T>
SQLRETURN InfoNumber(T number, SQLPOINTER value, SQLSMALLINT* stringLength) {
  if (value) std::memcpy(value, &number, sizeof number);
  if (stringLength) *stringLength = sizeof number;
  return SQL_SUCCESS;
}

}  // namespace
}  // namespace testdriver

using namespace testdriver;

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle,
                                 SQLHANDLE* OutputHandle) {
  switch (HandleType) {
    case SQL_HANDLE_ENV: {
      // There is no parent handle to carry a diagnostic here, so the bare return code is all the
      // application gets.
      if (!OutputHandle) return SQL_ERROR;
      Env* env = Track(std::make_unique<Env>());
      *OutputHandle = env;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
      Env* env = AsEnv(InputHandle);
      if (!env) return SQL_INVALID_HANDLE;
      env->diags.Clear();
      if (!OutputHandle) return env->diags.Error("HY009", "Invalid use of null pointer");
      auto dbc = std::make_unique<Dbc>();
      dbc->env = env;
      Dbc* raw = Track(std::move(dbc));
      // Counted only once the connection exists; the matching decrement is in SQLFreeHandle and
      // not in SQLDisconnect.
      ++env->connections;
      *OutputHandle = raw;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
      Dbc* dbc = AsDbc(InputHandle);
      if (!dbc) return SQL_INVALID_HANDLE;
      dbc->diags.Clear();
      if (!OutputHandle) return dbc->diags.Error("HY009", "Invalid use of null pointer");
      // Statements need an open connection because they borrow their results from its fixture.
      if (!dbc->connected) return dbc->diags.Error("08003", "Connection not open");
      auto stmt = std::make_unique<Stmt>();
      stmt->dbc = dbc;
      Stmt* raw = Track(std::move(stmt));
      // Listed with the connection so that disconnecting can free the statements the application
      // still holds.
      dbc->stmts.push_back(raw);
      *OutputHandle = raw;
      return SQL_SUCCESS;
    }
    default:
      // Other handle types, such as descriptors, are not offered. The reason can be recorded only
      // when the input is a live connection.
      if (Dbc* dbc = AsDbc(InputHandle)) {
        dbc->diags.Clear();
        return dbc->diags.Error("HYC00", "Optional feature not implemented");
      }
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
  switch (HandleType) {
    case SQL_HANDLE_ENV: {
      Env* env = AsEnv(Handle);
      if (!env) return SQL_INVALID_HANDLE;
      env->diags.Clear();
      // Freeing the environment first would leave the remaining connections with a dangling env
      // pointer.
      if (env->connections > 0) return env->diags.Error("HY010", "Function sequence error");
      Release(env);
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
      Dbc* dbc = AsDbc(Handle);
      if (!dbc) return SQL_INVALID_HANDLE;
      dbc->diags.Clear();
      // A connected handle has to go through SQLDisconnect first.
      if (dbc->connected) return dbc->diags.Error("HY010", "Function sequence error");
      while (!dbc->stmts.empty()) FreeStmt(dbc->stmts.back());
      // Must come before Release, which deletes the object that the env pointer is read from.
      --dbc->env->connections;
      Release(dbc);
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
      Stmt* s = AsStmt(Handle);
      if (!s) return SQL_INVALID_HANDLE;
      FreeStmt(s);
      return SQL_SUCCESS;
    }
    default: return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  Stmt* s = AsStmt(StatementHandle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  // SQL_CLOSE keeps the bindings and SQL_UNBIND keeps the cursor, so the two can be used
  // independently. Closing without an open cursor succeeds as well.
  switch (Option) {
    case SQL_CLOSE: s->CloseCursor(); return SQL_SUCCESS;
    case SQL_UNBIND: s->bindings.clear(); return SQL_SUCCESS;
    case SQL_RESET_PARAMS: return SQL_SUCCESS;
    // The statement and its diagnostics no longer exist after this, so the code is returned
    // without going through Done.
    case SQL_DROP: FreeStmt(s); return SQL_SUCCESS;
    default: return s->diags.Error("HY092", "Invalid attribute/option identifier");
  }
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER StringLength) {
  (void)StringLength;
  Env* env = AsEnv(EnvironmentHandle);
  if (!env) return SQL_INVALID_HANDLE;
  env->diags.Clear();
  // ODBC passes integer attributes in the pointer argument itself. The value is converted and not
  // dereferenced; going through intptr_t makes the narrowing on 64-bit platforms explicit.
  const auto number = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(Value));
  switch (Attribute) {
    case SQL_ATTR_ODBC_VERSION:
      if (number != SQL_OV_ODBC2 && number != SQL_OV_ODBC3 && number != SQL_OV_ODBC3_80) {
        return env->diags.Error("HY024", "Invalid attribute value");
      }
      env->odbcVersion = number;
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_POOLING:
      env->pooling = static_cast<SQLUINTEGER>(number);
      return SQL_SUCCESS;
    case SQL_ATTR_CP_MATCH: env->poolMatch = static_cast<SQLUINTEGER>(number); return SQL_SUCCESS;
    case SQL_ATTR_OUTPUT_NTS:
      // Output strings are always terminated by this driver, so switching that off is the one
      // setting refused.
      if (number != SQL_TRUE) return env->diags.Error("HYC00", "Optional feature not implemented");
      return SQL_SUCCESS;
    default: return env->diags.Error("HY092", "Invalid attribute/option identifier");
  }
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
  (void)BufferLength;
  Env* env = AsEnv(EnvironmentHandle);
  if (!env) return SQL_INVALID_HANDLE;
  env->diags.Clear();
  SQLINTEGER number = 0;
  switch (Attribute) {
    case SQL_ATTR_ODBC_VERSION: number = env->odbcVersion; break;
    case SQL_ATTR_CONNECTION_POOLING: number = static_cast<SQLINTEGER>(env->pooling); break;
    case SQL_ATTR_CP_MATCH: number = static_cast<SQLINTEGER>(env->poolMatch); break;
    case SQL_ATTR_OUTPUT_NTS: number = SQL_TRUE; break;
    default: return env->diags.Error("HY092", "Invalid attribute/option identifier");
  }
  // All the supported attributes are 32-bit integers, so a single copy serves them and the buffer
  // length is not needed.
  if (Value) std::memcpy(Value, &number, sizeof number);
  if (StringLength) *StringLength = sizeof number;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1,
                             SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication,
                             SQLSMALLINT NameLength3) {
  (void)Authentication;
  (void)NameLength3;
  Dbc* dbc = AsDbc(ConnectionHandle);
  if (!dbc) return SQL_INVALID_HANDLE;
  dbc->diags.Clear();
  if (dbc->connected) return dbc->diags.Error("08002", "Connection name in use");
  // Stored before the connection succeeds: the data source name is needed at once to read its
  // keys, and SQLGetInfo later answers from both fields.
  dbc->dsn = TextArg(ServerName, NameLength1);
  dbc->user = TextArg(UserName, NameLength2);
  dbc->callLog = ReadDsnKey(dbc->dsn, "CallLog");
  std::string path = ReadDsnKey(dbc->dsn, "Fixture");
  if (path.empty()) {
    return dbc->diags.Error("HY000", "data source " + dbc->dsn + " has no Fixture key");
  }
  // Starts from an empty fixture, so nothing from an earlier connection on this handle mixes with
  // what is loaded now.
  dbc->fixture = Fixture{};
  std::string error;
  if (LoadFixture(path, dbc->fixture, error) != 0) return dbc->diags.Error("HY000", error);
  SQLRETURN rc = SQL_SUCCESS;
  // Connect injections have no row or column to match, so every one of them applies. As in Inject,
  // all records are added and one failure decides the result.
  for (const Injection& inj : dbc->fixture.connectInjections) {
    dbc->diags.Add(inj.diag.sqlstate, inj.diag.message);
    if (inj.fails)
      rc = SQL_ERROR;
    else if (rc == SQL_SUCCESS)
      rc = SQL_SUCCESS_WITH_INFO;
  }
  if (rc == SQL_ERROR) {
    // A refused connection keeps none of the fixture, and connected stays false, so the
    // application can call SQLConnect again on the same handle.
    dbc->fixture = Fixture{};
    return dbc->diags.Done(rc);
  }
  dbc->connected = true;
  return dbc->diags.Done(rc);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
  Dbc* dbc = AsDbc(ConnectionHandle);
  if (!dbc) return SQL_INVALID_HANDLE;
  dbc->diags.Clear();
  if (!dbc->connected) return dbc->diags.Error("08003", "Connection not open");
  // Disconnecting frees the connection's statements.
  while (!dbc->stmts.empty()) FreeStmt(dbc->stmts.back());
  dbc->connected = false;
  dbc->fixture = Fixture{};
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
  Dbc* dbc = AsDbc(ConnectionHandle);
  if (!dbc) return SQL_INVALID_HANDLE;
  dbc->diags.Clear();
  const Fixture& fx = dbc->fixture;
  // Sends an answer through Done so that a cut text is also recorded as the return code of the
  // call.
  auto text = [&](std::string_view t) {
    return dbc->diags.Done(InfoText(t, InfoValue, BufferLength, StringLength, dbc->diags));
  };
  // A value that the fixture leaves out is an error and not an empty string, so a test can play a
  // source that does not answer that question.
  auto notGiven = [&](const char* key) {
    return dbc->diags.Error("HYC00", std::string("the fixture gives no ") + key);
  };
  switch (InfoType) {
    case SQL_DBMS_NAME: return fx.hasDbmsName ? text(fx.dbmsName) : notGiven("dbms_name");
    case SQL_DBMS_VER: return fx.hasDbmsVersion ? text(fx.dbmsVersion) : notGiven("dbms_version");
    case SQL_DATABASE_NAME:
      return fx.hasDatabaseName ? text(fx.databaseName) : notGiven("database_name");
    case SQL_DRIVER_ODBC_VER: return text("03.00");
    case SQL_DRIVER_NAME: return text("libtavro_testdriver.so");
    case SQL_DRIVER_VER: return text("01.00.0000");
    case SQL_DATA_SOURCE_NAME: return text(dbc->dsn);
    case SQL_SERVER_NAME: return text(dbc->dsn);
    case SQL_USER_NAME: return text(dbc->user);
    case SQL_IDENTIFIER_QUOTE_CHAR: return text("\"");
    case SQL_SEARCH_PATTERN_ESCAPE: return text("\\");
    case SQL_CATALOG_NAME_SEPARATOR: return text(".");
    case SQL_DATA_SOURCE_READ_ONLY: return text("Y");
    case SQL_COLUMN_ALIAS: return text("Y");
    case SQL_SCHEMA_TERM: return text("schema");
    case SQL_TABLE_TERM: return text("table");
    case SQL_CATALOG_TERM: return text("catalog");
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    // In ODBC a 0 here means that there is no limit or that it is not known.
    case SQL_MAX_DRIVER_CONNECTIONS: return InfoNumber(SQLUSMALLINT{0}, InfoValue, StringLength);
    case SQL_TXN_CAPABLE: return InfoNumber(SQLUSMALLINT{SQL_TC_NONE}, InfoValue, StringLength);
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
      return InfoNumber(SQLUSMALLINT{SQL_CB_PRESERVE}, InfoValue, StringLength);
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN: return InfoNumber(SQLUSMALLINT{128}, InfoValue, StringLength);
    case SQL_GETDATA_EXTENSIONS:
      // Matches what SQLGetData does: it accepts any column in any order, bound or not. Going back
      // to an earlier column is allowed but reads it from the start again.
      return InfoNumber(SQLUINTEGER{SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND}, InfoValue,
                        StringLength);
    case SQL_ASYNC_MODE: return InfoNumber(SQLUINTEGER{SQL_AM_NONE}, InfoValue, StringLength);
    case SQL_SCROLL_OPTIONS:
      return InfoNumber(SQLUINTEGER{SQL_SO_FORWARD_ONLY}, InfoValue, StringLength);
    default:
      return dbc->diags.Error("HYC00",
                              "information type " + std::to_string(InfoType) + " not supported");
  }
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                                SQLINTEGER TextLength) {
  Stmt* s = AsStmt(StatementHandle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  if (!StatementText) return s->diags.Error("HY009", "Invalid use of null pointer");
  if (TextLength < 0 && TextLength != SQL_NTS) {
    return s->diags.Error("HY090", "Invalid string or buffer length");
  }
  // A result must be closed with SQLFreeStmt before the statement runs again, even when all its
  // rows have been fetched; reaching the end does not close the cursor.
  if (s->result) return s->diags.Error("24000", "Invalid cursor state");
  std::string text = TextArg(StatementText, TextLength);
  AppendCallLog(*s->dbc, "statement " + StatementKeyText(text));
  // The text is looked up as the application sent it, with no trimming or change of case, after it
  // has been logged. The log therefore also shows statements the fixture does not know.
  auto it = s->dbc->fixture.statements.find(text);
  if (it == s->dbc->fixture.statements.end()) {
    return s->diags.Error("42000", "unknown statement: " + text);
  }
  return OpenResult(s, it->second);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
  Stmt* s = AsStmt(StatementHandle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  // Without an execution there is nothing to describe. An executed statement that returns no rows
  // has a result with an empty column list and reports 0 columns here.
  if (!s->result) return s->diags.Error("HY010", "Function sequence error");
  SQLRETURN rc = Inject(s->result->injections, Event::NumCols, 0, 0, 0, s->diags);
  if (rc == SQL_ERROR) return s->diags.Done(rc);
  if (ColumnCount) *ColumnCount = static_cast<SQLSMALLINT>(s->result->columns.size());
  return s->diags.Done(rc);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                 SQLCHAR* ColumnName, SQLSMALLINT BufferLength,
                                 SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                 SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits,
                                 SQLSMALLINT* Nullable) {
  Stmt* s = AsStmt(StatementHandle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  if (!s->result) return s->diags.Error("HY010", "Function sequence error");
  const auto& columns = s->result->columns;
  // A result without columns stands for a statement that is not a query, which has its own
  // SQLSTATE, separate from a bad column number.
  if (columns.empty())
    return s->diags.Error("07005", "Statement has no result set");
  if (ColumnNumber < 1 || ColumnNumber > columns.size()) {
    return s->diags.Error("07009", "Invalid descriptor index");
  }
  if (BufferLength < 0) return s->diags.Error("HY090", "Invalid string or buffer length");
  // Done before any output is written, so an injected failure leaves the application's variables
  // untouched.
  SQLRETURN rc = Inject(s->result->injections, Event::Describe, 0, ColumnNumber, 0, s->diags);
  if (rc == SQL_ERROR) return s->diags.Done(rc);
  const Column& col = columns[ColumnNumber - 1];
  // A cut name is only a warning: the remaining outputs are still filled in, and NameLength gets
  // the full length so that the application can retry with a larger buffer.
  if (CopyText(col.name, ColumnName, BufferLength)) {
    s->diags.Add("01004", kTruncated);
    rc = SQL_SUCCESS_WITH_INFO;
  }
  if (NameLength) *NameLength = static_cast<SQLSMALLINT>(col.name.size());
  if (DataType) *DataType = static_cast<SQLSMALLINT>(col.type);
  if (ColumnSize) *ColumnSize = col.size;
  if (DecimalDigits) *DecimalDigits = static_cast<SQLSMALLINT>(col.digits);
  if (Nullable) *Nullable = static_cast<SQLSMALLINT>(col.nullable);
  return s->diags.Done(rc);
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
                             SQLLEN* StrLen_or_Ind) {
  Stmt* s = AsStmt(StatementHandle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  if (ColumnNumber < 1) return s->diags.Error("07009", "Invalid descriptor index");
  // The upper bound is known only while a result is open. Columns bound earlier are accepted as
  // they are, and SQLFetch skips those the result does not have.
  if (s->result && ColumnNumber > s->result->columns.size()) {
    return s->diags.Error("07009", "Invalid descriptor index");
  }
  // A null target removes the binding, whatever the type and length arguments say; removing one
  // that does not exist succeeds as well.
  if (!TargetValue) {
    s->bindings.erase(ColumnNumber);
    return SQL_SUCCESS;
  }
  if (!IsSupportedCType(TargetType)) return s->diags.Error("HY003", "Program type out of range");
  if (BufferLength < 0) return s->diags.Error("HY090", "Invalid string or buffer length");
  SQLRETURN rc = SQL_SUCCESS;
  if (s->result) {
    rc = Inject(s->result->injections, Event::Bind, 0, ColumnNumber, 0, s->diags);
    if (rc == SQL_ERROR) return s->diags.Done(rc);
  }
  // Replaces an earlier binding of the column. An injected failure returns before this line and so
  // leaves the old binding in force.
  s->bindings[ColumnNumber] = Binding{TargetType, TargetValue, BufferLength, StrLen_or_Ind};
  return s->diags.Done(rc);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
  Stmt* s = AsStmt(StatementHandle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  if (!s->result || s->result->columns.empty()) {
    return s->diags.Error("24000", "Invalid cursor state");
  }
  const ResultSet& rs = *s->result;
  // The old row is given up before anything can fail, so SQLGetData cannot read it after an
  // unsuccessful fetch.
  s->onRow = false;
  s->dataColumn = 0;
  // The counter may run one past the last row. With 2 rows, fetches 1 and 2 deliver them, the
  // third moves the counter to 3 and finds the end, and from the fourth on this test answers
  // without counting further.
  if (s->fetches > static_cast<long>(rs.rows.size())) return s->diags.Done(SQL_NO_DATA);
  const long row = ++s->fetches;
  // A failing row is used up: the next fetch goes on with the row after it.
  SQLRETURN rc = Inject(rs.injections, Event::Fetch, row, 0, 0, s->diags);
  if (rc == SQL_ERROR) return s->diags.Done(rc);
  // Tested after the injections, so a script can make the fetch at the end fail by naming the row
  // after the last. An info for that row is dropped, because the end is reported as a plain
  // SQL_NO_DATA.
  if (row > static_cast<long>(rs.rows.size())) {
    s->diags.Clear();
    return s->diags.Done(SQL_NO_DATA);
  }
  // Set before the columns are converted, so when a bound column fails the row stays current and
  // SQLGetData can still read it.
  s->onRow = true;
  // Rows count from 1 and the vector from 0. Each row must hold one value per column, since it is
  // indexed by column number below.
  const std::vector<Value>& values = rs.rows[row - 1];
  bool anyCut = false;
  for (const auto& [number, binding] : s->bindings) {
    // Bindings survive the closing of a cursor, so one made for a wider result may have no column
    // here; it is passed over without an error.
    if (number > rs.columns.size()) continue;
    bool cut = false;
    SQLRETURN crc =
        FetchColumn(rs.columns[number - 1], values[number - 1], binding, s->diags, &cut);
    // Stops at the first failing column. Buffers of lower-numbered columns have already been
    // written by then, and those of later ones have not.
    if (crc == SQL_ERROR) return s->diags.Done(crc);
    if (crc == SQL_SUCCESS_WITH_INFO && rc == SQL_SUCCESS) rc = crc;
    // Cuts are gathered so that a row gives a single 01004 record, however many of its columns
    // were truncated.
    anyCut = anyCut || cut;
  }
  if (anyCut) {
    s->diags.Add("01004", kTruncated);
    rc = SQL_SUCCESS_WITH_INFO;
  }
  return s->diags.Done(rc);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
                             SQLLEN* StrLen_or_Ind) {
  Stmt* s = AsStmt(StatementHandle);
  if (!s) return SQL_INVALID_HANDLE;
  s->diags.Clear();
  if (!s->result || !s->onRow) return s->diags.Error("24000", "Invalid cursor state");
  const ResultSet& rs = *s->result;
  if (ColumnNumber < 1 || ColumnNumber > rs.columns.size()) {
    return s->diags.Error("07009", "Invalid descriptor index");
  }
  if (!IsSupportedCType(TargetType)) return s->diags.Error("HY003", "Program type out of range");
  if (BufferLength < 0) return s->diags.Error("HY090", "Invalid string or buffer length");
  const Column& col = rs.columns[ColumnNumber - 1];
  const Value& v = rs.rows[s->fetches - 1][ColumnNumber - 1];
  // A new row also gets here, because SQLFetch sets dataColumn to 0.
  if (ColumnNumber != s->dataColumn) {
    // Reading another column starts that one from its beginning.
    s->dataColumn = ColumnNumber;
    s->dataOffset = 0;
    s->dataDone = false;
    s->dataCalls = 0;
    s->dataText.clear();
  }
  // Counted before the injections are matched, so the first call on a column is chunk 1. After an
  // injected failure the offset is unchanged: the next call is chunk 2 but delivers the same data.
  ++s->dataCalls;
  SQLRETURN rc =
      Inject(rs.injections, Event::GetData, s->fetches, ColumnNumber, s->dataCalls, s->diags);
  if (rc == SQL_ERROR) return s->diags.Done(rc);
  // Comes after the injections so that a script can also fail the call that would report the end
  // of the data. Infos for that call are dropped.
  if (s->dataDone) {
    s->diags.Clear();
    return s->diags.Done(SQL_NO_DATA);
  }
  if (v.isNull) {
    if (!StrLen_or_Ind)
      return s->diags.Error("22002", "Indicator variable required but not supplied");
    *StrLen_or_Ind = SQL_NULL_DATA;
    // The NULL indicator is delivered once; a further call on the column gives SQL_NO_DATA, as for
    // any value that has been read.
    s->dataDone = true;
    return s->diags.Done(rc);
  }
  SQLSMALLINT cType = ResolveCType(TargetType, col);
  // Numbers are delivered whole in one call. When the conversion fails dataDone stays false, so
  // the application can read the same column again with another C type.
  if (cType != SQL_C_CHAR && cType != SQL_C_BINARY) {
    SQLRETURN crc = ConvertNumber(cType, v, TargetValue, StrLen_or_Ind, s->diags);
    if (crc == SQL_ERROR) return s->diags.Done(crc);
    s->dataDone = true;
    // A warning from the conversion takes precedence; otherwise the result of the injections
    // stands.
    return s->diags.Done(crc == SQL_SUCCESS ? rc : crc);
  }
  const bool asText = cType == SQL_C_CHAR;
  std::string_view data = v.bytes;
  if (asText && IsBinaryType(col.type)) {
    // Converted at the first piece and reused for the later ones, because data is a view that
    // needs a string living in the statement.
    if (s->dataText.empty()) s->dataText = HexText(v.bytes);
    data = s->dataText;
  }
  // The length reported is what was left before this call. "abcdef" read as text with a buffer of
  // 4 gives "abc" with 6, then "def" with 3 and success, and the third call gives SQL_NO_DATA.
  const size_t remaining = data.size() - s->dataOffset;
  bool cut = false;
  size_t n = TransferBytes(data, s->dataOffset, asText, TargetValue, BufferLength, &cut);
  if (StrLen_or_Ind) {
    *StrLen_or_Ind = (cut && col.noTotal) ? SQL_NO_TOTAL : static_cast<SQLLEN>(remaining);
  }
  if (cut) {
    // Advances by the bytes really placed. A call with a buffer of size 0 therefore returns the
    // length with 01004 and leaves the data to be read from the same position.
    s->dataOffset += n;
    s->diags.Add("01004", kTruncated);
    return s->diags.Done(SQL_SUCCESS_WITH_INFO);
  }
  s->dataOffset = data.size();
  // An empty value gets here on its first call and is reported once as a success with length 0; it
  // is the next call that says SQL_NO_DATA.
  s->dataDone = true;
  return s->diags.Done(rc);
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText,
                                SQLSMALLINT BufferLength, SQLSMALLINT* TextLength) {
  DiagList* diags = DiagsOf(HandleType, Handle);
  if (!diags) return SQL_INVALID_HANDLE;
  // Failures of this function are not recorded anywhere, since a new record would change the very
  // list the application is reading.
  if (RecNumber < 1 || BufferLength < 0) return SQL_ERROR;
  // Records count from 1, and applications read them in a loop until this answer comes.
  if (static_cast<size_t>(RecNumber) > diags->records.size()) return SQL_NO_DATA;
  const Diag& d = diags->records[RecNumber - 1];
  // Five characters of SQLSTATE plus the terminator; ODBC fixes this buffer size, so there is no
  // length argument to check.
  if (Sqlstate) CopyText(d.sqlstate, Sqlstate, 6);
  if (NativeError) *NativeError = 0;
  if (TextLength) *TextLength = static_cast<SQLSMALLINT>(d.message.size());
  return CopyText(d.message, MessageText, BufferLength) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo,
                                  SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
  DiagList* diags = DiagsOf(HandleType, Handle);
  if (!diags) return SQL_INVALID_HANDLE;
  // Writing a text field must not add records to the list it reads.
  DiagList scratch;
  auto text = [&](std::string_view t) {
    return InfoText(t, DiagInfo, BufferLength, StringLength, scratch);
  };
  // The header fields describe the whole list. They are answered before RecNumber is checked,
  // because it has no meaning for them and applications commonly pass 0.
  switch (DiagIdentifier) {
    case SQL_DIAG_NUMBER:
      return InfoNumber(static_cast<SQLINTEGER>(diags->records.size()), DiagInfo, StringLength);
    case SQL_DIAG_RETURNCODE: return InfoNumber(diags->returnCode, DiagInfo, StringLength);
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_CURSOR_ROW_COUNT: return InfoNumber(SQLLEN{0}, DiagInfo, StringLength);
    case SQL_DIAG_DYNAMIC_FUNCTION: return text("");
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
      return InfoNumber(SQLINTEGER{SQL_DIAG_UNKNOWN_STATEMENT}, DiagInfo, StringLength);
    default: break;
  }
  // From here on a field belongs to one record, so the number has to name an existing one.
  if (RecNumber < 1) return SQL_ERROR;
  if (static_cast<size_t>(RecNumber) > diags->records.size()) return SQL_NO_DATA;
  const Diag& d = diags->records[RecNumber - 1];
  switch (DiagIdentifier) {
    case SQL_DIAG_SQLSTATE: return text(d.sqlstate);
    case SQL_DIAG_MESSAGE_TEXT: return text(d.message);
    case SQL_DIAG_NATIVE: return InfoNumber(SQLINTEGER{0}, DiagInfo, StringLength);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
      // States of class IM come from ODBC itself, all others are credited to the ISO standard.
      // Both the class and the subclass origin get this same answer.
      return text(d.sqlstate.compare(0, 2, "IM") == 0 ? "ODBC 3.0" : "ISO 9075");
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: return text("");
    case SQL_DIAG_COLUMN_NUMBER:
      return InfoNumber(SQLINTEGER{SQL_COLUMN_NUMBER_UNKNOWN}, DiagInfo, StringLength);
    case SQL_DIAG_ROW_NUMBER:
      return InfoNumber(SQLLEN{SQL_ROW_NUMBER_UNKNOWN}, DiagInfo, StringLength);
    default: return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                            SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                            SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4) {
  // The four names are passed on with their lengths unchecked; CatalogCall validates them, reports
  // errors on the statement and opens the matching result.
  return CatalogCall(StatementHandle, "SQLTables",
                     {{CatalogName, NameLength1},
                      {SchemaName, NameLength2},
                      {TableName, NameLength3},
                      {TableType, NameLength4}});
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
                             SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2,
                             SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* ColumnName,
                             SQLSMALLINT NameLength4) {
  return CatalogCall(StatementHandle, "SQLColumns",
                     {{CatalogName, NameLength1},
                      {SchemaName, NameLength2},
                      {TableName, NameLength3},
                      {ColumnName, NameLength4}});
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
                                SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                                SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                SQLSMALLINT NameLength3, SQLUSMALLINT Unique,
                                SQLUSMALLINT Reserved) {
  // The two numeric options become part of the lookup key, so the same table asked for with a
  // different Unique or Reserved needs its own entry in the fixture.
  return CatalogCall(
      StatementHandle, "SQLStatistics",
      {{CatalogName, NameLength1}, {SchemaName, NameLength2}, {TableName, NameLength3}},
      {Unique, Reserved});
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                 SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName,
                                 SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
  return CatalogCall(
      hstmt, "SQLPrimaryKeys",
      {{szCatalogName, cbCatalogName}, {szSchemaName, cbSchemaName}, {szTableName, cbTableName}});
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkCatalogName,
                                 SQLSMALLINT cbPkCatalogName, SQLCHAR* szPkSchemaName,
                                 SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName,
                                 SQLSMALLINT cbPkTableName, SQLCHAR* szFkCatalogName,
                                 SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName,
                                 SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName,
                                 SQLSMALLINT cbFkTableName) {
  // The primary key table's three names come before those of the foreign key table, and the order
  // matters: asking which tables refer to a table and which ones it refers to differ only in the
  // half that is filled in.
  return CatalogCall(hstmt, "SQLForeignKeys",
                     {{szPkCatalogName, cbPkCatalogName},
                      {szPkSchemaName, cbPkSchemaName},
                      {szPkTableName, cbPkTableName},
                      {szFkCatalogName, cbFkCatalogName},
                      {szFkSchemaName, cbFkSchemaName},
                      {szFkTableName, cbFkTableName}});
}

}  // extern "C"
