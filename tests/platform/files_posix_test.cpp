// The host file services on POSIX: whole-file replacement under file
// permissions and privileges, symbolic links, DOS paths mapped to host paths
// with case matching, and handle limits. All of these are POSIX by nature
// (modes, owners, setuid, setrlimit, fork); files_win_test.cpp holds the
// Windows counterparts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "stream/dos_stream.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix::platform {
namespace {

namespace fs = std::filesystem;
using pictorix::testing::ChildRun;
using pictorix::testing::DropPrivileges;
using pictorix::testing::kUnprivilegedGroup;
using pictorix::testing::kUnprivilegedUser;
using pictorix::testing::RunInChild;
using pictorix::testing::ScratchDir;

// Exit codes of an unprivileged child that could not show the case.
constexpr int kCannotDrop = 120;
// Both codes lie above what the bodies in this file return: ReplaceResult values 0 to 2, a DOS
// error number, or 100 for a file that opened when it should not have.
constexpr int kPermissionsIgnored = 121;

void GiveToUnprivileged(const fs::path& path) {
  // Only root can give a file away; a test run by another user owns it already.
  [[maybe_unused]] const int ignored = ::chown(path.c_str(), kUnprivilegedUser, kUnprivilegedGroup);
}

// A failed chmod marks the test as failed, but ASSERT returns from this helper alone, so the
// caller carries on. Since chmod ignores the umask, the file gets exactly the given bits.
void SetMode(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0); }

// Follows symbolic links, as stat does.
mode_t ModeOf(const fs::path& path) {
  // Zeroed first, so a stat that fails yields mode 0 instead of stack garbage.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type and keeps the permission, setuid, setgid and sticky bits: a regular file's
  // 0100640 becomes 0640.
  return info.st_mode & 07777;
}

// Runs `body` (yielding an exit code below 120) in a child that has given
// up root's right to ignore permissions. Tests run as root on some
// machines; dropping privileges lets them check permissions all the same,
// and when even that does not make permissions count the case is skipped.
ChildRun RunUnprivileged(const std::function<int()>& body) {
  // Lives in the parent until the child is done. The child leaves through _exit, which runs no
  // destructors, so its copies of this and of the test's own ScratchDir clean up nothing.
  ScratchDir probeDir;
  const fs::path probe = probeDir / "probe";
  pictorix::testing::WriteFileBytes(probe, "");
  ::chmod(probe.c_str(), 0444);
  // With the probe owned by the child's user, the owner bits of 0444 decide, and they grant no
  // writing.
  GiveToUnprivileged(probe);
  GiveToUnprivileged(probeDir.path());
  return RunInChild([&] {
    // Has to come before the probe: root may open a 0444 file for writing, so probing first would
    // report permissions as ignored.
    if (!DropPrivileges()) _exit(kCannotDrop);
    const int fd = ::open(probe.c_str(), O_WRONLY);
    // A successful open for writing shows that this process still bypasses the mode bits, so a
    // refusal expected by `body` could not occur.
    if (fd >= 0) _exit(kPermissionsIgnored);
    // The exit status is the way the result reaches the parent, and it carries just the low 8
    // bits.
    _exit(body());
  });
}

// A macro because GTEST_SKIP returns from the function it stands in; from a helper function the
// test would go on and compare exit code 120 or 121 with its expected result. The do-while makes
// it one statement that takes a semicolon. `run` is evaluated twice, so pass a variable, not a
// call.
#define SKIP_UNLESS_PERMISSIONS_COUNT(run)           \
  do {                                               \
    if ((run).exitCode == kCannotDrop) {             \
      GTEST_SKIP() << "cannot drop root privileges"; \
    }                                                \
    if ((run).exitCode == kPermissionsIgnored) {     \
      GTEST_SKIP() << "permissions not enforced";    \
    }                                                \
  } while (false)

// Every entry of the directory: a file's bytes, a link's target, or "<dir>".
std::map<std::string, std::string> Entries(const ScratchDir& dir) {
  // Directory iteration has no fixed order; the sorted map makes two listings comparable.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // Asked first, because is_directory follows links: a link to a directory would otherwise show
    // as "<dir>", and a dangling one would be read as a file.
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "<dir>";
    } else {
      entries[name] = pictorix::testing::ReadFileBytes(entry.path());
    }
  }
  return entries;
}

// --- replacing a whole file ---------------------------------------------------

