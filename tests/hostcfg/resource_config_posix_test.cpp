// Registration in kv-res.cfg where POSIX alone can show the failure: a
// file that breaks off while read (the process's own memory file), one that
// never ends (a device, a FIFO), runs that register at the same moment
// (forked children), and rewrites refused by permission bits to an
// unprivileged user.
// resource_config_win_test.cpp holds the Windows counterparts.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "hostcfg/config_file.h"
#include "hostcfg/registration_texts.h"
#include "hostcfg/resource_config.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::kCantCreate;
using testing::kComment;
using testing::kEntry;
using testing::kWriteError;

TEST(RegisterResourceFile, FileThatBreaksOffWhileReadIsNotRewritten) {
  // Reading the process's own memory file from its start fails, as a bad
  // sector would: the lines after the failure must not be dropped.
  testing::ScratchDir korvath;
  std::filesystem::create_symlink("/proc/self/mem", korvath / "kv-res.cfg");
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  EXPECT_EQ(RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue),
            RegistrationOutcome::Failed);
  EXPECT_EQ(console.Output(), "PICTORIX: warning: Can't read file `kv-res.cfg' -- not changed.\n");
  EXPECT_TRUE(std::filesystem::is_symlink(korvath / "kv-res.cfg"));
  EXPECT_EQ(std::filesystem::read_symlink(korvath / "kv-res.cfg"), "/proc/self/mem");
}

// A kv-res.cfg that never ends (a link to a device, a FIFO) is not read at
// all: it stays what it was. The registration runs in a child that an
// alarm ends, so that a reader that waits for the end fails the test
// instead of hanging it.
TEST(RegisterResourceFile, ConfigurationThatNeverEndsIsNotRead) {
  struct Endless {
    const char* name;
    void (*make)(const std::filesystem::path& config);
  };
  for (const Endless& endless : {Endless{"LinkToDevZero",
                                         [](const std::filesystem::path& config) {
                                           std::filesystem::create_symlink("/dev/zero", config);
                                         }},
                                 Endless{"Fifo", [](const std::filesystem::path& config) {
                                           ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
                                         }}}) {
    testing::ScratchDir korvath;
    endless.make(korvath / "kv-res.cfg");
    const testing::ChildRun run = testing::RunInChild([&] {
      ::alarm(20);
      testing::FakeConsole console;
      Dialogue dialogue(console, {});
      RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue);
      const std::string& text = console.Output();
      const bool written =
          ::write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(written ? 0 : 5);
    });
    EXPECT_EQ(run.exitCode, 0) << endless.name;
    EXPECT_EQ(run.output, testing::kCantRead) << endless.name;
    const auto status = std::filesystem::symlink_status(korvath / "kv-res.cfg");
    EXPECT_TRUE(std::filesystem::is_symlink(status) || std::filesystem::is_fifo(status))
        << endless.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(korvath.path()), {}), 1)
        << endless.name;
  }
}

// Runs that register at the same moment each see the other's line: the
// lock holds every read-rewrite-replace apart. Several children, started
// together, each register names of their own; every name must be there.
TEST(RegisterResourceFile, SimultaneousRegistrationsAllSurvive) {
  constexpr int kRuns = 6;
  constexpr int kNamesPerRun = 25;
  testing::ScratchDir korvath;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(60);
      ::close(start[1]);
      char go = 0;
      // The parent closes its end once every child is there: all start at once.
      [[maybe_unused]] const ssize_t ignored = ::read(start[0], &go, 1);
      testing::FakeConsole console;
      Dialogue dialogue(console, {});
      for (int name = 0; name < kNamesPerRun; ++name) {
        RegisterResourceFile(korvath.DosText(),
                             "r" + std::to_string(run) + "n" + std::to_string(name) + ".res",
                             kComment, dialogue);
      }
      ::_exit(console.Output().empty() ? 0 : 6);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string config = korvath.Read("kv-res.cfg");
  for (int run = 0; run < kRuns; ++run) {
    for (int name = 0; name < kNamesPerRun; ++name) {
      const std::string line = "r" + std::to_string(run) + "n" + std::to_string(name) +
                               ".res        ; " + kComment + "\r\n";
      EXPECT_NE(config.find(line), std::string::npos) << line;
    }
  }
  EXPECT_EQ(std::count(config.begin(), config.end(), '\n'), 1 + kRuns * kNamesPerRun);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(korvath.path()), {}), 1)
      << "no temporary file left";
}

// Ctrl-C at any moment of a rewrite leaves kv-res.cfg whole, old or new,
// and no temporary file beside it. A child rewrites the file over and over
// (a line in, a line out) and is interrupted after a random pause; the
// trials spread the interrupts over every step of the replace.
TEST(RegisterResourceFile, InterruptDuringTheRewriteLeavesNoTemporaryFile) {
  const std::string without = "; mine\r\nold.res\r\n";
  const std::string with = without + "x.res\r\n";
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> pause(0, 3000);  // microseconds
  for (int trial = 0; trial < 40; ++trial) {
    testing::ScratchDir korvath;
    korvath.Write("kv-res.cfg", without);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(20);
      ::close(ready[0]);
      InstallInterruptHandlers();
      testing::FakeConsole console;
      Dialogue dialogue(console, {});
      for (bool told = false;; told = true) {
        EditResourceConfig(korvath.DosText(), dialogue, [](ConfigText& config) {
          if (config.lines.size() == 3) {
            config.lines.pop_back();
          } else {
            config.lines.emplace_back("x.res");
          }
          return ConfigChange::Rewrite;
        });
        if (!told && ::write(ready[1], "r", 1) != 1) ::_exit(7);
        if (!console.Output().empty()) ::_exit(6);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(pause(random)));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "trial " << trial << ": status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 255) << "trial " << trial;
    const std::string after = korvath.Read("kv-res.cfg");
    EXPECT_TRUE(after == without || after == with) << "trial " << trial << ": " << after;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(korvath.path()), {}), 1)
        << "trial " << trial;
  }
}

