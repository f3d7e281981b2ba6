#include "hostcfg/resource_config.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

constexpr char kComment[] = "Pictures converted with PICTORIX.EXE";
const std::string kFirstLine = "; Korvath Resource Configuration File\r\n";
const std::string kEntry = "bmps.res        ; Pictures converted with PICTORIX.EXE\r\n";
const std::string kTooLong = "PICTORIX: warning: `kv-res.cfg' too long, truncating it.\n";
const std::string kCantCreate = "PICTORIX: warning: Can't create file `kv-res.cfg'.\n";
const std::string kWriteError = "PICTORIX: warning: Error writing file `kv-res.cfg'.\n";

// Lines "file1.res" to "fileN.res", each with CR LF.
std::string NumberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "file" + std::to_string(i) + ".res\r\n";
  return text;
}

struct ConfigCase {
  const char* name;
  std::optional<std::string> before;  // no file at all when empty
  std::string after;
  std::string warnings;
  const char* registered = "bmps.res";
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class Registration : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(Registration, LeavesTheFileAsExpected) {
  testing::ScratchDir korvath;
  if (GetParam().before) korvath.Write("kv-res.cfg", *GetParam().before);
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  RegisterResourceFile(korvath.DosText(), GetParam().registered, kComment, dialogue);
  EXPECT_EQ(korvath.Read("kv-res.cfg"), GetParam().after);
  EXPECT_EQ(console.Output(), GetParam().warnings);
  // Nothing but the configuration file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(korvath.path()), {}), 1);
}

const std::string k200 = NumberedLines(1, 200);
const std::string k250 = NumberedLines(1, 250);

INSTANTIATE_TEST_SUITE_P(
    Table, Registration,
    ::testing::Values(
        ConfigCase{"NoFile", std::nullopt, kFirstLine + kEntry, ""},
        ConfigCase{"EmptyFile", "", kFirstLine + kEntry, ""},
        ConfigCase{"OnlyCtrlZ", "\x1A", kFirstLine + kEntry, ""},
        ConfigCase{"ListedInCapitals", "BMPS.RES\r\n", "BMPS.RES\r\n", ""},
        ConfigCase{"ListedInMixedCase", "kv2.res\r\nBmPs.ReS\r\n", "kv2.res\r\nBmPs.ReS\r\n", ""},
        ConfigCase{"ListedAfterBlanks", " \t bmps.res\r\n", " \t bmps.res\r\n", ""},
        ConfigCase{"ListedWithAComment", "bmps.res ; mine\r\n", "bmps.res ; mine\r\n", ""},
        ConfigCase{"OnlyTheBeginningCounts", "bmps.resource\r\n", "bmps.resource\r\n", ""},
        ConfigCase{"NameTypedInAnotherCase", "  pics.RES ; x\r\n", "  pics.RES ; x\r\n", "",
                   "PICS.res"},
        ConfigCase{"CommentedLineDoesNotCount", "; bmps.res\r\n", "; bmps.res\r\n" + kEntry, ""},
        ConfigCase{"ShorterLineDoesNotCount", "bmps.re\r\n", "bmps.re\r\n" + kEntry, ""},
        ConfigCase{"AppendedLineKeepsTheNameAsTyped", "a.res\r\n",
                   "a.res\r\nPics.Res        ; Pictures converted with PICTORIX.EXE\r\n", "",
                   "Pics.Res"},
        ConfigCase{"EveryLineKeptInOrder", "; my files\r\n\r\nextra.res\r\n  \t\r\n# x\r\n",
                   "; my files\r\n\r\nextra.res\r\n  \t\r\n# x\r\n" + kEntry, ""},
        ConfigCase{"LastLineWithoutLineEnd", "a.res", "a.res\r\n" + kEntry, ""},
        ConfigCase{"LineFeedsOnlyWrittenBackWithCrLf", "a.res\nb.res\n",
                   "a.res\r\nb.res\r\n" + kEntry, ""},
        ConfigCase{"CarriageReturnsOnly", "a.res\rb.res", "a.res\r\nb.res\r\n" + kEntry, ""},
        ConfigCase{"TextAfterCtrlZIsDropped",
                   "a.res\r\n\x1A"
                   "junk",
                   "a.res\r\n" + kEntry, ""},
        ConfigCase{"LongLineKeptAsRead", std::string(300, 'x') + "\r\n",
                   std::string(255, 'x') + "\r\n" + kEntry, ""},
        ConfigCase{"Exactly200Lines", k200, k200 + kEntry, ""},
        ConfigCase{"250LinesCutTo200", k250, k200 + kEntry, kTooLong},
        ConfigCase{"ListedWithinTheFirst200",
                   NumberedLines(1, 150) + "bmps.res\r\n" + NumberedLines(151, 250),
                   NumberedLines(1, 150) + "bmps.res\r\n" + NumberedLines(151, 250), kTooLong},
        ConfigCase{"ListedBeyondLine200IsNotSeen", NumberedLines(1, 229) + "bmps.res\r\n",
                   k200 + kEntry, kTooLong}),
    [](const ::testing::TestParamInfo<ConfigCase>& param) {
      return std::string(param.param.name);
    });

TEST(RegisterResourceFile, SecondRegistrationChangesNothing) {
  testing::ScratchDir korvath;
  korvath.Write("kv-res.cfg", "a.res\n");
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue);
  RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue);
  EXPECT_EQ(korvath.Read("kv-res.cfg"), "a.res\r\n" + kEntry);
  EXPECT_EQ(console.Output(), "");
}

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
