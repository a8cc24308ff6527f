// View definition scripts from DB2, Oracle and SQL Server sources played by the scripted
// driver (fixtures in tests/tables/fixtures/views_*.fixture): the query sent for each
// template, the file names and bytes, the cut of long definitions, and the failures that
// end a template but never the run. Sources without a view query are covered by the table
// loop tests (SQLite3 reports "Ok (0 views)").
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/harness.h"
#include "tables/tables_helpers.h"

namespace tavro::test {
namespace {

class ViewScripts : public ::testing::Test {
 protected:
  ViewScripts() : config_(configDir_.path()) {
    for (const char* kind : {"db2", "oracle", "mssql"}) {
      config_.AddTestDsn(std::string("views_") + kind,
                         std::string(TABLES_FIXTURES "/views_") + kind + ".fixture");
    }
  }

  RunResult Run(std::vector<std::string> args) { return RunTavro(cwd_.path(), args, config_.env()); }
  std::string Script(const std::string& name) {
    return WithoutTimestamp(ReadFile(cwd_.File(name)), "-- ");
  }
  static std::string Expected(const std::string& body) {
    return "-- View definition script\n-- Tavro Pro 2.9.2\n-- Timestamp: T\n\n" + body;
  }

  TempDir configDir_;
  OdbcConfig config_;
  TempDir cwd_;
};

// On a full disk a view script never appears cut short: the template fails, the scripts
// written before stay whole, and nothing is left aside.
TEST_F(ViewScripts, AViewScriptThatCannotBeWrittenWholeIsNotLeft) {
  const std::vector<std::string> args = {"/D=views_db2", "/V=hr.v_len*", "/DIR=out"};
  ASSERT_EQ(0, Run(args).status);
  std::map<std::string, std::string> want;
  for (const std::string& name : ListDir(cwd_.File("out"))) {
    if (name.rfind("hr_v_len", 0) == 0) want[name] = WithoutTimestamp(ReadFile(cwd_.File("out/" + name)), "-- ");
  }
  ASSERT_EQ(4u, want.size());
  // The first write to a view script that fails: the log's writes come before and between.
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 200) << "no write to a view script";
    std::filesystem::remove_all(cwd_.File("out"));
    std::filesystem::remove(cwd_.File("fired"));
    KeyValues env = FullDiskEnv(config_.env(), FAIL_NTH_LIBRARY, cwd_.File("out"), n);
    env.push_back({"TAVRO_FAIL_REPORT", cwd_.File("fired")});
    RunResult r = RunTavro(cwd_.path(), args, env);
    const std::string fired = test::FileExists(cwd_.File("fired")) ? ReadFile(cwd_.File("fired")) : "";
    if (fired.find("hr_v_len") == std::string::npos) continue;
    EXPECT_NE(std::string::npos, r.out.find("Error: Writing view file\nOS Error: No space left on device\n")) << r.out;
    size_t whole = 0;
    for (const std::string& name : ListDir(cwd_.File("out"))) {
      EXPECT_EQ(std::string::npos, name.find(".tavro-part-")) << name;
      if (!want.count(name)) continue;
      EXPECT_EQ(want[name], WithoutTimestamp(ReadFile(cwd_.File("out/" + name)), "-- ")) << name;
      ++whole;
    }
    EXPECT_LT(whole, want.size()) << r.out;
    break;
  }
}

TEST_F(ViewScripts, Db2WritesOneScriptPerViewAndGoesOnAfterAFailedTemplate) {
  RunResult r = Run({"/D=views_db2", "/V=V_EMP,hr.v_len*, O'B*,bad*,half*"});
  EXPECT_EQ(0, r.status) << r.out;
  const char* const kProgress[] = {
      "\nExtracting of view definitions (template V_EMP)...Ok (1 views)\n",
      // The NULL definition is counted but gets no file.
      "\nExtracting of view definitions (template hr.v_len%)...Ok (5 views)\n",
      "\nExtracting of view definitions (template O'B%)...Ok (1 views)\n",
      "\nExtracting of view definitions (template bad%)...Failed\n\nError: SQL0551N  \"TAVRO\" "
      "does not have the required authorization or privilege.\n",
      "\nExtracting of view definitions (template half%)...Failed\n\nError: SQL30081N  A "
      "communication error has been detected.\n",
  };
  size_t from = 0;
  for (const char* p : kProgress) {
    size_t at = r.out.find(p, from);
    EXPECT_NE(std::string::npos, at) << p << "\n" << r.out;
    if (at != std::string::npos) from = at;
  }
  EXPECT_TRUE(Contains(r.out, "\nDisconnected from views_db2.\nLog saved in tavro.log\n")) << r.out;

  // Owner lower-cased and trimmed of its blanks; DB2 keeps the whole statement.
  EXPECT_EQ(Expected("CREATE VIEW HR.V_EMP AS SELECT * FROM HR.EMP;"), Script("hr_v_emp.sql"));
  EXPECT_EQ(Expected("CREATE VIEW SCOTT.\"O'BRIEN_V\" AS SELECT 1 FROM SYSIBM.SYSDUMMY1;"),
            Script("scott_o'brien_v.sql"));
  // A definition longer than 3998 characters is cut there.
  struct Len {
    const char* file;
    std::string text;
  };
  const Len lengths[] = {
      {"hr_v_len1.sql", std::string(3996, 'a') + "Z"},
      {"hr_v_len2.sql", std::string(3997, 'a') + "Z"},
      {"hr_v_len3.sql", std::string(3998, 'a')},
      {"hr_v_len4.sql", std::string(3998, 'a')},
  };
  for (const Len& l : lengths) EXPECT_EQ(Expected(l.text + ";"), Script(l.file)) << l.file;
  // The row before the failed fetch keeps its file.
  EXPECT_EQ(Expected("CREATE VIEW HR.HALF1 AS SELECT 1 FROM SYSIBM.SYSDUMMY1;"), Script("hr_half1.sql"));
  EXPECT_EQ((std::vector<std::string>{"hr_half1.sql", "hr_v_emp.sql", "hr_v_len1.sql", "hr_v_len2.sql",
                                      "hr_v_len3.sql", "hr_v_len4.sql", "scott_o'brien_v.sql",
                                      "tavro.lock", "tavro.log"}),
            ListDir(cwd_.path()));
}