// The failures of the rewrite need a user whom permission bits stop; root
// ignores them. The registration therefore runs in a child process, which
// under root first becomes an unprivileged user; the Korvath folder is
// handed to that user so that only the bits chosen by the test refuse
// anything.
class UnprivilegedRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::permissions(korvath_.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
  }

  // Hands a file or the folder to the child's user, with these permissions.
  void Prepare(const std::filesystem::path& path, std::filesystem::perms perms) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), testing::kUnprivilegedUser, testing::kUnprivilegedGroup), 0);
    }
    std::filesystem::permissions(path, perms);
  }

  // The console output of the registration; `fileSizeLimit` makes every
  // write beyond that many bytes fail, as on a full disk.
  std::string RegisterInChild(std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    const testing::ChildRun run = testing::RunInChild([&] {
      if (!testing::DropPrivileges()) ::_exit(3);
      if (fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*fileSizeLimit, *fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
      }
      testing::FakeConsole console;
      Dialogue dialogue(console, {});
      RegisterResourceFile(korvath_.DosText(), "bmps.res", kComment, dialogue);
      const std::string& text = console.Output();
      const bool written =
          ::write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(written ? 0 : 5);
    });
    EXPECT_EQ(run.exitCode, 0);
    return run.output;
  }

  std::vector<std::string> FolderContents() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(korvath_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  testing::ScratchDir korvath_;
};

const std::string kOldConfig = "; mine\r\nold.res\r\n";
constexpr auto kReadOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                           std::filesystem::perms::others_read;
constexpr auto kReadWrite = kReadOnly | std::filesystem::perms::owner_write;
constexpr auto kFolderReadOnly = kReadOnly | std::filesystem::perms::owner_exec |
                                 std::filesystem::perms::group_exec |
                                 std::filesystem::perms::others_exec;
constexpr auto kFolderOpen = kFolderReadOnly | std::filesystem::perms::owner_write;

TEST_F(UnprivilegedRegistration, ReadOnlyConfigurationStaysAsItWas) {
  korvath_.Write("kv-res.cfg", kOldConfig);
  Prepare(korvath_ / "kv-res.cfg", kReadOnly);
  Prepare(korvath_.path(), kFolderOpen);
  EXPECT_EQ(RegisterInChild(), kCantCreate);
  EXPECT_EQ(korvath_.Read("kv-res.cfg"), kOldConfig);
  EXPECT_EQ(FolderContents(), std::vector<std::string>{"kv-res.cfg"});
}

TEST_F(UnprivilegedRegistration, FolderThatRefusesNewFilesKeepsTheOldFile) {
  korvath_.Write("kv-res.cfg", kOldConfig);
  Prepare(korvath_ / "kv-res.cfg", kReadWrite);
  Prepare(korvath_.path(), kFolderReadOnly);
  EXPECT_EQ(RegisterInChild(), kCantCreate);
  EXPECT_EQ(korvath_.Read("kv-res.cfg"), kOldConfig);
  EXPECT_EQ(FolderContents(), std::vector<std::string>{"kv-res.cfg"});
}

TEST_F(UnprivilegedRegistration, FolderThatRefusesNewFilesWithoutConfiguration) {
  Prepare(korvath_.path(), kFolderReadOnly);
  EXPECT_EQ(RegisterInChild(), kCantCreate);
  EXPECT_TRUE(FolderContents().empty());
}

TEST_F(UnprivilegedRegistration, FailedWriteKeepsTheOldFile) {
  korvath_.Write("kv-res.cfg", kOldConfig);
  Prepare(korvath_ / "kv-res.cfg", kReadWrite);
  Prepare(korvath_.path(), kFolderOpen);
  // The new text is longer than the old, so a write of it must fail.
  EXPECT_EQ(RegisterInChild(kOldConfig.size()), kWriteError);
  EXPECT_EQ(korvath_.Read("kv-res.cfg"), kOldConfig);
  EXPECT_EQ(FolderContents(), std::vector<std::string>{"kv-res.cfg"});
}

TEST_F(UnprivilegedRegistration, RewriteKeepsThePermissions) {
  korvath_.Write("kv-res.cfg", kOldConfig);
  const auto perms = kReadWrite | std::filesystem::perms::group_write;
  Prepare(korvath_ / "kv-res.cfg", perms);
  Prepare(korvath_.path(), kFolderOpen);
  EXPECT_EQ(RegisterInChild(), "");
  EXPECT_EQ(korvath_.Read("kv-res.cfg"), kOldConfig + kEntry);
  EXPECT_EQ(std::filesystem::status(korvath_ / "kv-res.cfg").permissions(), perms);
  EXPECT_EQ(FolderContents(), std::vector<std::string>{"kv-res.cfg"});
}

}  // namespace
}  // namespace pictorix
