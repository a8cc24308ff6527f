// Reads the fixture text format described in README.md.
#include "fixture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testdriver {
namespace {

// Largest value a fixture may build (a repeat far beyond any test's needs is a typo).
constexpr size_t kMaxValueBytes = size_t{256} << 20;

// One spelling that type= accepts, paired with the code ParseColumn stores for it.
struct TypeName {
  const char* name;
  int code;
};

// ParseColumn compares whole words, so the spelling is case-sensitive. A type that is not listed
// can still be given by its number.
constexpr TypeName kTypeNames[] = {
    {"SQL_CHAR", 1},           {"SQL_NUMERIC", 2},    {"SQL_DECIMAL", 3},
    {"SQL_INTEGER", 4},        {"SQL_SMALLINT", 5},   {"SQL_FLOAT", 6},
    {"SQL_REAL", 7},           {"SQL_DOUBLE", 8},     {"SQL_DATE", 9},
    {"SQL_TIME", 10},          {"SQL_TIMESTAMP", 11}, {"SQL_VARCHAR", 12},
    {"SQL_TYPE_DATE", 91},     {"SQL_TYPE_TIME", 92}, {"SQL_TYPE_TIMESTAMP", 93},
    {"SQL_LONGVARCHAR", -1},   {"SQL_BINARY", -2},    {"SQL_VARBINARY", -3},
    {"SQL_LONGVARBINARY", -4}, {"SQL_BIGINT", -5},    {"SQL_TINYINT", -6},
    {"SQL_BIT", -7},           {"SQL_WCHAR", -8},     {"SQL_WVARCHAR", -9},
    {"SQL_WLONGVARCHAR", -10}, {"SQL_GUID", -11},     {"SQL_BLOB", -98},
    {"SQL_CLOB", -99},
};

// Catalog functions and their argument kinds: S text or NULL, N number.
struct CatalogSignature {
  const char* function;
  // One letter per argument, so the length is also the required argument count: "SSSNN" means five
  // arguments, the last two numbers.
  const char* args;
};

constexpr CatalogSignature kCatalogSignatures[] = {
    {"SQLTables", "SSSS"},     {"SQLColumns", "SSSS"},       {"SQLStatistics", "SSSNN"},
    {"SQLPrimaryKeys", "SSS"}, {"SQLForeignKeys", "SSSSSS"},
};

// A carriage return is not a blank here, which is why Parse strips it from the line end first.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Plain ASCII ranges keep the result independent of the locale; bytes from 0x80 up never belong to
// a word.
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
// Gives -1 for anything else, including the '\0' that Peek returns past the end, so callers detect
// a cut pair of digits without a separate length check.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A position in one line of the fixture.
class Cursor {
 public:
  // Keeps only a view: the line must outlive the cursor and every word taken from it.
  explicit Cursor(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Past the end this gives '\0', which a real NUL byte in the line would also give; only AtEnd
  // tells the two apart.
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  // Does not check the bounds. Beyond the end AtEnd still holds, but the methods that call substr
  // would throw, so step only over characters already seen or stop using the cursor afterwards.
  void Advance(size_t n = 1) { pos_ += n; }
  // Moves only on a match. The AtEnd test matters for a c of '\0', which Peek also returns at the
  // end.
  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  bool StartsWith(std::string_view s) const { return text_.substr(pos_).substr(0, s.size()) == s; }
  // Letters, digits and underscores from here on.
  std::string_view Word() {
    size_t start = pos_;
    while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Like Word but without moving, so a caller can decide what the word is before consuming it.
  std::string_view PeekWord() const {
    size_t end = pos_;
    while (end < text_.size() && IsWordChar(text_[end])) ++end;
    return text_.substr(pos_, end - pos_);
  }
  std::string_view Rest() {
    std::string_view rest = text_.substr(pos_);
    pos_ = text_.size();
    return rest;
  }
  // True when what follows ends a value: end of line, a blank, a comma or a parenthesis.
  bool AtDelimiter(size_t ahead = 0) const {
    // With `ahead` a caller can test the character after a word it has not consumed yet, as
    // ReadValue does with the four letters of NULL.
    char c = Peek(ahead);
    return pos_ + ahead >= text_.size() || IsBlank(c) || c == ',' || c == ')';
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Reads line by line and stops at the first mistake. A block is gathered in current_ and enters
// the Fixture only in FinishBlock, when the next block starts or the input ends, because its
// failures can be checked only once all its columns and rows are known.
class Parser {
 public:
  explicit Parser(std::string path) : path_(std::move(path)) {}

  int Parse(std::istream& in, Fixture& out) {
    std::string line;
    while (std::getline(in, line)) {
      // Counted before parsing, so the first line is 1 in messages.
      ++lineNo_;
      // The file is opened in binary mode, so a CRLF line still carries its '\r', which would
      // otherwise become part of a statement text or message.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Views into `line` die with the next getline; whatever the fixture keeps is copied into
      // strings.
      if (!ParseLine(line, out)) return -1;
    }
    // No further header follows the last block, so it has to be closed here.
    if (!FinishBlock(out)) return -1;
    return 0;
  }

  std::string Error() const { return error_; }

 private:
  // Returns false so that callers can write `return Fail(...)`. The message takes whatever lineNo_
  // holds, which FinishBlock uses to point at an earlier line.
  bool Fail(const std::string& what) {
    error_ = "fixture " + path_ + " line " + std::to_string(lineNo_) + ": " + what;
    return false;
  }

  bool ParseLine(std::string_view line, Fixture& out) {
    Cursor c(line);
    c.SkipBlanks();
    // '#' starts a comment only as the first non-blank character; later in a line it is ordinary
    // text.
    if (c.AtEnd() || c.Peek() == '#') return true;
    std::string keyword(c.Word());
    // The keyword must be followed by a blank or the line end, so "row=1" is refused here and not
    // read as a row.
    if (keyword.empty() || !(c.AtEnd() || IsBlank(c.Peek()))) {
      return Fail(
          "a line starts with a keyword (statement, catalog, column, row, fail, info, "
          "dbms_name, dbms_version, database_name)");
    }
    c.SkipBlanks();
    if (keyword == "dbms_name") return ReadInfoText(c, out.dbmsName, out.hasDbmsName);
    if (keyword == "dbms_version") return ReadInfoText(c, out.dbmsVersion, out.hasDbmsVersion);
    if (keyword == "database_name") return ReadInfoText(c, out.databaseName, out.hasDatabaseName);
    if (keyword == "statement") return StartStatement(c, out);
    if (keyword == "catalog") return StartCatalog(c, out);
    if (keyword == "column") return ParseColumn(c);
    if (keyword == "row") return ParseRow(c);
    if (keyword == "fail" || keyword == "info") return ParseInjection(c, keyword == "fail", out);
    return Fail("unknown keyword '" + keyword + "'");
  }

  // Text argument: a quoted value for exact text, or else the rest of the line without the
  // blanks at its ends.
  bool ReadText(Cursor& c, std::string& out) {
    c.SkipBlanks();
    // Only a leading quote selects the quoted form. A text that begins with x"41" or repeat( is
    // taken literally, though such pieces may follow a quoted one.
    if (c.Peek() == '"') {
      out.clear();
      if (!ReadPieces(c, out)) return false;
      if (!c.AtEnd()) return Fail("unexpected text after the quoted value");
      return true;
    }
    std::string_view rest = c.Rest();
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
    // Backslashes stay as they are in unquoted text; escapes exist only inside quotes. The result
    // may be empty.
    out.assign(rest);
    return true;
  }

  bool ReadInfoText(Cursor& c, std::string& out, bool& given) {
    // Set even when the text is empty, so an empty answer differs from none. A repeated line
    // replaces the earlier text.
    given = true;
    return ReadText(c, out);
  }

  bool ReadInteger(Cursor& c, long& out) {
    c.SkipBlanks();
    std::string digits;
    if (c.Peek() == '-') {
      digits += '-';
      c.Advance();
    }
    // Word also takes letters and underscores, so "12a" is refused as a whole and does not leave
    // "a" behind. A lone '-' fails because the word after it is empty.
    std::string_view word = c.Word();
    digits += word;
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
      return Fail("a whole number was expected");
    }
    // strtol sets errno only on failure, so a leftover ERANGE would reject a good number.
    errno = 0;
    out = std::strtol(digits.c_str(), nullptr, 10);
    if (errno == ERANGE) return Fail("number out of range: " + digits);
    return true;
  }

  // Appends to `out` without clearing it; that is how ReadPieces joins neighbouring pieces.
  bool ReadQuoted(Cursor& c, std::string& out) {
    c.Advance();  // the opening quote
    while (true) {
      if (c.AtEnd()) return Fail("a quoted text is not closed");
      char ch = c.Peek();
      c.Advance();
      if (ch == '"') return true;
      if (ch != '\\') {
        out += ch;
        continue;
      }
      // A backslash at the line end yields '\0' here and falls to the default case, which shows it
      // as a blank in the message.
      char e = c.Peek();
      c.Advance();
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        // Takes exactly two digits: \x41 gives 4 * 16 + 1 = 65, 'A', and in \x414 the last 4 is an
        // ordinary character.
        case 'x': {
          int hi = HexDigit(c.Peek()), lo = HexDigit(c.Peek(1));
          if (hi < 0 || lo < 0) return Fail("\\x needs two hex digits");
          out += static_cast<char>(hi * 16 + lo);
          c.Advance(2);
          break;
        }
        default:
          return Fail(std::string("unknown escape \\") + (e ? e : ' ') +
                      " (use \\n \\r \\t \\\\ \\\" or \\xHH)");
      }
    }
  }

  // Pairs must follow each other without blanks. x"" yields no bytes, and an unclosed piece fails
  // because the line end is not a hex digit.
  bool ReadHex(Cursor& c, std::string& out) {
    c.Advance(2);  // x and the opening quote
    while (!c.Take('"')) {
      int hi = HexDigit(c.Peek()), lo = HexDigit(c.Peek(1));
      if (hi < 0 || lo < 0) return Fail("x\"...\" holds pairs of hex digits");
      out += static_cast<char>(hi * 16 + lo);
      c.Advance(2);
    }
    return true;
  }

  // Calls ReadPieces for its text, which may call back here, so repeats can be nested.
  // repeat("ab", 3) appends ababab.
  bool ReadRepeat(Cursor& c, std::string& out) {
    c.Advance(std::strlen("repeat("));
    std::string unit;
    if (!ReadPieces(c, unit)) return false;
    c.SkipBlanks();
    if (!c.Take(',')) return Fail("repeat(TEXT, COUNT) needs a comma before the count");
    long count = 0;
    if (!ReadInteger(c, count)) return false;
    c.SkipBlanks();
    if (!c.Take(')')) return Fail("repeat(TEXT, COUNT) is not closed");
    // Must come before the cast to size_t below, which would turn a negative count into a huge
    // one.
    if (count < 0) return Fail("repeat count below 0");
    // Dividing the remaining room avoids a product that could overflow. With nothing in `out` yet,
    // a 2-byte unit may be repeated 268435456 / 2 = 134217728 times. The empty test guards the
    // division by zero.
    if (!unit.empty() && static_cast<size_t>(count) > (kMaxValueBytes - out.size()) / unit.size()) {
      return Fail("repeat makes a value larger than 256 MiB");
    }
    out.reserve(out.size() + unit.size() * count);
    for (long i = 0; i < count; ++i) out += unit;
    return true;
  }

  // The x must touch its quote and repeat its parenthesis, so bare words such as xyz or repeat are
  // not pieces.
  bool AtPiece(const Cursor& c) const {
    return c.Peek() == '"' || ((c.Peek() == 'x' || c.Peek() == 'X') && c.Peek(1) == '"') ||
           c.StartsWith("repeat(");
  }

  // One or more joined pieces: "text", x"hex" and repeat(PIECES, COUNT), blanks between them
  // allowed. Stops at the first thing that is not a piece.
  bool ReadPieces(Cursor& c, std::string& out) {
    c.SkipBlanks();
    if (!AtPiece(c)) return Fail("a quoted value was expected");
    // Blanks are optional between pieces: "a"x"42" and "a" x"42" both give aB.
    while (AtPiece(c)) {
      bool ok;
      if (c.Peek() == '"')
        ok = ReadQuoted(c, out);
      else if (c.Peek() == 'x' || c.Peek() == 'X')
        ok = ReadHex(c, out);
      else
        ok = ReadRepeat(c, out);
      if (!ok) return false;
      c.SkipBlanks();
    }
    return true;
  }

  // NULL, joined pieces, or (when allowed) one bare word running to a blank, comma,
  // parenthesis or quote.
  bool ReadValue(Cursor& c, Value& out, bool allowBare) {
    c.SkipBlanks();
    out = Value{};
    // Both tests are needed: the word must be exactly NULL and nothing may be attached to it.
    // NULLS or NULL-1 is read as a bare word where those are allowed, and "NULL" in quotes is
    // text.
    if (c.PeekWord() == "NULL" && c.AtDelimiter(4)) {
      c.Advance(4);
      out.isNull = true;
      return true;
    }
    if (AtPiece(c)) return ReadPieces(c, out.bytes);
    if (!allowBare) return Fail("a quoted value or NULL was expected");
    // A quote or '(' stops the word without being consumed, so in a row ab"c" ends as a missing
    // comma.
    while (!c.AtDelimiter() && c.Peek() != '"' && c.Peek() != '(') {
      out.bytes += c.Peek();
      c.Advance();
    }
    // Nothing between two commas is an error; an empty text has to be written as "".
    if (out.bytes.empty()) return Fail("a value was expected");
    return true;
  }

  bool StartBlock(Fixture& out, std::string key, bool catalog) {
    // Closing the previous block first also puts it in the map, so the duplicate test below covers
    // a repeat of the block just before.
    if (!FinishBlock(out)) return false;
    auto& map = catalog ? out.catalogCalls : out.statements;
    if (map.count(key))
      return Fail("this " + std::string(catalog ? "catalog call" : "statement") +
                  " is already in the fixture");
    // Starts afresh, since FinishBlock moved the previous content out.
    current_ = ResultSet{};
    current_.key = std::move(key);
    current_.line = lineNo_;
    inBlock_ = true;
    blockIsCatalog_ = catalog;
    return true;
  }

  bool StartStatement(Cursor& c, Fixture& out) {
    std::string text;
    // The text becomes the lookup key as it is, so blanks inside it count, and quoting keeps those
    // at its ends.
    if (!ReadText(c, text)) return false;
    if (text.empty()) return Fail("statement needs its text");
    return StartBlock(out, std::move(text), false);
  }

  // Reads the arguments, checks them against the signature and uses the canonical call as the key.
  // Spacing and the way a text was quoted therefore do not matter: x"41" and "A" give the same
  // key.
  bool StartCatalog(Cursor& c, Fixture& out) {
    std::string function(c.Word());
    const CatalogSignature* sig = nullptr;
    for (const CatalogSignature& s : kCatalogSignatures) {
      if (function == s.function) sig = &s;
    }
    if (!sig) {
      return Fail(
          "catalog needs SQLTables, SQLColumns, SQLStatistics, SQLPrimaryKeys or "
          "SQLForeignKeys and its arguments in parentheses");
    }
    c.SkipBlanks();
    if (!c.Take('(')) return Fail("catalog call needs its arguments in parentheses");
    std::vector<CatalogArg> args;
    c.SkipBlanks();
    // Empty parentheses leave `args` empty, and the count check below then reports the expected
    // shape.
    if (!c.Take(')')) {
      while (true) {
        CatalogArg arg;
        c.SkipBlanks();
        // A digit or '-' decides for a number; anything else must be NULL or quoted, as bare words
        // are not allowed here.
        if (c.Peek() == '-' || (c.Peek() >= '0' && c.Peek() <= '9')) {
          arg.kind = CatalogArg::Number;
          if (!ReadInteger(c, arg.number)) return false;
        } else {
          Value v;
          if (!ReadValue(c, v, false)) return false;
          arg.kind = v.isNull ? CatalogArg::Null : CatalogArg::Text;
          arg.text = std::move(v.bytes);
        }
        args.push_back(std::move(arg));
        c.SkipBlanks();
        if (c.Take(')')) break;
        if (!c.Take(',')) return Fail("catalog arguments are separated by commas");
      }
    }
    c.SkipBlanks();
    if (!c.AtEnd()) return Fail("unexpected text after the catalog call");
    std::string_view kinds = sig->args;
    // The counts are compared first, so kinds[i] stays in range. Text and NULL both fit an S, but
    // NULL does not fit an N.
    bool fits = args.size() == kinds.size();
    for (size_t i = 0; fits && i < args.size(); ++i) {
      bool number = args[i].kind == CatalogArg::Number;
      fits = number == (kinds[i] == 'N');
    }
    if (!fits) {
      std::string shape;
      for (char k : kinds)
        shape += std::string(shape.empty() ? "" : ",") + (k == 'N' ? "number" : "text-or-NULL");
      return Fail(function + " takes (" + shape + ")");
    }
    return StartBlock(out, CanonicalCall(function, args), true);
  }

  // The name comes first, then attributes in any order; when one is repeated, the last value wins.
  bool ParseColumn(Cursor& c) {
    if (!inBlock_) return Fail("column outside a statement or catalog block");
    // ParseRow compares each row with the column count, so a later column would invalidate the
    // rows already read.
    if (!current_.rows.empty()) return Fail("columns come before the rows");
    Value name;
    if (!ReadValue(c, name, true)) return false;
    if (name.isNull) return Fail("a column needs a name");
    Column col;
    col.name = std::move(name.bytes);
    bool hasType = false;
    while (true) {
      c.SkipBlanks();
      if (c.AtEnd()) break;
      std::string key(c.Word());
      // The only attribute without a value, hence tested before the '=' is required.
      if (key == "no_total" && c.AtDelimiter()) {
        col.noTotal = true;
        continue;
      }
      if (key.empty() || !c.Take('=')) {
        return Fail("column attributes are type=, size=, digits=, nullable= and no_total");
      }
      long number = 0;
      if (key == "type") {
        std::string_view word = c.PeekWord();
        const TypeName* named = nullptr;
        for (const TypeName& t : kTypeNames) {
          if (word == t.name) named = &t;
        }
        if (named) {
          c.Word();
          col.type = named->code;
        } else {
          // Replaces the message from ReadInteger with one that also mentions the names.
          if (!ReadInteger(c, number)) return Fail("type= takes a type code or an SQL_ name");
          col.type = static_cast<int>(number);
        }
        hasType = true;
      } else if (key == "size" || key == "digits" || key == "nullable") {
        if (!ReadInteger(c, number)) return false;
        // Checked before the cast to unsigned. type= is exempt, because many type codes are
        // negative.
        if (number < 0) return Fail(key + "= below 0");
        if (key == "size") col.size = static_cast<unsigned long>(number);
        if (key == "digits") col.digits = static_cast<int>(number);
        if (key == "nullable") col.nullable = static_cast<int>(number);
      } else {
        return Fail("unknown column attribute '" + key + "'");
      }
      if (!c.AtDelimiter()) return Fail("unexpected text after " + key + "=");
    }
    // Needed because the default type 0 would otherwise pass unnoticed.
    if (!hasType) return Fail("a column needs type=");
    current_.columns.push_back(std::move(col));
    return true;
  }

  // Reads at least one value, so a lone "row" fails, and so does a trailing comma, after which
  // ReadValue finds nothing.
  bool ParseRow(Cursor& c) {
    if (!inBlock_) return Fail("row outside a statement or catalog block");
    if (current_.columns.empty()) return Fail("a row needs the columns first");
    std::vector<Value> row;
    while (true) {
      Value v;
      if (!ReadValue(c, v, true)) return false;
      row.push_back(std::move(v));
      c.SkipBlanks();
      if (c.AtEnd()) break;
      if (!c.Take(',')) {
        return Fail("row values are separated by commas (quote a text that has blanks)");
      }
    }
    if (row.size() != current_.columns.size()) {
      return Fail("row has " + std::to_string(row.size()) + " values for " +
                  std::to_string(current_.columns.size()) + " columns");
    }
    current_.rows.push_back(std::move(row));
    return true;
  }

  // Reads the event, its key=number positions, a SQLSTATE and the message, in that order.
  // FinishBlock later checks the positions against the size of the block.
  bool ParseInjection(Cursor& c, bool fails, Fixture& out) {
    std::string event(c.Word());
    Injection inj;
    inj.fails = fails;
    std::string allowed;  // position keys this event takes
    struct EventName {
      const char* name;
      Event event;
      // The accepted keys, separated by blanks; the required-key tests below rely on "row"
      // standing first where it occurs.
      const char* positions;
    };
    static constexpr EventName kEvents[] = {
        {"connect", Event::Connect, ""},
        {"execute", Event::Execute, ""},
        {"numcols", Event::NumCols, ""},
        {"describe", Event::Describe, "column"},
        {"bind", Event::Bind, "column"},
        {"fetch", Event::Fetch, "row"},
        {"getdata", Event::GetData, "row column chunk"},
    };
    const EventName* found = nullptr;
    for (const EventName& e : kEvents) {
      if (event == e.name) found = &e;
    }
    if (!found) {
      return Fail("fail/info takes connect, execute, numcols, describe, bind, fetch or getdata");
    }
    inj.event = found->event;
    allowed = found->positions;
    // Connect lines may stand anywhere, since they belong to the fixture itself and not to a
    // block.
    if (inj.event != Event::Connect && !inBlock_) {
      return Fail(event + " failures belong to a statement or catalog block");
    }
    bool hasRow = false, hasColumn = false;
    while (true) {
      c.SkipBlanks();
      std::string_view word = c.PeekWord();
      // The first word without '=' ends the positions; it should be the SQLSTATE.
      if (word.empty() || c.Peek(word.size()) != '=') break;
      std::string key(c.Word());
      c.Take('=');
      // The added blanks make only whole keys match: " row column chunk " contains " column " but
      // not " col ".
      if ((" " + allowed + " ").find(" " + key + " ") == std::string::npos) {
        return Fail(event + " does not take " + key + "=");
      }
      long number = 0;
      if (!ReadInteger(c, number)) return false;
      if (number < 1) return Fail(key + "= counts from 1");
      if (key == "row") inj.row = number, hasRow = true;
      if (key == "column") inj.column = number, hasColumn = true;
      if (key == "chunk") inj.chunk = number;
    }
    // chunk= has no such test because it defaults to 1, the first read.
    if (allowed.find("row") == 0 && !hasRow) return Fail(event + " needs row=");
    if (allowed.find("column") != std::string::npos && !hasColumn) {
      return Fail(event + " needs column=");
    }
    c.SkipBlanks();
    std::string_view state = c.Word();
    // Only the length and the characters of the state are checked, not whether it exists.
    if (state.size() != 5 || !c.AtDelimiter())
      return Fail("a five-character SQLSTATE was expected");
    inj.diag.sqlstate.assign(state);
    if (!ReadText(c, inj.diag.message)) return false;
    if (inj.event == Event::Connect) {
      out.connectInjections.push_back(std::move(inj));
    } else {
      current_.injections.push_back(std::move(inj));
      // Pushed together with the injection, so equal indexes in the two vectors belong to the same
      // line.
      injectionLines_.push_back(lineNo_);
    }
    return true;
  }

  // Checks the positions of the block's failures against its columns and rows and files it.
  bool FinishBlock(Fixture& out) {
    if (!inBlock_) return true;
    // Makes a second call a no-op until StartBlock opens another block.
    inBlock_ = false;
    int saved = lineNo_;
    const long columns = static_cast<long>(current_.columns.size());
    const long rows = static_cast<long>(current_.rows.size());
    for (size_t i = 0; i < current_.injections.size(); ++i) {
      const Injection& inj = current_.injections[i];
      // Lets Fail name the line of the injection and not the line that closed the block. The real
      // number is restored after the loop; after a failure parsing stops, so it is not needed.
      lineNo_ = injectionLines_[i];
      bool hasColumn =
          inj.event == Event::Describe || inj.event == Event::Bind || inj.event == Event::GetData;
      if (hasColumn && inj.column > columns) return Fail("column= beyond the block's columns");
      // One past the last row is allowed so that the fetch after the data can be given a
      // diagnostic: with 2 rows, row=3 passes and row=4 does not.
      if (inj.event == Event::Fetch && inj.row > rows + 1) {
        return Fail("fetch row= beyond the rows (at most one past the last row)");
      }
      if (inj.event == Event::GetData && inj.row > rows)
        return Fail("getdata row= beyond the rows");
    }
    lineNo_ = saved;
    injectionLines_.clear();
    auto& map = blockIsCatalog_ ? out.catalogCalls : out.statements;
    // Copied, not moved, because the ResultSet keeps its own key too. StartBlock has already ruled
    // out a duplicate, so emplace does insert.
    std::string key = current_.key;
    map.emplace(std::move(key), std::move(current_));
    return true;
  }

  std::string path_;
  int lineNo_ = 0;
  std::string error_;
  // current_ and blockIsCatalog_ have meaning only while this is true.
  bool inBlock_ = false;
  bool blockIsCatalog_ = false;
  ResultSet current_;
  // Line of each entry in current_.injections, by the same index.
  std::vector<int> injectionLines_;
};

}  // namespace

// Fills `out` while parsing, so after a failure it may already hold the blocks before the mistake.
int LoadFixture(const std::string& path, Fixture& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open fixture " + path + ": " + std::strerror(errno);
    return -1;
  }
  Parser parser(path);
  if (parser.Parse(in, out) != 0) {
    error = parser.Error();
    return -1;
  }
  // getline stops alike at the end of the file and on a read error; without this test a partly
  // read file would count as complete.
  if (in.bad()) {
    error = "cannot read fixture " + path;
    return -1;
  }
  return 0;
}

// The result can be read back by ReadQuoted. Control bytes become two upper-case hex digits, 0x7F
// giving \x7F, while bytes from 0x80 up pass unchanged.
std::string QuoteText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up do not compare as below 0x20 and end up as escapes.
  for (unsigned char ch : text) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20 || ch == 0x7f) {
          out += "\\x";
          out += kHex[ch >> 4];
          out += kHex[ch & 15];
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
  return out;
}

// Builds the one spelling both sides of a lookup must share, without blanks after the commas:
// SQLStatistics(NULL,"SCOTT","EMP",1,0). An unquoted NULL cannot be confused with the text "NULL",
// which keeps its quotes.
std::string CanonicalCall(std::string_view function, const std::vector<CatalogArg>& args) {
  std::string out(function);
  out += '(';
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ',';
    switch (args[i].kind) {
      case CatalogArg::Null: out += "NULL"; break;
      case CatalogArg::Text: out += QuoteText(args[i].text); break;
      case CatalogArg::Number: out += std::to_string(args[i].number); break;
    }
  }
  out += ')';
  return out;
}

// The codes are those of SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY and SQL_BLOB in kTypeNames,
// so a new binary type has to be added in both places.
bool IsBinaryType(int sqlType) {
  return sqlType == -2 || sqlType == -3 || sqlType == -4 || sqlType == -98;
}

}  // namespace testdriver
