// The pure rules of the export: hexadecimal text, the output names taken from a table or a
// free query, the INSERT head and the LOB-last statement (the formats' value rules are in
// encoders_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/data_file.h"
#include "export/export_table.h"
#include "export/lob_output.h"

namespace tavro {
namespace {

// Four bytes give eight characters, high half first, so 0xA5 becomes "A5". The buffer has no room
// for a terminator, which is why it is read back with an explicit length of 8.
TEST(HexTextTest, EncodesUpperCaseAndRecognisesHexDigits) {
  const unsigned char bytes[] = {0x00, 0xFF, 0x10, 0xA5};
  char out[8] = {};
  HexEncode(bytes, out, 4);
  EXPECT_EQ("00FF10A5", std::string(out, 8));
  HexEncode(nullptr, out, 4);  // nothing happens
  HexEncode(bytes, out, 0);
  // Neither a null source nor a count of 0 may touch the buffer, so the text of the first call
  // must still be there.
  EXPECT_EQ("00FF10A5", std::string(out, 8));

  struct Case {
    const char* bytes;
    size_t count;
    bool want;
  };
  // An empty text counts as hexadecimal, and both letter cases are accepted. The rows with a z
  // differ by its place: in eighth position the text is accepted, in seventh it is refused.
  const Case cases[] = {{"", 0, true},          {"0aF9", 4, true},       {"0123456z", 8, true},
                        {"012345z", 7, false},  {"X'00'", 5, false},     {"deadbeef", 8, true}};
  for (const Case& c : cases) EXPECT_EQ(c.want, IsHexText(c.bytes, c.count)) << c.bytes;
}

TEST(QueryTableNameTest, TakesTheWordAfterTheFirstFrom) {
  struct Case {
    const char* query;
    const char* want;
  };
  // The search for "from" ignores case and word boundaries, and the name ends at a blank, line
  // break or comma. In "date_from, x" a comma follows at once, so the name is empty. A bracketed
  // name keeps its blanks and gets its closing bracket if that is missing. No "from" at all gives
  // "unknown", but a "from" with nothing after it gives an empty name.
  const Case cases[] = {
      {"select a.x from hr.emp a", "hr.emp"},
      {"SELECT * FROM Scott.Emp WHERE 1=1", "Scott.Emp"},
      {"select 1", "unknown"},
      {"select date_from, x from t", ""},  // "from" inside date_from comes first
      {"select * from [Order Details] o", "[Order Details]"},
      {"select * from [Order Details", "[Order Details]"},
      {"select * from a,b", "a"},
      {"select *\nfrom\n   emp\nwhere x", "emp"},
      {"select * from", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, QueryTableName(c.query)) << c.query;
}

// A context with nothing connected, for the steps that only work on names and columns.
struct Context {
  // Members are initialised in the order declared, so options must precede the console built from
  // it. The tests change options, source and table after construction and expect ctx to see the
  // changes.
  RunOptions options;
  Console console{options};
  OdbcSource source;
  RunFacts facts;
  TableJob job;
  TableState& table = job.table;
  NameList tables;
  Settings settings{"none.ini"};
  TableRun ctx{{options, console, source, facts, tables, settings}, job};
};

TEST(OutputNamesTest, OwnerTableAndBaseNameFollowTheOptions) {
  struct Case {
    const char* currentTable;
    const char* query;
    const char* otn;
    const char* osn;
    bool emptySchema;
    const char* previousSchema;
    const char* wantSchema;
    const char* wantQualified;
    const char* wantBase;
  };
  // An owner split off a dotted name is upper-cased, while one given as outSchemaName keeps its
  // case. The base name joins owner and table with an underscore, in lower case, with blanks and
  // slashes replaced: "dbo.Order Details" gives "dbo_order_details".
  const Case cases[] = {
      {"SCOTT.EMP", "", "", "", false, "", "SCOTT", "SCOTT.EMP", "scott_emp"},
      {"dbo.Order Details", "", "", "", false, "", "DBO", "DBO.Order Details", "dbo_order_details"},
      {"EMP", "", "", "Sales", false, "", "Sales", "Sales.EMP", "sales_emp"},
      {"SCOTT.EMP", "", "", "", true, "OLD", "", "EMP", "emp"},
      // The owner of an earlier table is not carried over.
      {"DEPT", "", "", "", false, "SCOTT", "", "DEPT", "dept"},
      {"SCOTT.EMP", "", "hr.staff", "", false, "", "HR", "HR.staff", "hr_staff"},
      {"", "select a.x from hr.emp a", "", "", false, "", "HR", "HR.emp", "hr_emp"},
      {"", "select 1", "", "", false, "", "", "unknown", "unknown"},
      // A name from the source cannot lead out of the output directory.
      {"", "select * from ../etc/x", "", "", false, "", "", "./etc/x", "._etc_x"},
  };
  for (const Case& c : cases) {
    Context t;
    t.table.currentTable = c.currentTable;
    if (*c.query != '\0') t.options.selectStatement = c.query;
    t.options.outTableName = c.otn;
    t.options.outSchemaName = c.osn;
    t.options.emptySchema = c.emptySchema;
    // Stands in for what an earlier table left behind; the call below has to replace or clear it.
    t.table.outSchema = c.previousSchema;
    ResolveOutputNames(t.ctx);
    DataFileBaseName(t.table);
    EXPECT_EQ(c.wantSchema, t.table.outSchema) << c.currentTable << c.query;
    EXPECT_EQ(c.wantQualified, t.table.outTableQualified) << c.currentTable << c.query;
    EXPECT_EQ(c.wantBase, t.table.outFilesName) << c.currentTable << c.query;
  }

  // A file name that is already set survives both steps with its capitals and blank.
  Context given;
  given.table.currentTable = "SCOTT.EMP";
  given.table.outFilesName = "As Typed";
  ResolveOutputNames(given.ctx);
  DataFileBaseName(given.table);
  EXPECT_EQ("As Typed", given.table.outFilesName);
}

ColumnDesc Column(const std::string& name, bool isLob = false, bool excluded = false) {
  ColumnDesc c;
  c.name = name;
  c.isLob = isLob;
  c.excluded = excluded;
  return c;
}

TEST(StatementTextTest, InsertHeadAndLobLastSelectHaveNoLengthLimit) {
  Context t;
  t.table.outTableQualified = "SCOTT.PEOPLE";
  t.source.columns = {Column("ID"), Column("PIC", true), Column("SKIP", false, true), Column("NAME"),
                      Column("DOC", true)};
  // The counts are set by hand next to the vector and must match its size.
  t.source.columnCount = 5;
  t.table.lastColumn = 5;
  t.table.currentTable = "SCOTT.PEOPLE";
  EXPECT_EQ("INSERT INTO SCOTT.PEOPLE (ID, PIC, NAME, DOC)\n   VALUES (", BuildInsertPrefix(t.ctx));
  // Excluded columns are read too: the exclusion applies after binding.
  EXPECT_EQ("select ID, SKIP, NAME, PIC, DOC from SCOTT.PEOPLE", BuildLobLastSelect(t.ctx));

  // The 400 names have 121 to 123 characters, so the letters alone make 48000 and the separators
  // come on top.
  Context wide;
  wide.table.outTableQualified = "W";
  wide.table.currentTable = "W";
  std::string wantPrefix = "INSERT INTO W (";
  for (int i = 0; i < 400; ++i) {
    std::string name = std::string(120, 'c') + std::to_string(i);
    wide.source.columns.push_back(Column(name, i == 0));
    wantPrefix += name + (i == 399 ? ")\n   VALUES (" : ", ");
  }
  wide.source.columnCount = 400;
  wide.table.lastColumn = 400;
  EXPECT_EQ(wantPrefix, BuildInsertPrefix(wide.ctx));
  std::string select = BuildLobLastSelect(wide.ctx);
  EXPECT_GT(select.size(), 48000u);
  // Only column 0 is a LOB, so finding it just before the table name shows both that it moved to
  // the end and that the text was not cut.
  const std::string tail = ", " + wide.source.columns[0].name + " from W";
  EXPECT_EQ(tail, select.substr(select.size() - tail.size()));
}

}  // namespace
}  // namespace tavro
