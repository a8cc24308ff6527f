/*
 * Gives tests temporary files, child processes with captured output, private ODBC configurations
 * and a plain ODBC connection for preparing and checking data. OdbcConfig collects data sources
 * and rewrites its odbc.ini after each addition; the variables it returns go to a child through
 * RunProgram or into this process through ScopedEnv. OdbcSession applies them only while it
 * connects, then runs statements and returns rows as text. File and process helpers report trouble
 * with ADD_FAILURE and return a default value, while OdbcSession keeps its message in error_ for
 * the caller to examine. The real databases are described entirely by TAVRO_ environment
 * variables.
 */
#include "support/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

#ifndef TAVRO_EXE
#error "TAVRO_EXE must name the built tavro executable"
#endif
#ifndef TAVRO_TESTDRIVER_PATH
// A build that names no test driver still compiles; the path is used only for the kTestDriver
// entry in odbcinst.ini.
#define TAVRO_TESTDRIVER_PATH ""
#endif

// In a sanitizer build, leaks inside the third-party drivers and the libraries they load
// are not the project's: report only ours. psqlODBC's Kerberos/GSSAPI libraries leave
// memory behind each time unixODBC loads the driver again in one process. The driver
// libraries are unloaded by then, so a leak's top frame is named after whichever of these
// libraries is mapped at that address when the report is made: list them all.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by name. Each line is a pattern matched against the
  // frames of a leak's stack, and the literals join into one string, so every entry needs its own
  // line end.
  return "leak:libodbcinst.so\n"
         "leak:libodbc.so\n"
         "leak:psqlodbca.so\n"
         "leak:libpq.so\n"
         "leak:libkrb5support.so\n"
         "leak:libkrb5.so\n"
         "leak:libk5crypto.so\n"
         "leak:libgssapi_krb5.so\n"
         "leak:libmaodbc.so\n"
         "leak:libsqlite3odbc\n";
}

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

// Call this straight after the failed call, while errno still belongs to it.
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Closes a descriptor once.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  // A copy would close the same number twice, and by then the number might belong to another file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 a later Close or the destructor does nothing. RunProgram also reads a negative get()
    // as "this end is finished".
    fd_ = -1;
  }
  // Takes ownership of the new descriptor. A negative one from a failed open is accepted; the
  // caller finds it through get().
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Environment for the child: this process's, then the overrides.
std::vector<std::string> ChildEnvironment(const KeyValues& env) {
  // The map holds the values and order holds each name once, as first seen. With PATH=a and
  // HOME=b, an override PATH=c gives PATH=c, HOME=b. If env repeats a name, the last value wins.
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry.substr(0, eq);
    // Should the environment hold a name twice, emplace keeps the first value and the name is
    // listed once.
    if (vars.emplace(name, entry.substr(eq + 1)).second) order.push_back(name);
  }
  for (const auto& [name, value] : env) {
    // This test must come before the assignment: vars[name] creates the entry, and a new name
    // would then never reach order and be lost.
    if (vars.find(name) == vars.end()) order.push_back(name);
    vars[name] = value;
  }
  std::vector<std::string> out;
  out.reserve(order.size());
  for (const std::string& name : order) out.push_back(name + "=" + vars[name]);
  return out;
}

// The current flags are read first so that only O_NONBLOCK is added.
void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Child side of RunTavro, after fork: only async-signal-safe calls.
[[noreturn]] void ExecChild(const char* cwd, int inFd, int outFd, char* const argv[],
                            char* const envp[]) {
  ::setpgid(0, 0);
  ::signal(SIGPIPE, SIG_DFL);
  // Standard output and error share one pipe, so result.out holds both in the order written. The
  // copies made by dup2 do not inherit O_CLOEXEC, so 0, 1 and 2 survive execve while the original
  // pipe ends close.
  if (::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(outFd, 2) < 0) ::_exit(126);
  // Comes after the redirection so that the message lands in the captured output. _exit is used
  // because exit would run the test process's exit handlers and flush its copied buffers.
  if (::chdir(cwd) != 0) {
    static const char msg[] = "harness: cannot change to the working directory\n";
    ssize_t ignored = ::write(2, msg, sizeof msg - 1);
    (void)ignored;
    ::_exit(126);
  }
  ::execve(argv[0], argv, envp);
  // Reached only when execve failed, since on success it does not return. 127 means the program
  // could not be run, 126 that the preparation failed.
  static const char msg[] = "harness: cannot execute the program\n";
  ssize_t ignored = ::write(2, msg, sizeof msg - 1);
  (void)ignored;
  ::_exit(127);
}

