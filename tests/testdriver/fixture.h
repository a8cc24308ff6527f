// Fixture of the scripted test driver: what the source DBMS reports, the result sets it
// answers per statement text or catalog call, and the failures it injects.
// Parsing only; the ODBC behaviour lives in driver.cpp. The format is in README.md.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testdriver {

// One diagnostic record as the driver hands it out.
struct Diag {
  std::string sqlstate;  // five characters
  std::string message;
};

// Where an injected diagnostic applies.
enum class Event { Connect, Execute, NumCols, Describe, Bind, Fetch, GetData };

// A `fail` (the call returns SQL_ERROR) or `info` (SQL_SUCCESS_WITH_INFO) line.
struct Injection {
  Event event = Event::Execute;
  bool fails = false;
  long row = 0;     // fetch, getdata: the row (1 is the first fetch)
  long column = 0;  // describe, bind, getdata: the column (1 is the first)
  long chunk = 1;   // getdata: the call for that row and column (1 is the first)
  Diag diag;
};

struct Column {
  std::string name;
  int type = 0;            // SQL type code as the driver reports it
  unsigned long size = 0;  // column size
  int digits = 0;          // decimal digits
  int nullable = 1;        // 0 no nulls, 1 nullable, 2 unknown
  bool noTotal = false;    // truncated values report SQL_NO_TOTAL, not their length
};

struct Value {
  bool isNull = false;
  std::string bytes;  // the value's text, or its raw bytes for a binary column
};

struct ResultSet {
  std::string key;  // the statement text, or the catalog call in canonical form
  int line = 0;     // where the block starts in the fixture
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
  std::vector<Injection> injections;
};

struct Fixture {
  // Texts for SQLGetInfo; a text that was not given is not answered (HYC00).
  bool hasDbmsName = false, hasDbmsVersion = false, hasDatabaseName = false;
  std::string dbmsName, dbmsVersion, databaseName;
  std::vector<Injection> connectInjections;
  std::map<std::string, ResultSet, std::less<>> statements;    // by exact statement text
  std::map<std::string, ResultSet, std::less<>> catalogCalls;  // by canonical call text
};

// Reads and checks a fixture file. Returns 0, or -1 with `error` saying where and why.
int LoadFixture(const std::string& path, Fixture& out, std::string& error);

// One argument of a catalog call as the application passed it.
struct CatalogArg {
  enum Kind { Null, Text, Number } kind = Null;
  std::string text;
  long number = 0;
};

// The canonical form of a catalog call, the key of a `catalog` block and the text quoted
// in the message for an unknown call: SQLTables(NULL,"SCOTT","%","'TABLE'").
std::string CanonicalCall(std::string_view function, const std::vector<CatalogArg>& args);

// A byte string in fixture quoting: "..." with \\ \" \n \r \t and \xHH for control bytes.
std::string QuoteText(std::string_view text);

// True for the SQL types whose values are raw bytes (binary, varbinary, long varbinary, blob).
bool IsBinaryType(int sqlType);

}  // namespace testdriver
