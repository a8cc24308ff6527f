// Qualified table names (split, default owner, match against catalog rows) and identifier
// quoting per DBMS kind. Parts of any length are kept whole.
#include "source/names.h"

#include <cctype>
#include <cstring>

#include "core/text.h"
#include "source/dbms_quirks.h"
#include "source/odbc_source.h"

namespace tavro {

namespace {

// The short list that Oracle and Advantage names are checked against.
constexpr const char* kReservedWords[] = {
    "DESC", "GROUP", "KEY",     "TYPE",    "ORDER", "DATE",   "USER",  "DEFAULT",
    "COMMENT", "FILE", "INDEX", "TABLE", "UNIQUE", "START", "MODE",
};

// The words each target refuses as a bare identifier, from each DBMS's list of reserved
// words. Oracle's own refusals extend the short list above; Advantage keeps the short list.
constexpr const char* kOracleReserved[] = {
    "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR",
    "CHECK", "CLUSTER", "COLUMN", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DECIMAL", "DELETE",
    "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FLOAT", "FOR", "FROM", "GRANT", "HAVING",
    "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INITIAL", "INSERT", "INTEGER", "INTERSECT",
    "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MLSLABEL", "MODIFY",
    "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER", "OF", "OFFLINE", "ON", "ONLINE",
    "OPTION", "OR", "PCTFREE", "PRIOR", "PRIVILEGES", "PUBLIC", "RAW", "RENAME", "RESOURCE",
    "REVOKE", "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE",
    "SMALLINT", "SUCCESSFUL", "SYNONYM", "SYSDATE", "THEN", "TO", "TRIGGER", "UID", "UNION",
    "UPDATE", "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH",
};

constexpr const char* kDb2Reserved[] = {
    "ACTIVATE", "ADD", "AFTER", "ALIAS", "ALL", "ALLOCATE", "ALLOW", "ALTER", "AND", "ANY", "AS",
    "ASENSITIVE", "ASSOCIATE", "ASUTIME", "AT", "ATTRIBUTES", "AUDIT", "AUTHORIZATION", "AUX",
    "AUXILIARY", "BEFORE", "BEGIN", "BETWEEN", "BINARY", "BUFFERPOOL", "BY", "CACHE", "CALL",
    "CALLED", "CAPTURE", "CARDINALITY", "CASCADED", "CASE", "CAST", "CCSID", "CHAR", "CHARACTER",
    "CHECK", "CLONE", "CLOSE", "CLUSTER", "COLLECTION", "COLLID", "COLUMN", "COMMENT", "COMMIT",
    "CONCAT", "CONDITION", "CONNECT", "CONNECTION", "CONSTRAINT", "CONTAINS", "CONTINUE", "COUNT",
    "COUNT_BIG", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_LC_CTYPE", "CURRENT_PATH",
    "CURRENT_SCHEMA", "CURRENT_SERVER", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TIMEZONE",
    "CURRENT_USER", "CURSOR", "CYCLE", "DATA", "DATABASE", "DATAPARTITIONNAME", "DATAPARTITIONNUM",
    "DATE", "DAY", "DAYS", "DB2GENERAL", "DB2GENRL", "DB2SQL", "DBINFO", "DBPARTITIONNAME",
    "DBPARTITIONNUM", "DEALLOCATE", "DECLARE", "DEFAULT", "DEFAULTS", "DEFINITION", "DELETE",
    "DENSERANK", "DENSE_RANK", "DESCRIBE", "DESCRIPTOR", "DETERMINISTIC", "DIAGNOSTICS", "DISABLE",
    "DISALLOW", "DISCONNECT", "DISTINCT", "DO", "DOCUMENT", "DOUBLE", "DROP", "DSSIZE", "DYNAMIC",
    "EACH", "EDITPROC", "ELSE", "ELSEIF", "ENABLE", "ENCODING", "ENCRYPTION", "END", "END-EXEC",
    "ENDING", "ERASE", "ESCAPE", "EVERY", "EXCEPT", "EXCEPTION", "EXCLUDING", "EXCLUSIVE",
    "EXECUTE", "EXISTS", "EXIT", "EXPLAIN", "EXTENDED", "EXTERNAL", "EXTRACT", "FENCED", "FETCH",
    "FIELDPROC", "FILE", "FINAL", "FOR", "FOREIGN", "FREE", "FROM", "FULL", "FUNCTION", "GENERAL",
    "GENERATED", "GET", "GLOBAL", "GO", "GOTO", "GRANT", "GRAPHIC", "GROUP", "HANDLER", "HASH",
    "HASHED_VALUE", "HAVING", "HINT", "HOLD", "HOUR", "HOURS", "IDENTITY", "IF", "IMMEDIATE", "IN",
    "INCLUDING", "INCLUSIVE", "INCREMENT", "INDEX", "INDICATOR", "INF", "INFINITY", "INHERIT",
    "INNER", "INOUT", "INSENSITIVE", "INSERT", "INTEGRITY", "INTERSECT", "INTO", "IS", "ISOBID",
    "ISOLATION", "ITERATE", "JAR", "JAVA", "JOIN", "KEEP", "KEY", "LABEL", "LANGUAGE", "LATERAL",
    "LC_CTYPE", "LEAVE", "LEFT", "LIKE", "LINKTYPE", "LOCAL", "LOCALDATE", "LOCALE", "LOCALTIME",
    "LOCALTIMESTAMP", "LOCATOR", "LOCATORS", "LOCK", "LOCKMAX", "LOCKSIZE", "LONG", "LOOP",
    "MAINTAINED", "MATERIALIZED", "MAXVALUE", "MICROSECOND", "MICROSECONDS", "MINUTE", "MINUTES",
    "MINVALUE", "MODE", "MODIFIES", "MONTH", "MONTHS", "NAN", "NEW", "NEW_TABLE", "NEXTVAL", "NO",
    "NOCACHE", "NOCYCLE", "NODENAME", "NODENUMBER", "NOMAXVALUE", "NOMINVALUE", "NONE", "NOORDER",
    "NORMALIZED", "NOT", "NULL", "NULLS", "NUMPARTS", "OBID", "OF", "OLD", "OLD_TABLE", "ON",
    "OPEN", "OPTIMIZATION", "OPTIMIZE", "OPTION", "OR", "ORDER", "OUT", "OUTER", "OVER",
    "OVERRIDING", "PACKAGE", "PADDED", "PAGESIZE", "PARAMETER", "PART", "PARTITION", "PARTITIONED",
    "PARTITIONING", "PARTITIONS", "PASSWORD", "PATH", "PIECESIZE", "PLAN", "POSITION", "PRECISION",
    "PREPARE", "PREVVAL", "PRIMARY", "PRIQTY", "PRIVILEGES", "PROCEDURE", "PROGRAM", "PSID",
    "PUBLIC", "QUERY", "QUERYNO", "RANGE", "RANK", "READ", "READS", "RECOVERY", "REFERENCES",
    "REFERENCING", "REFRESH", "RELEASE", "RENAME", "REPEAT", "RESET", "RESIGNAL", "RESTART",
    "RESTRICT", "RESULT", "RESULT_SET_LOCATOR", "RETURN", "RETURNS", "REVOKE", "RIGHT", "ROLE",
    "ROLLBACK", "ROUND_CEILING", "ROUND_DOWN", "ROUND_FLOOR", "ROUND_HALF_DOWN", "ROUND_HALF_EVEN",
    "ROUND_HALF_UP", "ROUND_UP", "ROUTINE", "ROW", "ROWNUMBER", "ROWS", "ROWSET", "ROW_NUMBER",
    "RRN", "RUN", "SAVEPOINT", "SCHEMA", "SCRATCHPAD", "SCROLL", "SEARCH", "SECOND", "SECONDS",
    "SECQTY", "SECURITY", "SELECT", "SENSITIVE", "SEQUENCE", "SESSION", "SESSION_USER", "SET",
    "SIGNAL", "SIMPLE", "SNAN", "SOME", "SOURCE", "SPECIFIC", "SQL", "SQLID", "STACKED",
    "STANDARD", "START", "STARTING", "STATEMENT", "STATIC", "STATMENT", "STAY", "STOGROUP",
    "STORES", "STYLE", "SUBSTRING", "SUMMARY", "SYNONYM", "SYSFUN", "SYSIBM", "SYSPROC", "SYSTEM",
    "SYSTEM_USER", "TABLE", "TABLESPACE", "THEN", "TIME", "TIMESTAMP", "TO", "TRANSACTION",
    "TRIGGER", "TRIM", "TRUNCATE", "TYPE", "UNDO", "UNION", "UNIQUE", "UNTIL", "UPDATE", "USAGE",
    "USER", "USING", "VALIDPROC", "VALUE", "VALUES", "VARIABLE", "VARIANT", "VCAT", "VERSION",
    "VIEW", "VOLATILE", "VOLUMES", "WHEN", "WHENEVER", "WHERE", "WHILE", "WITH", "WITHOUT", "WLM",
    "WRITE", "XMLELEMENT", "XMLEXISTS", "XMLNAMESPACES", "YEAR", "YEARS",
};

constexpr const char* kSqlServerReserved[] = {
    "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN",
    "BETWEEN", "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE",
    "CLUSTERED", "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS",
    "CONTAINSTABLE", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC",
    "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT",
    "DISTRIBUTED", "DOUBLE", "DROP", "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC",
    "EXECUTE", "EXISTS", "EXIT", "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN",
    "FREETEXT", "FREETEXTTABLE", "FROM", "FULL", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING",
    "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT", "IDENTITYCOL", "IF", "IN", "INDEX", "INNER",
    "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY", "KILL", "LEFT", "LIKE", "LINENO", "LOAD",
    "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT", "NULL", "NULLIF", "OF", "OFF",
    "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY", "OPENROWSET", "OPENXML", "OPTION",
    "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN", "PRECISION", "PRIMARY", "PRINT",
    "PROC", "PROCEDURE", "PUBLIC", "RAISERROR", "READ", "READTEXT", "RECONFIGURE", "REFERENCES",
    "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "REVERT", "REVOKE", "RIGHT", "ROLLBACK",
    "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA", "SECURITYAUDIT", "SELECT",
    "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE", "SEMANTICSIMILARITYTABLE",
    "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS", "SYSTEM_USER", "TABLE",
    "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE",
    "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER",
    "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WITHIN",
    "WRITETEXT",
};

constexpr const char* kSybaseReserved[] = {
    "ACTIVE", "ADD", "ALL", "ALTER", "AND", "ANY", "ARITH_OVERFLOW", "AS", "ASC", "AT",
    "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE",
    "CHAR_CONVERT", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE", "COMMIT", "COMPUTE",
    "CONFIRM", "CONNECT", "CONSTRAINT", "CONTINUE", "CONTROLROW", "CONVERT", "COUNT", "COUNT_BIG",
    "CREATE", "CURRENT", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE", "DECRYPT",
    "DEFAULT", "DELETE", "DESC", "DETERMINISTIC", "DISK", "DISTINCT", "DROP", "DUAL_CONTROL",
    "DUMMY", "DUMP", "ELSE", "ENCRYPT", "END", "ENDTRAN", "ERRLVL", "ERRORDATA", "ERROREXIT",
    "ESCAPE", "EXCEPT", "EXCLUSIVE", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXP_ROW_SIZE",
    "EXTERNAL", "FETCH", "FILLFACTOR", "FOR", "FOREIGN", "FROM", "GOTO", "GRANT", "GROUP",
    "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_GAP", "IDENTITY_START", "IF", "IN", "INDEX",
    "INOUT", "INSENSITIVE", "INSERT", "INSTALL", "INTERSECT", "INTO", "IS", "ISOLATION", "JAR",
    "JOIN", "KEY", "KILL", "LEVEL", "LIKE", "LINENO", "LOAD", "LOB_COMPRESSION", "LOCK",
    "MATERIALIZED", "MAX", "MAX_ROWS_PER_PAGE", "MIN", "MIRROR", "MIRROREXIT", "MODIFY",
    "NATIONAL", "NEW", "NOHOLDLOCK", "NONCLUSTERED", "NONSCROLLABLE", "NON_SENSITIVE", "NOT",
    "NULL", "NULLIF", "NUMERIC_TRUNCATION", "OF", "OFF", "OFFSETS", "ON", "ONCE", "ONLINE", "ONLY",
    "OPEN", "OPTION", "OR", "ORDER", "OUT", "OUTPUT", "OVER", "PARTITION", "PERM", "PERMANENT",
    "PLAN", "PREPARE", "PRIMARY", "PRINT", "PRIVILEGES", "PROC", "PROCEDURE", "PROCESSEXIT",
    "PROXY_TABLE", "PUBLIC", "QUIESCE", "RAISERROR", "READ", "READPAST", "READTEXT",
    "RECONFIGURE", "REFERENCES", "REMOVE", "REORG", "REPLACE", "REPLICATION", "RESERVEPAGEGAP",
    "RETURN", "RETURNS", "REVOKE", "ROLE", "ROLLBACK", "ROWCOUNT", "ROWS", "RULE", "SAVE",
    "SCHEMA", "SCROLL", "SCROLLABLE", "SELECT", "SEMI_SENSITIVE", "SET", "SETUSER", "SHARED",
    "SHUTDOWN", "SOME", "STATISTICS", "STRINGSIZE", "STRIPE", "SUM", "SYB_IDENTITY",
    "SYB_RESTREE", "SYB_TERMINATE", "TABLE", "TEMP", "TEMPORARY", "TEXTSIZE", "TO", "TRACEFILE",
    "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE", "TSEQUAL", "UNION", "UNIQUE", "UNPARTITION",
    "UPDATE", "USE", "USER", "USER_OPTION", "USING", "VALUES", "VARYING", "VIEW", "WAITFOR",
    "WHEN", "WHERE", "WHILE", "WITH", "WORK", "WRITETEXT", "XMLEXTRACT", "XMLPARSE", "XMLTEST",
    "XMLVALIDATE",
};

// MySQL's reserved words and those MariaDB adds.
constexpr const char* kMySqlReserved[] = {
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE",
    "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE",
    "CHAR", "CHARACTER", "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE",
    "CONVERT", "CREATE", "CROSS", "CUBE", "CUME_DIST", "CURRENT_DATE", "CURRENT_ROLE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DATABASES",
    "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL", "DECLARE",
    "DEFAULT", "DELAYED", "DELETE", "DELETE_DOMAIN_ID", "DENSE_RANK", "DESC", "DESCRIBE",
    "DETERMINISTIC", "DISTINCT", "DISTINCTROW", "DIV", "DO_DOMAIN_IDS", "DOUBLE", "DROP", "DUAL",
    "EACH", "ELSE", "ELSEIF", "EMPTY", "ENCLOSED", "ESCAPED", "EXCEPT", "EXISTS", "EXIT",
    "EXPLAIN", "FALSE", "FETCH", "FIRST_VALUE", "FLOAT", "FLOAT4", "FLOAT8", "FOR", "FORCE",
    "FOREIGN", "FROM", "FULLTEXT", "FUNCTION", "GENERAL", "GENERATED", "GET", "GRANT", "GROUP",
    "GROUPING", "GROUPS", "HAVING", "HIGH_PRIORITY", "HOUR_MICROSECOND", "HOUR_MINUTE",
    "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS", "IGNORE_SERVER_IDS", "IN", "INDEX",
    "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3", "INT4",
    "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IO_AFTER_GTIDS", "IO_BEFORE_GTIDS", "IS",
    "ITERATE", "JOIN", "JSON_TABLE", "KEY", "KEYS", "KILL", "LAG", "LAST_VALUE", "LATERAL", "LEAD",
    "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD", "LOCALTIME",
    "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY",
    "MASTER_BIND", "MASTER_HEARTBEAT_PERIOD", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH",
    "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND",
    "MINUTE_SECOND", "MOD", "MODIFIES", "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NTH_VALUE",
    "NTILE", "NULL", "NUMERIC", "OF", "OFFSET", "ON", "OPTIMIZE", "OPTIMIZER_COSTS", "OPTION",
    "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER", "OUTFILE", "OVER", "PAGE_CHECKSUM",
    "PARSE_VCOL_EXPR", "PARTITION", "PERCENT_RANK", "POSITION", "PRECISION", "PRIMARY",
    "PROCEDURE", "PURGE", "RANGE", "RANK", "READ", "READS", "READ_WRITE", "REAL", "RECURSIVE",
    "REF_SYSTEM_ID", "REFERENCES", "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE",
    "RESIGNAL", "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROW", "ROWS",
    "ROW_NUMBER", "SCHEMA", "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR",
    "SET", "SHOW", "SIGNAL", "SLOW", "SMALLINT", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION",
    "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT", "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL",
    "STARTING", "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STORED",
    "STRAIGHT_JOIN", "SYSTEM", "TABLE", "TERMINATED", "THEN", "TINYBLOB", "TINYINT", "TINYTEXT",
    "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION", "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE",
    "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP", "VALUES", "VARBINARY",
    "VARCHAR", "VARCHARACTER", "VARYING", "VIRTUAL", "WHEN", "WHERE", "WHILE", "WINDOW", "WITH",
    "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL",
};

template <size_t N>
bool InList(const std::string& name, const char* const (&words)[N]) {
  for (const char* word : words) {
    if (EqualsNoCase(name, word)) return true;
  }
  return false;
}

// Quote characters of a kind: brackets for SQL Server, backticks for MySQL (which reads a
// name in double quotes as a text unless ANSI_QUOTES is set), double quotes otherwise.
char OpeningQuote(DbmsKind kind) {
  if (kind == kDbmsSqlServer) return '[';
  return kind == kDbmsMySql ? '`' : '"';
}
char ClosingQuote(DbmsKind kind) {
  if (kind == kDbmsSqlServer) return ']';
  return kind == kDbmsMySql ? '`' : '"';
}

// Trims a fetched catalog field in place, as TrimRight does for a std::string.
void TrimRightField(char* field) {
  size_t n = std::strlen(field);
  while (n > 0) {
    unsigned char c = static_cast<unsigned char>(field[n - 1]);
    if (c != ' ' && (c >= 0x80 || std::isprint(c))) break;
    field[--n] = '\0';
  }
}

// The part between the kind's quotes; a closing quote inside it is written twice, so the
// name stays one identifier.
std::string Enclosed(const std::string& part, DbmsKind kind) {
  const char closing = ClosingQuote(kind);
  std::string out;
  out.reserve(part.size() + 2);
  out.push_back(OpeningQuote(kind));
  for (char c : part) {
    out.push_back(c);
    if (c == closing) out.push_back(c);
  }
  out.push_back(closing);
  return out;
}

bool BeginsQuoted(const std::string& part, DbmsKind kind) {
  return !part.empty() && part.front() == OpeningQuote(kind);
}

}  // namespace

void SourceConnection::SplitQualifiedName(const std::string& qualified, std::string& owner,
                                    std::string& name) const {
  size_t dot = qualified.find('.');
  if (dot == std::string::npos) {
    owner.clear();
    name = qualified;
  } else {
    owner = qualified.substr(0, dot);
    name = qualified.substr(dot + 1);
  }
  if (!profile.namesKeepCase) {
    owner = ToUpper(owner);
    name = ToUpper(name);
  }
}

void SourceConnection::SplitCatalogName(const std::string& qualified, std::string& owner, std::string& name) const {
  if (!listedName.empty() && qualified == listedTable && profile.catalogNamesExact) {
    owner = listedOwner;
    name = listedName;
    return;
  }
  SplitQualifiedName(qualified, owner, name);
}

void SourceConnection::SetListedTable(const std::string& table, const std::string& owner, const std::string& name) {
  listedTable = table;
  listedOwner = owner;
  listedName = name;
}

void SourceConnection::SplitWithDefaultOwner(const std::string& qualified, std::string& owner,
                                             std::string& name) const {
  SplitCatalogName(qualified, owner, name);
  if (owner.empty() && !userName.empty() && profile.ownerPerUser) owner = ToUpper(userName);
}

int SourceConnection::MatchesQualifiedName(const std::string& qualified, char* ownerField, char* nameField,
                                     SQLLEN ownerIndicator, SQLLEN nameIndicator) const {
  std::string owner;
  std::string name;
  SplitQualifiedName(qualified, owner, name);
  if (ownerIndicator != SQL_NULL_DATA && ownerField != nullptr) {
    const std::string& expected =
        !owner.empty() ? owner : (profile.ownerPerUser ? userName : owner);
    TrimRightField(ownerField);
    // A bare name on a source without an owner per user names no owner: the catalog call
    // was made without one, so the owner of its rows is the source's default.
    if (!expected.empty()) {
      int diff = CompareNoCase(ownerField, expected);
      if (diff != 0) return diff;
    }
  }
  if (nameIndicator != SQL_NULL_DATA && nameField != nullptr) {
    TrimRightField(nameField);
    int diff = CompareNoCase(nameField, name);
    if (diff != 0) return diff;
  }
  return 0;
}

bool IsReservedWord(const std::string& name, DbmsKind kind) {
  switch (kind) {
    case kDbmsOracle:
      return InList(name, kReservedWords) || InList(name, kOracleReserved);
    case kDbmsAdvantage:
      return InList(name, kReservedWords);
    case kDbmsDb2:
      return InList(name, kDb2Reserved);
    case kDbmsSqlServer:
      return InList(name, kSqlServerReserved);
    case kDbmsSybase:
      return InList(name, kSybaseReserved);
    case kDbmsMySql:
      return InList(name, kMySqlReserved);
    default:
      return false;
  }
}

namespace {

// True when a MySQL target reads the text bare as something other than one name: it holds
// an ASCII character outside letters, digits, "_" and "$" (a hyphen, a quote, a bracket...).
// Other characters (the letters of other alphabets) stand bare there.
bool MySqlNeedsQuotes(const std::string& text, bool periodAllowed) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || std::isalnum(c) || c == '_' || c == '$' || (periodAllowed && c == '.')) continue;
    return true;
  }
  return false;
}