// Sections and keys keep the order given, with an empty line between sections: section A with k=v
// becomes "[A]" and "k=v" on two lines. Nothing is escaped, so names and values must not contain
// line breaks.
std::string IniText(const std::vector<std::pair<std::string, KeyValues>>& sections) {
  std::string text;
  for (const auto& [name, keys] : sections) {
    if (!text.empty()) text += "\n";
    text += "[" + name + "]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  }
  return text;
}

// The directory is chosen by the SQLite driver alone; the other drivers are expected beside it.
std::string OdbcLibDir() {
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                          "/usr/lib/odbc"}) {
    if (FileExists(std::string(dir) + "/libsqlite3odbc.so")) return dir;
  }
  // When nothing is found a path is still returned, so a missing driver shows up at connect time
  // and not here.
  return "/usr/lib/x86_64-linux-gnu/odbc";
}

// RealSourcesAvailable needs every one of these to be set and not empty.
const char* const kRealSourceVars[] = {
    "TAVRO_SQLITE_DB",      "TAVRO_PG_HOST",    "TAVRO_PG_PORT",        "TAVRO_PG_USER",
    "TAVRO_PG_PASSWORD",    "TAVRO_PG_DB",      "TAVRO_MARIA_SOCKET",   "TAVRO_MARIA_USER",
    "TAVRO_MARIA_PASSWORD", "TAVRO_MARIA_DB",
};

}  // namespace

// ---------------------------------------------------------------- files

TempDir::TempDir() {
  // mkdtemp writes the generated name over the six X characters, so it needs a writable string.
  std::string pattern = "/tmp/tavro-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    // path_ stays empty, which tells the destructor that there is nothing to remove.
    ADD_FAILURE() << ErrnoText("mkdtemp " + pattern);
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // A test may leave read-only entries behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the second test the permissions of a link's target
    // outside this tree would be changed.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      // The iterator steps into a directory only on the next increment, so access is granted just
      // in time. Files need no change: removing an entry depends on the directory that holds it.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  // The iterator visits only what lies below the root, so the root is handled separately.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // The error_code form is used because an exception leaving a destructor would end the program.
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // The caller gets the same "" as for an empty file, but the test is already marked as failed.
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, so that an error while flushing the buffered bytes is noticed too.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// True for directories as well. stat follows links, so a link whose target is gone does not exist
// by this test.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The names are sorted because a directory yields them in no fixed order. A directory that cannot
// be opened gives an empty list without failing the test.
std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- running tavro

KeyValues FullDiskEnv(KeyValues env, const std::string& library, const std::string& dir, long n) {
  // The options are read from this process, not from env, and extended: "a=1" becomes
  // "a=1:verify_asan_link_order=0:log_path=stderr". The link order check has to be off because the
  // preloaded library would come ahead of the sanitizer's runtime.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    std::string value = EnvValue(name);
    env.push_back({name, value + (value.empty() ? "" : ":") + "verify_asan_link_order=0:log_path=stderr"});
  }
  // Added last, so these override entries of the same name in env when ChildEnvironment merges
  // them.
  env.push_back({"LD_PRELOAD", library});
  env.push_back({"TAVRO_FAIL_OP", "write"});
  env.push_back({"TAVRO_FAIL_N", std::to_string(n)});
  env.push_back({"TAVRO_FAIL_ERRNO", "ENOSPC"});
  env.push_back({"TAVRO_FAIL_UNDER", dir});
  return env;
}

std::string TavroExe() { return TAVRO_EXE; }

RunResult RunTavro(const std::string& cwd, const std::vector<std::string>& args,
                   const KeyValues& env, const std::string& stdinBytes) {
  return RunProgram(TavroExe(), cwd, args, env, stdinBytes, kRunTimeoutSeconds);
}

