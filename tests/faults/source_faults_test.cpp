// A run over three tables with DDL, with the source failing in turn at each call the run
// makes: every statement and catalog call the fixture answers fails once at its execution
// and once at each of its fetches (the one after the last row included), with and without
// /NSTOP. A failed table ends the run or is passed over as the run sequence says; a catalog
// the source lacks never fails a table, a failed key query does; every table reported Ok
// has all its files, every other table none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "faults/fault_runs.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

// Catalog blocks are written in the canonical form of the driver's call log, so a block is
// found by the line the log shows. The key and index calls are those a DDL writer may make;
// a block no run calls is simply not tried.
const char* const kFixture = R"(dbms_name DB2/LINUXX8664
dbms_version 11.05.0900
database_name SAMPLE
catalog SQLTables(NULL,"APP","T%","'TABLE'")
column TABLE_CAT type=SQL_VARCHAR size=128
column TABLE_SCHEM type=SQL_VARCHAR size=128
column TABLE_NAME type=SQL_VARCHAR size=128
column TABLE_TYPE type=SQL_VARCHAR size=128
column REMARKS type=SQL_VARCHAR size=254
row NULL, "APP", "T1", "TABLE", NULL
row NULL, "APP", "T2", "TABLE", "second"
row NULL, "APP", "T3", "TABLE", NULL
statement select * from APP.T1
column DOC type=SQL_CLOB size=1048576
column ID type=SQL_INTEGER size=10 nullable=0
column NAME type=SQL_VARCHAR size=20
row "first doc", 1, "one"
row repeat("z", 70000), 2, "two"
statement select ID, NAME, DOC from APP.T1
column ID type=SQL_INTEGER size=10 nullable=0
column NAME type=SQL_VARCHAR size=20
column DOC type=SQL_CLOB size=1048576
row 1, "one", "first doc"
row 2, "two", repeat("z", 70000)
statement select * from APP.T2
column ID type=SQL_INTEGER size=10 nullable=0
column PARENT type=SQL_INTEGER size=10
row 10, 1
row 20, 2
row 30, NULL
statement select * from APP.T3
column CODE type=SQL_CHAR size=3 nullable=0
row "AAA"
catalog SQLPrimaryKeys(NULL,"APP","T1")
column TABLE_CAT type=SQL_VARCHAR size=128
column TABLE_SCHEM type=SQL_VARCHAR size=128
column TABLE_NAME type=SQL_VARCHAR size=128
column COLUMN_NAME type=SQL_VARCHAR size=128
column KEY_SEQ type=SQL_SMALLINT size=5
column PK_NAME type=SQL_VARCHAR size=128
row NULL, "APP", "T1", "ID", 1, "PK_T1"
catalog SQLPrimaryKeys(NULL,"APP","T2")
column TABLE_CAT type=SQL_VARCHAR size=128
column TABLE_SCHEM type=SQL_VARCHAR size=128
column TABLE_NAME type=SQL_VARCHAR size=128
column COLUMN_NAME type=SQL_VARCHAR size=128
column KEY_SEQ type=SQL_SMALLINT size=5
column PK_NAME type=SQL_VARCHAR size=128
row NULL, "APP", "T2", "ID", 1, "PK_T2"
catalog SQLForeignKeys(NULL,NULL,NULL,NULL,"APP","T2")
column PKTABLE_CAT type=SQL_VARCHAR size=128
column PKTABLE_SCHEM type=SQL_VARCHAR size=128
column PKTABLE_NAME type=SQL_VARCHAR size=128
column PKCOLUMN_NAME type=SQL_VARCHAR size=128
column FKTABLE_CAT type=SQL_VARCHAR size=128
column FKTABLE_SCHEM type=SQL_VARCHAR size=128
column FKTABLE_NAME type=SQL_VARCHAR size=128
column FKCOLUMN_NAME type=SQL_VARCHAR size=128
column KEY_SEQ type=SQL_SMALLINT size=5
column UPDATE_RULE type=SQL_SMALLINT size=5
column DELETE_RULE type=SQL_SMALLINT size=5
column FK_NAME type=SQL_VARCHAR size=128
column PK_NAME type=SQL_VARCHAR size=128
column DEFERRABILITY type=SQL_SMALLINT size=5
row NULL, "APP", "T1", "ID", NULL, "APP", "T2", "PARENT", 1, 1, 1, "FK_T2", "PK_T1", 7
catalog SQLStatistics(NULL,"APP","T2",1,0)
column TABLE_CAT type=SQL_VARCHAR size=128
column TABLE_SCHEM type=SQL_VARCHAR size=128
column TABLE_NAME type=SQL_VARCHAR size=128
column NON_UNIQUE type=SQL_SMALLINT size=5
column INDEX_QUALIFIER type=SQL_VARCHAR size=128
column INDEX_NAME type=SQL_VARCHAR size=128
column TYPE type=SQL_SMALLINT size=5
column ORDINAL_POSITION type=SQL_SMALLINT size=5
column COLUMN_NAME type=SQL_VARCHAR size=128
column ASC_OR_DESC type=SQL_CHAR size=1
column CARDINALITY type=SQL_INTEGER size=10
column PAGES type=SQL_INTEGER size=10
column FILTER_CONDITION type=SQL_VARCHAR size=128
row NULL, "APP", "T2", NULL, NULL, NULL, 0, NULL, NULL, NULL, 3, 1, NULL
row NULL, "APP", "T2", 1, "APP", "IX_T2_PARENT", 3, 1, "PARENT", "A", NULL, NULL, NULL
)";

