// The host file services on Windows: whole-file replacement under file
// attributes and sharing, Win32 errors as DOS error numbers, handles, and
// DOS paths that need no mapping. files_posix_test.cpp holds the POSIX
// counterparts.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"
#include "support/windows_child.h"

namespace pictorix::platform {
namespace {

namespace fs = std::filesystem;
using pictorix::testing::OwnedHandle;
using pictorix::testing::ScratchDir;

// Every entry of the directory: a file's bytes, or "<dir>".
std::map<std::string, std::string> Entries(const ScratchDir& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    entries[name] = entry.is_directory() ? "<dir>" : pictorix::testing::ReadFileBytes(entry.path());
  }
  return entries;
}

void AddAttributes(const fs::path& path, DWORD attributes) {
  const DWORD old = ::GetFileAttributesW(path.c_str());
  ASSERT_NE(old, INVALID_FILE_ATTRIBUTES);
  ASSERT_NE(::SetFileAttributesW(path.c_str(), old | attributes), 0);
}

DWORD AttributesOf(const fs::path& path) { return ::GetFileAttributesW(path.c_str()); }

// Another program's hold on a file that shares nothing.
OwnedHandle HoldWithoutSharing(const fs::path& path) {
  return OwnedHandle(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

// --- replacing a whole file ---------------------------------------------------

constexpr std::string_view kNewContent = "bmps.res\r\nkv.res\r\n";
constexpr std::string_view kOldContent = "kv.res\r\nold1.res\r\nold2.res\r\nold3.res\r\n";
const std::string kNew(kNewContent);
const std::string kOld(kOldContent);

struct ReplaceCase {
  const char* name;
  // Prepares the directory; what it yields is held during the replacement.
  std::function<OwnedHandle(const ScratchDir&)> prepare;
  const char* dosName;  // relative to the directory
  ReplaceResult expected;
  std::map<std::string, std::string> after;  // the directory's entries
  DWORD attributesKept;                      // still set on the file afterwards
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceFileContentTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFileContentTest, ReplacesWholeOrLeavesTheOldFileAsItWas) {
  const ReplaceCase& c = GetParam();
  ScratchDir dir;
  OwnedHandle held = c.prepare(dir);
  EXPECT_EQ(ReplaceFileContent(dir.DosText() + c.dosName, kNewContent), c.expected);
  held.Reset();

  // No temporary file stays behind, whatever happened.
  EXPECT_EQ(Entries(dir), c.after);
  if (c.attributesKept != 0) {
    EXPECT_EQ(AttributesOf(dir / c.after.begin()->first) & c.attributesKept, c.attributesKept);
  }
  // The test's own cleanup must be able to remove the file.
  for (const auto& [name, bytes] : c.after) {
    ::SetFileAttributesW((dir / name).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

OwnedHandle Nothing(const ScratchDir&) { return OwnedHandle(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileContentTest,
    ::testing::Values(
        ReplaceCase{"NewFile", Nothing, "kv-res.cfg", ReplaceResult::Ok, {{"kv-res.cfg", kNew}}, 0},
        // A longer old text leaves nothing of its tail behind.
        ReplaceCase{"LongerOldText",
                    [](const ScratchDir& d) {
                      d.Write("kv-res.cfg", kOld);
                      return OwnedHandle();
                    },
                    "kv-res.cfg",
                    ReplaceResult::Ok,
                    {{"kv-res.cfg", kNew}},
                    0},
        ReplaceCase{"KeepsTheNameOnDisk",
                    [](const ScratchDir& d) {
                      d.Write("KV-RES.CFG", kOld);
                      return OwnedHandle();
                    },
                    "kv-res.cfg",
                    ReplaceResult::Ok,
                    {{"KV-RES.CFG", kNew}},
                    0},
        ReplaceCase{"KeepsTheOldAttributes",
                    [](const ScratchDir& d) {
                      d.Write("kv-res.cfg", kOld);
                      AddAttributes(d / "kv-res.cfg", FILE_ATTRIBUTE_HIDDEN);
                      return OwnedHandle();
                    },
                    "kv-res.cfg",
                    ReplaceResult::Ok,
                    {{"kv-res.cfg", kNew}},
                    FILE_ATTRIBUTE_HIDDEN},
        ReplaceCase{"TargetIsADirectory",
                    [](const ScratchDir& d) {
                      fs::create_directory(d / "kv-res.cfg");
                      return OwnedHandle();
                    },
                    "kv-res.cfg",
                    ReplaceResult::CannotCreate,
                    {{"kv-res.cfg", "<dir>"}},
                    0},
        // A DOS program could not rewrite a read-only file either.
        ReplaceCase{"ReadOnlyTarget",
                    [](const ScratchDir& d) {
                      d.Write("kv-res.cfg", kOld);
                      AddAttributes(d / "kv-res.cfg", FILE_ATTRIBUTE_READONLY);
                      return OwnedHandle();
                    },
                    "kv-res.cfg",
                    ReplaceResult::CannotCreate,
                    {{"kv-res.cfg", kOld}},
                    FILE_ATTRIBUTE_READONLY},
        // The game (or an editor) holds the file and shares nothing.
        ReplaceCase{"HeldByAnotherProgram",
                    [](const ScratchDir& d) {
                      d.Write("kv-res.cfg", kOld);
                      return HoldWithoutSharing(d / "kv-res.cfg");
                    },
                    "kv-res.cfg",
                    ReplaceResult::CannotCreate,
                    {{"kv-res.cfg", kOld}},
                    0}),
    [](const auto& param) { return std::string(param.param.name); });

// --- Win32 errors as DOS error numbers -----------------------------------------

struct OpenCase {
  const char* name;
  std::function<OwnedHandle(const ScratchDir&)> prepare;
  const char* dosName;  // relative to the directory, or with a drive
  bool create;          // CreateOrTruncate, else OpenReadOnly
  int dosError;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenErrorTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenErrorTest, GivesTheDosErrorNumber) {
  const OpenCase& c = GetParam();
  ScratchDir dir;
  const OwnedHandle held = c.prepare(dir);
  const std::string name = std::string(c.dosName).find(':') == std::string::npos
                               ? dir.DosText() + c.dosName
                               : std::string(c.dosName);
  const FileResult opened = c.create ? CreateOrTruncate(name) : OpenReadOnly(name);
  EXPECT_EQ(opened.dosError, c.dosError);
  if (opened.ok()) CloseFile(static_cast<int>(opened.value));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

OwnedHandle PictureFile(const ScratchDir& d) {
  d.Write("SHIP.BMP", "BM");
  return OwnedHandle();
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenErrorTest,
                         ::testing::Values(
                             // Windows names match without regard to case by themselves.
                             OpenCase{"OtherCase", PictureFile, "ship.bmp", false, 0},
                             OpenCase{"ForwardSlashes", PictureFile, "./Ship.Bmp", false, 0},
                             OpenCase{"HeldWithoutSharing",
                                      [](const ScratchDir& d) {
                                        d.Write("SHIP.BMP", "BM");
                                        return HoldWithoutSharing(d / "SHIP.BMP");
                                      },
                                      "SHIP.BMP", false, kDosAccessDenied},
                             OpenCase{"CreateOverAReadOnlyFile",
                                      [](const ScratchDir& d) {
                                        d.Write("BMPS.RES", "old");
                                        AddAttributes(d / "BMPS.RES", FILE_ATTRIBUTE_READONLY);
                                        return OwnedHandle();
                                      },
                                      "BMPS.RES", true, kDosAccessDenied},
                             OpenCase{"ReadOnlyFileOpensForReading",
                                      [](const ScratchDir& d) {
                                        d.Write("SHIP.BMP", "BM");
                                        AddAttributes(d / "SHIP.BMP", FILE_ATTRIBUTE_READONLY);
                                        return OwnedHandle();
                                      },
                                      "SHIP.BMP", false, 0},
                             // A character DOS never allowed in a name.
                             OpenCase{"BadCharacterInName", Nothing, "SHIP|1.BMP", false,
                                      kDosPathNotFound}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(OpenError, AnEmptyNameIsFileNotFound) {
  EXPECT_EQ(OpenReadOnly("").dosError, kDosFileNotFound);
  EXPECT_EQ(CreateOrTruncate("").dosError, kDosFileNotFound);
}

// A DOS path is a Windows path as it stands: drive letters and backslashes
// stay, and only a NUL ends the text early.
TEST(HostPath, IsTheDosTextUpToANul) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"c:\\games\\KV\\kv.res", "c:\\games\\KV\\kv.res"},
      {".\\bmp\\Ship.bmp", ".\\bmp\\Ship.bmp"},
      {"bmp/ship.bmp", "bmp/ship.bmp"},
      {"kv.res\0junk"s, "kv.res"},
  };
  for (const auto& [dos, host] : cases) {
    EXPECT_EQ(HostPathForOpen(dos), host) << dos;
    EXPECT_EQ(HostPathForCreate(dos), host) << dos;
  }
}

// --- handles ---------------------------------------------------------------------

TEST(FileHandles, NumbersThatAreNotOpenAreInvalidHandle) {
  ScratchDir dir;
  dir.Write("x", "abc");
  const FileResult opened = OpenReadOnly(dir.DosText() + "x");
  ASSERT_TRUE(opened.ok());
  const int closed = static_cast<int>(opened.value);
  CloseFile(closed);
  // The standard devices' numbers and ones never handed out are no files.
  for (const int handle : {closed, -1, 0, 1, 4, 100000}) {
    char byte = 0;
    EXPECT_EQ(ReadFile(handle, &byte, 1).dosError, kDosInvalidHandle) << handle;
    EXPECT_EQ(WriteFile(handle, &byte, 1).dosError, kDosInvalidHandle) << handle;
    EXPECT_EQ(SeekFile(handle, 0, SeekOrigin::End).dosError, kDosInvalidHandle) << handle;
    EXPECT_EQ(TruncateAtPosition(handle).dosError, kDosInvalidHandle) << handle;
  }
}

TEST(FileHandles, AClosedNumberIsHandedOutAgain) {
  ScratchDir dir;
  dir.Write("a", "first");
  dir.Write("b", "second");
  const FileResult first = OpenReadOnly(dir.DosText() + "a");
  ASSERT_TRUE(first.ok());
  CloseFile(static_cast<int>(first.value));
  const FileResult second = OpenReadOnly(dir.DosText() + "b");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value, first.value);
  char bytes[8] = {};
  EXPECT_EQ(ReadFile(static_cast<int>(second.value), bytes, sizeof bytes).value, 6);
  EXPECT_EQ(std::string(bytes, 6), "second");
  CloseFile(static_cast<int>(second.value));
}

// The NUL device takes every byte, and a write of 0 bytes to it does
// nothing, as to a DOS device.
TEST(FileHandles, NulDeviceTakesWritesAndIgnoresTheLength) {
  const FileResult opened = CreateOrTruncate("NUL");
  ASSERT_TRUE(opened.ok()) << opened.dosError;
  const int handle = static_cast<int>(opened.value);
  EXPECT_EQ(WriteFile(handle, "abc", 3).value, 3);
  EXPECT_TRUE(TruncateAtPosition(handle).ok());
  CloseFile(handle);
}

// A pipe whose writer has gone reads as the end of the data.
TEST(FileHandles, PipeEndsWhenItsWriterCloses) {
  const std::wstring name = L"\\\\.\\pipe\\pictorix-test-" +
                            std::to_wstring(pictorix::testing::CurrentProcessId()) + L"-ends";
  OwnedHandle server(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
  ASSERT_TRUE(server);
  std::string dosName;
  for (const wchar_t c : name) dosName.push_back(static_cast<char>(c));
  const FileResult opened = OpenReadOnly(dosName);
  ASSERT_TRUE(opened.ok()) << opened.dosError;
  const int handle = static_cast<int>(opened.value);
  DWORD written = 0;
  ASSERT_NE(::WriteFile(server.get(), "abc", 3, &written, nullptr), 0);
  server.Reset();

  char bytes[16] = {};
  const FileResult first = ReadFile(handle, bytes, sizeof bytes);
  EXPECT_EQ(first.dosError, 0);
  EXPECT_EQ(first.value, 3);
  EXPECT_EQ(std::string(bytes, 3), "abc");
  const FileResult second = ReadFile(handle, bytes, sizeof bytes);
  EXPECT_EQ(second.dosError, 0);
  EXPECT_EQ(second.value, 0);
  CloseFile(handle);
}

// A pending file's temporary file is open without delete sharing while it
// exists: nobody else can remove it, and it goes with the object.
TEST(PendingFileWin, NoOtherProgramCanRemoveItsTemporaryFile) {
  const ScratchDir dir;
  auto pending = PendingFile::Create(dir.DosText() + "out.res");
  ASSERT_TRUE(pending);
  const fs::path temporary = fs::directory_iterator(dir.path())->path();
  EXPECT_EQ(::DeleteFileW(temporary.c_str()), 0);
  pending.reset();
  EXPECT_FALSE(fs::exists(temporary));
}

// A temporary file of a process that is gone is removed, unless another
// program still holds it open (a run of another machine on a shared
// folder); the run's own and every other name stay.
TEST(RemoveStaleTemporaryFilesWin, RemovesOnlyWhatNoLiveRunHolds) {
  const ScratchDir dir;
  // Windows numbers processes in fours; this one is far beyond any in use.
  const std::string gone = "4000000";
  const std::string own = std::to_string(::GetCurrentProcessId());
  dir.Write("bmps.res.pictorix-" + gone + "-0.tmp", "killed run's");
  dir.Write("held.res.pictorix-" + gone + "-1.tmp", "held elsewhere");
  dir.Write("bmps.res.pictorix-" + own + "-0.tmp", "this run's");
  dir.Write("bmps.res.pictorix-x-0.tmp", "not of the pattern");
  dir.Write("bmps.res", "the output");
  const OwnedHandle holder(::CreateFileW(
      (dir.path() / ("held.res.pictorix-" + gone + "-1.tmp")).c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder);
  const std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dir.DosText() + "bmps.res");
  ASSERT_TRUE(target);
  EXPECT_EQ(RemoveStaleTemporaryFiles(*target), 1);
  std::vector<std::string> left;
  for (const auto& [name, bytes] : Entries(dir)) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"bmps.res", "bmps.res.pictorix-" + own + "-0.tmp",
                                            "bmps.res.pictorix-x-0.tmp",
                                            "held.res.pictorix-" + gone + "-1.tmp"}));
}

}  // namespace
}  // namespace pictorix::platform
