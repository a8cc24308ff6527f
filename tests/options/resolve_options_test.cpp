// Option resolution: every option field from the command line, the settings file and the
// initial values, in the order of precedence and with the rules of each field.
#include "options/resolve_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tavro {
namespace {

using Fields = std::map<std::string, std::string>;

// Gives the words the expected tables spell, since std::to_string of a bool would give 1 or 0.
std::string Flag(bool b) { return b ? "true" : "false"; }
// A zero character is shown as NUL because std::string(1, '\0') is a text of length one, which no
// expected value written as a plain literal could equal: the literal ends at its first zero.
std::string Char(char c) { return c == '\0' ? "NUL" : std::string(1, c); }

// The resolved fields as texts, by field name.
Fields Describe(const RunOptions& o) {
  // Turns every field into text so that one map type can hold the expectations of all cases.
  // Target and format appear as their numbers, so an unset target reads "-1". The last two fields
  // can be absent: they read "null" then and stand in brackets otherwise, which keeps an empty
  // list file name, "[]", apart from none at all. The keys must match the field names used in the
  // case tables.
  return {
      {"dataSource", o.dataSource},
      {"userName", o.userName},
      {"password", o.password},
      {"outDir", o.outDir},
      {"lobDir", o.lobDir},
      {"outSchemaName", o.outSchemaName},
      {"outTableName", o.outTableName},
      {"outFilesName", o.outFilesName},
      {"target", std::to_string(o.target)},
      {"targetName", o.targetName},
      {"outFormat", std::to_string(o.outFormat)},
      {"columnDelimiter", Char(o.columnDelimiter)},
      {"decimalPoint", Char(o.decimalPoint)},
      {"statementDelimiter", Char(o.statementDelimiter)},
      {"statementTerminator", o.statementTerminator},
      {"prefetchRows", std::to_string(o.prefetchRows)},
      {"startRow", std::to_string(o.startRow)},
      {"rowCount", std::to_string(o.rowCount)},
      {"insertCommitCount", std::to_string(o.insertCommitCount)},
      {"emptySchema", Flag(o.emptySchema)},
      {"nonStop", Flag(o.nonStop)},
      {"ddlOnly", Flag(o.ddlOnly)},
      {"trace", Flag(o.trace)},
      {"lobsInFile", Flag(o.lobsInFile)},
      {"placeLobsToEnd", Flag(o.placeLobsToEnd)},
      {"db2ShortTimestamp", Flag(o.db2ShortTimestamp)},
      {"mssqlShortDatetime", Flag(o.mssqlShortDatetime)},
      {"sqlplusExitCmd", Flag(o.sqlplusExitCmd)},
      {"oneFileForDdl", Flag(o.oneFileForDdl)},
      {"useConstraintNames", Flag(o.useConstraintNames)},
      {"odbcFloatConversion", Flag(o.odbcFloatConversion)},
      {"clobConversionType", o.clobConversionType},
      {"logName", o.logName},
      {"listFileName", o.listFileName ? "[" + *o.listFileName + "]" : "null"},
      {"selectStatement", o.selectStatement ? "[" + *o.selectStatement + "]" : "null"},
  };
}

// Gives each test a temporary directory of its own for tavro.ini and for a log. The cases of one
// test share that directory, and Resolve rewrites the settings file for each of them.
class ResolveOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tavro_resolve_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    // Set only once the directory exists. If mkdtemp fails, dir_ stays empty and the rm command in
    // TearDown has no operand, so it removes nothing.
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // Resolves the arguments against a tavro.ini holding iniText; the log of an error would
  // go to the directory itself.
  int Resolve(const std::vector<std::string>& args, const std::string& iniText, RunOptions& o) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Settings is built on it. Opening truncates, so no key of the previous case
    // remains, and binary mode keeps the bytes as the case spells them.
    std::ofstream(dir_ + "/tavro.ini", std::ios::binary) << iniText;
    // The first entry stands for the program name, as in main. The others point into the strings
    // of args, which the caller keeps alive for the whole call.
    std::vector<const char*> argv{"tavro"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // Built after the last push_back, because a growing vector could move its storage and leave
    // the pointer from data() dangling.
    CmdLine cmdLine(static_cast<int>(argv.size()), argv.data(), "/OPT", kOptionNames);
    Settings settings(dir_ + "/tavro.ini");
    // Counts the program name too: the arguments /D=x and /T=t give 3.
    o.argCount = static_cast<int>(argv.size());
    // This value does not survive a successful run: the first case of the fields test expects an
    // empty outDir, so ResolveOptions sets the field even when neither option nor key names a
    // directory.
    o.outDir = dir_ + "/";  // where an error's log would go
    Console console(o);
    // The result is kept in a variable so that the log can be closed before returning. It is 0
    // when the options resolve and -1 when a value is refused.
    int rc = ResolveOptions(cmdLine, settings, o, console);
    console.CloseLog();
    return rc;
  }
  std::string dir_;
};

