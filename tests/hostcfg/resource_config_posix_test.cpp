// Registration in kv-res.cfg where POSIX alone can show the failure: a
// file that breaks off while read (the process's own memory file), and
// rewrites refused by permission bits to an unprivileged user.
// resource_config_win_test.cpp holds the Windows counterparts.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "hostcfg/registration_texts.h"
#include "hostcfg/resource_config.h"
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
  RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue);
  EXPECT_EQ(console.Output(), "PICTORIX: warning: Can't read file `kv-res.cfg' -- not changed.\n");
  EXPECT_TRUE(std::filesystem::is_symlink(korvath / "kv-res.cfg"));
  EXPECT_EQ(std::filesystem::read_symlink(korvath / "kv-res.cfg"), "/proc/self/mem");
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
