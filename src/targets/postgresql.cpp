// PostgreSQL as a target: a name that folds to itself (lower case, no reserved word) stays
// bare, any other in double quotes; comments; every foreign-key rule; CURRENT_TIMESTAMP and
// CURRENT_DATE for the sources' current-time defaults; the owner as a schema the script
// creates when it is missing; index and constraint names unique in their schema and at most
// 63 bytes; a numbered integer column as an identity; values as COPY reads them, LOBs
// inline; the data file in TAB (COPY's text format) by default, loaded by psql with \copy
// from a side file.
#include "targets/targets.h"

namespace tavro {

namespace {

// The words PostgreSQL refuses as a bare table or column name (its reserved words, and those
// reserved that may be a function or type), and the type and expression words that stand
// bare only in some places. Quoting a lower-case name never changes the name, so the second
// list costs nothing.
constexpr const char* kPostgresReserved[] = {
    "ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC", "AUTHORIZATION",
    "BINARY", "BOTH", "CASE", "CAST", "CHECK", "COLLATE", "COLLATION", "COLUMN", "CONCURRENTLY",
    "CONSTRAINT", "CREATE", "CROSS", "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE",
    "CURRENT_SCHEMA", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT", "DEFERRABLE",
    "DESC", "DISTINCT", "DO", "ELSE", "END", "EXCEPT", "FALSE", "FETCH", "FOR", "FOREIGN", "FREEZE",
    "FROM", "FULL", "GRANT", "GROUP", "HAVING", "ILIKE", "IN", "INITIALLY", "INNER", "INTERSECT",
    "INTO", "IS", "ISNULL", "JOIN", "LATERAL", "LEADING", "LEFT", "LIKE", "LIMIT", "LOCALTIME",
    "LOCALTIMESTAMP", "NATURAL", "NOT", "NOTNULL", "NULL", "OFFSET", "ON", "ONLY", "OR", "ORDER",
    "OUTER", "OVERLAPS", "PLACING", "PRIMARY", "REFERENCES", "RETURNING", "RIGHT", "SELECT",
    "SESSION_USER", "SIMILAR", "SOME", "SYMMETRIC", "SYSTEM_USER", "TABLE", "TABLESAMPLE", "THEN",
    "TO", "TRAILING", "TRUE", "UNION", "UNIQUE", "USER", "USING", "VARIADIC", "VERBOSE", "WHEN",
    "WHERE", "WINDOW", "WITH",
};
constexpr const char* kPostgresTypeWords[] = {
    "BETWEEN", "BIGINT", "BIT", "BOOLEAN", "CHAR", "CHARACTER", "COALESCE", "DEC", "DECIMAL",
    "EXISTS", "EXTRACT", "FLOAT", "GREATEST", "GROUPING", "INOUT", "INT", "INTEGER", "INTERVAL",
    "LEAST", "NATIONAL", "NCHAR", "NONE", "NORMALIZE", "NULLIF", "NUMERIC", "OUT", "OVERLAY",
    "POSITION", "PRECISION", "REAL", "ROW", "SETOF", "SMALLINT", "SUBSTRING", "TIME", "TIMESTAMP",
    "TREAT", "TRIM", "VALUES", "VARCHAR", "XMLATTRIBUTES", "XMLCONCAT", "XMLELEMENT", "XMLEXISTS",
    "XMLFOREST", "XMLNAMESPACES", "XMLPARSE", "XMLPI", "XMLROOT", "XMLSERIALIZE", "XMLTABLE",
};

// COPY reads its text format (TAB) with backslash escapes and \N for NULL, its CSV with an
// unquoted empty field as NULL and "" as the empty text; bytea takes \x and hexadecimal;
// every text arrives as it was, in INSERT statements too (standard strings keep backslashes
// and line breaks as they are).
constexpr ValueEscapes kPostgresValues = {
    .tabEscapes = "\\\\\tt\rr\nn",
    .tabNull = "\\N",
    .insDoubled = nullptr,
    .keepsVarcharBlanks = true,
    .csvKeepsLineBreaks = true,
    .csvQuotesNullWord = false,
    .csvMarksBlankText = false,
    .csvEmptyLobAsText = true,
    .binaryLobsInline = true,
    .binaryPrefix = "\\x",
    .csvEmptyText = "\"\"",
    .lobLastInFix = false,
    .exactFloats = true,
    .csvEndOfData = "\\.",
    .keepsNonFinite = true,
    .insQuotesEveryValue = true,
    .insKeepsVarcharBlanks = true,
};

// Every rule by its ODBC code, SET DEFAULT included.
constexpr const char* kDeleteRules[] = {"CASCADE", "RESTRICT", "SET NULL", "NO ACTION", "SET DEFAULT"};

// The types an identity column may have (an unsigned BIGINT, written as numeric(20), keeps
// its values without numbering).
constexpr const char* kIdentityTypes[] = {"smallint", "integer", "bigint"};

}  // namespace

extern const TargetDbms kPostgresTarget = {
    .kind = kDbmsPostgres,
    .optionWord = "PG",
    .optionAlias = "PostgreSQL",
    .displayName = "PostgreSQL",
    .names = {'"', '"', Words(kPostgresReserved), Words(kPostgresTypeWords), true, true, true},
    .defaultFormat = kFormatTab,
    .fixForLongText = false,
    .lobsInDataFile = true,
    .keepsLineBreaks = true,
    .quotesCsvTimestamps = false,
    .shortTimestampsByDefault = false,
    .values = &kPostgresValues,
    .lobFilesFromOutputDir = false,
    .blankCsvNullLob = false,
    .readsLobPlaces = false,
    .longTextLobOver = 0,
    .readsNullCharColumns = false,
    .loaderFileSuffix = "_copy.sql",
    .loaderFileKind = "the COPY script",
    .decimalPrecision = 1000,
    .decimalScale = 1000,
    .statementTerminator = nullptr,
    .writesComments = true,
    .qualifiesIndexNames = false,
    .indexesLongTypes = true,
    .sortsIndexColumns = true,
    .currentTimestamp = "CURRENT_TIMESTAMP",
    .currentDate = "CURRENT_DATE",
    .currentTimeFrom = {{kDbmsOracle, "CURRENT_TIMESTAMP"}, {kDbmsDb2, "CURRENT_TIMESTAMP"},
                        {kDbmsSqlServer, "CURRENT_TIMESTAMP"}},
    .deleteRuleWords = Words(kDeleteRules),
    .carriesUpdateRules = true,
    .updatesOnlyRestrict = false,
    .ownIndexKinds = false,
    .typedCurrentTime = false,
    .parenthesizedDefaults = false,
    .constantDefaults = false,
    .takesSourceOwnTypes = true,
    .numbersLeadingKeyColumn = false,
    .ownPrimaryKeyName = nullptr,
    .statisticsAfterIndexes = false,
    .tablespaceSection = nullptr,
    .exitAfterScript = false,
    .fixRefused = "COPY reads no fixed positions: use /OF=TAB, CSV or INS for PostgreSQL",
    .schemaObjectNameBytes = 63,
    .createsSchema = true,
    .textBooleanType = "boolean",
    .viewNamesInOwnQuotes = true,
    .loadsInUtc = true,
    .identityClause = " GENERATED BY DEFAULT AS IDENTITY",
    .identityTypes = Words(kIdentityTypes),
};

}  // namespace tavro