// A character that could end the statement, open a string, a quoted name or a comment, or
// start a line of its own: an identifier holding one stands only in quotes, so that a name
// from the catalog never changes what a script does. Other characters (a hyphen, a period,
// a digit first) leave the name as it is.
bool HasSyntaxCharacter(const std::string& name) {
  if (name.find("--") != std::string::npos || name.find("/*") != std::string::npos) return true;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
    if (std::string_view(";(),'\"`[]").find(c) != std::string_view::npos) return true;
  }
  return false;
}

// The whole text is one quoted identifier of that kind: it opens and closes with the quotes
// and every closing quote inside is doubled.
bool WhollyQuoted(const std::string& name, DbmsKind kind) {
  if (name.size() < 2 || !BeginsQuoted(name, kind) || name.back() != ClosingQuote(kind)) return false;
  const char closing = ClosingQuote(kind);
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] != closing) continue;
    if (i + 2 < name.size() && name[i + 1] == closing) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

std::string QuoteAs(const std::string& name, DbmsKind kind) {
  if (BeginsQuoted(name, kind) && WhollyQuoted(name, kind)) return name;
  bool needsQuotes = name.find(' ') != std::string::npos || IsReservedWord(name, kind) ||
                     (kind == kDbmsMySql && MySqlNeedsQuotes(name, false));
  if (!needsQuotes && !HasSyntaxCharacter(name)) return name;
  return Enclosed(name, kind);
}

}  // namespace

