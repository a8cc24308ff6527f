/*
 * Checks option parsing from three sources: text handed straight to ParseText, the joined command
 * line read by Parse, and an options file named by /OPT. Make builds each CmdLine from a list of
 * arguments; a test then parses it and checks the return code, the error text or the values looked
 * up by option name. Options from the line and from the file land in one set of values, so a name
 * given in both counts as a duplicate. The last test covers the unquoting of a single value on its
 * own.
 */
#include "options/cmd_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tavro {
namespace {

// The pointer array dies when this returns, and the argument strings soon after, yet callers run
// Parse later. The tests therefore depend on the CmdLine constructor being finished with argv.
CmdLine Make(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"tavro"};
  // Bind by reference: c_str() of a by-value loop copy would dangle after each round.
  for (const std::string& a : args) argv.push_back(a.c_str());
  return CmdLine(static_cast<int>(argv.size()), argv.data(), "/OPT", kOptionNames);
}

// One input with its expected outcome. The values are checked for failing inputs too, since
// options read before the error keep their values.
struct ParseCase {
  const char* text;
  int rc;
  const char* error;  // expected error when rc is -1
  std::vector<std::pair<const char*, const char*>> values;  // name, value (nullptr: not given)
};

TEST(CmdLineTest, ParseTextGrammar) {
  // Two pairs show how a slash is judged. In "/D=a/U=b" the "/U=" is a known name with its "=", so
  // /D ends at "a"; in "/DIR=out/d/t/u" no "=" follows the letters, so the whole path is the
  // value. A duplicate is reported as typed ("/d") although the value is held under "/D". Empty
  // text succeeds, but text of blanks alone fails.
  const std::vector<ParseCase> cases = {
      {" /d=dsn /u=usr /t=schema1.*", 0, "", {{"/D", "dsn"}, {"/U", "usr"}, {"/T", "schema1.*"}}},
      {" /D =dsn", 0, "", {{"/D", "dsn"}}},
      {" /D= dsn", 0, "", {{"/D", "dsn"}}},
      {" /D=dsn   /U=x", 0, "", {{"/D", "dsn"}, {"/U", "x"}}},
      {" /D=", -1, "Command line parsing error.", {}},
      {" /D= /U=x", -1, "Command line parsing error.", {}},
      {" /NSTOP /DDL", 0, "", {{"/NSTOP", ""}, {"/DDL", ""}}},
      {" /NSTOP x", -1, "Command line parsing error.", {}},
      {" /DDL/NSTOP", -1, "Parameter /DDL/NSTOP is unknown.", {}},
      {" /D=a/U=b", 0, "", {{"/D", "a"}, {"/U", "b"}}},
      // A "/" begins an option after a blank, or where a known option name and its "="
      // (or a switch) follow; any other "/" stays in the value.
      {" /S=select a/b from t", 0, "", {{"/S", "select a/b from t"}}},
      {" /S=select a /b from t", -1, "Parameter /b is unknown.", {{"/S", "select a"}}},
      {" /DIR=new/sub/dir /D=x", 0, "", {{"/DIR", "new/sub/dir"}, {"/D", "x"}}},
      {" /LOBDIR=out/lobs/TF=lists/a.lst", 0, "", {{"/LOBDIR", "out/lobs"}, {"/TF", "lists/a.lst"}}},
      {" /DIR=out/d/t/u", 0, "", {{"/DIR", "out/d/t/u"}}},
      {" /T=a%/NSTOP", 0, "", {{"/T", "a%"}, {"/NSTOP", ""}}},
      {" /T=a/DDL/NSTOP", -1, "Parameter /DDL/NSTOP is unknown.", {{"/T", "a"}}},
      {" /DIR=/data/out", 0, "", {{"/DIR", "/data/out"}}},
      {" /DIR=/d=x", -1, "Command line parsing error.", {}},
      {" /X=1", -1, "Parameter /X is unknown.", {}},
      {" /D=a /d=b", -1, "Parameter is defined more than once - /d.", {{"/D", "a"}}},
      {" D=a", -1, "Command line parsing error.", {}},
      {" /", -1, "Command line parsing error.", {}},
      {"   ", -1, "Command line parsing error.", {}},
      {"", 0, "", {{"/D", nullptr}}},
      // A quoted value keeps slashes and doubled quotes.
      {" /S=\"select \"\"a\"\" from t\"", 0, "", {{"/S", "select \"a\" from t"}}},
      {" /DIR=\"/data/out\" /D=x", 0, "", {{"/DIR", "/data/out"}, {"/D", "x"}}},
      {" /S=\"select a/b from t\"/D=x", 0, "", {{"/S", "select a/b from t"}, {"/D", "x"}}},
      // Unquoted values keep the grammar; a line break stays in the value.
      {" /D=dsn\n/U=x", 0, "", {{"/D", "dsn\n"}, {"/U", "x"}}},
      {" /NSTOP\n/DDL", -1, "Parameter /NSTOP\n/DDL is unknown.", {}},
  };
  for (const ParseCase& c : cases) {
    // A fresh object for each case: options seen in an earlier case would otherwise count as given
    // twice.
    CmdLine cmd = Make({});
    EXPECT_EQ(c.rc, cmd.ParseText(c.text)) << "input: " << c.text;
    if (c.rc != 0) {
      EXPECT_EQ(c.error, cmd.error()) << "input: " << c.text;
    }
    for (const auto& [name, want] : c.values) {
      const std::string* got = cmd.Value(name);
      // A null result means the option was not given; a switch that was given, such as /NSTOP,
      // yields an empty string instead.
      if (want == nullptr) {
        EXPECT_EQ(nullptr, got) << "input: " << c.text << " option " << name;
      } else {
        // Must be an ASSERT, because the next line dereferences the pointer. It ends the whole
        // test, so later cases do not run after it fails.
        ASSERT_NE(nullptr, got) << "input: " << c.text << " option " << name;
        EXPECT_EQ(want, *got) << "input: " << c.text << " option " << name;
      }
    }
  }
}

