// The targets: what each target DBMS is, as data. One constant row per target, each in a file
// of its own (db2.cpp, oracle.cpp, mssql.cpp, sybase.cpp, mysql.cpp, postgresql.cpp), listed
// here and found by
// kind or by its /TARGET word; identifiers.cpp quotes names by a row's rules. The data file
// writer, the DDL scripts and the loaders read the row and never ask which target it is.
#include "targets/targets.h"

#include "core/text.h"

namespace tavro {

extern const TargetDbms kDb2Target;
extern const TargetDbms kOracleTarget;
extern const TargetDbms kSqlServerTarget;
extern const TargetDbms kSybaseTarget;
extern const TargetDbms kMySqlTarget;
extern const TargetDbms kPostgresTarget;

namespace {

// A run without /TARGET: data files with no target's habits, names in double quotes.
const TargetDbms kNoTarget = {
    .kind = kDbmsUndefined,
    .optionWord = "",
    .optionAlias = nullptr,
    .displayName = "",
    .names = {'"', '"', {}, {}, false, false},
    .defaultFormat = kFormatCsv,
    .fixForLongText = false,
    .lobsInDataFile = false,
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
    .statementTerminator = nullptr,
    .writesComments = false,
    .qualifiesIndexNames = true,
    .indexesLongTypes = true,
    .sortsIndexColumns = true,
    .currentTimestamp = nullptr,
    .currentDate = nullptr,
    .currentTimeFrom = {},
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

// In the order the /TARGET words are tried.
const TargetDbms* const kTargets[] = {&kDb2Target, &kOracleTarget, &kSqlServerTarget, &kSybaseTarget, &kMySqlTarget,
                                       &kPostgresTarget};

}  // namespace

const TargetDbms& NoTarget() { return kNoTarget; }

const TargetDbms* FindTarget(DbmsKind kind) {
  for (const TargetDbms* target : kTargets) {
    if (target->kind == kind) return target;
  }
  return nullptr;
}

const TargetDbms* FindTargetByWord(const std::string& word) {
  for (const TargetDbms* target : kTargets) {
    if (EqualsNoCase(word, target->optionWord)) return target;
    if (target->optionAlias != nullptr && EqualsNoCase(word, target->optionAlias)) return target;
  }
  return nullptr;
}

}  // namespace tavro