constexpr std::string_view kNewContent = "bmps.res\r\nkv.res\r\n";
// At 38 bytes against the new text's 18, it would leave 20 bytes behind if it were overwritten in
// place without truncation.
constexpr std::string_view kOldContent = "kv.res\r\nold1.res\r\nold2.res\r\nold3.res\r\n";

// The cases fill this aggregate by position, so a field added or moved here changes the meaning of
// each case below.
struct ReplaceCase {
  // Becomes part of the test's name, so it must be unique in the suite and made of characters
  // GoogleTest accepts there.
  const char* name;
  // Runs in the test process itself, before any privileges are dropped, so it can still set owners
  // and modes.
  std::function<void(const ScratchDir&)> prepare;
  const char* dosName;  // relative to the directory
  bool unprivileged;    // run in a child that cannot ignore permissions
  bool needsRoot;       // the fixture needs a file of another owner
  ReplaceResult expected;
  // Compared as a whole, so an unexpected extra entry fails the case just as wrong content does.
  std::map<std::string, std::string> after;  // the directory's entries
  // Null skips the mode check, and `mode` is then unused.
  const char* checkedFile;                   // whose mode is checked
  mode_t mode;
};
// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceFileContentTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFileContentTest, ReplacesWholeOrLeavesTheOldFileAsItWas) {
  const ReplaceCase& c = GetParam();
  // Without root the child would run as the file's owner, whom the sticky bit does not stop from
  // renaming over it.
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs a file of another owner";
  ScratchDir dir;
  c.prepare(dir);
  // DosText() already ends in a separator, so the name is appended directly.
  const std::string dosName = dir.DosText() + c.dosName;

  ReplaceResult result = ReplaceResult::Ok;
  if (c.unprivileged) {
    // The replacement happens on disk and is visible to the parent, but the returned value is not;
    // it travels as the exit code.
    const ChildRun run =
        RunUnprivileged([&] { return static_cast<int>(ReplaceFileContent(dosName, kNewContent)); });
    // Must precede the range check, which would report a skip code of 120 or 121 as a failure.
    SKIP_UNLESS_PERMISSIONS_COUNT(run);
    // Guards the cast below: a child that ended with some other code gave no ReplaceResult.
    ASSERT_LE(run.exitCode, 2);
    result = static_cast<ReplaceResult>(run.exitCode);
  } else {
    result = ReplaceFileContent(dosName, kNewContent);
  }

  EXPECT_EQ(result, c.expected);
  // No temporary file stays behind, whatever happened.
  EXPECT_EQ(Entries(dir), c.after);
  if (c.checkedFile != nullptr) {
    EXPECT_EQ(ModeOf(dir / c.checkedFile), c.mode);
  }
}

const std::string kNew(kNewContent);
const std::string kOld(kOldContent);

