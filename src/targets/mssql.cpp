// Microsoft SQL Server as a target: names in brackets, its reserved words, GETDATE(), line
// breaks kept in values, LOBs inline; the data file in TAB by default, loaded by bcp with a
// format file.
#include "targets/targets.h"

namespace tavro {

namespace {

// The words it refuses as a bare name.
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


}  // namespace

// The quotes differ here, so only the closing one is doubled inside a name: a]b becomes [a]]b],
// but a[b becomes [a[b]. A name already written [a]]b] passes unchanged, while [a]b] is not one
// whole quoted name and is enclosed again as [[a]]b]]]. GETDATE() gives the date together with the
// time, so it serves for both currentDate and currentTimestamp, and for the defaults coming from
// Oracle and DB2. The delete rule list is empty, unlike the four slots of DB2 and MySQL. The
// loader file's suffix and its description are set together; DB2 leaves both null. DECIMAL holds
// at most 38 digits.
extern const TargetDbms kSqlServerTarget = {
    .kind = kDbmsSqlServer,
    .optionWord = "MSSQL",
    .optionAlias = nullptr,
    .displayName = "Microsoft SQL Server",
    .names = {'[', ']', Words(kSqlServerReserved), {}, false, false},
    .defaultFormat = kFormatTab,
    .fixForLongText = false,
    .lobsInDataFile = true,
    .keepsLineBreaks = true,
    .quotesCsvTimestamps = false,
    .shortTimestampsByDefault = false,
    .values = nullptr,
    .lobFilesFromOutputDir = false,
    .blankCsvNullLob = false,
    .readsLobPlaces = false,
    .longTextLobOver = 0,
    .readsNullCharColumns = false,
    .loaderFileSuffix = ".fmt",
    .loaderFileKind = "the format file",
    .decimalPrecision = 38,
    .decimalScale = 38,
    .statementTerminator = nullptr,
    .writesComments = false,
    .qualifiesIndexNames = false,
    .indexesLongTypes = false,
    .sortsIndexColumns = false,
    .currentTimestamp = "GETDATE()",
    .currentDate = "GETDATE()",
    .currentTimeFrom = {{kDbmsOracle, "GETDATE()"}, {kDbmsDb2, "GETDATE()"}},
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
