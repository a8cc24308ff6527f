// Entry point: one run of the tool, its result as the exit status.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "app/migration_tool.h"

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

}  // namespace

int main(int argc, char** argv) {
  KeepStandardStreamsOpen();
  // A file that reaches the file size limit fails its write (EFBIG), which is reported;
  // the signal would end the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // A standard output whose reader went away fails the console writes, which are not the
  // run's: the run goes on and its log holds every text.
  std::signal(SIGPIPE, SIG_IGN);
  auto tool = std::make_unique<tavro::MigrationTool>(argc, argv);
  int result = tool->Run();
  tool.reset();
  return result;
}
