// Each data file format's encoder on its own: a value of a column type, with or without a
// target whose loader has escapes of its own, and the bytes its field gets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encoder_run.h"

namespace tavro {
namespace {

// The input is a C string, so a case cannot hold a zero byte. A null pointer and "" are different
// cases: NULL and the empty text.
struct Case {
  SQLSMALLINT type;
  SQLULEN size;
  const char* in;  // nullptr: NULL
  const char* want;
  // A string_view must not be built from a null pointer, so NULL gives an empty view here.
  // ExpectCases passes the difference on as the isNull flag, which sets the column's indicator.
  std::string_view bytes() const { return in != nullptr ? std::string_view(in) : std::string_view(); }
};

// The delimiter and the decimal point are set after ChooseTarget, so the case's own values stand.
// With a point of 0 the period of a number stays; with ',' the text 1.5 is written as 1,5.
RunOptions Options(DbmsKind target, char delimiter, char point = 0) {
  RunOptions options;
  ChooseTarget(options, FindTarget(target));
  options.columnDelimiter = delimiter;
  options.decimalPoint = point;
  options.statementTerminator = ";";
  return options;
}

// Each case gets its own column, table rules and buffer through EncodeOneValue, so no case depends
// on the one before it. A value the encoder refuses shows up as "<failed>", and the remaining
// cases still run.
void ExpectCases(OutFormat format, const RunOptions& options, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    std::string got = EncodeOneValue(format, options, EncoderColumn(c.type, c.size, c.bytes(), c.in == nullptr));
    EXPECT_EQ(c.want, got) << EncoderFor(format).name << " " << options.Target().displayName << " type " << c.type
                           << " delimiter [" << options.columnDelimiter << "] input ["
                           << (c.in != nullptr ? c.in : "NULL") << "]";
  }
}

TEST(CsvEncoderTest, QuotesOnlyWhatHoldsTheDelimiterOrAQuote) {
  // A lone quote becomes four: it is doubled, then enclosed in a pair. The empty text is written
  // as a quoted blank, which keeps it apart from NULL, an empty field.
  ExpectCases(kFormatCsv, Options(kDbmsUndefined, ','),
              {{SQL_VARCHAR, 20, "plain", "plain"},
               {SQL_VARCHAR, 20, "a,b", "\"a,b\""},
               {SQL_VARCHAR, 20, "say \"hi\"", "\"say \"\"hi\"\"\""},
               {SQL_VARCHAR, 20, "\"", "\"\"\"\""},
               {SQL_VARCHAR, 20, "", "\" \""},
               {SQL_VARCHAR, 20, nullptr, ""},
               {SQL_VARCHAR, 20, "a b", "a b"},
               // Line breaks become blanks; trailing blanks go.
               {SQL_VARCHAR, 20, "two\r\nlines", "two  lines"},
               {SQL_VARCHAR, 20, "ab  ", "ab"},
               {SQL_CHAR, 20, "ab  ", "ab"},
               {SQL_VARCHAR, 40, "a long text, with a comma after sixteen bytes", "\"a long text, with a comma after sixteen bytes\""},
               {SQL_INTEGER, 11, "12", "12"},
               {SQL_INTEGER, 11, nullptr, ""},
               {SQL_TYPE_TIMESTAMP, 26, "2024-01-02 03:04:05", "\"2024-01-02 03:04:05\""}});
  // SQL Server's bcp reads a timestamp bare.
  ExpectCases(kFormatCsv, Options(kDbmsSqlServer, ','),
              {{SQL_TYPE_TIMESTAMP, 26, "2024-01-02 03:04:05", "2024-01-02 03:04:05"}});
  // The line break turns into a blank, which is the delimiter here, so the value needs quotes
  // although its input holds no delimiter.
  ExpectCases(kFormatCsv, Options(kDbmsUndefined, ' '),
              {{SQL_VARCHAR, 20, "a b", "\"a b\""}, {SQL_VARCHAR, 20, "a\nb", "\"a b\""}});
  // Only the delimiter in use calls for quotes: with '|' a comma is plain text.
  ExpectCases(kFormatCsv, Options(kDbmsUndefined, '|'),
              {{SQL_VARCHAR, 20, "a|b", "\"a|b\""}, {SQL_VARCHAR, 20, "a,b", "a,b"}});
  // A decimal point equal to the delimiter puts the number in quotes.
  ExpectCases(kFormatCsv, Options(kDbmsUndefined, ',', ','),
              {{SQL_DOUBLE, 24, "1.5", "\"1,5\""}, {SQL_DOUBLE, 24, "2", "2"}});
}

TEST(CsvEncoderTest, KeepsApartWhatTheTargetsLoaderReadsAsNullOrEmpty) {
  // A text of blanks alone gets quotes and one blank more: three become four, and the empty text
  // becomes one. The word NULL is quoted because it would otherwise read as a missing value.
  // Trailing blanks stay in VARCHAR but go from CHAR, and line breaks are kept inside quotes.
  ExpectCases(kFormatCsv, Options(kDbmsMySql, ','),
              {{SQL_VARCHAR, 20, "NULL", "\"NULL\""},
               {SQL_VARCHAR, 20, "   ", "\"    \""},
               {SQL_VARCHAR, 20, "", "\" \""},
               {SQL_VARCHAR, 20, nullptr, ""},
               {SQL_VARCHAR, 20, "ab  ", "ab  "},
               {SQL_CHAR, 20, "ab  ", "ab"},
               {SQL_VARCHAR, 20, "a\r\nb", "\"a\r\nb\""},
               {SQL_TYPE_TIMESTAMP, 26, "2024-01-02 03:04:05", "\"2024-01-02 03:04:05\""},
               {SQL_TYPE_TIMESTAMP, 26, nullptr, ""}});
}

TEST(TabEncoderTest, TabsAndLineBreaksBecomeBlanksOrEscapes) {
  // With no target there are no escapes: a backslash passes through unchanged, and NULL leaves the
  // field empty.
  ExpectCases(kFormatTab, Options(kDbmsUndefined, '\t'),
              {{SQL_VARCHAR, 20, "a\tb", "a b"},
               {SQL_VARCHAR, 20, "a\nb", "a b"},
               {SQL_VARCHAR, 20, "a\\b", "a\\b"},
               {SQL_VARCHAR, 20, nullptr, ""},
               {SQL_INTEGER, 11, nullptr, ""},
               {SQL_VARCHAR, 20, "ab  ", "ab"}});
  // The backslash starts an escape here, so one in the data must be doubled; otherwise the text
  // a\tb, typed with a backslash, could not be told from an escaped tab. NULL is \N for numbers
  // too.
  ExpectCases(kFormatTab, Options(kDbmsMySql, '\t'),
              {{SQL_VARCHAR, 20, "a\tb", "a\\tb"},
               {SQL_VARCHAR, 20, "a\\b", "a\\\\b"},
               {SQL_VARCHAR, 20, "a\r\nb", "a\\r\\nb"},
               {SQL_VARCHAR, 20, nullptr, "\\N"},
               {SQL_INTEGER, 11, nullptr, "\\N"},
               {SQL_INTEGER, 11, "5", "5"},
               {SQL_VARCHAR, 20, "ab  ", "ab  "}});
  // The decimal comma needs no quotes, since the delimiter is a tab.
  ExpectCases(kFormatTab, Options(kDbmsUndefined, '\t', ','), {{SQL_DOUBLE, 24, "1.5", "1,5"}});
}

// NULL fills the whole width with blanks, as nothing else marks it in this format. The delimiter
// is also a blank, but EncodeOneValue cuts it off, so the blanks expected here are all padding or
// data.
TEST(FixEncoderTest, PadsEachFieldToItsWidthInCharacters) {
  ExpectCases(kFormatFix, Options(kDbmsUndefined, ' '),
              {{SQL_VARCHAR, 5, "ab", "ab   "},
               {SQL_VARCHAR, 5, nullptr, "     "},
               {SQL_VARCHAR, 3, "\xC3\xA9", "\xC3\xA9  "},    // one character of two bytes
               {SQL_VARCHAR, 3, "\xC3(", "\xC3( "},            // not UTF-8: bytes count
               {SQL_VARCHAR, 3, "a\nb", "a b"},
               {SQL_CHAR, 4, "ab  ", "ab  "},
               {SQL_INTEGER, 4, "12", "12  "}});
}

TEST(InsEncoderTest, QuotesWhatIsNotANumber) {
  // NULL is written bare and whole even for a column of size 2, shorter than the word itself.
  ExpectCases(kFormatIns, Options(kDbmsUndefined, ','),
              {{SQL_VARCHAR, 20, "it's", "'it''s'"},
               {SQL_VARCHAR, 20, nullptr, "NULL"},
               {SQL_VARCHAR, 2, nullptr, "NULL"},
               {SQL_INTEGER, 11, "7", "7"},
               {SQL_TYPE_DATE, 10, "2020-01-02", "'2020-01-02'"},
               {SQL_GUID, 36, "x", "'x'"},
               {SQL_VARCHAR, 20, "a\\b", "'a\\b'"},
               {SQL_VARCHAR, 20, "a\nb ", "'a b'"}});
  // The backslash is doubled as well as the quote, so a\b' ends in three quotes: two for the one
  // in the data and one that closes the literal.
  ExpectCases(kFormatIns, Options(kDbmsMySql, ','),
              {{SQL_VARCHAR, 20, "a\\b'", "'a\\\\b'''"}, {SQL_VARCHAR, 20, nullptr, "NULL"}});
}

// A target's own rules are a row of escapes, with no change in the encoders: here one whose
// loader reads TAB with backslash escapes and \N, and CSV with "" as the empty text.
TEST(EncoderTest, ATargetPlugsInItsEscapesAsARow) {
  // The tabEscapes string is read in pairs, a character and then the letter that follows the
  // backslash in its place: backslash to backslash, TAB to t, CR to r, LF to n. The row is static
  // because the target holds only a pointer to it.
  static const ValueEscapes kCopyRules = {
      .tabEscapes = "\\\\\tt\rr\nn",
      .tabNull = "\\N",
      .insDoubled = nullptr,
      .keepsVarcharBlanks = true,
      .csvKeepsLineBreaks = true,
      .csvQuotesNullWord = false,
      .csvMarksBlankText = false,
      .csvEmptyLobAsText = false,
      .binaryLobsInline = true,
      .binaryPrefix = "\\x",
      .csvEmptyText = "\"\"",
      .lobLastInFix = false,
      .exactFloats = true,
  };
  // A copy of the empty target with only its values row replaced, so the differences below come
  // from that row. The options point at this local, which is declared first and so outlives them.
  TargetDbms target = NoTarget();
  target.values = &kCopyRules;
  RunOptions options = Options(kDbmsUndefined, '\t');
  options.targetDbms = &target;
  ExpectCases(kFormatTab, options,
              {{SQL_VARCHAR, 20, "a\tb\\", "a\\tb\\\\"},
               {SQL_VARCHAR, 20, nullptr, "\\N"},
               {SQL_VARCHAR, 20, "a ", "a "},
               {SQL_INTEGER, 11, nullptr, "\\N"}});
  // The same row now drives CSV: the empty text is "" and NULL stays empty, so the word NULL and a
  // text of blanks need no quotes.
  options.columnDelimiter = ',';
  ExpectCases(kFormatCsv, options,
              {{SQL_VARCHAR, 20, "", "\"\""},
               {SQL_VARCHAR, 20, nullptr, ""},
               {SQL_VARCHAR, 20, "NULL", "NULL"},
               {SQL_VARCHAR, 20, "  ", "  "},
               {SQL_VARCHAR, 20, "a\nb", "\"a\nb\""}});

  // The prefix of a binary value as each format writes it: escaped in TAB.
  for (OutFormat format : {kFormatTab, kFormatCsv}) {
    // The prefix is settled when the table is planned, so no column, buffer or value is needed.
    TableRules rules;
    RowOutput out;
    EncoderFor(format).planTable(rules, out, TableFacts{options, target});
    EXPECT_EQ(format == kFormatTab ? "\\\\x" : "\\x", rules.binaryPrefix) << EncoderFor(format).name;
  }
}

// PostgreSQL's row: TAB as COPY's text format, CSV as COPY's CSV (an unquoted empty field is
// NULL, "" the empty text), INSERT values quoted whatever their type, texts kept whole.
TEST(EncoderTest, PostgresValuesAsCopyAndPsqlReadThem) {
  // Doubling the backslash keeps the text \N apart from the NULL mark \N, and stops the text \.
  // from reading as the end of the data.
  ExpectCases(kFormatTab, Options(kDbmsPostgres, '\t'),
              {{SQL_VARCHAR, 20, "a\tb\\", "a\\tb\\\\"},
               {SQL_VARCHAR, 20, "\\.", "\\\\."},
               {SQL_VARCHAR, 20, "\\N", "\\\\N"},
               {SQL_VARCHAR, 20, "NULL", "NULL"},
               {SQL_VARCHAR, 20, nullptr, "\\N"},
               {SQL_VARCHAR, 20, "", ""},
               {SQL_VARCHAR, 20, " a \r\n", " a \\r\\n"},
               {SQL_CHAR, 20, "ab  ", "ab"},
               {SQL_INTEGER, 11, nullptr, "\\N"},
               {SQL_DOUBLE, 24, "-1.5e-300", "-1.5e-300"}});
  // Backslashes stay single here, as COPY's CSV does not use them as escapes by default.
  ExpectCases(kFormatCsv, Options(kDbmsPostgres, ','),
              {{SQL_VARCHAR, 20, "", "\"\""},
               {SQL_VARCHAR, 20, nullptr, ""},
               {SQL_VARCHAR, 20, "NULL", "NULL"},
               {SQL_VARCHAR, 20, "   ", "   "},
               {SQL_VARCHAR, 20, "a\r\nb", "\"a\r\nb\""},
               {SQL_VARCHAR, 20, "a\\b", "a\\b"},
               {SQL_VARCHAR, 20, "say \"hi\"", "\"say \"\"hi\"\"\""},
               {SQL_TYPE_TIMESTAMP, 26, "2024-01-02 03:04:05", "2024-01-02 03:04:05"},
               {SQL_INTEGER, 11, nullptr, ""}});
  // Numbers are quoted too, because PostgreSQL reads a bare NaN as a column name. NULL must stay
  // bare, since 'NULL' would be a text.
  ExpectCases(kFormatIns, Options(kDbmsPostgres, ','),
              {{SQL_VARCHAR, 20, "it's\\", "'it''s\\'"},
               {SQL_VARCHAR, 20, "a\r\nb ", "'a\r\nb '"},
               {SQL_CHAR, 20, "ab  ", "'ab'"},
               {SQL_INTEGER, 11, "7", "'7'"},
               {SQL_BIT, 1, "1", "'1'"},
               {SQL_DOUBLE, 24, "NaN", "'NaN'"},
               {SQL_VARCHAR, 20, nullptr, "NULL"}});
}

// A line that is only "\." ends psql's \copy data, found in a text however it is read in
// pieces; infinities and NaN as PostgreSQL spells them.
TEST(EncoderTest, EndOfDataLinesAndNonFiniteSpellings) {
  // The mark counts only with a line break before and after it within the text, so it is not found
  // at the very start or at the very end.
  const struct {
    std::vector<std::string> pieces;
    bool found;
  } lines[] = {
      {{"a\n\\.\nb"}, true},       {{"a\n\\.\r\nb"}, true}, {{"a\n\\.\n"}, true},
      {{"\\.\nb"}, false},         {{"a\n\\."}, false},     {{"a\n\\.x\nb"}, false},
      {{"a\n\\\\.\nb"}, false},    {{"a\n", "\\.", "\n"}, true}, {{"a\n\\", ".\r", "\nb"}, true},
      {{"a", "\n\\.", "x\n"}, false}, {{"", "a\n\\.\n"}, true},
  };
  for (const auto& c : lines) {
    // One scan takes all pieces of a text in order and remembers where it stands between them, so
    // each text needs a new one. The answer checked is that of the last call.
    EndOfDataScan scan("\\.");
    bool found = false;
    for (const std::string& piece : c.pieces) found = scan.Found(piece.data(), piece.size());
    EXPECT_EQ(c.found, found) << ::testing::PrintToString(c.pieces);
  }
  // A null want means the text is not a spelling of infinity or NaN: "info" must not match by its
  // first three letters.
  const struct {
    const char* text;
    const char* want;
  } spellings[] = {{"inf", "Infinity"}, {"-inf", "-Infinity"}, {"+Infinity", "Infinity"}, {"-Infinity", "-Infinity"},
                   {"nan", "NaN"},      {"NaN", "NaN"},          {"1.5", nullptr},        {"info", nullptr}};
  for (const auto& c : spellings) {
    const char* got = NonFiniteSpelling(c.text, std::strlen(c.text));
    // Both null pointers are turned into "(none)" first, because a std::string cannot be built
    // from a null pointer.
    EXPECT_EQ(c.want == nullptr ? std::string("(none)") : std::string(c.want), got == nullptr ? "(none)" : got) << c.text;
  }
}

}  // namespace
}  // namespace tavro
