// MySQL (and MariaDB) as a target: names in backticks, quoted for any ASCII punctuation, the
// case of databases kept, MySQL's and MariaDB's reserved words, current-time defaults by the
// column's type with ON UPDATE, expression defaults in parentheses, AUTO_INCREMENT, its own
// index kinds and column types; values escaped as LOAD DATA reads them, LOBs inline; the
// data file in TAB by default, loaded by the mysql client from a LOAD DATA file.
#include "targets/targets.h"

namespace tavro {

namespace {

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

// Only the rules that do something: its default refuses the change as RESTRICT and NO
// ACTION do, and its tables cannot SET DEFAULT.
constexpr const char* kDeleteRules[] = {"CASCADE", nullptr, "SET NULL", nullptr};

// LOAD DATA and the mysql client read the data files back exactly: backslash escapes in TAB
// and in INSERT strings, \N for NULL in TAB, the empty text, blank-only texts and the word
// NULL kept apart in CSV, binary LOBs as hexadecimal text, floats with every digit they need.
constexpr ValueEscapes kMySqlValues = {
    .tabEscapes = "\\\\\tt\rr\nn",
    .tabNull = "\\N",
    .insDoubled = "\\",
    .keepsVarcharBlanks = true,
    .csvKeepsLineBreaks = true,
    .csvQuotesNullWord = true,
    .csvMarksBlankText = true,
    .csvEmptyLobAsText = true,
    .binaryLobsInline = true,
    .binaryPrefix = nullptr,
    .csvEmptyText = nullptr,
    .lobLastInFix = true,
    .exactFloats = true,
};

}  // namespace

extern const TargetDbms kMySqlTarget = {
    .kind = kDbmsMySql,
    .optionWord = "MySQL",
    .optionAlias = nullptr,
    .displayName = "MySQL",
    .names = {'`', '`', Words(kMySqlReserved), {}, true, true},
    .defaultFormat = kFormatTab,
    .fixForLongText = false,
    .lobsInDataFile = true,
    .keepsLineBreaks = false,
    .quotesCsvTimestamps = true,
    .shortTimestampsByDefault = false,
    .values = &kMySqlValues,
    .lobFilesFromOutputDir = false,
    .blankCsvNullLob = false,
    .readsLobPlaces = false,
    .longTextLobOver = 0,
    .readsNullCharColumns = false,
    .loaderFileSuffix = ".ldi",
    .loaderFileKind = "the LOAD DATA file",
    .decimalPrecision = 65,
    .decimalScale = 30,
    .statementTerminator = nullptr,
    .writesComments = false,
    .qualifiesIndexNames = false,
    .indexesLongTypes = true,
    .sortsIndexColumns = true,
    .currentTimestamp = nullptr,
    .currentDate = nullptr,
    .currentTimeFrom = {{kDbmsOracle, ""}, {kDbmsDb2, ""}, {kDbmsSqlServer, ""}},
    .deleteRuleWords = Words(kDeleteRules),
    .carriesUpdateRules = true,
    .updatesOnlyRestrict = false,
    .ownIndexKinds = true,
    .typedCurrentTime = true,
    .parenthesizedDefaults = true,
    .constantDefaults = false,
    .takesSourceOwnTypes = true,
    .numbersLeadingKeyColumn = true,
    .ownPrimaryKeyName = "PRIMARY",
    .statisticsAfterIndexes = false,
    .tablespaceSection = nullptr,
    .exitAfterScript = false,
    .textBooleanType = "BOOLEAN",
};

}  // namespace tavro