// Forks the program, then feeds its input and collects its output in one poll loop. Doing one
// after the other could hang: a child blocked on a full output pipe stops reading its input. The
// loop ends with the child's exit, the deadline or a poll error. status is the exit code, or -1
// after a timeout or a signal, both of which also fail the test.
RunResult RunProgram(const std::string& exe, const std::string& cwd,
                     const std::vector<std::string>& args, const KeyValues& env,
                     const std::string& stdinBytes, int timeoutSeconds) {
  RunResult result;
  // A child that exits before reading all of its input must not kill the test process.
  ::signal(SIGPIPE, SIG_IGN);

  // Everything the child needs is prepared before fork.
  std::vector<std::string> argStore;
  argStore.push_back(exe);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argStore, so argStore must not change from here until
  // the fork. The same holds for envStore below.
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = ChildEnvironment(env);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2];
  // Close-on-exec matters: a child that kept the write end of its own input pipe would never see
  // that input end.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << ErrnoText("pipe");
    return result;
  }
  Fd outRead(outPipe[0]), outWrite(outPipe[1]);
  Fd inRead, inWrite;
  // With no input the child reads end of file at once, instead of sharing the test program's
  // standard input.
  if (stdinBytes.empty()) {
    inRead.Reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  } else {
    int inPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << ErrnoText("pipe");
      return result;
    }
    inRead.Reset(inPipe[0]);
    inWrite.Reset(inPipe[1]);
  }
  if (inRead.get() < 0) {
    ADD_FAILURE() << ErrnoText("open /dev/null");
    return result;
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << ErrnoText("fork");
    return result;
  }
  // ExecChild does not return, so everything below runs in the parent only.
  if (pid == 0) ExecChild(cwd.c_str(), inRead.get(), outWrite.get(), argv.data(), envp.data());

  // The parent drops the child's ends. While it held outWrite itself, read could never report the
  // end of the output.
  inRead.Close();
  outWrite.Close();
  // poll promises only that some bytes can move; a blocking write of a large input could stall
  // here past the deadline.
  SetNonBlocking(outRead.get());
  if (inWrite.get() >= 0) SetNonBlocking(inWrite.get());

  // The steady clock is not moved by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  size_t written = 0;
  char buf[65536];
  int waitStatus = 0;
  bool reaped = false;
  while (true) {
    auto now = std::chrono::steady_clock::now();
    // Tested on every round, and no wait below goes far beyond the time left, so a silent child
    // cannot hold up the test.
    if (now >= deadline) {
      result.timedOut = true;
      break;
    }
    // The exit is looked for only after the output has ended. A background process that inherited
    // the pipe therefore keeps the run going until it closes the pipe or the deadline passes.
    if (outRead.get() < 0) {
      // Output is closed: wait for the exit itself.
      pid_t r = ::waitpid(pid, &waitStatus, WNOHANG);
      if (r == pid) {
        reaped = true;
        break;
      }
      ::usleep(5000);
      continue;
    }
    pollfd fds[2];
    int n = 0;
    // The output is always entry 0, and the input is entry 1 only while there is something left to
    // send; hence the test of n further down.
    fds[n++] = {outRead.get(), POLLIN, 0};
    if (inWrite.get() >= 0) fds[n++] = {inWrite.get(), POLLOUT, 0};
    // The cast cuts off fractions, so one is added: with 0.4 ms left the wait is 1 ms and not a
    // busy loop of zero waits.
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
    int ready = ::poll(fds, n, std::min(ms, 1000));
    if (ready < 0 && errno != EINTR) {
      ADD_FAILURE() << ErrnoText("poll");
      break;
    }
    // Nothing is ready, or a signal interrupted the wait: go round again and look at the deadline.
    if (ready <= 0) continue;
    // Any event leads to a read, a hang-up included: the remaining bytes come first, then a read
    // of 0 marks the end.
    if (fds[0].revents != 0) {
      ssize_t got = ::read(outRead.get(), buf, sizeof buf);
      if (got > 0) {
        result.out.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        outRead.Close();
      }
    }
    if (n > 1 && fds[1].revents != 0) {
      // A pipe may take only part of the data, so written remembers where the next attempt
      // continues.
      ssize_t put = ::write(inWrite.get(), stdinBytes.data() + written, stdinBytes.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A child that stopped reading gives EPIPE; the rest of the input is dropped without failing
      // the test. After the last byte, closing the pipe is what gives the child its end of file.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == stdinBytes.size()) {
        inWrite.Close();
      }
    }
  }

  // Reached after a timeout or a poll error. The negative pid kills the child's whole process
  // group, including programs it started; the plain pid covers a child that has not yet made its
  // group. Since it was not waited for, its number cannot have been reused.
  if (!reaped) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
  }
  // Tested first, because the wait status then only shows the SIGKILL sent above.
  if (result.timedOut) {
    ADD_FAILURE() << exe << " did not end within " << timeoutSeconds
                  << " s and was killed; output:\n"
                  << result.out;
    result.status = -1;
  } else if (WIFEXITED(waitStatus)) {
    result.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    ADD_FAILURE() << exe << " was killed by signal " << WTERMSIG(waitStatus) << "; output:\n"
                  << result.out;
    result.status = -1;
  }
  return result;
}