// The last argument turns each case's `name` into the suffix of its test name, as in
// Cases/ReplaceFileContentTest.ReplacesWholeOrLeavesTheOldFileAsItWas/NewFile.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileContentTest,
    ::testing::Values(ReplaceCase{"NewFile",
                                  [](const ScratchDir&) {},
                                  "kv-res.cfg",
                                  false,
                                  false,
                                  ReplaceResult::Ok,
                                  {{"kv-res.cfg", kNew}},
                                  nullptr,
                                  0},
                      // A longer old text leaves nothing of its tail behind.
                      ReplaceCase{"KeepsPermissions",
                                  [](const ScratchDir& d) {
                                    d.Write("kv-res.cfg", kOld);
                                    // Differs from the 0644 that a new file gets under the common
                                    // umask 022, so a replacement made with default permissions
                                    // would show.
                                    SetMode(d / "kv-res.cfg", 0640);
                                  },
                                  "kv-res.cfg",
                                  false,
                                  false,
                                  ReplaceResult::Ok,
                                  {{"kv-res.cfg", kNew}},
                                  "kv-res.cfg",
                                  0640},
                      ReplaceCase{"KeepsTheNameOnDisk",
                                  [](const ScratchDir& d) { d.Write("KV-RES.CFG", kOld); },
                                  "kv-res.cfg",
                                  false,
                                  false,
                                  ReplaceResult::Ok,
                                  {{"KV-RES.CFG", kNew}},
                                  nullptr,
                                  0},
                      ReplaceCase{"ThroughALink",
                                  [](const ScratchDir& d) {
                                    d.Write("real.cfg", kOld);
                                    // The target is relative and resolves from the link's own
                                    // directory. Renaming a new file over the link's name would
                                    // turn the link into a plain file and leave real.cfg with the
                                    // old text; the expected entries rule out both.
                                    fs::create_symlink("real.cfg", d / "kv-res.cfg");
                                  },
                                  "kv-res.cfg",
                                  false,
                                  false,
                                  ReplaceResult::Ok,
                                  {{"kv-res.cfg", "-> real.cfg"}, {"real.cfg", kNew}},
                                  nullptr,
                                  0},
                      ReplaceCase{
                          "TargetIsADirectory",
                          [](const ScratchDir& d) { fs::create_directory(d / "kv-res.cfg"); },
                          "kv-res.cfg",
                          false,
                          false,
                          ReplaceResult::CannotCreate,
                          {{"kv-res.cfg", "<dir>"}},
                          nullptr,
                          0},
                      // A DOS program could not rewrite a read-only file either.
                      ReplaceCase{"ReadOnlyTarget",
                                  [](const ScratchDir& d) {
                                    d.Write("kv-res.cfg", kOld);
                                    SetMode(d / "kv-res.cfg", 0444);
                                    // The child owns both the file and the directory, so it could
                                    // create a temporary file and rename it over the target:
                                    // rename asks for write permission on the directory, not on
                                    // the file. The expected refusal therefore has to come from
                                    // the target's own mode.
                                    GiveToUnprivileged(d / "kv-res.cfg");
                                    GiveToUnprivileged(d.path());
                                  },
                                  "kv-res.cfg",
                                  true,
                                  false,
                                  ReplaceResult::CannotCreate,
                                  {{"kv-res.cfg", kOld}},
                                  "kv-res.cfg",
                                  0444},
                      ReplaceCase{"ReadOnlyDirectory",
                                  [](const ScratchDir& d) {
                                    d.Write("kv-res.cfg", kOld);
                                    GiveToUnprivileged(d / "kv-res.cfg");
                                    GiveToUnprivileged(d.path());
                                    // Comes after the write, since a test not run as root could no
                                    // longer create the file in a 0555 directory. The file itself
                                    // stays writable by its owner, so the directory alone stands
                                    // in the way.
                                    SetMode(d.path(), 0555);
                                  },
                                  "kv-res.cfg",
                                  true,
                                  false,
                                  ReplaceResult::CannotCreate,
                                  {{"kv-res.cfg", kOld}},
                                  "kv-res.cfg",
                                  0644},
                      // In a sticky directory the temporary file can be made and written,
                      // but another owner's file cannot be renamed over: the temporary
                      // file goes and the old file stays.
                      ReplaceCase{"RenameRefused",
                                  [](const ScratchDir& d) {
                                    d.Write("kv-res.cfg", kOld);
                                    // Neither the file nor the directory is given away here: the
                                    // sticky bit lets the owner of either one rename over the
                                    // file. Mode 0666 rules out the file's own permissions as the
                                    // cause, so the expected result is WriteFailed and not
                                    // CannotCreate.
                                    SetMode(d / "kv-res.cfg", 0666);
                                    SetMode(d.path(), 01777);
                                  },
                                  "kv-res.cfg",
                                  true,
                                  true,
                                  ReplaceResult::WriteFailed,
                                  {{"kv-res.cfg", kOld}},
                                  "kv-res.cfg",
                                  0666}),
    [](const auto& param) { return std::string(param.param.name); });

// --- how DOS path texts meet the host --------------------------------------------

struct HostPathCase {
  const char* name;
  std::vector<const char*> onDisk;  // files, relative to the directory
  const char* dosName;              // relative, DOS style
  // One expectation serves both opening and creating, which must map a name alike.
  const char* hostPath;             // relative to the directory
};
void PrintTo(const HostPathCase& c, std::ostream* os) { *os << c.name; }

class HostPathTest : public ::testing::TestWithParam<HostPathCase> {};

TEST_P(HostPathTest, MapsSeparatorsAndMatchesCaseUpToTheFirstMissingComponent) {
  const HostPathCase& c = GetParam();
  ScratchDir dir;
  for (const char* file : c.onDisk) dir.Write(file, "");
  const std::string base = dir.path().string();
  // The scratch directory's own path is turned into DOS style too, so the whole absolute path is
  // mapped: \tmp\x has to come back as /tmp/x.
  std::string dosBase = base;
  for (char& ch : dosBase) {
    if (ch == '/') ch = '\\';
  }
  EXPECT_EQ(HostPathForOpen(dosBase + "\\" + c.dosName), base + "/" + c.hostPath);
  EXPECT_EQ(HostPathForCreate(dosBase + "\\" + c.dosName), base + "/" + c.hostPath);
}

