// Oracle as a target: double-quoted names, its reserved words and the short list, SYSDATE,
// comments, EXIT after each script; the data file in CSV (AUTO: FIX for a table with a long
// character column), loaded by SQL*Loader from a control file.
#include "targets/short_reserved.h"
#include "targets/targets.h"

namespace tavro {

namespace {

// The words it refuses as a bare name.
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

// The position is the ODBC rule code, 0 CASCADE, 1 RESTRICT, 2 SET NULL, 3 NO ACTION, so each
// nullptr must keep its slot: with the one at 1 removed, SET NULL would slide to code 1 and be
// written for RESTRICT. The list ends at code 3, so SET DEFAULT, code 4, lies past its count.
constexpr const char* kDeleteRules[] = {"CASCADE", nullptr, "SET NULL", nullptr};

}  // namespace

// A const at namespace scope is local to its file, so extern is what lets the declaration in
// targets.cpp link to this row. Designated initializers must follow the member order of
// TargetDbms, and members left out after exitAfterScript keep their defaults: no FIX refusal, no
// name limit, no identity clause. The scale limit is apart from the precision, since NUMBER takes
// scales up to 127 with at most 38 digits. A long character column of 4000 is not yet a LOB, one
// of 4001 is. SQL*Plus needs the EXIT, or it stays at its prompt when a script ends.
extern const TargetDbms kOracleTarget = {
    .kind = kDbmsOracle,
    .optionWord = "ORA",
    .optionAlias = "Oracle",
    .displayName = "Oracle",
    .names = {'"', '"', Words(kOracleReserved), Words(kShortReservedWords), false, false},
    .defaultFormat = kFormatCsv,
    .fixForLongText = true,
    .lobsInDataFile = false,
    .keepsLineBreaks = false,
    .quotesCsvTimestamps = true,
    .shortTimestampsByDefault = true,
    .values = nullptr,
    .lobFilesFromOutputDir = true,
    .blankCsvNullLob = true,
    .readsLobPlaces = true,
    .longTextLobOver = 4000,
    .readsNullCharColumns = true,
    .loaderFileSuffix = ".ctl",
    .loaderFileKind = "the control file",
    .decimalPrecision = 38,
    .decimalScale = 127,
    .statementTerminator = nullptr,
    .writesComments = true,
    .qualifiesIndexNames = true,
    .indexesLongTypes = false,
    .sortsIndexColumns = true,
    .currentTimestamp = "SYSDATE",
    .currentDate = "SYSDATE",
    .currentTimeFrom = {{kDbmsDb2, "SYSDATE"}, {kDbmsSqlServer, "SYSDATE"}},
    .deleteRuleWords = Words(kDeleteRules),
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
    .exitAfterScript = true,
};

}  // namespace tavro