const std::vector<std::string> kTables = {"APP.T1", "APP.T2", "APP.T3"};
const std::vector<std::string> kBases = {"app_t1", "app_t2", "app_t3"};

struct Block {
  std::string key;  // "statement TEXT" or "catalog CALL", as the call log writes it
  size_t end = 0;   // index of the line after the block
  int rows = 0;
  bool hasColumns = false;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Block> Blocks(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("statement ", 0) == 0 || line.rfind("catalog ", 0) == 0) {
      blocks.push_back({line, i + 1, 0, false});
    } else if (!blocks.empty()) {
      if (line.rfind("row ", 0) == 0) ++blocks.back().rows;
      if (line.rfind("column ", 0) == 0) blocks.back().hasColumns = true;
      blocks.back().end = i + 1;
    }
  }
  return blocks;
}

// The table whose rows a statement reads, or -1 for a catalog call or statement.
int TableOfStatement(const std::string& key) {
  for (size_t t = 0; t < kTables.size(); ++t) {
    const std::string from = " from " + kTables[t];
    if (key.rfind("statement select ", 0) == 0 && key.size() >= from.size() &&
        key.compare(key.size() - from.size(), from.size(), from) == 0) {
      return static_cast<int>(t);
    }
  }
  return -1;
}

// The table whose keys a catalog call reads (SQLPrimaryKeys, SQLForeignKeys), or -1.
int TableOfKeyCall(const std::string& key) {
  if (key.rfind("catalog SQLPrimaryKeys(", 0) != 0 && key.rfind("catalog SQLForeignKeys(", 0) != 0) return -1;
  for (size_t t = 0; t < kTables.size(); ++t) {
    const std::string name = kTables[t].substr(kTables[t].find('.') + 1);
    if (key.find(",\"" + name + "\")") != std::string::npos) return static_cast<int>(t);
  }
  return -1;
}

// The table a catalog call asks about (any but the table list), or -1.
int TableOfCatalogCall(const std::string& key) {
  if (key.rfind("catalog ", 0) != 0 || key.rfind("catalog SQLTables(", 0) == 0) return -1;
  for (size_t t = 0; t < kTables.size(); ++t) {
    const std::string name = kTables[t].substr(kTables[t].find('.') + 1);
    if (key.find("\"" + name + "\"") != std::string::npos) return static_cast<int>(t);
  }
  return -1;
}

class SourceFaults : public ::testing::Test {
 protected:
  SourceFaults() : odbc_(dir_.path()) {
    odbc_.AddDsn("db2", {{"Driver", kTestDriver}, {"Fixture", dir_.File("db2.fixture")},
                         {"CallLog", dir_.File("calls.log")}});
  }

