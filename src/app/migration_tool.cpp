#include "app/migration_tool.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "core/aside_files.h"
#include "core/files.h"
#include "core/kinds.h"
#include "core/text.h"
#include "export/export_table.h"
#include "loaders/loaders.h"
#include "options/resolve_options.h"
#include "tables/views.h"

namespace tavro {

namespace {

constexpr const char* kSettingsFileName = "tavro.ini";
// Held (flock) by the run that writes into the output directory.
constexpr const char* kLockFileName = "tavro.lock";

// The console of the run in progress, for the thread that takes the stop signals; null
// between runs.
std::mutex gStopMutex;
Console* gStopConsole = nullptr;

// The current directory at start, or "" when it cannot be read.
std::string CurrentDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

// The settings file as the system writes its path: the current directory, "\" and the name.
std::string SettingsPath(const std::string& dir) { return dir + "\\" + kSettingsFileName; }

// The same file opened on this file system: the directory is used as it is (it may hold a
// "\" of its own), and an unreadable current directory never leads to the root's file.
std::string SettingsFile(const std::string& dir) {
  return dir.empty() ? std::string(kSettingsFileName) : dir + "/" + kSettingsFileName;
}

// The summary of a multi-table run, shown on a terminal only: one line per table with its
// result, rows and time, then the totals, and the command that moves the whole run.
std::string SummaryText(const std::vector<MigrationTool::TableOutcome>& outcomes, const RunOptions& options,
                        bool moveScripts) {
  std::string text = Format("\n\n%-40s %-7s %12s %9s\n", "Table", "Result", "Rows", "Seconds");
  long ok = 0;
  long rows = 0;
  double seconds = 0;
  for (const MigrationTool::TableOutcome& t : outcomes) {
    text += Format("%-40s %-7s %12ld %9.1f\n", OneLine(t.name).c_str(), t.ok ? "Ok" : "Failed", t.rows, t.seconds);
    if (t.ok) ++ok;
    rows += t.rows;
    seconds += t.seconds;
  }
  text += Format("%zu tables: %ld Ok, %ld failed; %ld rows; %.1f s\n", outcomes.size(), ok,
                 static_cast<long>(outcomes.size()) - ok, rows, seconds);
  if (moveScripts) {
    text += "To move the run: sh " + OneLine(options.moveScriptName) + ".sh all";
    if (!options.outDir.empty()) text += " (in " + OneLine(MapPath(options.outDir)) + ")";
    text += "\n";
  }
  return text;
}

}  // namespace

MigrationTool::Banner::Banner() {
  std::printf("\n%s - %s", kProductName, kProductDescription);
  std::fflush(stdout);
}

MigrationTool::MigrationTool(int argc, const char* const* argv)
    : console_(options_),
      cmdLine_(argc, argv, "/OPT", kOptionNames),
      settings_(SettingsPath(CurrentDirectory()), SettingsFile(CurrentDirectory())),
      facts_(std::time(nullptr)),
      ctx_{options_, console_, source_, facts_, tables_, settings_} {
  options_.argCount = argc;
  options_.settingsPath = settings_.path();
}

MigrationTool::~MigrationTool() {
  {
    std::lock_guard<std::mutex> lock(gStopMutex);
    if (gStopConsole == &console_) gStopConsole = nullptr;
  }
  (void)console_.CloseLog();
}

MigrationTool::LockFile::~LockFile() {
  if (fd >= 0) close(fd);
}

int MigrationTool::TakeOutputDirectory() {
  // A directory that cannot be made is reported with the log, as before.
  if (MakeDirectories(options_.outDir) != 0) return 0;
  const std::string path = options_.outDir + kLockFileName;
  int fd = open(MapPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    console_.Print(Format("\n\nError: %s\n", console_.OsErrorText("Creating lock file " + path, err).c_str()));
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    // Told on the console only: the log of the other run is not touched.
    if (err == EWOULDBLOCK) {
      console_.Print(Format("\n\nError: The output directory %s is in use by another run (lock file %s)\n",
                            options_.outDir.c_str(), path.c_str()));
    } else {
      console_.Print(Format("\n\nError: %s\n", console_.OsErrorText("Locking " + path, err).c_str()));
    }
    return -1;
  }
  lock_.fd = fd;
  RemoveLeftovers(options_.outDir);
  if (MapPath(options_.lobDir) != MapPath(options_.outDir)) RemoveLeftovers(options_.lobDir);
  return 0;
}

void MigrationTool::WatchStopSignals() {
  // One watching thread for the process, whatever number of runs it makes.
  static std::once_flag started;
  std::call_once(started, [] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // Blocked before the source is connected, so that no thread a driver starts takes them.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread([set] {
      int sig = 0;
      while (sigwait(&set, &sig) != 0) {
      }
      DiscardForStop();
      const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
      std::lock_guard<std::mutex> lock(gStopMutex);
      if (gStopConsole != nullptr) {
        gStopConsole->Progress(Format("\n\nError: The run was stopped by %s: the files of the unfinished table "
                                      "are removed\n", name));
      }
      _exit(255);
    }).detach();
  });
  std::lock_guard<std::mutex> lock(gStopMutex);
  gStopConsole = &console_;
}

