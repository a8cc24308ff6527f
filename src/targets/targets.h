// What a target DBMS is, as data. Each target is one constant row (a file of its own:
// db2.cpp, oracle.cpp, mssql.cpp, sybase.cpp, mysql.cpp, postgresql.cpp) read by the data
// file writer, the DDL scripts and the loaders alike, which never ask which target it is. A
// new target is a new row file (listed in targets.cpp) plus its loader file in loaders/.
//
// This folder sits just above core/: options hold a pointer to the chosen row, and every
// folder above reads it without including the others.
#pragma once

#include <cstddef>
#include <string>

#include "core/kinds.h"

namespace tavro {

// A list of words (reserved words, foreign-key rule words).
struct WordList {
  const char* const* words = nullptr;
  size_t count = 0;
};

template <size_t N>
constexpr WordList Words(const char* const (&words)[N]) {
  return WordList{words, N};
}

// A text a target writes in place of a source's own.
struct SourceText {
  DbmsKind source = kDbmsUndefined;
  const char* text = nullptr;
};

// How the target reads a name in its scripts.
struct NameRules {
  char openQuote;             // a quoted name opens with it...
  char closeQuote;            // ...and closes with it; inside it is written twice
  WordList reserved;          // words it refuses as a bare name
  WordList moreReserved;      // a second list it refuses too (may be empty)
  bool quotesPunctuation;     // a name with an ASCII character outside letters, digits, "_"
                              // and "$" stands only in quotes
  bool keepsCase;             // databases and tables are told apart by case: an owner keeps
                              // the case it has in the source instead of being upper-cased
  bool foldsToLower = false;  // a bare name is read in lower case: a name with an upper-case
                              // letter, or one that begins with a digit, stands in quotes
};

// How a target's loader reads the values of the data files back, where that differs from
// the plain rules of each format. The encoders of the formats read these fields and never ask
// which target it is: a new target whose loader has escapes of its own fills a row of them.
struct ValueEscapes {
  // TAB: bytes the loader reads only behind a backslash, as pairs of the byte and the letter
  // written after the backslash (a backslash and a backslash, a tab and "t", ...). A tab or
  // line break listed here is escaped instead of becoming a blank. nullptr: none.
  const char* tabEscapes;
  const char* tabNull;            // TAB: NULL as this text (nullptr: an empty field); a binary LOB
                                  // written inline is this text when NULL too
  const char* insDoubled;         // INS: bytes written twice inside a quoted value besides the
                                  // single quote (nullptr: none)
  bool keepsVarcharBlanks;        // CSV and TAB: a VARCHAR keeps its trailing blanks (a CHAR's
                                  // are padding and go)
  bool csvKeepsLineBreaks;        // CSV: a line break of a text stays, inside the quotes
  bool csvQuotesNullWord;         // CSV: a text that is the word NULL stands in quotes
  bool csvMarksBlankText;         // CSV: a text of blanks only gets one blank more, in quotes,
                                  // which the loader takes off again
  bool csvEmptyLobAsText;         // CSV: an empty character LOB written inline is the empty
                                  // text (one blank in quotes), not an empty field
  bool binaryLobsInline;          // CSV and TAB: a binary LOB written inline is hexadecimal
                                  // text in its field (an empty one in CSV is the empty text)
  const char* binaryPrefix;       // before the hexadecimal text of such a value that is not
                                  // NULL (a backslash and "x"), as the value's text: TAB
                                  // escapes it like any other (nullptr: none)
  const char* csvEmptyText;       // CSV: the empty text (nullptr: one blank in quotes)
  bool lobLastInFix;              // FIX: only the last field may be a LOB (its value goes into
                                  // the row whole)
  bool exactFloats;               // floats are formatted to read back as the same number
  // CSV: a line that is only this text ends the loader's data even inside quotes (psql's
  // \copy reads "\." so): a text holding such a line fails the table, naming the column and
  // row (nullptr: none).
  const char* csvEndOfData = nullptr;
  bool keepsNonFinite = false;        // infinities and NaN are values of the target's number
                                      // types, written "Infinity", "-Infinity" and "NaN"
  bool insQuotesEveryValue = false;   // INS: every value that is not NULL stands in quotes (the
                                      // target reads a quoted literal as any type: a boolean
                                      // from a bit, NaN)
  bool insKeepsVarcharBlanks = false; // INS: a VARCHAR keeps its trailing blanks
};

struct TargetDbms {
  DbmsKind kind;
  const char* optionWord;     // the /TARGET word (any case)
  const char* optionAlias;    // a second /TARGET word, or nullptr
  const char* displayName;    // as the console names it
  NameRules names;

