// The real program and the registration of its output: which kv-res.cfg
// it rewrites, what it never rewrites whatever the links in the folder
// say, and how nothing of another registration is lost. Each case compares
// the whole game folder before and after the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/replace_lock.h"
#include "program/korvath_folder.h"
#include "support/child_process.h"
#include "support/signal_program.h"
#include "support/unprivileged_posix.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::Entries;
using testing::FillWithThreeShips;
using testing::FlatBmp24;
using testing::kNotRegistered;
using testing::kPlayerConfig;
using testing::kRegisteredLine;
using testing::kShipRun;
using testing::KvResWithShips;
using testing::Occurrences;
using testing::ProgramRun;
using testing::RegisteredLine;
using testing::RunProgram;
using testing::ScratchDir;
using testing::Snapshot;

// --- what kv-res.cfg may lead to ------------------------------------------------

struct ConfigTargetCase {
  const char* name;
  std::function<void(const ScratchDir&)> prepare;
  const char* warning;
};
void PrintTo(const ConfigTargetCase& c, std::ostream* out) { *out << c.name; }

class ConfigLeadingElsewhere : public ::testing::TestWithParam<ConfigTargetCase> {};

// A kv-res.cfg that is (or links to) a resource file is no list that a
// registration could add to: the output is in place, nothing else changes,
// and the run says that the file is not registered. (A kv-res.cfg that
// links to the output name ends the run before it converts anything: the
// output would replace kv-res.cfg.)
TEST_P(ConfigLeadingElsewhere, ToAResourceFileIsNeverRewritten) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  korvath.Write("bmps.res", KvResWithShips(0));  // an earlier run's, empty
  fs::remove(korvath / "kv-res.cfg");
  GetParam().prepare(korvath);
  Entries expected = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(EndsWith(run.output, std::string("- Registering file with KVH...\n"
                                               "PICTORIX: warning: ") +
                                       GetParam().warning + "\n" + kNotRegistered))
      << run.output;
  const Entries after = Snapshot(korvath.path());
  EXPECT_EQ(testing::MemberIds(after.at("bmps.res")),
            (std::vector<int>{21001, 1001, 21002, 1002, 21003, 1003}));
  expected["bmps.res"] = after.at("bmps.res");
  EXPECT_EQ(after, expected) << "kv.res, kv-res.cfg and its target as they were";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigLeadingElsewhere,
    ::testing::Values(
        ConfigTargetCase{
            "LinkToKvRes",
            [](const ScratchDir& korvath) { fs::create_symlink("kv.res", korvath / "kv-res.cfg"); },
            "`kv-res.cfg' leads to the game's kv.res -- not changed."},
        ConfigTargetCase{"LinkToKvResInCapitals",
                         [](const ScratchDir& korvath) {
                           // The link names a file that is not there under
                           // that case: a name of kv.res all the same.
                           fs::create_symlink("KV.RES", korvath / "kv-res.cfg");
                         },
                         "`kv-res.cfg' leads to the game's kv.res -- not changed."},
        ConfigTargetCase{"LinkToAnotherResourceFile",
                         [](const ScratchDir& korvath) {
                           korvath.Write("mods/voices.res", KvResWithShips(2));
                           fs::create_symlink("mods/voices.res", korvath / "kv-res.cfg");
                         },
                         "`kv-res.cfg' is a resource file, not a list of them -- not changed."},
        ConfigTargetCase{"UnfinishedResourceFileInItsPlace",
                         [](const ScratchDir& korvath) {
                           korvath.Write("kv-res.cfg", std::string("rz\0\0\0\0\0\0more", 12));
                         },
                         "`kv-res.cfg' is a resource file, not a list of them -- not changed."}),
    [](const auto& target) { return std::string(target.param.name); });

