// Entry point: one run of the tool, its result as the exit status.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <unistd.h>

#include "app/migration_tool.h"
#include "core/kinds.h"
#include "options/cmd_line.h"

namespace {

// A standard stream the caller closed is reopened on /dev/null. Otherwise the first file
// the run opens (the settings file, the log) would take its descriptor, and console text
// would be written into the log or a key read from a data file.
void KeepStandardStreamsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open takes the lowest free descriptor, which is fd.
      (void)open("/dev/null", O_RDWR);
    }
  }
}

// The words a Linux user tries first; the tool's own options all begin with "/".
bool AskedFor(int argc, char** argv, std::initializer_list<const char*> words) {
  for (int i = 1; i < argc; ++i) {
    for (const char* word : words) {
      if (argv[i] != nullptr && std::strcmp(argv[i], word) == 0) return true;
    }
  }
  return false;
}

// Once the arguments are joined, a password given as /P=value is blanked out in the process's
// own argument vector, so that ps and /proc show it no longer (the joined copy is all the
// run reads; a "/P=" inside another value is blanked there too, which changes nothing).
void HidePasswordArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (arg == nullptr) continue;
    for (char* at = arg; (at = std::strchr(at, '/')) != nullptr; ++at) {
      if ((at[1] != 'P' && at[1] != 'p') || at[2] != '=') continue;
      for (char* c = at + 3; *c != '\0' && !(*c == ' ' && c[1] == '/'); ++c) *c = 'x';
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardStreamsOpen();
  // A file that reaches the file size limit fails its write (EFBIG), which is reported;
  // the signal would end the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // A standard output whose reader went away fails the console writes, which are not the
  // run's: the run goes on and its log holds every text.
  std::signal(SIGPIPE, SIG_IGN);
  // Help and version end the run at once, with nothing parsed, connected or logged.
  if (AskedFor(argc, argv, {"--version", "-V"})) {
    std::printf("%s\n", tavro::kProductName);
    return 0;
  }
  if (AskedFor(argc, argv, {"--help", "-h", "-?"})) {
    std::printf("\n%s - %s", tavro::kProductName, tavro::kProductDescription);
    tavro::PrintUsageText();
    std::printf("\n");
    return 0;
  }
  auto tool = std::make_unique<tavro::MigrationTool>(argc, argv);
  HidePasswordArguments(argc, argv);
  int result = tool->Run();
  tool.reset();
  return result;
}