  // ---- data files
  OutFormat defaultFormat;        // before /OF: CSV or TAB
  bool fixForLongText;            // AUTO writes FIX when a table holds a long character column
                                  // (else CSV)
  bool lobsInDataFile;            // LOB values always go inline into the data file
  bool keepsLineBreaks;           // line breaks inside a CSV text stay as they are
  bool quotesCsvTimestamps;       // a CSV timestamp stands in double quotes
  bool shortTimestampsByDefault;  // [db2] short_timestamp and [mssql] short_datetime AUTO mean YES
  const ValueEscapes* values;     // how its loader reads values back, where that differs
                                  // from the plain rules of the formats; nullptr: plain
  bool lobFilesFromOutputDir;     // LOB references name the file as from the output directory
  bool blankCsvNullLob;           // a NULL LOB's reference in a CSV file is a quoted blank
  bool readsLobPlaces;            // its loader reads a LOB as file, offset and length within
                                  // one shared file ([data] lob_pack)
  unsigned long longTextLobOver;  // a long character column wider than this is a LOB (0: none)
  bool readsNullCharColumns;      // a NOT NULL character column of a FIX file may hold NUL
                                  // ([oracle] decode_null_char)
  const char* loaderFileSuffix;   // the loader's side file beside the data file, or nullptr
  const char* loaderFileKind;     // what that file is, in an error text

  // ---- DDL scripts
  unsigned decimalPrecision;      // the most digits of DECIMAL (NUMBER)
  unsigned decimalScale;          // the most digits after its point
  const char* statementTerminator;  // after each statement for the default delimiter, or
                                    // nullptr for the delimiter itself
  bool writesComments;            // COMMENT ON statements for column and table comments
  bool qualifiesIndexNames;       // CREATE INDEX names the schema before the index name
  bool indexesLongTypes;          // LOB and long types can be indexed
  bool sortsIndexColumns;         // ASC/DESC after an index column
  const char* currentTimestamp;   // the current time as a column default, or nullptr
  const char* currentDate;        // the current date as a column default, or nullptr
  SourceText currentTimeFrom[3];  // a source's current-time default (Oracle's SYSDATE, DB2's
                                  // CURRENT TIMESTAMP, SQL Server's GETDATE()) as written
                                  // here ("" drops it); a source not listed keeps its text
  WordList deleteRuleWords;       // foreign-key rule words by ODBC rule code (CASCADE,
                                  // RESTRICT, SET NULL, NO ACTION); a nullptr entry is left out
  bool carriesUpdateRules;        // ON UPDATE clauses are written
  bool updatesOnlyRestrict;       // an ON UPDATE CASCADE or SET NULL is only named in a note
  bool ownIndexKinds;             // index kinds (FULLTEXT, SPATIAL) are carried
  bool typedCurrentTime;          // the current time as a default follows the column's type
                                  // (with its fractions), and ON UPDATE sets it on each change
  bool parenthesizedDefaults;     // an expression default stands only in parentheses
  bool constantDefaults;          // a default is a constant, never in parentheses
  bool takesSourceOwnTypes;       // ENUM, SET and YEAR from a source of the same family
  bool numbersLeadingKeyColumn;   // a numbered column that leads the primary key keeps its
                                  // numbering (AUTO_INCREMENT)
  const char* ownPrimaryKeyName;  // the name every primary key has and none may be given
  bool statisticsAfterIndexes;    // RUNSTATS after the index statements
  const char* tablespaceSection;  // the settings section naming tablespaces, or nullptr
  bool exitAfterScript;           // EXIT at the end of a script ([oracle] sqlplus_exit_cmd)

  // ---- habits of the later targets (a row that leaves them out has none of them)
  const char* fixRefused = nullptr; // why the target cannot load a FIX file (the run refuses
                                    // /OF=FIX with it), or nullptr
  unsigned schemaObjectNameBytes = 0;  // index and constraint names are unique in their schema
                                       // and at most this many bytes (0: names as the source's)
  bool createsSchema = false;       // the table script creates the owner's schema when it is
                                    // missing
  const char* textBooleanType = nullptr;  // the type of a boolean the source's driver hands
                                          // out as the text 1 or 0 (PostgreSQL's), or nullptr
  bool viewNamesInOwnQuotes = false;  // a view text's names in backticks (the MySQL family's)
                                      // are written in the target's quotes
  bool loadsInUtc = false;          // its scripts run in a session whose time zone is UTC: a
                                    // source whose driver drops the offset of a time with
                                    // time zone hands such values out in UTC
  const char* identityClause = nullptr;  // written after the type of a column the source
                                        // numbers, which keeps its numbering, or nullptr
  WordList identityTypes;               // the types (as written) such a column may have
};

// The row of a run without a target.
const TargetDbms& NoTarget();
// The row of a target kind; nullptr for no target (or a kind that is only a source).
const TargetDbms* FindTarget(DbmsKind kind);
// The row named by a /TARGET word (any case); nullptr for an unknown word.
const TargetDbms* FindTargetByWord(const std::string& word);

}  // namespace tavro