// Two installations sharing one kv-res.cfg: the file the link names is
// rewritten, and the link stays.
TEST(RegistrationSafety, LinkToASharedListRewritesTheListItNames) {
  ScratchDir root;
  root.Write("game/kv.res", KvResWithShips(3));
  for (const char* name : {"game/bmp/vpl1.bmp", "game/bmp/vpl2.bmp", "game/bmp/vpl3.bmp"}) {
    root.Write(name, FlatBmp24(20, 10, 200, 100, 50));
  }
  root.Write("shared/kv-res.cfg", kPlayerConfig);
  fs::create_symlink("../shared/kv-res.cfg", root / "game/kv-res.cfg");
  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, root / "game");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(fs::read_symlink(root / "game/kv-res.cfg"), "../shared/kv-res.cfg");
  EXPECT_EQ(root.Read("shared/kv-res.cfg"), kPlayerConfig + kRegisteredLine);
}

// --- the registration is made ready before the output is put in place ----------

class InterruptWhileWaitingForTheLock : public ::testing::TestWithParam<int> {};

// Another program holds kv-res.cfg's lock while the run waits for it, and
// the player presses Ctrl-C (or the system ends the run): nothing was
// done, so nothing may have changed.
TEST_P(InterruptWhileWaitingForTheLock, ChangesNothing) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  korvath.Write("bmps.res", KvResWithShips(0));
  const Entries before = Snapshot(korvath.path());
  platform::ReplaceLock other;
  ASSERT_EQ(other.Acquire(korvath.DosText() + "kv-res.cfg", std::chrono::milliseconds(0)),
            platform::LockOutcome::Locked);
  const testing::InterruptedRun run = testing::InterruptProgram(
      PICTORIX_BINARY, kShipRun, korvath.path(),
      [](const std::string& output) {
        if (output.find("- Registering file with KVH...\n") == std::string::npos) return false;
        // By now the run waits for the lock (it waits up to 5 s).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
      },
      GetParam());
  ASSERT_TRUE(run.started) << run.output;
  if (GetParam() == SIGINT) {
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 255) << run.output;
  } else {
    EXPECT_EQ(run.exitCode, 128 + GetParam()) << "ended by the signal";
  }
  other.Release();
  EXPECT_EQ(Snapshot(korvath.path()), before) << "both files as they were, no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptWhileWaitingForTheLock,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& signal) {
                           return std::string(signal.param == SIGINT    ? "CtrlC"
                                              : signal.param == SIGTERM ? "Terminate"
                                                                        : "HangUp");
                         });

// --- runs at the same moment --------------------------------------------------

// Starts every run of `runs`, each in its folder with its output name, all
// at once, as the unprivileged user when `unprivileged`; their exit codes.
std::vector<int> RunTogether(const std::vector<std::pair<fs::path, std::string>>& runs,
                             bool unprivileged) {
  const std::string program =
      unprivileged ? testing::ReachableCopyOf(PICTORIX_BINARY) : PICTORIX_BINARY;
  int gate[2];
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (const auto& [folder, name] : runs) {
    const pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      ::alarm(60);
      ::close(gate[1]);
      char go = 0;
      // The parent closes its end once every child is there: all start at once.
      [[maybe_unused]] const ssize_t ignored = ::read(gate[0], &go, 1);
      if (unprivileged && !testing::DropPrivileges()) _exit(testing::kCannotDropPrivileges);
      _exit(RunProgram(program, {".", "bmp", "S", name}, folder).exitCode);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> codes;
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return codes;
}

// Two installations share one kv-res.cfg through links; their runs lock the
// shared file, not each its own link, and none of them loses its line.
TEST(RegistrationSafety, RunsOfTwoInstallationsSharingTheListKeepEveryRegistration) {
  ScratchDir root;
  root.Write("shared/kv-res.cfg", kPlayerConfig);
  std::vector<std::pair<fs::path, std::string>> runs;
  for (const std::string installation : {"first", "second"}) {
    const fs::path folder = root / installation;
    root.Write(installation + "/kv.res", KvResWithShips(3));
    for (const char* name : {"/bmp/vpl1.bmp", "/bmp/vpl2.bmp", "/bmp/vpl3.bmp"}) {
      root.Write(installation + name, FlatBmp24(20, 10, 200, 100, 50));
    }
    fs::create_symlink("../shared/kv-res.cfg", folder / "kv-res.cfg");
    for (int i = 1; i <= 3; ++i) runs.emplace_back(folder, installation + std::to_string(i));
  }
  EXPECT_EQ(RunTogether(runs, false), std::vector<int>(runs.size(), 0));
  const std::string config = root.Read("shared/kv-res.cfg");
  EXPECT_EQ(config.substr(0, kPlayerConfig.size()), kPlayerConfig);
  for (const auto& [folder, name] : runs) {
    EXPECT_EQ(Occurrences(config, RegisteredLine(name + ".res")), 1u) << config;
    EXPECT_EQ(fs::read_symlink(folder / "kv-res.cfg"), "../shared/kv-res.cfg");
  }
}

// A long list of other files' registrations keeps every one of them.
TEST(RegistrationSafety, LongConfigKeepsEveryLine) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  std::string config = kPlayerConfig;
  for (int i = 3; i <= 250; ++i) config += "mod" + std::to_string(i) + ".res\r\n";
  korvath.Write("kv-res.cfg", config);
  Entries expected = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(EndsWith(run.output, "- Registering file with KVH...\nAll done.\n")) << run.output;
  const Entries after = Snapshot(korvath.path());
  expected["kv-res.cfg"] = config + kRegisteredLine;
  expected["bmps.res"] = after.at("bmps.res");
  EXPECT_EQ(after, expected);
}