TEST(CmdLineTest, JoinedLineLimit) {
  // Each argument is joined with a leading blank: 1 + 9 + 1 + 249 = 260 is accepted.
  std::string first = "/D=" + std::string(6, 'd');
  std::string second = "/S=" + std::string(246, 's');
  CmdLine ok = Make({first, second});
  // The joined line is ready before Parse is called.
  EXPECT_EQ(260u, ok.line().size());
  EXPECT_EQ(0, ok.Parse()) << ok.error();

  // One more character makes 261. Construction still goes through, and the error comes from Parse.
  CmdLine tooLong = Make({first, second + "s"});
  EXPECT_EQ(-1, tooLong.Parse());
  EXPECT_EQ("Command line is too long.", tooLong.error());
}

class OptionsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tavro_opt_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  // Returns the path written the system's way: a "/" would end the option value.
  std::string Write(const std::string& name, const std::string& bytes) {
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed to a parser.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return Backslashed(dir_ + "/" + name);
  }
  static std::string Backslashed(std::string path) {
    for (char& c : path) if (c == '/') c = '\\';
    return path;
  }
  std::string dir_;
};

TEST_F(OptionsFileTest, FileFillsTheSameSlots) {
  // The line break after the closing quote is dropped. After an unquoted value it would stay in
  // the value, as the "dsn\n" case above shows.
  std::string path = Write("opt.txt", "/U=scott /S=\"select \"\"a\"\" from t\"\r\n");
  CmdLine cmd = Make({"/D=x", "/OPT=" + path});
  ASSERT_EQ(0, cmd.Parse()) << cmd.error();
  EXPECT_EQ("scott", *cmd.Value("/U"));
  EXPECT_EQ("select \"a\" from t", *cmd.Value("/S"));

  // /D is already set from the command line when the file is read, so the second value is refused,
  // not swapped in.
  std::string twice = Write("twice.txt", "/D=y");
  CmdLine dup = Make({"/D=x", "/OPT=" + twice});
  EXPECT_EQ(-1, dup.Parse());
  EXPECT_EQ("Parameter is defined more than once - /D.", dup.error());
}

TEST_F(OptionsFileTest, LongValuesAndOddFiles) {
  // Far over the 260 characters allowed for the joined command line: that limit does not apply to
  // text from the file.
  std::string longValue(5000, 'q');
  CmdLine big = Make({"/D=x", "/OPT=" + Write("long.txt", "/S=" + longValue)});
  ASSERT_EQ(0, big.Parse()) << big.error();
  EXPECT_EQ(longValue, *big.Value("/S"));

  CmdLine empty = Make({"/D=x", "/OPT=" + Write("empty.txt", "")});
  EXPECT_EQ(0, empty.Parse());

  // Same split as in ParseText: an empty file is accepted, one holding only blanks is an error.
  CmdLine blanks = Make({"/D=x", "/OPT=" + Write("blanks.txt", "    ")});
  EXPECT_EQ(-1, blanks.Parse());
  EXPECT_EQ("Command line parsing error.", blanks.error());

  // The explicit length keeps the NUL byte at the third position; without it the string would stop
  // after two bytes.
  CmdLine binary = Make({"/D=x", "/OPT=" + Write("bin.dat", std::string("\x01\x02\0/T=x", 6))});
  EXPECT_EQ(-1, binary.Parse());

  // The error must show the path as given, with backslashes, not in the form used to open the
  // file.
  std::string none = Backslashed(dir_ + "/none.txt");
  CmdLine missing = Make({"/D=x", "/OPT=" + none});
  EXPECT_EQ(-1, missing.Parse());
  EXPECT_EQ("Cannot open options file - " + none + ".", missing.error());

  // /OPT without "=" leaves the path empty, hence nothing between the dash and the full stop.
  CmdLine flag = Make({"/D=x", "/OPT"});
  EXPECT_EQ(-1, flag.Parse());
  EXPECT_EQ("Cannot open options file - .", flag.error());

  // On Linux a directory can be opened for reading and fails only at the read, so a successful
  // open alone does not prove there is a file.
  CmdLine directory = Make({"/D=x", "/OPT=" + Backslashed(dir_)});
  EXPECT_EQ(-1, directory.Parse());
  EXPECT_EQ("Cannot open options file - " + Backslashed(dir_) + ".", directory.error());
}

TEST(QuoteBufferTest, Unquote) {
  struct Case { const char* in; const char* want; };
  // Quotes count only when the first character after leading blanks is one. Text after the closing
  // quote is dropped, a doubled quote becomes one, and a missing closing quote lets the value run
  // to the end.
  const Case cases[] = {
      {"plain", "plain"},
      {"  \"quoted\" rest", "quoted"},
      {"\"a\"\"b\"", "a\"b"},
      {"\"open", "open"},
      {"x\"y\"", "x\"y\""},
  };
  // One buffer serves all cases, so nothing of an earlier result may show up in a later one.
  QuoteBuffer q;
  for (const Case& c : cases) EXPECT_EQ(c.want, q.Unquote(c.in)) << "input: " << c.in;
}

}  // namespace
}  // namespace tavro