// Resolves each case from a fresh RunOptions and compares the fields the case names. Fields it
// leaves out are not checked, so a new rule needs its field listed in want.
TEST_F(ResolveOptionsTest, FieldsFromOptionsSettingsAndDefaults) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    Fields want;
  };
  const std::vector<Case> cases = {
      // Initial values.
      {{"/D=x", "/T=t"},
       "",
       {{"dataSource", "x"}, {"userName", ""}, {"password", ""}, {"outDir", ""}, {"lobDir", "lobs\\"},
        {"target", "-1"}, {"targetName", ""}, {"outFormat", "0"}, {"columnDelimiter", ","},
        {"decimalPoint", "NUL"}, {"statementDelimiter", ";"}, {"statementTerminator", ";"},
        {"prefetchRows", "1000"}, {"startRow", "1"}, {"rowCount", "-1"}, {"insertCommitCount", "0"},
        {"emptySchema", "false"}, {"nonStop", "false"}, {"ddlOnly", "false"}, {"trace", "false"},
        {"lobsInFile", "false"}, {"placeLobsToEnd", "true"}, {"db2ShortTimestamp", "false"},
        {"mssqlShortDatetime", "false"}, {"sqlplusExitCmd", "true"}, {"oneFileForDdl", "true"},
        {"useConstraintNames", "false"}, {"odbcFloatConversion", "true"}, {"clobConversionType", ""},
        {"logName", "tavro.log"}, {"listFileName", "null"}}},
      // The command line wins over the settings file, which wins over the initial value.
      {{"/D=cmd", "/T=t", "/U=cu", "/DIR=out", "/OSN=S1"},
       "[common]\ndsn=ini\nuser=iu\npwd=ip\ndir=idir\\\nlobdir=ilob\n[ddl]\noutschema=S2\n",
       {{"dataSource", "cmd"}, {"userName", "cu"}, {"password", "ip"}, {"outDir", "out\\"},
        {"lobDir", "ilob\\"}, {"outSchemaName", "S1"}}},
      {{"/T=t"},
       "[common]\ndsn=ini\ndir=idir\\\n",
       {{"dataSource", "ini"}, {"outDir", "idir\\"}, {"lobDir", "idir\\lobs\\"}}},
      // A directory written with "/" alone gets "/" as its separator, so paths show one kind.
      {{"/D=x", "/T=t", "/DIR=new/sub/dir"}, "", {{"outDir", "new/sub/dir/"}, {"lobDir", "new/sub/dir/lobs/"}}},
      {{"/D=x", "/T=t", "/DIR=out/", "/LOBDIR=out/lobs"}, "", {{"outDir", "out/"}, {"lobDir", "out/lobs/"}}},
      {{"/D=x", "/T=t"}, "[common]\ndir=/data/out\n", {{"outDir", "/data/out/"}, {"lobDir", "/data/out/lobs/"}}},
      {{"/D=x", "/T=t", "/DIR=C:\\out", "/OTN=o", "/OFN=f"},
       "",
       {{"outDir", "C:\\out\\"}, {"lobDir", "C:\\out\\lobs\\"}, {"outTableName", "o"}, {"outFilesName", "f"}}},
      // Targets and the formats they imply.
      {{"/D=x", "/T=t", "/TARGET=ora"}, "",
       {{"target", "1"}, {"targetName", "Oracle"}, {"db2ShortTimestamp", "true"}, {"mssqlShortDatetime", "true"}}},
      {{"/D=x", "/T=t", "/TARGET=db2"}, "", {{"target", "0"}, {"targetName", "IBM DB2"}, {"outFormat", "0"}}},
      {{"/D=x", "/T=t", "/TARGET=MSSQL"}, "",
       {{"target", "2"}, {"targetName", "Microsoft SQL Server"}, {"outFormat", "2"}, {"columnDelimiter", "\t"},
        {"lobsInFile", "true"}}},
      {{"/D=x", "/T=t", "/TARGET=MSSQL", "/OF=CSV"}, "", {{"outFormat", "0"}, {"columnDelimiter", ","}}},
      {{"/D=x", "/T=t", "/TARGET=mysql"}, "",
       {{"target", "4"}, {"targetName", "MySQL"}, {"outFormat", "2"}, {"lobsInFile", "true"}}},
      {{"/D=x", "/T=t"}, "[common]\ntarget=Sybase\noutformat=ins\n",
       {{"target", "5"}, {"outFormat", "4"}, {"columnDelimiter", ","}, {"statementTerminator", "\nGO"},
        {"lobsInFile", "true"}}},
      {{"/D=x", "/T=t", "/TARGET=Sybase", "/STDEL=0x2F"}, "",
       {{"statementDelimiter", "/"}, {"statementTerminator", "\n/"}}},
      {{"/D=x", "/T=t", "/STDEL=0x2F"}, "", {{"statementTerminator", "/"}}},
      {{"/D=x", "/T=t"}, "[ddl]\nstatement_delimiter=@\n", {{"statementTerminator", "@"}}},
      // Column delimiter by format.
      {{"/D=x", "/T=t", "/OF=CSV", "/CDEL=0x7C"}, "", {{"columnDelimiter", "|"}}},
      {{"/D=x", "/T=t"}, "[data]\ncolumn_delimiter=;\n", {{"columnDelimiter", ";"}}},
      {{"/D=x", "/T=t", "/OF=FIX", "/CDEL=0x7C"}, "", {{"outFormat", "1"}, {"columnDelimiter", " "}}},
      {{"/D=x", "/T=t", "/OF=auto"}, "", {{"outFormat", "3"}, {"columnDelimiter", " "}}},
      {{"/D=x", "/T=t", "/OF=tab"}, "", {{"outFormat", "2"}, {"columnDelimiter", "\t"}}},
      {{"/D=x", "/T=t", "/OF=csv"}, "[common]\noutformat=xml\n", {{"outFormat", "0"}}},
      // Given without a value, an option keeps its default.
      {{"/D=x", "/T=t", "/TARGET", "/OF", "/CDEL", "/R", "/SROW"}, "",
       {{"target", "-1"}, {"outFormat", "0"}, {"columnDelimiter", ","}, {"prefetchRows", "1000"}, {"startRow", "1"}}},
      {{"/D=x", "/T=t", "/DECPT=,"}, "", {{"decimalPoint", ","}}},
      // Numbers read with "%ld": a text that does not parse keeps the value.
      {{"/D=x", "/T=t", "/R=500", "/SROW=10", "/CNROWS=20"}, "",
       {{"prefetchRows", "500"}, {"startRow", "10"}, {"rowCount", "20"}}},
      {{"/D=x", "/T=t"}, "[common]\nprefetchrows=1234567890123\n[ddl]\ninsert_commit_count=50\n",
       {{"prefetchRows", "123456789"}, {"insertCommitCount", "50"}}},
      // YES/NO keys and flags.
      {{"/D=x", "/T=t", "/EMPS", "/NSTOP", "/DDL", "/TRACE", "/LOBIN"}, "",
       {{"emptySchema", "true"}, {"nonStop", "true"}, {"ddlOnly", "true"}, {"trace", "true"}, {"lobsInFile", "true"}}},
      {{"/D=x", "/T=t"},
       "[ddl]\nempty_schema=Yes\nuse_constraint_names=yes\nonefile_for_ddl=No\n[common]\nnonstop=YESTERDAY\n"
       "[data]\nodbc_float_conversion=none\nlobs_infile=YES\nplace_lobs_to_end=NO\nclob_conversion_type=clob\n"
       "[oracle]\nsqlplus_exit_cmd=no\n[db2]\nshort_timestamp=yes\n[mssql]\nshort_datetime=y\n",
       {{"emptySchema", "true"}, {"useConstraintNames", "true"}, {"oneFileForDdl", "false"}, {"nonStop", "true"},
        {"odbcFloatConversion", "false"}, {"lobsInFile", "true"}, {"placeLobsToEnd", "false"},
        {"clobConversionType", "CLOB"}, {"sqlplusExitCmd", "false"}, {"db2ShortTimestamp", "true"},
        {"mssqlShortDatetime", "false"}}},
      {{"/D=x", "/T=t", "/TARGET=ORA"}, "[db2]\nshort_timestamp=NO\n[mssql]\nshort_datetime=auto\n",
       {{"db2ShortTimestamp", "false"}, {"mssqlShortDatetime", "false"}}},
      {{"/D=x", "/T=t", "/TARGET=ORA"}, "[db2]\nshort_timestamp=maybe\n", {{"db2ShortTimestamp", "true"}}},
      // List file and log name.
      {{"/D=x", "/T=t", "/TABLST", "/LOG"}, "", {{"listFileName", "[]"}, {"logName", "tavro.log"}}},
      {{"/D=x", "/T=t", "/TABLST=my.lst", "/LOG=job.log"}, "", {{"listFileName", "[my.lst]"}, {"logName", "job.log"}}},
      // An empty /D is not an error here.
      {{"/D", "/T=t"}, "[common]\ndsn=ini\n", {{"dataSource", ""}}},
  };
  for (const Case& c : cases) {
    // The arguments joined by blanks, to tell in a failure message which row of the table it comes
    // from.
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    // A new object per case, so that the initial values apply again and nothing resolved for the
    // previous row carries over.
    RunOptions o;
    // Stops the test at the first case that does not resolve, because its fields would say nothing
    // about the rules.
    ASSERT_EQ(0, Resolve(c.args, c.ini, o)) << label;
    Fields got = Describe(o);
    for (const auto& [field, want] : c.want) {
      // Catches a misspelled field name in the table. Without it, got[field] would insert an empty
      // text, and an expected value of "" would match it.
      ASSERT_TRUE(got.count(field)) << field;
      EXPECT_EQ(want, got[field]) << label << "| ini: " << c.ini << "| field " << field;
    }
  }
}