int MigrationTool::Run() {
  if (ResolveOptions(cmdLine_, settings_, options_, console_) != 0) return -1;
  if (TakeOutputDirectory() != 0) return -1;
  WatchStopSignals();
  if (CheckUtilitySettings(ctx_) != 0) return -1;
  if (ConnectSource() != 0) return -1;

  int result = 0;
  bool listFailed = false;
  // A /SF file is read only when no table, list, statement or view was given; unread, it
  // leaves no statement to export, and the tables and views given are processed instead.
  if (options_.selectStatement) {
    TableJob job = NewTableJob(options_, facts_, ListedTable());
    job.table.outFilesName = options_.outFilesName;
    TableRun run{ctx_, job};
    result = ExportTable(run);
  } else {
    // The command scripts of the run take their names before any table does.
    if (MovesTables()) facts_.Take(options_.moveScriptName, "the command scripts of the run");
    tableList_.BuildTableList(ctx_);
    listFailed = tableList_.failed();
    // Scripts for many tables the catalog listed: their keys, defaults and comments are
    // read in a few queries rather than table by table ([common] catalogs_ahead=NO: never).
    if (options_.catalogsAhead && MovesTables() && tables_.items().size() > 1) {
      // The source's own column types only for the target that takes them.
      const bool ownTypes = options_.Target().takesSourceOwnTypes && source_.profile.ownTypesTarget == options_.target;
      source_.ReadCatalogsAhead(tableList_.ListedTables(ctx_), ownTypes);
    }
    if (options_.parallel > 1 && !options_.listFileName) {
      result = ExportTablesSideBySide();
    } else {
      long tableIndex = 0;
      while (const ListedTable* listed = tableList_.Current()) {
        console_.live().SetTable(++tableIndex, static_cast<long>(tables_.items().size()));
        const auto began = std::chrono::steady_clock::now();
        const std::string name = listed->name;
        if (options_.listFileName) {
          result = tableList_.SaveListEntry(ctx_, *listed);
        } else {
          // Each table starts from a job of its own; a name given with /OFN is the first table's.
          TableJob job = NewTableJob(options_, facts_, *listed);
          if (tableIndex == 1) job.table.outFilesName = options_.outFilesName;
          job.order = tableIndex;
          const size_t movedBefore = facts_.MovedTableCount();
          TableRun run{ctx_, job};
          result = ExportTable(run);
          if (MovesTables() && facts_.MovedTableCount() == movedBefore) facts_.LeaveOut(name);
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
          outcomes_.push_back({name, result == 0 && job.counts.rowsWhole, job.counts.rowsExported, took.count()});
        }
        if (result != 0) {
          if (!options_.nonStop) break;
          facts_.NoteFailure();
        }
        tableList_.NextTable(ctx_);
      }
    }
  }
  // A list file that cannot be completed fails the run.
  if (options_.listFileName && tableList_.FinishListFile(ctx_, result == 0) != 0) result = -1;
  if (result == 0) result = ExportViews(ctx_);
  // Under /NSTOP the tables that exported whole still move together; a run that stopped at
  // a table leaves no scripts that would move part of it.
  bool moveScripts = false;
  if (MovesTables() && result == 0 && !listFailed && facts_.MovedTableCount() != 0) {
    // Scripts the run was to leave and could not: the run did not do its job.
    moveScripts = WriteMoveScripts(ctx_) == 0;
    if (!moveScripts) result = -1;
  }
  DisconnectSource();
  // A table list that could not be built leaves the job undone: the views are still
  // extracted, but the run fails.
  if (listFailed) result = -1;
  if (console_.live().terminal() && outcomes_.size() > 1) {
    console_.Print(SummaryText(outcomes_, options_, moveScripts));
  }

  // A log that could never be created (a folder in its place) has been reported: the run
  // has no log and does not end as a success.
  if (!console_.logOpen() && console_.CloseLog() != 0) return -1;
  // Under /NSTOP a run past a failed table ends with 1; the log is closed at destruction.
  if (result == 0 && facts_.FailureSeen()) return 1;
  if (console_.logOpen()) {
    // A log that could not be written whole is not announced as saved.
    if (console_.CloseLog() != 0) {
      console_.Print(Format("\n\nError: %s\n", console_.LogFailureText().c_str()));
      return -1;
    }
    // One separator in the path shown: "/" throughout when either part is written with it.
    console_.Print(Format("Log saved in %s\n", ShownPath(options_.LogPath()).c_str()));
  }
  // A template or view name that matched nothing: nothing failed, but nothing asked for was done.
  if (result == 0 && facts_.NothingMatched()) return 1;
  return result;
}