// A run killed with SIGKILL leaves its temporary file; the next run in
// that folder removes it, and leaves the one of a run still going and one
// made a moment ago (by a run in another container, whose process cannot
// be seen from here, before it has locked its file).
TEST(RegistrationSafety, TemporaryFileOfAKilledRunIsRemovedByTheNextRun) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) _exit(0);
  ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
  const std::string stale = "bmps.res.pictorix-" + std::to_string(killed) + "-0.tmp";
  const std::string live = "bmps.res.pictorix-" + std::to_string(::getpid()) + "-0.tmp";
  const std::string fresh = "bmps.res.pictorix-" + std::to_string(killed) + "-1.tmp";
  korvath.Write(stale, std::string(5000, 'k'));
  fs::last_write_time(korvath.path() / stale,
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  korvath.Write(live, std::string(5000, 'l'));
  korvath.Write(fresh, std::string(5000, 'f'));
  Entries expected = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const Entries after = Snapshot(korvath.path());
  expected.erase(stale);
  expected["bmps.res"] = after.at("bmps.res");
  expected["kv-res.cfg"] = kPlayerConfig + kRegisteredLine;
  EXPECT_EQ(after, expected);
}

// Another program keeps swapping a link to kv.res and a plain file in at
// the output's name while runs go on: whichever a run finds when it
// resolves the name, it never writes through the link.
TEST(RegistrationSafety, OutputNameSwappedBetweenCheckAndUseNeverReachesKvRes) {
  constexpr int kRuns = 200;
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  const std::string game = korvath.Read("kv.res");
  const std::string earlier = KvResWithShips(0);  // an empty resource file of an earlier run
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    ::alarm(120);
    const fs::path link = korvath / "swap.lnk";
    const fs::path plain = korvath / "swap.res";
    const fs::path output = korvath / "bmps.res";
    for (;;) {
      ::unlink(link.c_str());
      if (::symlink("kv.res", link.c_str()) == 0) ::rename(link.c_str(), output.c_str());
      testing::WriteFileBytes(plain, earlier);
      ::rename(plain.c_str(), output.c_str());
    }
  }
  // Runs end either way: converted, or refused for what they found at the
  // name (a link to kv.res, or a name that changed while they looked).
  for (int i = 0; i < kRuns; ++i) {
    const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
    if (korvath.Read("kv.res") != game) {
      ADD_FAILURE() << "run " << i << " changed kv.res:\n" << run.output;
      break;
    }
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_EQ(korvath.Read("kv.res"), game);
}

// --- a file system that keeps no flock ------------------------------------------

