// A file made anew beside the one it replaces: the old one stays whole
// until Commit, and a pending file that is never committed leaves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using platform::PendingFile;
using testing::ScratchDir;

// Counts the entries directly in the folder, not those in its subfolders: a subfolder is one
// entry, and a temporary file left behind shows up as one too many.
std::size_t FilesIn(const ScratchDir& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++count;
  }
  return count;
}

// The stream is given the handle and lives only for this call, so it is gone before the caller
// commits or drops the pending file. The length is narrowed to 16 bits, so texts here must stay
// below 65536 bytes.
void WriteThrough(PendingFile& pending, const std::string& bytes) {
  DosStream stream(pending.TakeHandle());
  ASSERT_EQ(stream.Write(bytes.data(), static_cast<std::uint16_t>(bytes.size())), bytes.size());
}

TEST(PendingFile, ReplacesTheOldFileOnlyAtCommit) {
  const ScratchDir dir;
  dir.Write("out.res", "the earlier run's");
  auto pending = PendingFile::Create(dir.DosText() + "out.res");
  ASSERT_TRUE(pending);
  WriteThrough(*pending, "the new content");
  EXPECT_EQ(dir.Read("out.res"), "the earlier run's");
  EXPECT_EQ(FilesIn(dir), 2u) << "the temporary file beside it";
  ASSERT_TRUE(pending->Commit());
  // Dropped before the folder is counted, so that anything its destructor leaves would be seen.
  pending.reset();
  EXPECT_EQ(dir.Read("out.res"), "the new content");
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(PendingFile, NeverCommittedLeavesEverythingAsItWas) {
  const ScratchDir dir;
  dir.Write("out.res", "the earlier run's");
  auto pending = PendingFile::Create(dir.DosText() + "OUT.RES");  // any case finds it
  ASSERT_TRUE(pending);
  WriteThrough(*pending, "half a file");
  pending.reset();
  // Read by the name's old spelling; the count of one then shows that no second file in capitals
  // stands beside it where the host tells case apart.
  EXPECT_EQ(dir.Read("out.res"), "the earlier run's");
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(PendingFile, MakesAFileThatDidNotExist) {
  const ScratchDir dir;
  auto pending = PendingFile::Create(dir.DosText() + "new.res");
  ASSERT_TRUE(pending);
  WriteThrough(*pending, "RZ");
  ASSERT_TRUE(pending->Commit());
  pending.reset();
  EXPECT_EQ(dir.Read("new.res"), "RZ");
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(PendingFile, RefusesAFolderAndAFolderThatIsMissing) {
  const ScratchDir dir;
  dir.Write("out.res/keep.txt", "the player's");
  EXPECT_FALSE(PendingFile::Create(dir.DosText() + "out.res"));
  EXPECT_FALSE(PendingFile::Create(dir.DosText() + "missing\\out.res"));
  // The one entry is the folder out.res itself; keep.txt inside it is not counted, and neither
  // refusal has left a temporary file.
  EXPECT_EQ(FilesIn(dir), 1u);
  EXPECT_EQ(dir.Read("out.res/keep.txt"), "the player's");
}

TEST(FolderExists, TellsFoldersFromFilesAndMissingNames) {
  const ScratchDir dir;
  dir.Write("bmp/a.bmp", "x");
  EXPECT_TRUE(platform::FolderExists(dir.DosText() + "bmp\\"));
  EXPECT_TRUE(platform::FolderExists(dir.DosText() + "BMP"));
  EXPECT_TRUE(platform::FolderExists(""));
  // A name that exists is not enough: it must be a folder.
  EXPECT_FALSE(platform::FolderExists(dir.DosText() + "bmp\\a.bmp"));
  EXPECT_FALSE(platform::FolderExists(dir.DosText() + "bpm"));
}

TEST(NameSameFile, ByIdentityOrByNameInTheSameFolder) {
  const ScratchDir dir;
  dir.Write("kv.res", "the game's");
  dir.Write("sub/kv.res", "another");
  const std::string folder = dir.DosText();
  EXPECT_TRUE(platform::NameSameFile(folder + "kv.res", folder + "KV.RES"));
  // A detour in the path must not matter: both spellings reach the one file, though the texts
  // differ.
  EXPECT_TRUE(platform::NameSameFile(folder + ".\\kv.res", folder + "kv.res"));
  EXPECT_TRUE(platform::NameSameFile(folder + "sub\\..\\kv.res", folder + "kv.res"));
  // The same last name in another folder is another file.
  EXPECT_FALSE(platform::NameSameFile(folder + "sub\\kv.res", folder + "kv.res"));
  // Neither exists: their names decide.
  EXPECT_TRUE(platform::NameSameFile(folder + "KV-RES.CFG", folder + "kv-res.cfg"));
  EXPECT_FALSE(platform::NameSameFile(folder + "bmps.res", folder + "kv-res.cfg"));
}

}  // namespace
}  // namespace pictorix
