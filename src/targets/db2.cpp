// IBM DB2 as a target: double-quoted names, its own reserved words, CURRENT TIMESTAMP and
// CURRENT DATE, comments, RUNSTATS after the indexes, tablespaces, constant defaults; the
// data file in CSV by default, loaded by the DB2 command line processor.
#include "targets/targets.h"

namespace tavro {

namespace {

// The words it refuses as a bare name.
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

// The slot stands for the rule, so the order matters as much as the words: MySQL's table of the
// same name has the same four places, with null where RESTRICT and NO ACTION stand here because
// its default already refuses the change. DB2 has a word for all four, so no slot is null, and
// RESTRICT and NO ACTION stay apart because DB2 checks them at different times. Sorting the words
// or dropping one would shift the later slots, so that SET NULL, now at index 2, would stand where
// RESTRICT does at index 1.
constexpr const char* kDeleteRules[] = {"CASCADE", "RESTRICT", "SET NULL", "NO ACTION"};

}  // namespace

// A const at namespace scope is local to its file by default, so extern lets other files link to
// this row. NameRulesOf returns a reference to its names, which stays good because the row lives
// as long as the program. Both quotes are the same character, so Enclosed turns a"b into "a""b",
// while ORDER, found in the reserved list, becomes "ORDER". Both flags after the lists are false,
// so neither punctuation nor letter case alone asks for quotes. Designated initializers must keep
// the order of the struct's members; a member left out, such as readsLobPlaces, takes its default.
// DB2's DECIMAL stops at 31 digits, hence both limits.
extern const TargetDbms kDb2Target = {
    .kind = kDbmsDb2,
    .optionWord = "DB2",
    .optionAlias = nullptr,
    .displayName = "IBM DB2",
    .names = {'"', '"', Words(kDb2Reserved), {}, false, false},
    .defaultFormat = kFormatCsv,
    .fixForLongText = false,
    .lobsInDataFile = false,
    .keepsLineBreaks = false,
    .quotesCsvTimestamps = true,
    .shortTimestampsByDefault = false,
    .values = nullptr,
    .lobFilesFromOutputDir = false,
    .blankCsvNullLob = false,
    .longTextLobOver = 0,
    .readsNullCharColumns = false,
    .loaderFileSuffix = nullptr,
    .loaderFileKind = nullptr,
    .decimalPrecision = 31,
    .decimalScale = 31,
    .statementTerminator = nullptr,
    .writesComments = true,
    .qualifiesIndexNames = true,
    .indexesLongTypes = false,
    .sortsIndexColumns = true,
    .currentTimestamp = "CURRENT TIMESTAMP",
    .currentDate = "CURRENT DATE",
    .currentTimeFrom = {{kDbmsOracle, "CURRENT TIMESTAMP"}, {kDbmsSqlServer, "CURRENT TIMESTAMP"}},
    .deleteRuleWords = Words(kDeleteRules),
    .carriesUpdateRules = true,
    .updatesOnlyRestrict = true,
    .ownIndexKinds = false,
    .typedCurrentTime = false,
    .parenthesizedDefaults = false,
    .constantDefaults = true,
    .takesSourceOwnTypes = false,
    .numbersLeadingKeyColumn = false,
    .ownPrimaryKeyName = nullptr,
    .statisticsAfterIndexes = true,
    .tablespaceSection = "db2",
    .exitAfterScript = false,
};

}  // namespace tavro