#ifdef PICTORIX_NO_FLOCK_LIBRARY
constexpr const char* kNoFlockLibrary = PICTORIX_NO_FLOCK_LIBRARY;
#else
constexpr const char* kNoFlockLibrary = nullptr;
#endif

// The runs started while it lives find flock failing on every file, as on
// a file system that keeps no such locks: they lock kv-res.cfg by making
// "kv-res.cfg.lock" exclusively, with their process number in it.
class RunsWithoutFlock {
 public:
  RunsWithoutFlock() {
    Set("LD_PRELOAD", testing::ReachableCopyOf(kNoFlockLibrary));
    // The address sanitizer's run time refuses to start unless it is the
    // first library loaded; it intercepts no flock, so the interposed one
    // loaded before it changes nothing of what it watches.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    Set("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") +
                            "verify_asan_link_order=0");
  }
  ~RunsWithoutFlock() {
    for (const auto& [name, value] : previous_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  RunsWithoutFlock(const RunsWithoutFlock&) = delete;
  RunsWithoutFlock& operator=(const RunsWithoutFlock&) = delete;

 private:
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    previous_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

// A program linked statically loads nothing before itself.
#define SKIP_UNLESS_FLOCK_CAN_BE_TAKEN_AWAY()                                           \
  do {                                                                                  \
    if (kNoFlockLibrary == nullptr) GTEST_SKIP() << "the program is linked statically"; \
  } while (false)

const std::string kLockFile = "kv-res.cfg.lock";

// Mode 0333: written, not read.
void MakeWriteOnly(const fs::path& folder) {
  fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                              fs::perms::group_exec | fs::perms::others_write |
                              fs::perms::others_exec);
}

// The number of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) _exit(0);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return pid;
}

enum class GameFolder { Readable, WriteOnly };

struct FoundLockCase {
  const char* name;
  GameFolder folder;
  // Makes what the run finds at kv-res.cfg.lock; nothing for a free lock.
  std::function<void(const ScratchDir&)> prepare;
  bool taken;  // false: the lock is held for the whole of the run's wait
};
void PrintTo(const FoundLockCase& c, std::ostream* out) { *out << c.name; }

class LockFileWithoutFlock : public ::testing::TestWithParam<FoundLockCase> {};

// Without flock the lock file is all there is: one that a live run holds
// (or is writing its number into this moment) keeps the run waiting until
// it gives up, and one whose maker is gone is removed and taken. The lock
// file goes with the run that took it.
TEST_P(LockFileWithoutFlock, IsTakenOnlyFromARunThatIsGone) {
  SKIP_UNLESS_FLOCK_CAN_BE_TAKEN_AWAY();
  const FoundLockCase& c = GetParam();
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  if (c.prepare) c.prepare(korvath);
  Entries expected = Snapshot(korvath.path());
  const bool writeOnly = c.folder == GameFolder::WriteOnly;
  if (writeOnly) {
    testing::GiveToUnprivileged(korvath.path());
    MakeWriteOnly(korvath.path());
  }
  ProgramRun run;
  {
    const RunsWithoutFlock noFlock;
    run = writeOnly ? testing::RunProgramUnprivileged(PICTORIX_BINARY, kShipRun, korvath.path())
                    : RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  }
  fs::permissions(korvath.path(), fs::perms::owner_all);
  SKIP_IF_PRIVILEGES_STAY(run);

  const Entries after = Snapshot(korvath.path());
  if (c.taken) {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(EndsWith(run.output, "- Registering file with KVH...\nAll done.\n")) << run.output;
    expected.erase(kLockFile);
    expected["kv-res.cfg"] = kPlayerConfig + kRegisteredLine;
  } else {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(EndsWith(run.output,
                         "- Registering file with KVH...\n"
                         "PICTORIX: warning: Can't lock file `kv-res.cfg' -- not "
                         "changed.\n" +
                             kNotRegistered))
        << run.output;
  }
  ASSERT_EQ(after.count("bmps.res"), 1u) << "the output is in place either way";
  EXPECT_EQ(testing::MemberIds(after.at("bmps.res")),
            (std::vector<int>{21001, 1001, 21002, 1002, 21003, 1003}));
  expected["bmps.res"] = after.at("bmps.res");
  EXPECT_EQ(after, expected);
}