TEST_F(ViewScripts, AFileThatCannotBeCreatedEndsOnlyItsTemplate) {
  std::filesystem::create_directory(cwd_.File("hr_v_emp.sql"));
  RunResult r = Run({"/D=views_db2", "/V=V_EMP,O'B*"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out,
                       "\nExtracting of view definitions (template V_EMP)...Failed\n\nError: Creating "
                       "view file\nOS Error: Is a directory\nhr_v_emp.sql\n\nExtracting of view definitions "
                       "(template O'B%)...Ok (1 views)\n"))
      << r.out;
  EXPECT_TRUE(FileExists(cwd_.File("scott_o'brien_v.sql")));
  EXPECT_TRUE(Contains(r.out, "Log saved in tavro.log\n")) << r.out;
}

TEST_F(ViewScripts, OracleScriptsNameTheViewBeforeItsQuery) {
  std::filesystem::create_directory(cwd_.File("out"));
  RunResult r = Run({"/D=views_oracle", "/V=HR.*", "/DIR=out"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExtracting of view definitions (template HR.%)...Ok (2 views)\n")) << r.out;
  EXPECT_EQ(Expected("CREATE VIEW hr.emp_v AS\nselect empno, ename from hr.emp;"), Script("out/hr_emp_v.sql"));
  EXPECT_EQ(Expected("CREATE VIEW hr.dept_v AS\nselect deptno from hr.dept;"), Script("out/hr_dept_v.sql"));
}

// A name whose lower-case bare form would create another view (mixed case, a semicolon, a
// reserved word) stands in the source's quotes as the catalog wrote it.
TEST_F(ViewScripts, OracleNamesThatNeedQuotesCreateExactlyThatView) {
  std::filesystem::create_directory(cwd_.File("out"));
  RunResult r = Run({"/D=views_oracle", "/V=APP.*", "/DIR=out"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(Expected("CREATE VIEW app.\"Mixed_V\" AS\nselect 1 from dual;"), Script("out/app_mixed_v.sql"));
  EXPECT_EQ(Expected("CREATE VIEW app.\"V; DROP TABLE X\" AS\nselect 2 from dual;"),
            Script("out/app_v; drop table x.sql"));
  EXPECT_EQ(Expected("CREATE VIEW app.\"SELECT\" AS\nselect 3 from dual;"), Script("out/app_select.sql"));
}

TEST_F(ViewScripts, SqlServerNamesStayInTheOutputDirectoryAndSybaseEndsWithGo) {
  struct Case {
    std::vector<std::string> args;
    std::string terminator;
  };
  const Case cases[] = {
      {{"/D=views_mssql", "/V=dbo.*"}, ";"},
      {{"/D=views_mssql", "/V=dbo.*", "/TARGET=Sybase"}, "\nGO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminator);
    RunResult r = Run(c.args);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nExtracting of view definitions (template dbo.%)...Ok (3 views)\n"))
        << r.out;
    EXPECT_EQ(Expected("CREATE VIEW dbo.[Sales View] AS SELECT 1 AS one" + c.terminator),
              Script("dbo_sales view.sql"));
    // Without an owner the name is used as it is, with its slash made harmless.
    EXPECT_EQ(Expected("CREATE VIEW [../Up] AS SELECT 2 AS two" + c.terminator), Script(".._Up.sql"));
    EXPECT_EQ(Expected("CREATE VIEW [a\\b].[C/D] AS SELECT 3 AS three" + c.terminator),
              Script("a_b_c_d.sql"));
    EXPECT_EQ((std::vector<std::string>{".._Up.sql", "a_b_c_d.sql", "dbo_sales view.sql", "tavro.lock",
                                        "tavro.log"}),
              ListDir(cwd_.path()));
  }
}

}  // namespace
}  // namespace tavro::test