std::string QuoteIdentifier(const std::string& name, DbmsKind kind) { return QuoteAs(OneLine(name), kind); }

std::string QuoteSourceIdentifier(const std::string& name, DbmsKind kind) { return QuoteAs(name, kind); }

namespace {

// guardSyntax: a name written into a target's script (catalog names, output names), which
// must stay one name of that target whatever characters it holds; without it, a name typed
// by the user and sent to the source, which keeps the SQL meaning it has there.
std::string QuoteQualified(const OdbcSource& source, const std::string& text, DbmsKind kind, bool guardSyntax) {
  // A name for a script stays on its line there.
  const std::string qualified = guardSyntax ? OneLine(text) : text;
  const bool syntax = guardSyntax && HasSyntaxCharacter(qualified);
  const bool mysqlQuotes = guardSyntax && kind == kDbmsMySql && MySqlNeedsQuotes(qualified, true);
  if (qualified.find(' ') == std::string::npos && !syntax && !mysqlQuotes) {
    // A name without owner is one identifier: a reserved word of the target would break
    // every statement that names it bare. After a period the target reads a name anyway.
    if (guardSyntax && qualified.find('.') == std::string::npos) return QuoteAs(qualified, kind);
    return qualified;
  }
  std::string owner;
  std::string name;
  source.SplitQualifiedName(qualified, owner, name);
  if (guardSyntax && kind == kDbmsMySql) {
    // The MySQL family tells databases and tables apart by case: the parts keep theirs.
    const size_t dot = qualified.find('.');
    owner = dot == std::string::npos ? std::string() : qualified.substr(0, dot);
    name = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
  }
  // A part that begins with a quote stays as it is, unless a character of its own could
  // reach past its quotes.
  auto keeps = [&](const std::string& part) {
    return BeginsQuoted(part, kind) &&
           (!guardSyntax || WhollyQuoted(part, kind) || !HasSyntaxCharacter(part.substr(1)));
  };
  std::string out;
  if (!owner.empty()) {
    out = keeps(owner) ? owner : Enclosed(owner, kind);
    out.push_back('.');
  }
  out += keeps(name) ? name : Enclosed(name, kind);
  return out;
}

}  // namespace