void WriteLockOf(const ScratchDir& korvath, pid_t holder) {
  korvath.Write(kLockFile, std::to_string(holder) + "\n");
}

// An empty lock file whose maker was killed before it wrote its number.
void WriteEmptyLockLongAgo(const ScratchDir& korvath) {
  korvath.Write(kLockFile, "");
  const auto longAgo = fs::last_write_time(korvath / kLockFile) - std::chrono::seconds(60);
  fs::last_write_time(korvath / kLockFile, longAgo);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LockFileWithoutFlock,
    ::testing::Values(
        FoundLockCase{"Free", GameFolder::Readable, nullptr, true},
        FoundLockCase{"FreeInAFolderThatCannotBeRead", GameFolder::WriteOnly, nullptr, true},
        FoundLockCase{"HeldByALiveRun", GameFolder::Readable,
                      [](const ScratchDir& korvath) { WriteLockOf(korvath, ::getpid()); }, false},
        // The run, as another user when the tests run as root, may not
        // signal the holder's process: alive all the same.
        FoundLockCase{"HeldByALiveRunOfAnotherUser", GameFolder::WriteOnly,
                      [](const ScratchDir& korvath) { WriteLockOf(korvath, ::getpid()); }, false},
        FoundLockCase{"BeingMadeThisMoment", GameFolder::Readable,
                      [](const ScratchDir& korvath) { korvath.Write(kLockFile, ""); }, false},
        FoundLockCase{"LeftByARunThatEnded", GameFolder::Readable,
                      [](const ScratchDir& korvath) { WriteLockOf(korvath, EndedProcess()); },
                      true},
        FoundLockCase{"LeftByARunThatEndedInAFolderThatCannotBeRead", GameFolder::WriteOnly,
                      [](const ScratchDir& korvath) { WriteLockOf(korvath, EndedProcess()); },
                      true},
        FoundLockCase{"LeftEmptyLongAgo", GameFolder::Readable, WriteEmptyLockLongAgo, true}),
    [](const auto& found) { return std::string(found.param.name); });

// A folder that cannot be read, and a lock file left there by a run of
// another user, which this run may open for reading only: flock takes it
// all the same, so the lock still keeps two runs apart (a run that treated
// it as no lock at all would rewrite kv-res.cfg under the holder's hands).
class LockFileOfAnotherUser : public ::testing::TestWithParam<bool> {};

TEST_P(LockFileOfAnotherUser, StillLocks) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can leave a file of another user";
  const bool held = GetParam();
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  testing::GiveToUnprivileged(korvath.path());
  korvath.Write(kLockFile, "");  // root's, mode 0644: the run may only read it
  fs::permissions(korvath / kLockFile, fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
  Entries expected = Snapshot(korvath.path());
  const int holding = held ? ::open((korvath / kLockFile).c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (held) {
    ASSERT_EQ(::flock(holding, LOCK_EX), 0);
  }
  MakeWriteOnly(korvath.path());
  const ProgramRun run = testing::RunProgramUnprivileged(PICTORIX_BINARY, kShipRun, korvath.path());
  fs::permissions(korvath.path(), fs::perms::owner_all);
  if (held) ::close(holding);
  SKIP_IF_PRIVILEGES_STAY(run);

  const Entries after = Snapshot(korvath.path());
  if (held) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(EndsWith(run.output, std::string("- Registering file with KVH...\n"
                                                 "PICTORIX: warning: Can't lock file `kv-res.cfg' "
                                                 "-- not changed.\n") +
                                         kNotRegistered))
        << run.output;
  } else {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    expected.erase(kLockFile);  // taken, and removed while it was held
    expected["kv-res.cfg"] = kPlayerConfig + kRegisteredLine;
  }
  ASSERT_EQ(after.count("bmps.res"), 1u) << "the output is in place either way";
  expected["bmps.res"] = after.at("bmps.res");
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LockFileOfAnotherUser, ::testing::Values(false, true),
                         [](const auto& held) {
                           return std::string(held.param ? "HeldByItsRun" : "Free");
                         });