  RunResult Run(const std::string& fixture, bool nonStop) {
    std::filesystem::remove_all(dir_.File("out"));
    std::filesystem::remove(dir_.File("calls.log"));
    mkdir(dir_.File("out").c_str(), 0777);
    WriteFile(dir_.File("db2.fixture"), fixture);
    std::vector<std::string> args = {"/D=db2", "/T=APP.T%", "/DIR=out", "/TARGET=ORA"};
    if (nonStop) args.push_back("/NSTOP");
    return RunTavro(dir_.path(), args, odbc_.env());
  }

  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_F(SourceFaults, EveryCallAndFetchFailingInTurn) {
  const std::vector<std::string> lines = Lines(kFixture);
  const std::vector<Block> blocks = Blocks(lines);

  RunResult clean = Run(kFixture, false);
  ASSERT_EQ(0, clean.status) << clean.out;
  const std::map<std::string, std::string> want = FilesUnder(dir_.File("out"));
  const std::vector<std::string> calls = Lines(ReadFile(dir_.File("calls.log")));
  // The statement each table's rows are read from: the last one run for it.
  std::vector<std::string> fetched(kTables.size());
  for (const std::string& call : calls) {
    if (TableOfStatement(call) >= 0) fetched[TableOfStatement(call)] = call;
  }
  for (size_t t = 0; t < kTables.size(); ++t) {
    ASSERT_TRUE(TableReportedOk(TableBlock(clean.out, kTables[t]))) << clean.out;
    ASSERT_FALSE(fetched[t].empty()) << clean.out;
  }
  const std::set<std::string> called(calls.begin(), calls.end());

  int runs = 0;
  for (const Block& block : blocks) {
    if (!called.count(block.key)) continue;
    std::vector<std::string> failures = {"fail execute HY000 injected failure"};
    // A catalog the source lacks (or the user may not read) answers with class 42; a lost
    // connection with class 08.
    const int catalogTable = TableOfCatalogCall(block.key);
    if (block.key.rfind("catalog ", 0) == 0) failures.push_back("fail execute 42S02 injected failure");
    if (catalogTable >= 0) {
      failures.push_back("fail execute 08S01 injected failure");
      if (block.hasColumns) failures.push_back("fail fetch row=1 08S01 injected failure");
    }
    for (int row = 1; block.hasColumns && row <= block.rows + 1; ++row) {
      failures.push_back("fail fetch row=" + std::to_string(row) + " HY000 injected failure");
    }
    // A key query that failed (the connection lost after the rows were read) fails its table.
    const int keyTable = TableOfKeyCall(block.key);
    const int table = catalogTable >= 0 ? catalogTable : TableOfStatement(block.key);
    const bool list = block.key.rfind("catalog SQLTables(", 0) == 0;
    for (const std::string& failure : failures) {
      std::vector<std::string> changed = lines;
      changed.insert(changed.begin() + static_cast<long>(block.end), failure);
      std::string fixture;
      for (const std::string& line : changed) fixture += line + "\n";
      const bool execute = failure.rfind("fail execute", 0) == 0;
      for (bool nonStop : {false, true}) {
        SCOPED_TRACE(block.key + ": " + failure + (nonStop ? " with /NSTOP" : ""));
        RunResult r = Run(fixture, nonStop);
        ++runs;
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_TRUE(r.out.find("\nDisconnected from db2.\n") != std::string::npos) << r.out;
        const std::map<std::string, std::string> got = FilesUnder(dir_.File("out"));

        if (list) {
          // No table list: nothing is exported and the run fails.
          EXPECT_EQ(255, r.status) << r.out;
          EXPECT_TRUE(r.out.find("Executing query") == std::string::npos) << r.out;
          EXPECT_TRUE(r.out.find("\nError: injected failure\n") != std::string::npos) << r.out;
          continue;
        }
        std::string failedBlock = table >= 0 ? TableBlock(r.out, kTables[table]) : "";
        bool tableFailed = table >= 0 && failedBlock.find("Failed") != std::string::npos;
        const bool missing = failure.find(" 42S02 ") != std::string::npos;
        const bool lost = failure.find(" 08S01 ") != std::string::npos;
        if (catalogTable >= 0) {
          EXPECT_EQ(lost || (keyTable >= 0 && !missing), tableFailed) << r.out;
        } else if (table >= 0 && (block.key == fetched[table] || execute)) {
          EXPECT_TRUE(tableFailed) << r.out;
        }
        if (tableFailed) {
          EXPECT_TRUE(failedBlock.find("\nError: ") != std::string::npos &&
                      failedBlock.find("injected failure\n") != std::string::npos)
              << r.out;
          const bool last = table + 1 == static_cast<int>(kTables.size());
          if (!nonStop) {
            EXPECT_EQ(255, r.status) << r.out;
            for (size_t t = table + 1; t < kTables.size(); ++t) {
              EXPECT_TRUE(TableBlock(r.out, kTables[t]).empty()) << r.out;
            }
          } else {
            // A failed query ends the table; failed rows still get its scripts, and the
            // run's status then comes from the last table's last step.
            EXPECT_EQ(execute && last ? 255 : 1, r.status) << r.out;
            for (const std::string& t : kTables) EXPECT_FALSE(TableBlock(r.out, t).empty()) << r.out;
          }
        } else {
          // Missing catalog information never fails a table.
          EXPECT_EQ(0, r.status) << r.out;
          for (const std::string& t : kTables) EXPECT_TRUE(TableReportedOk(TableBlock(r.out, t))) << r.out;
        }

        // Every table reported Ok has all its files: the data and LOB files whole, each
        // script present and ending as a complete one does. A table that failed has none.
        for (const auto& [name, bytes] : got) {
          EXPECT_EQ(std::string::npos, name.find(".tavro-part-")) << name;
          std::string file = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
          for (size_t t = 0; t < kTables.size(); ++t) {
            if (file.rfind(kBases[t] + ".", 0) != 0 && file.rfind(kBases[t] + "_", 0) != 0) continue;
            EXPECT_TRUE(TableReportedOk(TableBlock(r.out, kTables[t]))) << name << " of a failed table\n" << r.out;
          }
        }
        for (size_t t = 0; t < kTables.size(); ++t) {
          if (!TableReportedOk(TableBlock(r.out, kTables[t]))) continue;
          for (const auto& [name, bytes] : want) {
            std::string file = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
            if (file.rfind(kBases[t] + ".", 0) != 0 && file.rfind(kBases[t] + "_", 0) != 0) continue;
            auto it = got.find(name);
            if (it == got.end()) {
              ADD_FAILURE() << name << " is missing\n" << r.out;
            } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sql") == 0 &&
                       name.find("_") != std::string::npos && file != kBases[t] + ".sql") {
              EXPECT_EQ(LastLine(bytes), LastLine(it->second)) << name;
            } else {
              EXPECT_EQ(bytes, it->second) << name;
            }
          }
        }
        if (HasFailure()) return;
      }
    }
  }
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace tavro::test