namespace {

// A connection of its own for a stream of a parallel run beyond the first (which uses the
// run's connection): connected at the start, disconnected at the end.
struct Stream {
  OdbcSource source;
  bool connected = false;
  ~Stream() {
    if (connected) (void)source.Disconnect();
    (void)source.FreeEnv();
  }
};

// What a table of a parallel run leaves for the run to show and count in list order.
struct TableSlot {
  Console::Capture capture;
  TableJob job;
  int result = 0;
  double seconds = 0;
  bool started = false;
  bool done = false;
};

// "running: a, b" for the live text, from the tables started and not done.
std::string RunningText(const std::vector<ListedTable>& listed, const std::vector<TableSlot>& slots, long done,
                        long count) {
  std::string text;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].started || slots[i].done) continue;
    text += text.empty() ? " running: " : ", ";
    text += OneLine(listed[i].name);
  }
  return Format(" %ld of %ld tables done;", done, count) + text;
}

}  // namespace

int MigrationTool::ExportTablesSideBySide() {
  std::vector<ListedTable> listed;
  for (const ListedTable* table = tableList_.Current(); table != nullptr; table = tableList_.Current()) {
    listed.push_back(*table);
    tableList_.NextTable(ctx_);
  }
  const long count = static_cast<long>(listed.size());
  std::vector<TableSlot> slots(listed.size());
  NameTurns turns;
  int result = 0;
  bool stopped = false;  // a table failed without /NSTOP: the tables after it in the list are not run

  auto exportOne = [&](RunContext& ctx, long i) {
    TableSlot& slot = slots[i];
    const auto began = std::chrono::steady_clock::now();
    // Each table starts from a job of its own; a name given with /OFN is the first table's.
    slot.job = NewTableJob(options_, facts_, listed[i]);
    if (i == 0) slot.job.table.outFilesName = options_.outFilesName;
    slot.job.order = i + 1;
    TableRun run{ctx, slot.job};
    slot.result = ExportTable(run);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    slot.seconds = took.count();
  };
  // On the run's thread, in list order: what a sequential run does after each table.
  auto finish = [&](long i) {
    const TableSlot& slot = slots[i];
    if (MovesTables() && !slot.job.moved) facts_.LeaveOut(listed[i].name);
    outcomes_.push_back({listed[i].name, slot.result == 0 && slot.job.counts.rowsWhole,
                         slot.job.counts.rowsExported, slot.seconds});
    if (stopped) return;
    result = slot.result;
    if (slot.result != 0) {
      if (!options_.nonStop) {
        stopped = true;
      } else {
        facts_.NoteFailure();
      }
    }
  };

  // An AUTO run takes its format from the first listed table that reaches its rows: until
  // one has, the tables go one at a time.
  long next = 0;
  while (next < count && !stopped && !options_.ddlOnly && options_.outFormat == kFormatAuto &&
         !facts_.SettledFormat()) {
    console_.live().SetTable(next + 1, count);
    exportOne(ctx_, next);
    slots[next].started = slots[next].done = true;
    turns.PassUpTo(next + 1);
    finish(next);
    ++next;
  }
  if (next >= count || stopped) return result;

  // One stream per table at once, up to /PAR; the first on the run's own connection.
  const long streams = std::min(options_.parallel, count - next);
  std::vector<std::unique_ptr<Stream>> extra;
  for (long k = 1; k < streams; ++k) {
    auto stream = std::make_unique<Stream>();
    (void)stream->source.AllocEnv();
    if (stream->source.Connect(options_.dataSource, options_.userName, options_.password, options_.loginTimeout,
                               options_.queryTimeout) < 0) {
      console_.ReportError(Format("Connecting stream %ld of %ld (/PAR=%ld) to %s: ", k + 1, streams,
                                  options_.parallel, options_.dataSource.c_str()) +
                           stream->source.ErrorText());
      return -1;
    }
    stream->connected = true;
    if (stream->source.SetUtcSession(options_.Target().loadsInUtc) < 0) {
      console_.ReportError(Format("Connecting stream %ld of %ld (/PAR=%ld) to %s: ", k + 1, streams,
                                  options_.parallel, options_.dataSource.c_str()) +
                           SourceConnection::kUtcSessionFailed + stream->source.ErrorText());
      return -1;
    }
    // The catalogs read ahead serve every stream.
    stream->source.UseCatalogCache(source_.catalogCache());
    extra.push_back(std::move(stream));
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool halt = false;  // no further table starts
  long start = next;
  auto work = [&](OdbcSource& source) {
    RunContext ctx{options_, console_, source, facts_, tables_, settings_, &turns};
    for (;;) {
      long i = 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (halt || start >= count) return;
        i = start++;
        slots[i].started = true;
      }
      Console::CaptureThread(&slots[i].capture);
      exportOne(ctx, i);
      Console::CaptureThread(nullptr);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slots[i].done = true;
        if (slots[i].result != 0 && !options_.nonStop) halt = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  threads.emplace_back(work, std::ref(source_));
  for (const std::unique_ptr<Stream>& stream : extra) threads.emplace_back(work, std::ref(stream->source));

  // Each table's block is shown whole once it is done, in the order of the list.
  long shown = next;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (shown < count) {
      if (slots[shown].done) {
        lock.unlock();
        console_.Emit(slots[shown].capture);
        slots[shown].capture = Console::Capture();
        finish(shown);
        lock.lock();
        ++shown;
        continue;
      }
      // A table not started once the run halted never starts.
      if (!slots[shown].started && (halt || start >= count)) break;
      console_.live().Show(RunningText(listed, slots, shown, count));
      changed.wait_for(lock, std::chrono::milliseconds(250));
    }
  }
  for (std::thread& thread : threads) thread.join();
  console_.live().Clear();
  return result;
}

bool MigrationTool::MovesTables() const {
  return options_.HasTarget() && !options_.listFileName;
}

int MigrationTool::ConnectSource() {
  std::string text = Format("\n\nConnecting to %s...", options_.dataSource.c_str());
  console_.Progress(text);
  if (options_.parallel > 1 || options_.split > 1) SourceConnection::PrepareForManyConnections();
  (void)source_.AllocEnv();
  const auto start = std::chrono::steady_clock::now();
  if (source_.Connect(options_.dataSource, options_.userName, options_.password, options_.loginTimeout,
                      options_.queryTimeout) < 0) {
    console_.Progress("Failed");
    std::string error = source_.ErrorText();
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (options_.loginTimeout > 0 && waited.count() >= options_.loginTimeout) {
      // The driver's text may not say that it gave up waiting.
      error += Format("\nThe data source did not answer within the login timeout of %ld seconds "
                      "([common] login_timeout in %s).",
                      options_.loginTimeout, kSettingsFileName);
    }
    console_.ReportError(error);
    return -1;
  }
  // A target whose scripts load in UTC gets times with time zone in UTC from a source whose
  // driver would hand them out in the session's zone without their offset.
  if (source_.SetUtcSession(options_.Target().loadsInUtc) < 0) {
    console_.Progress("Failed");
    console_.ReportError(SourceConnection::kUtcSessionFailed + source_.ErrorText());
    return -1;
  }
  console_.Progress("Ok");
  text = Format("\nSource database: %s - %s %s\n", source_.databaseName.c_str(),
                            source_.dbmsName.c_str(), source_.dbmsVersion.c_str());
  console_.LogText(text);
  return 0;
}

void MigrationTool::DisconnectSource() {
  (void)source_.Disconnect();
  std::string text = Format("\nDisconnected from %s.\n", options_.dataSource.c_str());
  console_.Progress(text);
  (void)source_.FreeEnv();
}

}  // namespace tavro