// A run that finds the lock held waits for it, and takes it once its
// holder lets go.
TEST(RegistrationWithoutFlock, WaitsForTheHolderToLetGo) {
  SKIP_UNLESS_FLOCK_CAN_BE_TAKEN_AWAY();
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  WriteLockOf(korvath, ::getpid());
  std::optional<testing::InterruptedRun> run;
  {
    const RunsWithoutFlock noFlock;
    run = testing::InterruptProgram(
        PICTORIX_BINARY, kShipRun, korvath.path(),
        [&](const std::string& output) {
          if (output.find("- Registering file with KVH...\n") == std::string::npos) return false;
          // By now the run waits for the lock (it waits up to 5 s).
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          fs::remove(korvath / kLockFile);
          return true;
        },
        0);  // no signal: the holder's letting go is all
  }
  ASSERT_TRUE(run->started) << run->output;
  EXPECT_EQ(run->exitCode, 0) << run->output;
  EXPECT_EQ(korvath.Read("kv-res.cfg"), kPlayerConfig + kRegisteredLine);
  EXPECT_FALSE(korvath.Exists(kLockFile));
}

struct TogetherCase {
  const char* name;
  GameFolder folder;
  bool flock;  // false: on a file system that keeps no flock
};
void PrintTo(const TogetherCase& c, std::ostream* out) { *out << c.name; }

class RunsTogether : public ::testing::TestWithParam<TogetherCase> {};

// Runs at the same moment take turns at kv-res.cfg's lock where it is not
// the folder's own: a game folder that may be written but not read (0333)
// holds no lock on itself, and the runs lock a file beside kv-res.cfg; on a
// file system without flock that file, made exclusively, is the lock
// itself. Every run keeps its registration either way.
TEST_P(RunsTogether, KeepEveryRegistration) {
  const TogetherCase& c = GetParam();
  if (!c.flock) SKIP_UNLESS_FLOCK_CAN_BE_TAKEN_AWAY();
  constexpr int kRuns = 6;
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  std::vector<std::pair<fs::path, std::string>> runs;
  for (int i = 1; i <= kRuns; ++i) runs.emplace_back(korvath.path(), "pics" + std::to_string(i));
  const bool writeOnly = c.folder == GameFolder::WriteOnly;
  if (writeOnly) {
    testing::GiveToUnprivileged(korvath.path());
    MakeWriteOnly(korvath.path());
  }
  std::vector<int> codes;
  {
    std::optional<RunsWithoutFlock> noFlock;
    if (!c.flock) noFlock.emplace();
    codes = RunTogether(runs, writeOnly);
  }
  fs::permissions(korvath.path(), fs::perms::owner_all);
  if (!codes.empty() && codes.front() == testing::kCannotDropPrivileges) {
    GTEST_SKIP() << "cannot drop root privileges";
  }
  EXPECT_EQ(codes, std::vector<int>(kRuns, 0));
  const std::string config = korvath.Read("kv-res.cfg");
  EXPECT_EQ(config.substr(0, kPlayerConfig.size()), kPlayerConfig);
  for (int i = 1; i <= kRuns; ++i) {
    EXPECT_EQ(Occurrences(config, RegisteredLine("pics" + std::to_string(i) + ".res")), 1u)
        << config;
  }
  EXPECT_FALSE(korvath.Exists(kLockFile)) << "the lock file goes with its holder";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunsTogether,
    ::testing::Values(TogetherCase{"InAFolderThatCannotBeRead", GameFolder::WriteOnly, true},
                      TogetherCase{"WithoutFlock", GameFolder::Readable, false},
                      TogetherCase{"WithoutFlockInAFolderThatCannotBeRead", GameFolder::WriteOnly,
                                   false}),
    [](const auto& together) { return std::string(together.param.name); });

}  // namespace
}  // namespace pictorix