ScopedEnv::ScopedEnv(const KeyValues& vars) {
  for (const auto& [name, value] : vars) {
    Saved s;
    s.name = name;
    // had separates a variable that was unset from one that was empty, so the destructor knows
    // whether to set or remove it. The old text is copied before setenv can replace it.
    if (const char* old = std::getenv(name.c_str())) {
      s.had = true;
      s.value = old;
    }
    saved_.push_back(s);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

ScopedEnv::~ScopedEnv() {
  // Backwards, so that a name listed twice ends with its original value: X=1 set to 2 and then 3
  // saves 1 and 2, and is put back to 2, then 1.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->had) {
      ::setenv(it->name.c_str(), it->value.c_str(), 1);
    } else {
      ::unsetenv(it->name.c_str());
    }
  }
}

// ---------------------------------------------------------------- ODBC configuration

namespace {

// Pooling is off so that a disconnect really ends the connection instead of keeping it for reuse.
std::string DriversIniText() {
  const std::string lib = OdbcLibDir();
  return IniText({
      {"ODBC", {{"Pooling", "No"}}},
      {kSqliteDriver, {{"Driver", lib + "/libsqlite3odbc.so"}}},
      {kPgDriver, {{"Driver", lib + "/psqlodbca.so"}}},
      {kMariaDriver, {{"Driver", lib + "/libmaodbc.so"}}},
      {kTestDriver, {{"Driver", TAVRO_TESTDRIVER_PATH}}},
  });
}

// The driver directory of this process: made on first use, removed at exit.
const std::string& ProcessDriverDir() {
  // The lambda runs once, so both files are written before anyone sees the path. The inner static
  // owns the directory, and its destructor removes it at exit.
  static const TempDir* dir = [] {
    static TempDir d;
    WriteFile(d.File("odbcinst.ini"), DriversIniText());
    WriteFile(d.File("odbc.ini"), "");
    return &d;
  }();
  return dir->path();
}

}  // namespace

// Both files are written at once, so the configuration is usable, though without data sources,
// before the first AddDsn.
OdbcConfig::OdbcConfig(std::string dir) : dir_(std::move(dir)) {
  WriteFile(odbcinstIni(), DriversIniText());
  WriteSources();
}

// The whole file is produced again from sources_, so anything written to it by other means is
// lost.
void OdbcConfig::WriteSources() const { WriteFile(odbcIni(), IniText(sources_)); }

void OdbcConfig::AddDsn(const std::string& name, const KeyValues& keys) {
  // A name already present gets its keys replaced where it stands, so the file never has two
  // sections with the same name.
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [&](const auto& s) { return s.first == name; });
  if (it != sources_.end()) {
    it->second = keys;
  } else {
    sources_.emplace_back(name, keys);
  }
  WriteSources();
}

void OdbcConfig::AddSqliteDsn(const std::string& name, const std::string& dbPath) {
  AddDsn(name, {{"Driver", kSqliteDriver}, {"Database", dbPath}, {"StepAPI", "1"}});
}

void OdbcConfig::AddTestDsn(const std::string& name, const std::string& fixturePath) {
  AddDsn(name, {{"Driver", kTestDriver}, {"Fixture", fixturePath}});
}