// A value the run could not use as given is refused, naming the option or key, the value
// and what it accepts; a key is not checked when its option wins over it.
TEST_F(ResolveOptionsTest, ValuesTheRunCannotUseAreRefused) {
  // The error is the message without its "Error: " prefix and line breaks, which the loop adds.
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::string error;  // "" when the run resolves
  };
  // The endings of the messages, shared by the option and the settings key of the same field, so
  // both must describe the accepted values in the same words.
  const std::string targets = "one of DB2, ORA, Oracle, MSSQL, Sybase, MySQL, PG or PostgreSQL (in any case).";
  const std::string formats = "one of CSV, FIX, TAB, AUTO or INS (in any case).";
  const std::string chars = "one character, or 0x followed by one or two hexadecimal digits.";
  // The character rules here are stricter than ParseCharOption, which reads 0x as the character 0
  // and takes the first character of a longer text; as options or keys, such texts are refused.
  // Numbers are checked at their edges: /SROW accepts 1 but not 0, /CNROWS accepts 0, and twenty
  // nines exceed a signed 64-bit number. A value with leading blanks is reported without them, so
  // "  7x" appears as 7x.
  const std::vector<Case> cases = {
      {{"/TARGET=Postgres"}, "", "Parameter /TARGET=Postgres is not valid: the value must be " + targets},
      {{"/TARGET=oracle8"}, "", "Parameter /TARGET=oracle8 is not valid: the value must be " + targets},
      {{"/TARGET=MariaDB"}, "", "Parameter /TARGET=MariaDB is not valid: the value must be " + targets},
      {{"/OF=JSON"}, "", "Parameter /OF=JSON is not valid: the value must be " + formats},
      {{"/OF=INSERT"}, "", "Parameter /OF=INSERT is not valid: the value must be " + formats},
      {{"/CNROWS=abc"}, "", "Parameter /CNROWS=abc is not valid: the value must be a whole number, 0 or more."},
      {{"/SROW=-5"}, "", "Parameter /SROW=-5 is not valid: the value must be a whole number, 1 or more."},
      {{"/SROW=0"}, "", "Parameter /SROW=0 is not valid: the value must be a whole number, 1 or more."},
      {{"/SROW=  7x"}, "", "Parameter /SROW=7x is not valid: the value must be a whole number, 1 or more."},
      {{"/R=many"}, "", "Parameter /R=many is not valid: the value must be a whole number, 0 or more."},
      {{"/R=99999999999999999999"}, "", "Parameter /R=99999999999999999999 is not valid: the value must be a whole number, 0 or more."},
      {{"/CDEL=;;"}, "", "Parameter /CDEL=;; is not valid: the value must be " + chars},
      {{"/DECPT=0x"}, "", "Parameter /DECPT=0x is not valid: the value must be " + chars},
      {{"/STDEL=0x123"}, "", "Parameter /STDEL=0x123 is not valid: the value must be " + chars},
      {{}, "[common]\ntarget=Orac\n", "Setting [common] target=Orac in tavro.ini is not valid: the value must be " + targets},
      {{}, "[common]\noutformat=json\n", "Setting [common] outformat=json in tavro.ini is not valid: the value must be " + formats},
      {{}, "[data]\ncolumn_delimiter=;;\n", "Setting [data] column_delimiter=;; in tavro.ini is not valid: the value must be " + chars},
      {{}, "[common]\nprefetchrows=-1\n", "Setting [common] prefetchrows=-1 in tavro.ini is not valid: the value must be a whole number, 0 or more."},
      {{}, "[ddl]\ninsert_commit_count=ten\n", "Setting [ddl] insert_commit_count=ten in tavro.ini is not valid: the value must be a whole number, 0 or more."},
      {{}, "[data]\nnonfinite=zero\n", "Setting [data] nonfinite=zero in tavro.ini is not valid: the value must be fail or null (in any case)."},
      {{}, "[data]\nnonfinite=NULL\n", ""},
      // The option wins, so the key it overrides is never used and not checked.
      {{"/TARGET=ORA"}, "[common]\ntarget=Orac\n", ""},
      {{"/CNROWS=0", "/SROW=1", "/CDEL=0x09", "/DECPT=,", "/R=1"}, "[ddl]\ninsert_commit_count=0\n", ""},
  };
  for (const Case& c : cases) {
    // Source and table come first in every case, so that a row needs to hold only the value under
    // test.
    std::vector<std::string> args = {"/D=x", "/T=t"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions o;
    // Started before Resolve builds its Console and ended after the log is closed, so the capture
    // holds everything the run prints.
    testing::internal::CaptureStdout();
    int rc = Resolve(args, c.ini, o);
    std::string out = testing::internal::GetCapturedStdout();
    if (c.error.empty()) {
      EXPECT_EQ(0, rc) << out;
    } else {
      EXPECT_EQ(-1, rc) << c.error;
      // Compares the whole output, not a part of it, so a second message or an extra line fails
      // the case too. The checks in this loop do not stop the test, and the remaining rows still
      // run.
      EXPECT_EQ("\n\nError: " + c.error + "\n", out);
    }
  }
}