// In MissingDirectory, "dir" is matched to "Dir", but nothing matches "MISSING", so that component
// and "Ship.Bmp" after it keep the case they were given. In DotDot, ".." passes through unchanged
// and matching goes on behind it: "dir" becomes "Dir" and "X" becomes "x".
INSTANTIATE_TEST_SUITE_P(
    Cases, HostPathTest,
    ::testing::Values(
        HostPathCase{"Exact", {"Dir/file.bmp"}, "Dir\\file.bmp", "Dir/file.bmp"},
        HostPathCase{
            "EveryComponent", {"Dir/Sub/file.bmp"}, "DIR\\sub\\FILE.BMP", "Dir/Sub/file.bmp"},
        HostPathCase{
            "MissingDirectory", {"Dir/x"}, "dir\\MISSING\\Ship.Bmp", "Dir/MISSING/Ship.Bmp"},
        HostPathCase{"DotDot", {"Dir/x"}, "DIR\\..\\dir\\X", "Dir/../Dir/x"}),
    [](const auto& param) { return std::string(param.param.name); });

// --- errors that need a child process ------------------------------------------------

TEST(FileErrors, ReadingAFileWithoutPermissionIsAccessDenied) {
  ScratchDir dir;
  dir.Write("SHIP.BMP", "BM");
  // No class of user may read it, so it does not matter that the file is not given to the child's
  // user.
  SetMode(dir / "SHIP.BMP", 0000);
  const std::string name = dir.DosText() + "ship.bmp";
  const ChildRun run = RunUnprivileged([&] {
    const DosStream stream(name, kOpenReadOnly);
    // Returns the DOS error number on a failed open and 100 on a successful one, which then fails
    // the comparison below.
    return stream.Status() == OpenError ? stream.ErrorInfo() : 100;
  });
  SKIP_UNLESS_PERMISSIONS_COUNT(run);
  EXPECT_EQ(run.exitCode, kDosAccessDenied);
}

TEST(FileErrors, RunningOutOfHandlesIsTooManyOpenFiles) {
  ScratchDir dir;
  dir.Write("KV.RES", "rz");
  const std::string name = dir.DosText() + "kv.res";
  // Lowering the hard limit cannot be undone without privileges, so a child takes it and the other
  // tests keep their handles.
  const ChildRun run = RunInChild([&] {
    const rlimit limit{32, 32};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(101);
    std::vector<int> spent;
    // Opens until the limit refuses, using up whatever the process had left below 32 regardless of
    // how many descriptors it inherited.
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
      spent.push_back(fd);
    }
    // The name differs in case from KV.RES on disk, so a shortage met while looking for the match
    // must not come out as a missing file.
    const FileResult opened = OpenReadOnly(name);
    // Give the handles back before anything else runs: a sanitizer's
    // checks need some of their own.
    for (const int fd : spent) ::close(fd);
    _exit(opened.ok() ? 100 : opened.dosError);
  });
  EXPECT_EQ(run.exitCode, kDosTooManyOpenFiles);
}

TEST(FileErrors, TransfersOnAClosedHandleAreInvalidHandle) {
  ScratchDir dir;
  dir.Write("x", "abc");
  const FileResult opened = OpenReadOnly(dir.DosText() + "x");
  ASSERT_TRUE(opened.ok());
  // The number is kept past the close on purpose. Nothing may be opened between here and the
  // checks, as the system could hand the same number out again.
  const int handle = static_cast<int>(opened.value);
  CloseFile(handle);
  char byte = 0;
  EXPECT_EQ(ReadFile(handle, &byte, 1).dosError, kDosInvalidHandle);
  EXPECT_EQ(WriteFile(handle, &byte, 1).dosError, kDosInvalidHandle);
  EXPECT_EQ(SeekFile(handle, 0, SeekOrigin::End).dosError, kDosInvalidHandle);
}

// --- a file made anew in place of another ------------------------------------

void CommitContent(const std::string& dosPath, const std::string& bytes) {
  // Callers must check the outcome on disk: a failed ASSERT in here ends this helper, not the test
  // that called it.
  auto pending = PendingFile::Create(dosPath);
  ASSERT_TRUE(pending) << dosPath;
  {
    // The inner block ends the stream's life before Commit puts the file in place.
    DosStream stream(pending->TakeHandle());
    // One write carries at most 65535 bytes. Longer content fails here, since 70000 would be cut
    // to 4464 and no longer equal bytes.size().
    ASSERT_EQ(stream.Write(bytes.data(), static_cast<std::uint16_t>(bytes.size())), bytes.size());
  }
  ASSERT_TRUE(pending->Commit());
}