bool OdbcConfig::AddRealDsns() {
  // With any of the settings missing nothing is added, so a configuration has all three real
  // sources or none.
  if (!RealSourcesAvailable()) return false;
  AddSqliteDsn(kSqliteDsn, EnvValue("TAVRO_SQLITE_DB"));
  AddDsn(kPgDsn, {{"Driver", kPgDriver},
                  {"Servername", EnvValue("TAVRO_PG_HOST")},
                  {"Port", EnvValue("TAVRO_PG_PORT")},
                  {"Database", EnvValue("TAVRO_PG_DB")},
                  {"Username", EnvValue("TAVRO_PG_USER")},
                  {"Password", EnvValue("TAVRO_PG_PASSWORD")},
                  {"UseDeclareFetch", "1"},
                  {"Fetch", "10000"}});
  AddDsn(kMariaDsn, {{"Driver", kMariaDriver},
                     {"SOCKET", EnvValue("TAVRO_MARIA_SOCKET")},
                     {"DATABASE", EnvValue("TAVRO_MARIA_DB")},
                     {"USER", EnvValue("TAVRO_MARIA_USER")},
                     {"PASSWORD", EnvValue("TAVRO_MARIA_PASSWORD")},
                     {"CHARSET", "utf8mb4"}});
  return true;
}

// Both variables lead into this object's directory, which must therefore exist for as long as a
// process uses them.
KeyValues OdbcConfig::env() const { return {{"ODBCSYSINI", dir_}, {"ODBCINI", odbcIni()}}; }

// Data sources still come from this object, but the drivers come from the directory that lasts
// until the process exits.
KeyValues OdbcConfig::inProcessEnv() const {
  return {{"ODBCSYSINI", ProcessDriverDir()}, {"ODBCINI", odbcIni()}};
}

// ---------------------------------------------------------------- real sources

std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  // Unset and empty give the same result, and callers treat both as missing.
  return v != nullptr ? v : "";
}

std::string MakeMariaClientHome(const std::string& home) {
  // The result is not examined: an existing directory will do, and if there is none the WriteFile
  // below fails the test.
  mkdir(home.c_str(), 0700);
  const std::string cnf = home + "/.my.cnf";
  WriteFile(cnf, "[client]\nsocket=" + EnvValue("TAVRO_MARIA_SOCKET") + "\nuser=" +
                     EnvValue("TAVRO_MARIA_USER") + "\npassword=" + EnvValue("TAVRO_MARIA_PASSWORD") + "\n");
  // The file holds a password, so it is readable by its owner only.
  chmod(cnf.c_str(), 0600);
  return home;
}

bool RealSourcesAvailable() {
  for (const char* name : kRealSourceVars) {
    if (EnvValue(name).empty()) return false;
  }
  return true;
}

// Only the exact value "1" counts.
bool RealSourcesRequired() { return EnvValue("TAVRO_REQUIRE_SOURCES") == "1"; }

std::vector<RealSource> RealSources() {
  return {
      {kSqliteDsn, "", ""},
      {kPgDsn, EnvValue("TAVRO_PG_USER"), EnvValue("TAVRO_PG_PASSWORD")},
      {kMariaDsn, EnvValue("TAVRO_MARIA_USER"), EnvValue("TAVRO_MARIA_PASSWORD")},
  };
}

// ---------------------------------------------------------------- plain ODBC access

namespace {

// Joins the handle's diagnostic records, one per line, as "state: message". Records count from 1
// and the loop ends at the first number that has none. Read them before the handle is used again
// or freed, since either discards them.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR msg[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, msg, sizeof msg, &len);
    if (!SQL_SUCCEEDED(rc)) break;
    if (!text.empty()) text += "\n";
    text += std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(msg);
  }
  return text.empty() ? "(no diagnostics)" : text;
}

// Statement handle freed once.
class Stmt {
 public:
  explicit Stmt(SQLHDBC dbc) {
    // Failure is kept as a null handle, which callers must test through get() before using it.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_))) h_ = nullptr;
  }
  ~Stmt() {
    if (h_ != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, h_);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  SQLHSTMT get() const { return h_; }

 private:
  SQLHSTMT h_ = nullptr;
};

}  // namespace

