// The table list without a database: splitting /T, reading /TF list files, ContainsTable and
// what NextTable clears. Plain names and list files never touch the source.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "options/console.h"
#include "options/run_options.h"
#include "options/settings.h"
#include "source/odbc_source.h"
#include "source/run_context.h"
#include "support/harness.h"
#include "tables/table_list.h"

namespace tavro {
namespace {

using Names = std::vector<std::string>;

// A run context over a temporary output directory; the log goes there too.
class ListRules : public ::testing::Test {
 protected:
  ListRules() : console_(options_), settings_(dir_.File("tavro.ini")) {
    options_.outDir = dir_.path() + "/";
  }

  // Builds the list; the console text of the step goes to console().
  Names Build() {
    tables_.Clear();
    ::testing::internal::CaptureStdout();
    list_.BuildTableList(ctx_);
    console_text_ = ::testing::internal::GetCapturedStdout();
    return tables_.items();
  }
  const std::string& console() const { return console_text_; }
  // The name of the selected table, or "" when none is.
  std::string Current() const {
    const ListedTable* t = list_.Current();
    return t != nullptr ? t->name : std::string();
  }

  test::TempDir dir_;
  RunOptions options_;
  Console console_;
  OdbcSource source_;
  RunFacts facts_;
  NameList tables_;
  Settings settings_;
  RunContext ctx_{options_, console_, source_, facts_, tables_, settings_};
  TableList list_;
  std::string console_text_;
};

TEST_F(ListRules, PlainNamesSplitAtCommasWithoutCatalogAccess) {
  struct Case {
    const char* spec;
    Names want;
  };
  const Case cases[] = {
      {"EMP", {"EMP"}},
      {"a, b,c", {"a", "b", "c"}},
      {"a ,b", {"a ", "b"}},          // blanks before a comma stay
      {"a,\t b", {"a", "b"}},
      {"scott.emp,x.y.z", {"scott.emp", "x.y.z"}},
      // An empty item selects nothing; it must not end the list before b.
      {"a,,b", {"a", "b"}},
      {"a, ,b,", {"a", "b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    options_.tableSpec = c.spec;
    EXPECT_EQ(c.want, Build()) << "spec: " << c.spec;
    EXPECT_EQ(c.want.empty() ? "" : c.want[0], Current()) << "spec: " << c.spec;
    EXPECT_EQ(c.want, SplitSpecItems(c.spec)) << "spec: " << c.spec;
  }
  // Nothing was printed, so no log was opened.
  EXPECT_EQ("", console());
  EXPECT_FALSE(test::FileExists(dir_.File("tavro.log")));
}

TEST_F(ListRules, ListFileYieldsExactlyTheNames) {
  const std::string longName(5000, 'n');  // far beyond any line buffer
  struct Case {
    const char* label;
    std::string bytes;
    Names want;
  };
  const std::vector<Case> cases = {
      {"comments, indentation, blank lines, CR LF",
       ";List of tables by template: %\r\n;Tavro Pro 2.9.2\r\n;Timestamp: x\r\n\r\n"
       "scott.emp\r\n   ; indented comment\r\n  dept\r\n\t tabbed\r\n   \r\nlast",
       {"scott.emp", "dept", "tabbed", "last"}},
      {"trailing blanks and tabs stay, wildcards stay",
       "a \nb\t\nc*\nd%\n", {"a ", "b\t", "c*", "d%"}},
      {"a lone carriage return ends the name", "x\ry\nz\n", {"x", "z"}},
      {"a very long line is one name", longName + "\nshort\n", {longName, "short"}},
      {"only comments", ";a\n ;b\n", {}},
      {"empty file", "", {}},
  };
  options_.tableFileName = "list.txt";
  for (const Case& c : cases) {
    test::WriteFile(dir_.File("list.txt"), c.bytes);
    EXPECT_EQ(c.want, Build()) << c.label;
    EXPECT_EQ(c.want.empty() ? "" : c.want[0], Current()) << c.label;
    // No result word follows the line on success.
    EXPECT_EQ("\nReading the list of tables (" + dir_.path() + "/list.txt)...", console()) << c.label;
  }
}

TEST_F(ListRules, ListFileDefaultsAndFailures) {
  // /TF without a value reads tavro.lst in the output directory.
  test::WriteFile(dir_.File("tavro.lst"), "one\n");
  options_.tableFileName = "";
  EXPECT_EQ(Names{"one"}, Build());

  options_.tableFileName = "missing.lst";
  EXPECT_EQ(Names{}, Build());
  EXPECT_EQ("", Current());
  EXPECT_EQ("\nReading the list of tables (" + dir_.path() +
                "/missing.lst)...Failed\n\nError: Reading the table list file\nOS Error: No such "
                "file or directory\n" + dir_.path() + "/missing.lst\n",
            console());

  // A directory is not a list file.
  std::filesystem::create_directory(dir_.File("sub.lst"));
  options_.tableFileName = "sub.lst";
  EXPECT_EQ(Names{}, Build());
  EXPECT_TRUE(console().find("Error: Reading the table list file\nOS Error: Is a directory\n") !=
              std::string::npos)
      << console();

  // Neither /T nor /TF: no tables and no message (a run with only /V).
  options_.tableFileName.reset();
  EXPECT_EQ(Names{}, Build());
  EXPECT_EQ("", console());
}

TEST_F(ListRules, NextTableWalksTheListAndEachTableStartsAFreshJob) {
  options_.tableSpec = "a,b";
  Build();
  ASSERT_EQ("a", Current());
  TableJob first = NewTableJob(options_, facts_, *list_.Current());
  first.table.outFilesName = "given_by_ofn";
  first.table.primaryKeyColumns = "ID";
  first.table.uniqueKeyColumns.Append("CODE");
  first.table.lobCounter = 7;
  first.table.sourceOwner = "SCOTT";
  first.table.tableComment = "a comment";
  first.table.constraintsScriptWritten = true;
  first.table.outSchema = "KEPT";
  first.counts.rowsExported = 5;
  first.loader.decodeNullChar = true;

  list_.NextTable(ctx_);
  EXPECT_EQ("b", Current());
  const TableJob next = NewTableJob(options_, facts_, *list_.Current());
  EXPECT_EQ("b", next.table.currentTable);
  EXPECT_EQ("", next.table.outFilesName);
  EXPECT_EQ("", next.table.primaryKeyColumns);
  EXPECT_TRUE(next.table.uniqueKeyColumns.empty());
  EXPECT_EQ(0, next.table.lobCounter);
  EXPECT_EQ("", next.table.sourceOwner);
  EXPECT_EQ("", next.table.tableComment);
  EXPECT_FALSE(next.table.constraintsScriptWritten);
  // The owner of the table before is not carried over either.
  EXPECT_EQ("", next.table.outSchema);
  EXPECT_EQ(0, next.counts.rowsExported);
  EXPECT_FALSE(next.loader.decodeNullChar);

  list_.NextTable(ctx_);
  EXPECT_EQ("", Current());
  list_.NextTable(ctx_);
  EXPECT_EQ("", Current());
}

TEST(ContainsTable, ComparesOwnerAndNameWithoutCase) {
  NameList tables;
  tables.Append("scott.EMP");
  tables.Append("DEPT");
  const std::string scott = "SCOTT";
  const std::string empty;
  struct Case {
    const std::string* owner;
    const char* name;
    bool want;
  };
  const Case cases[] = {
      {&scott, "emp", true},   {&scott, "dept", false}, {nullptr, "dept", true},
      {&empty, "Dept", true},  {nullptr, "emp", false}, {&empty, "scott.emp", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, ContainsTable(tables, c.owner, c.name))
        << (c.owner ? *c.owner : "(none)") << " / " << c.name;
  }
}

}  // namespace
}  // namespace tavro
