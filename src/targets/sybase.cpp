// Sybase as a target: double-quoted names, its reserved words, GETDATE(), GO after each
// statement by default, LOBs inline; the data file in TAB by default, loaded by bcp.
#include "targets/targets.h"

namespace tavro {

namespace {

// The words it refuses as a bare name.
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


}  // namespace

// With no alias, FindTargetByWord tests for nullptr before it compares, so only "Sybase", in any
// case, selects this row. The empty second word list has a null pointer and count 0, so readers
// must go by the count; the empty rule words work alike and give no delete rule a word. The line
// break in the terminator puts GO on a line of its own, where isql looks for it. SQL Server is
// left out of currentTimeFrom on purpose of the rule that an unlisted source keeps its text: its
// GETDATE() is valid here, while Oracle's SYSDATE becomes getdate().
extern const TargetDbms kSybaseTarget = {
    .kind = kDbmsSybase,
    .optionWord = "Sybase",
    .optionAlias = nullptr,
    .displayName = "Sybase",
    .names = {'"', '"', Words(kSybaseReserved), {}, false, false},
    .defaultFormat = kFormatTab,
    .fixForLongText = false,
    .lobsInDataFile = true,
    .keepsLineBreaks = false,
    .quotesCsvTimestamps = true,
    .shortTimestampsByDefault = false,
    .values = nullptr,
    .lobFilesFromOutputDir = false,
    .blankCsvNullLob = false,
    .readsLobPlaces = false,
    .longTextLobOver = 0,
    .readsNullCharColumns = false,
    .loaderFileSuffix = nullptr,
    .loaderFileKind = nullptr,
    .decimalPrecision = 38,
    .decimalScale = 38,
    .statementTerminator = "\nGO",
    .writesComments = false,
    .qualifiesIndexNames = false,
    .indexesLongTypes = false,
    .sortsIndexColumns = true,
    .currentTimestamp = "GETDATE()",
    .currentDate = "GETDATE()",
    .currentTimeFrom = {{kDbmsOracle, "getdate()"}, {kDbmsDb2, "getdate()"}},
    .deleteRuleWords = {},
    .carriesUpdateRules = false,
    .updatesOnlyRestrict = false,
    .ownIndexKinds = false,
    .typedCurrentTime = false,
    .parenthesizedDefaults = false,
    .constantDefaults = false,
    .takesSourceOwnTypes = false,
    .numbersLeadingKeyColumn = false,
    .ownPrimaryKeyName = nullptr,
    .statisticsAfterIndexes = false,
    .tablespaceSection = nullptr,
    .exitAfterScript = false,
};

}  // namespace tavro