// The password: /P=value, then TAVRO_PASSWORD, then [common] pwd (only without /P); /P
// without a value and without a terminal leaves it to the data source.
TEST_F(ResolveOptionsTest, PasswordFromOptionEnvironmentOrSettings) {
  // An env of nullptr and one of "" are different inputs: the first removes the variable, the
  // second sets it to an empty text.
  struct Case {
    std::vector<std::string> args;
    const char* env;  // TAVRO_PASSWORD, nullptr: unset
    std::string ini;
    std::string password;
  };
  // A variable set to an empty text counts as not given: the third row falls through to pwd and
  // yields ini. The sixth row has the same pwd but yields an empty password, because /P is present
  // and rules the key out.
  const std::vector<Case> cases = {
      {{"/P=cmd"}, "env", "[common]\npwd=ini\n", "cmd"},
      {{}, "env", "[common]\npwd=ini\n", "env"},
      {{}, "", "[common]\npwd=ini\n", "ini"},
      {{}, nullptr, "[common]\npwd=ini\n", "ini"},
      {{"/P"}, "env", "[common]\npwd=ini\n", "env"},
      {{"/P"}, nullptr, "[common]\npwd=ini\n", ""},
      {{}, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    if (c.env != nullptr) {
      // The last argument makes setenv replace a value left by the previous case.
      setenv("TAVRO_PASSWORD", c.env, 1);
    } else {
      // Needed even for the first such row, since an earlier case or the environment of the test
      // run may have set the variable.
      unsetenv("TAVRO_PASSWORD");
    }
    std::vector<std::string> args = {"/D=x", "/T=t"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions o;
    ASSERT_EQ(0, Resolve(args, c.ini, o));
    EXPECT_EQ(c.password, o.password) << (c.env != nullptr ? c.env : "(unset)") << " " << c.ini;
  }
  // The environment belongs to the whole process. A value left here would win over the pwd key in
  // tests that run later, such as the one expecting the password ip.
  unsetenv("TAVRO_PASSWORD");
}

}  // namespace
}  // namespace tavro