TEST(PendingFilePosix, ALinkStaysALinkAndTheFileItNamesGetsTheContent) {
  const ScratchDir dir;
  dir.Write("saved/out.res", "the earlier run's");
  fs::create_symlink("saved/out.res", dir / "out.res");
  // The file it names does not exist yet, but its directory does, so the commit has to create the
  // target and not replace the link.
  fs::create_symlink("saved/new.res", dir / "dangling.res");
  CommitContent(dir.DosText() + "out.res", "new");
  CommitContent(dir.DosText() + "dangling.res", "made");
  EXPECT_EQ(fs::read_symlink(dir / "out.res"), "saved/out.res");
  EXPECT_EQ(dir.Read("saved/out.res"), "new");
  EXPECT_EQ(dir.Read("saved/new.res"), "made");
  // Counts out.res and new.res; a temporary file left beside the targets would make it 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "saved"), fs::directory_iterator()), 2);
}

TEST(PendingFilePosix, KeepsTheModeOfTheFileItReplaces) {
  const ScratchDir dir;
  dir.Write("out.res", "old");
  // This is 0640, which a file made with default permissions under umask 022 would not have.
  fs::permissions(dir / "out.res",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  CommitContent(dir.DosText() + "out.res", "new");
  EXPECT_EQ(fs::status(dir / "out.res").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(PendingFilePosix, RefusesDevicesAndLinksToThem) {
  const ScratchDir dir;
  fs::create_symlink("/dev/null", dir / "out.res");
  EXPECT_FALSE(PendingFile::Create(dir.DosText() + "out.res"));
  EXPECT_FALSE(PendingFile::Create("/dev/null"));
  // A link to itself never resolves to a file, so Create has to give up on it instead of following
  // it forever.
  fs::create_symlink("loop.res", dir / "loop.res");
  EXPECT_FALSE(PendingFile::Create(dir.DosText() + "loop.res"));
  // The two links are the sole entries, so none of the refused calls left a temporary file here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// The name is resolved once: a link that another program swaps in at the
// name afterwards is itself replaced, and the file it points to is never
// touched.
TEST(ReplaceTargetPosix, ALinkSwappedInAfterTheResolutionIsReplacedNotFollowed) {
  const ScratchDir dir;
  dir.Write("kv.res", "the game's");
  dir.Write("out.res", "the earlier run's");
  std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dir.DosText() + "out.res");
  ASSERT_TRUE(target);
  EXPECT_FALSE(target->IsSameFileAs(dir.DosText() + "kv.res"));
  auto pending = PendingFile::Create(std::move(*target));
  ASSERT_TRUE(pending);
  {
    DosStream stream(pending->TakeHandle());
    ASSERT_EQ(stream.Write("new", 3), 3u);
  }
  fs::remove(dir / "out.res");
  fs::create_symlink("kv.res", dir / "out.res");
  ASSERT_TRUE(pending->Commit());
  EXPECT_EQ(dir.Read("kv.res"), "the game's");
  EXPECT_FALSE(fs::is_symlink(dir / "out.res"));
  EXPECT_EQ(dir.Read("out.res"), "new");
}

TEST(ReplaceTargetPosix, FollowsLinksOnceAndComparesByIdentity) {
  const ScratchDir dir;
  dir.Write("games/kv.res", "the game's");
  fs::create_symlink("games", dir / "linked");
  fs::create_symlink("linked/kv.res", dir / "first.res");
  fs::create_symlink("first.res", dir / "second.res");
  std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dir.DosText() + "second.res");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Name(), "kv.res");
  EXPECT_TRUE(target->IsSameFileAs(dir.DosText() + "games\\KV.RES"));
  EXPECT_FALSE(target->IsSameFileAs(dir.DosText() + "first.re"));
  // A file of the same name in the same folder, before it exists.
  std::optional<ReplaceTarget> missing = ReplaceTarget::Resolve(dir.DosText() + "games\\New.res");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->Exists());
  EXPECT_TRUE(missing->IsSameFileAs(dir.DosText() + "linked/new.RES"));
  // What is read is what would be replaced, never through a later link.
  const FileResult opened = target->OpenForReading();
  ASSERT_TRUE(opened.ok());
  char bytes[16] = {};
  EXPECT_EQ(ReadFile(static_cast<int>(opened.value), bytes, sizeof bytes).value, 10);
  CloseFile(static_cast<int>(opened.value));
  EXPECT_FALSE(ReplaceTarget::Resolve(dir.DosText() + "games\\"));
  EXPECT_FALSE(ReplaceTarget::Resolve(dir.DosText() + "nowhere\\out.res"));
}

