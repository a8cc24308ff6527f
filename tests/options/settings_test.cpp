/*
 * Checks how Settings looks up keys in an ini file and how ParseCharOption turns a text into one
 * character. The file tests write their bytes through WriteIni into a temporary directory, build a
 * Settings on the returned path and compare what its read methods give. ParseCharOption needs no
 * file.
 */
#include "options/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tavro {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tavro_ini_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  // The settings path is written the system's way, with a backslash before the file name.
  std::string WriteIni(const std::string& bytes) {
    std::ofstream(dir_ + "/tavro.ini", std::ios::binary) << bytes;
    return dir_ + "\\tavro.ini";
  }
  std::string dir_;
};

TEST_F(SettingsTest, PrivateProfileSemantics) {
  Settings s(WriteIni(
      "; comment\r\n"
      "[Common]\r\n"
      "DSN = my dsn \r\n"
      "user=\"quoted\"\r\n"
      "garbage line without equals\n"
      "=novalue\n"
      "[data]\n"
      "column_delimiter=0x7C\n"
      "[common]\n"
      "dsn=second section is not used\n"
      "[ddl\n"
      "broken=1\n"
      "[db2]\n"
      "bin=C:\\sqllib\\bin\n"
      "tablespace=" + std::string(400, 't') + "\n"
      "[oracle]\nbin=/opt/oracle/bin\\\n"));
  EXPECT_EQ("my dsn", s.Read("common", "dsn"));
  EXPECT_EQ("quoted", s.Read("COMMON", "User"));
  EXPECT_EQ("", s.Read("common", "pwd"));
  EXPECT_EQ("", s.Read("nosection", "dsn"));
  EXPECT_EQ("0x7C", s.Read("data", "column_delimiter"));
  // The 400 characters written above come back cut to 258.
  EXPECT_EQ(258u, s.Read("db2", "tablespace").size());
  EXPECT_EQ("C:\\sqllib\\bin\\", s.ReadBinDir("db2"));
  // The value already ends in a backslash, so none is added.
  EXPECT_EQ("/opt/oracle/bin\\", s.ReadBinDir("oracle"));
  EXPECT_EQ("", s.ReadBinDir("mysql"));
}

TEST_F(SettingsTest, YesNoAuto) {
  struct Case { const char* value; short want; };
  // Matched by the beginning in any case: 0 is yes, 1 no, 2 auto, and -1 everything else.
  const Case cases[] = {
      {"YES", 0}, {"Yes", 0}, {"YESTERDAY", 0}, {"y", -1}, {"no", 1}, {"None", 1},
      {"auto", 2}, {"AUTOMATIC", 2}, {"", -1}, {"maybe", -1},
  };
  for (const Case& c : cases) {
    Settings s(WriteIni(std::string("[ddl]\nkey=") + c.value + "\n"));
    EXPECT_EQ(c.want, s.ReadYesNoAuto("ddl", "key")) << "value: " << c.value;
  }
}

TEST_F(SettingsTest, MissingOrBinaryFileReadsEmpty) {
  Settings missing(dir_ + "\\none.ini");
  EXPECT_EQ("", missing.Read("common", "dsn"));
  // The length is explicit because the text holds zero bytes; 19 reaches the b after the second
  // one.
  Settings binary(WriteIni(std::string("\0\xff\n[common]\ndsn=a\0b\n", 19)));
  EXPECT_EQ("a", binary.Read("common", "dsn"));
}

TEST(ParseCharOptionTest, Cases) {
  struct Case { const char* text; char want; };
  // Hexadecimal values keep their low byte: 0x17C gives 0x7C, a bar. Without a digit after 0x, the
  // first character counts.
  const Case cases[] = {
      {"0x09", '\t'}, {"0x7C", '|'}, {"0X2f", '/'}, {";", ';'}, {"0", '0'}, {"abc", 'a'}, {"0x17C", '|'},
      {"0x 41", 'A'}, {"0x-1", '\xFF'}, {"0x", '0'}, {"0xg", '0'}, {"x7C", 'x'},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, ParseCharOption(c.text)) << "text: " << c.text;
}

}  // namespace
}  // namespace tavro
