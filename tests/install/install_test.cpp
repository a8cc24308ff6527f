// Installing Tavro as a user does and running the installed program: the Debian package
// (built with cpack, unpacked into a temporary root), cmake --install into a prefix, and the
// man page, which passes both man page linters and names the options the README names.
#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <set>
#include <string>
#include <vector>

#include "support/harness.h"

namespace tavro::test {
namespace {

const std::string kSourceDir = TAVRO_SOURCE_DIR;
const std::string kBuildDir = TAVRO_BUILD_DIR;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A shell command in cwd; its output is standard output and error together.
RunResult Shell(const std::string& cwd, const std::string& command, const KeyValues& env = {}) {
  return RunProgram("/bin/sh", cwd, {"-c", command}, env, "", 240);
}

// The words before the first "=" or "[" of each option in the text's "/NAME" forms.
std::set<std::string> OptionNames(const std::string& text) {
  static const std::regex option("/([A-Z]+)");
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

// The installed program: the usage text, then a real export from the SQLite3 test source.
void ExpectInstalledProgramRuns(const std::string& exe, const TempDir& dir) {
  static int runs = 0;
  RunResult usage = RunProgram(exe, dir.path(), {});
  EXPECT_EQ(255, usage.status) << usage.out;
  EXPECT_TRUE(Contains(usage.out, "\n\nUsage: tavro /D=DataSourceName [/U=UserName][/P=Password]\n")) << usage.out;

  if (!RealSourcesAvailable()) {
    EXPECT_FALSE(RealSourcesRequired()) << "real test sources required (TAVRO_REQUIRE_SOURCES=1)";
    return;
  }
  OdbcConfig odbc(dir.path());
  ASSERT_TRUE(odbc.AddRealDsns());
  std::string out = dir.File(std::to_string(++runs) + "-demo");
  ASSERT_EQ(0, mkdir(out.c_str(), 0755));
  RunResult r = RunProgram(exe, out, {"/D=tavro_sqlite", "/T=people"}, odbc.env());
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExporting rows...Ok (3 rows exported)\nDisconnected from tavro_sqlite.\n")) << r.out;
  EXPECT_EQ("1,Ada Lovelace,\"1815-12-10 08:30:00\",people.0\r\n"
            "2,Miles O'Brien,\"1990-02-28 23:59:59\",\r\n"
            "3,Grace Hopper,\"1906-12-09 00:00:00\",people.2\r\n",
            ReadFile(out + "/people.txt"));
  EXPECT_EQ("compiler, \"debugging\"", ReadFile(out + "/lobs/people.2"));
  EXPECT_TRUE(Contains(ReadFile(out + "/tavro.log"), "3 rows exported."));
}

void ExpectManPageClean(const std::string& page) {
  RunResult lint = Shell("/", "mandoc -T lint '" + page + "'");
  EXPECT_EQ(0, lint.status) << lint.out;
  EXPECT_EQ("", lint.out);
  RunResult groff = Shell("/", "zcat -f '" + page + "' | groff -ww -z -man");
  EXPECT_EQ(0, groff.status) << groff.out;
  EXPECT_EQ("", groff.out);
  RunResult man = Shell("/", "MANWIDTH=80 man -l '" + page + "'");
  EXPECT_EQ(0, man.status) << man.out;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS",
                              "EXAMPLES", "SEE ALSO"}) {
    EXPECT_TRUE(Contains(man.out, std::string("\n") + section + "\n")) << section;
  }
  EXPECT_TRUE(Contains(man.out, "ODBCSYSINI")) << man.out;
}

// The package a user installs with apt install ./tavro_VERSION_ARCH.deb: named as Debian
// names packages, depending on the unixODBC driver manager and on no ODBC driver,
// installable here, and the program in it runs.
TEST(InstallTest, DebianPackageInstallsIntoATemporaryRootAndRuns) {
  TempDir dir;
  RunResult arch = Shell(dir.path(), "dpkg --print-architecture");
  ASSERT_EQ(0, arch.status) << arch.out;
  std::string deb = dir.File("pkg/tavro_" TAVRO_VERSION "_" + arch.out.substr(0, arch.out.find('\n')) + ".deb");

  RunResult pack = Shell(kBuildDir, std::string("'") + TAVRO_CPACK + "' -G DEB -B '" + dir.File("pkg") + "'");
  ASSERT_EQ(0, pack.status) << pack.out;
  ASSERT_TRUE(FileExists(deb)) << pack.out;

  RunResult fields = Shell(dir.path(), "dpkg-deb -f '" + deb + "' Package Version Maintainer Depends");
  ASSERT_EQ(0, fields.status) << fields.out;
  EXPECT_TRUE(Contains(fields.out, "Package: tavro\nVersion: " TAVRO_VERSION "\n")) << fields.out;
  // The maintainer is the one the build was configured with (TAVRO_MAINTAINER).
  EXPECT_TRUE(Contains(fields.out, "\nMaintainer: " TAVRO_MAINTAINER_TEXT "\n")) << fields.out;
  std::smatch depends;
  ASSERT_TRUE(std::regex_search(fields.out, depends, std::regex("Depends: (.*)"))) << fields.out;
  EXPECT_TRUE(Contains(depends[1], "libodbc2")) << fields.out;
  for (const char* driver : {"odbc-postgresql", "odbc-mariadb", "libsqliteodbc", "odbcinst", "unixodbc"}) {
    EXPECT_FALSE(Contains(depends[1], driver)) << fields.out;
  }
  RunResult simulate = Shell(dir.path(), "apt-get install -s '" + deb + "'");
  EXPECT_EQ(0, simulate.status) << simulate.out;
  EXPECT_TRUE(Contains(simulate.out, "Inst tavro (" TAVRO_VERSION)) << simulate.out;

  RunResult unpack = Shell(dir.path(), "dpkg-deb -x '" + deb + "' root");
  ASSERT_EQ(0, unpack.status) << unpack.out;
  EXPECT_EQ(std::vector<std::string>({"tavro"}), ListDir(dir.File("root/usr/bin")));
  // Debian's copyright file and changelog beside the README.
  EXPECT_EQ(std::vector<std::string>({"README.md", "changelog.gz", "copyright"}),
            ListDir(dir.File("root/usr/share/doc/tavro")));
  EXPECT_TRUE(Contains(ReadFile(dir.File("root/usr/share/doc/tavro/copyright")),
                       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  // A changelog that Debian's own parser reads, naming the version and the maintainer.
  RunResult changelog = Shell(dir.path(), "zcat root/usr/share/doc/tavro/changelog.gz > changelog && "
                                          "dpkg-parsechangelog -l changelog -S Version && "
                                          "dpkg-parsechangelog -l changelog -S Maintainer");
  EXPECT_EQ(0, changelog.status) << changelog.out;
  EXPECT_EQ(TAVRO_VERSION "\n" TAVRO_MAINTAINER_TEXT "\n", changelog.out);
  ExpectManPageClean(dir.File("root/usr/share/man/man1/tavro.1.gz"));
  ExpectInstalledProgramRuns(dir.File("root/usr/bin/tavro"), dir);
}

TEST(InstallTest, CmakeInstallIntoAPrefix) {
  TempDir dir;
  std::string prefix = dir.File("prefix");
  RunResult install =
      Shell(dir.path(), std::string("'") + TAVRO_CMAKE + "' --install '" + kBuildDir + "' --prefix '" + prefix + "'");
  ASSERT_EQ(0, install.status) << install.out;
  EXPECT_TRUE(FileExists(prefix + "/share/man/man1/tavro.1.gz")) << install.out;
  ExpectInstalledProgramRuns(prefix + "/bin/tavro", dir);
}

// The man page in the source tree: clean for both linters, and its OPTIONS name exactly the
// options of the README's option table.
TEST(InstallTest, ManPageIsCleanAndInStepWithTheReadme) {
  std::string page = kSourceDir + "/doc/tavro.1";
  ExpectManPageClean(page);

  std::string man = ReadFile(page);
  size_t from = man.find("\n.SH OPTIONS\n");
  size_t to = man.find("\n.SH FILES\n");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  std::string readme = ReadFile(kSourceDir + "/README.md");
  std::string table;
  for (size_t at = readme.find("\n| `/"); at != std::string::npos; at = readme.find("\n| `/", at + 1)) {
    size_t cell = readme.find(" |", at + 3);
    table += readme.substr(at, cell - at);
  }
  EXPECT_FALSE(table.empty());
  EXPECT_EQ(OptionNames(table), OptionNames(man.substr(from, to - from)));

  // The usage text lists the same options and agrees on the defaults.
  TempDir dir;
  RunResult usage = RunProgram(TavroExe(), dir.path(), {"--help"});
  EXPECT_EQ(0, usage.status) << usage.out;
  EXPECT_EQ(OptionNames(table), OptionNames(usage.out));
  EXPECT_TRUE(Contains(usage.out, "\t/R      - Rows prefetch count (default 1000)\n")) << usage.out;
  EXPECT_TRUE(Contains(readme, "| `/R=n` | rows per output buffer (1000) |"));
  EXPECT_TRUE(Contains(man, "Rows per output buffer (1000)."));
  EXPECT_TRUE(Contains(usage.out, "(default subdirectory lobs of /DIR)\n")) << usage.out;
  EXPECT_TRUE(Contains(readme, "LOB directory (`lobs` under the output directory)"));
  EXPECT_TRUE(Contains(man, ".RB ( lobs\nunder the output directory)"));
}

}  // namespace
}  // namespace tavro::test