OdbcSession::OdbcSession(const OdbcConfig& config, const std::string& dsn, const std::string& user,
                         const std::string& password) {
  // The variables are needed only while connecting; they are put back on every way out of the
  // constructor.
  ScopedEnv scoped(config.inProcessEnv());
  SQLHENV env = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    error_ = "SQLAllocHandle(ENV) failed";
    return;
  }
  // Stored at once, so the destructor frees the environment even if a later step fails.
  env_ = env;
  // ODBC requires the version to be set before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    error_ = Diagnostics(SQL_HANDLE_ENV, env);
    return;
  }
  SQLRETURN rc = SQLConnect(dbc,                                                          //
                            (SQLCHAR*)dsn.c_str(), SQL_NTS,                               //
                            (SQLCHAR*)user.c_str(), SQL_NTS,                              //
                            (SQLCHAR*)password.c_str(), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    // The message is read first, because freeing the handle would take its diagnostics along.
    error_ = "connect to " + dsn + ": " + Diagnostics(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return;
  }
  // Set only after a successful connect, since the destructor disconnects whatever is stored here.
  dbc_ = dbc;
}

OdbcSession::~OdbcSession() {
  if (dbc_ != nullptr) {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  }
  if (env_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::string OdbcSession::DbmsName() {
  if (!ok()) return "";
  SQLCHAR name[256] = {0};
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &len))) {
    error_ = Diagnostics(SQL_HANDLE_DBC, dbc_);
    return "";
  }
  return reinterpret_cast<char*>(name);
}

bool OdbcSession::Execute(const std::string& sql) {
  if (!ok()) return false;
  Stmt stmt(dbc_);
  if (stmt.get() == nullptr) {
    error_ = Diagnostics(SQL_HANDLE_DBC, dbc_);
    return false;
  }
  SQLRETURN rc = SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS);
  // ODBC 3 drivers answer SQL_NO_DATA for an UPDATE or DELETE that matched no rows, which is not
  // an error.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    error_ = sql + ": " + Diagnostics(SQL_HANDLE_STMT, stmt.get());
    return false;
  }
  return true;
}

// Stops at the first failure; the statements before it have already run and are not undone here.
bool OdbcSession::ExecuteAll(const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) {
    if (!Execute(sql)) return false;
  }
  return true;
}

// Returns the result as text, columns separated by "|" and each row ended by a line break: the
// rows (1, NULL) and (2, x) give "1|(null)" and "2|x". A failure returns "" and drops the rows
// read so far. A query without rows gives "" as well, so look at the stored error to tell them
// apart.
std::string OdbcSession::Query(const std::string& sql) {
  if (!ok()) return "";
  Stmt stmt(dbc_);
  if (stmt.get() == nullptr) {
    error_ = Diagnostics(SQL_HANDLE_DBC, dbc_);
    return "";
  }
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) {
    error_ = sql + ": " + Diagnostics(SQL_HANDLE_STMT, stmt.get());
    return "";
  }
  SQLSMALLINT cols = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &cols))) {
    error_ = Diagnostics(SQL_HANDLE_STMT, stmt.get());
    return "";
  }
  std::string text;
  std::vector<char> chunk(65536);
  while (true) {
    SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      error_ = Diagnostics(SQL_HANDLE_STMT, stmt.get());
      return "";
    }
    // SQLGetData numbers columns from 1, and many drivers allow them to be read only in rising
    // order.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) {
      if (c > 1) text += "|";
      // Long values come in chunks; each chunk but the last fills the buffer less its
      // terminator.
      bool first = true;
      while (true) {
        SQLLEN ind = 0;
        rc = SQLGetData(stmt.get(), c, SQL_C_CHAR, chunk.data(), static_cast<SQLLEN>(chunk.size()), &ind);
        // An earlier chunk has already delivered the whole value.
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
          error_ = Diagnostics(SQL_HANDLE_STMT, stmt.get());
          return "";
        }
        if (ind == SQL_NULL_DATA) {
          if (first) text += "(null)";
          break;
        }
        first = false;
        size_t room = chunk.size() - 1;
        // The indicator counts what was left before this call, not what was copied. For 100,000
        // characters the first call says 100,000 and 65,535 are taken; the second says 34,465 and
        // takes them all. SQL_NO_TOTAL is negative, so it is tested before the cast.
        size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
        text.append(chunk.data(), got);
        // SQL_SUCCESS means the value is complete; SQL_SUCCESS_WITH_INFO means it was cut and
        // another chunk follows.
        if (rc == SQL_SUCCESS) break;
      }
    }
    text += "\n";
  }
  return text;
}

}  // namespace tavro::test