// A folder that may be written but not read still takes a replace.
TEST(ReplaceTargetPosix, WorksInAFolderThatCannotBeRead) {
  const ScratchDir dir;
  dir.Write("game/out.res", "old");
  for (const fs::path& path : {dir.path(), dir / "game", dir / "game/out.res"}) {
    GiveToUnprivileged(path);
  }
  fs::permissions(dir / "game", fs::perms::owner_write | fs::perms::owner_exec);
  const ChildRun child = RunInChild([&] {
    if (!DropPrivileges()) _exit(kCannotDrop);
    if (::access((dir / "game").c_str(), R_OK) == 0) _exit(kPermissionsIgnored);
    _exit(ReplaceFileContent(dir.DosText() + "game\\out.res", "new") == ReplaceResult::Ok ? 0 : 1);
  });
  fs::permissions(dir / "game", fs::perms::owner_all);
  if (child.exitCode == kCannotDrop || child.exitCode == kPermissionsIgnored) {
    GTEST_SKIP() << "permissions do not hold here";
  }
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(dir.Read("game/out.res"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "game"), fs::directory_iterator()), 1);
}

// A killed run's temporary file goes; one of a live run, one that some
// process holds locked (a run of another machine on a shared folder), or
// one made a moment ago (such a run may not have locked it yet) stays,
// and so does every other file.
TEST(RemoveStaleTemporaryFiles, RemovesOnlyWhatNoLiveRunHolds) {
  const ScratchDir dir;
  // A process number that was in use a moment ago and is free now; the
  // system hands numbers out in turn, so it is not taken again at once.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  const std::string alive = std::to_string(::getppid());
  dir.Write("bmps.res.pictorix-" + gone + "-0.tmp", "killed run's");
  dir.Write("kv-res.cfg.pictorix-" + gone + "-3.tmp", "killed run's");
  dir.Write("bmps.res.pictorix-" + alive + "-0.tmp", "live run's");
  dir.Write("held.res.pictorix-" + gone + "-1.tmp", "held elsewhere");
  dir.Write("pictorix-" + gone + "-0.tmp", "not of the pattern");
  dir.Write("bmps.res.pictorix-" + gone + "-x.tmp", "not of the pattern");
  dir.Write("bmps.res", "the output");
  // Killed a minute ago, all but the one of another machine's run that has
  // just made it.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(1));
  }
  dir.Write("out.res.pictorix-" + gone + "-0.tmp", "just made, not yet locked");
  const int holder = ::open((dir / ("held.res.pictorix-" + gone + "-1.tmp")).c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dir.DosText() + "bmps.res");
  ASSERT_TRUE(target);
  EXPECT_EQ(RemoveStaleTemporaryFiles(*target), 2);
  ::close(holder);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> kept = {"bmps.res",
                                   "bmps.res.pictorix-" + alive + "-0.tmp",
                                   "bmps.res.pictorix-" + gone + "-x.tmp",
                                   "held.res.pictorix-" + gone + "-1.tmp",
                                   "pictorix-" + gone + "-0.tmp",
                                   "out.res.pictorix-" + gone + "-0.tmp"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
}

// A pending file is locked while it exists, so another run's clean-up
// leaves it alone even when its process number means nothing there.
TEST(PendingFilePosix, HoldsALockOnItsTemporaryFile) {
  const ScratchDir dir;
  auto pending = PendingFile::Create(dir.DosText() + "out.res");
  ASSERT_TRUE(pending);
  const fs::path temporary = fs::directory_iterator(dir.path())->path();
  const int other = ::open(temporary.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  pending.reset();
  EXPECT_FALSE(fs::exists(temporary));
  ::close(other);
}

TEST(NameSameFilePosix, FollowsLinks) {
  const ScratchDir dir;
  dir.Write("kv.res", "the game's");
  fs::create_symlink("kv.res", dir / "bmps.res");
  // The two texts differ, so comparing names would say no; the answer has to come from the file
  // that both reach.
  EXPECT_TRUE(platform::NameSameFile(dir.DosText() + "bmps.res", dir.DosText() + "kv.res"));
}

}  // namespace
}  // namespace pictorix::platform