std::string QuoteQualifiedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind) {
  return QuoteQualified(source, qualified, kind, true);
}

std::string TargetTableName(const OdbcSource& source, const std::string& owner, const std::string& table,
                            DbmsKind target) {
  // A part with a blank or a syntax character was upper-cased by the rule for quoted
  // qualified names (unless either side is of the MySQL family, which keeps case).
  const bool keepsCase = target == kDbmsMySql || source.sourceKind == kDbmsMySql;
  // A blank or a character that could change the statement in either part quotes both, as
  // for a quoted qualified name.
  auto specialIn = [&](const std::string& text) {
    return text.find(' ') != std::string::npos || HasSyntaxCharacter(text) ||
           (target == kDbmsMySql && MySqlNeedsQuotes(text, false));
  };
  const bool special = specialIn(owner) || specialIn(table);
  auto part = [&](const std::string& text, bool isOwner) {
    if (BeginsQuoted(text, target) && WhollyQuoted(text, target)) return text;
    const bool quoted = special || text.find('.') != std::string::npos || QuoteIdentifier(text, target) != text;
    if (!quoted) return text;
    const bool upper = isOwner ? target != kDbmsMySql : !keepsCase && special;
    return Enclosed(upper ? ToUpper(text) : text, target);
  };
  if (owner.empty()) return part(table, false);
  return part(owner, true) + "." + part(table, false);
}

std::string OutputTableReference(const OdbcSource& source, const TableState& table, DbmsKind target) {
  // The parts of outTableQualified: the output schema and the rest, else the bare output
  // table, else (a name set without its parts) split at its first period.
  const std::string& qualified = table.outTableQualified;
  const std::string& schema = table.outSchema;
  if (!schema.empty() && qualified.size() > schema.size() && qualified.compare(0, schema.size(), schema) == 0 &&
      qualified[schema.size()] == '.') {
    return TargetTableName(source, schema, qualified.substr(schema.size() + 1), target);
  }
  const size_t dot = qualified.find('.');
  if (qualified == table.outTable || dot == std::string::npos) return TargetTableName(source, {}, qualified, target);
  return TargetTableName(source, qualified.substr(0, dot), qualified.substr(dot + 1), target);
}

std::string QuoteTypedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind) {
  return QuoteQualified(source, qualified, kind, false);
}

}  // namespace tavro
