/*
 * Runs the list command in this process and compares its text with the directory entries, which
 * are decoded here straight from the file's bytes. The files come from ResourceWriter, from the
 * example folder and from the hand-built fixtures, so the listing is checked against more than one
 * source. EntriesOf() supplies the expected values and ExpectListing() matches them line by line;
 * the tests then add what is special to their file, such as damage, an unfinished header or an
 * empty directory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kvres/kvres_fixtures.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::ScratchDir;
using testing::Kvres;
using testing::KvresRun;

// Splitting at any run of white space keeps the checks independent of column widths and padding.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Reads little-endian by starting at the highest byte: 08 00 00 00 gives 8. The cast keeps bytes
// from 0x80 up from turning negative, and at() throws if the file is too short.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

// Every directory entry as the file holds it, read straight from its bytes.
std::vector<testing::Entry> EntriesOf(const std::string& file) {
  // The header is two signature bytes, the directory's position at offset 2 and the entry count at
  // offset 6.
  const std::uint32_t directory = U32At(file, 2);
  const std::size_t count =
      static_cast<std::uint8_t>(file.at(6)) | static_cast<std::uint8_t>(file.at(7)) << 8;
  std::vector<testing::Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    // An entry takes 10 bytes: id (2), position (4) and length (4). With the directory at 100,
    // entry 2 starts at 120.
    const std::size_t at = directory + 10 * i;
    entries.push_back({static_cast<std::uint16_t>(static_cast<std::uint8_t>(file.at(at)) |
                                                  static_cast<std::uint8_t>(file.at(at + 1)) << 8),
                       U32At(file, at + 2), U32At(file, at + 6)});
  }
  return entries;
}

// The listing has a header line, a column line and one line per entry
// whose first four words are index, id, position and length as stored.
void ExpectListing(const KvresRun& run, const std::string& file) {
  const std::vector<testing::Entry> entries = EntriesOf(file);
  // A failed ASSERT leaves only this function, not the calling test, so callers that index
  // run.lines afterwards must check the size themselves.
  ASSERT_EQ(run.lines.size(), entries.size() + 2) << run.output;
  // The leading comma and space keep a count of 65 from matching inside 165.
  EXPECT_NE(run.lines[0].find(", " + std::to_string(entries.size()) + " entries"),
            std::string::npos)
      << run.lines[0];
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::vector<std::string> words = Words(run.lines[i + 2]);
    // The fifth word begins the description, which the tests check on their own.
    ASSERT_GE(words.size(), 5u) << run.lines[i + 2];
    EXPECT_EQ(words[0], std::to_string(i));
    EXPECT_EQ(words[1], std::to_string(entries[i].id));
    EXPECT_EQ(words[2], std::to_string(entries[i].position));
    EXPECT_EQ(words[3], std::to_string(entries[i].length));
  }
}

TEST(KvresList, SixtyFiveMembersFromTheResourceWriter) {
  // The writer keeps its directory in blocks of 64 entries; the 65th
  // member lands in a second block and must still be listed in order.
  ScratchDir dir;
  const std::string path = (dir / "many.res").string();
  {
    // The enclosing block destroys the writer, and the stream it was given, before the list
    // command opens the same path.
    auto writer = ResourceWriter::Create(std::make_unique<DosStream>(path, kCreateOrTruncate));
    ASSERT_TRUE(writer);
    for (int i = 0; i < 65; ++i) {
      // Even members get 16-colour ids and odd ones 256-colour ids, so member 63 is 21063 and
      // member 64 is 1064.
      const auto id = static_cast<std::uint16_t>(i % 2 == 0 ? 1000 + i : 21000 + i);
      std::string bytes = i % 2 == 0 ? testing::Packed16() : testing::Packed256();
      // Every fifth member holds text instead, whatever its id says: 4, 9 and so on up to 64.
      if (i % 5 == 4) bytes = "data of member " + std::to_string(i);
      writer->OpenMember(id);
      writer->WriteExact(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    }
    ASSERT_TRUE(writer->Done());
  }
  const KvresRun run = Kvres({"list", path});
  EXPECT_EQ(run.exitCode, kExitDone);
  const std::string file = dir.Read("many.res");
  ExpectListing(run, file);
  // Two heading lines precede the 65 entries, so member i stands in lines[i + 2].
  ASSERT_EQ(run.lines.size(), 67u);
  EXPECT_NE(run.lines[2].find("16-colour picture"), std::string::npos) << run.lines[2];
  EXPECT_NE(run.lines[3].find("256-colour picture"), std::string::npos) << run.lines[3];
  // Member 4 has the id 1004 but holds text, so the description must follow the content and not
  // the id.
  EXPECT_NE(run.lines[6].find("other data"), std::string::npos) << run.lines[6];
  EXPECT_EQ(Words(run.lines[65])[1], "21063");
  EXPECT_NE(run.lines[65].find("256-colour picture"), std::string::npos) << run.lines[65];
  EXPECT_EQ(Words(run.lines[66])[1], "1064");
}

TEST(KvresList, TheExampleKvRes) {
  const pictorix::testing::ScratchWorkingDir here;
  const std::string path = here.CopyOfSource("examples/korvath/kv.res");
  const KvresRun run = Kvres({"list", path});
  EXPECT_EQ(run.exitCode, kExitDone) << run.output;
  const std::string file = pictorix::testing::ReadFileBytes(path);
  ExpectListing(run, file);
  // The placeholder member 100 comes first; the entries that show it share
  // its position and length.
  const std::vector<testing::Entry> entries = EntriesOf(file);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].id, 100);
  int sharing = 0;
  for (const testing::Entry& entry : entries) {
    // Entries that share a position point at the same stored bytes; entries with the id 100 itself
    // are not counted.
    if (entry.id != 100 && entry.position == entries[0].position) ++sharing;
  }
  EXPECT_GE(sharing, 2);
}

TEST(KvresList, MarksDamagedPicturesAndEntriesOutsideTheFile) {
  std::string damaged = testing::Packed16();
  // One closing zero is missing before the file is built, so the directory records the shorter
  // length and the entry still lies inside the file. Only the content is damaged.
  damaged.pop_back();
  // The last four bytes of the file are the length of the last entry, id 2. They are overwritten
  // with 65535, which reaches far past the end.
  std::string file = testing::ResourceFileOf({{1, damaged}, {2, "x"}});
  // Entry 1's length field: directory at the end, 10 bytes per entry.
  file.replace(file.size() - 4, 4, std::string("\xFF\xFF\x00\x00", 4));
  ScratchDir dir;
  dir.Write("f.res", file);
  const KvresRun run = Kvres({"list", (dir / "f.res").string()});
  // Listing still succeeds: problems with single entries are shown in their lines and do not
  // change the exit code.
  EXPECT_EQ(run.exitCode, kExitDone);
  ASSERT_EQ(run.lines.size(), 4u) << run.output;
  EXPECT_NE(run.lines[2].find("16-colour picture (damaged, see kvres check)"), std::string::npos)
      << run.lines[2];
  EXPECT_NE(run.lines[3].find("outside the file"), std::string::npos) << run.lines[3];
}

TEST(KvresList, AnUnfinishedFileListsNothing) {
  std::string file = testing::GoodFile();
  // Only the signature changes to lower case; the directory behind it is still complete, yet none
  // of it may be listed.
  file.replace(0, 2, "rz");
  ScratchDir dir;
  dir.Write("rz.res", file);
  const KvresRun run = Kvres({"list", (dir / "rz.res").string()});
  EXPECT_EQ(run.exitCode, kExitProblem);
  ASSERT_EQ(run.lines.size(), 1u) << run.output;
  EXPECT_NE(run.lines[0].find("unfinished resource file"), std::string::npos);
  // Nothing of the meaningless header is shown as if it were known.
  EXPECT_EQ(run.lines[0].find("entries"), std::string::npos) << run.lines[0];
  EXPECT_EQ(run.lines[0].find("directory at"), std::string::npos) << run.lines[0];
}

TEST(KvresList, AnEmptyFile) {
  // A header alone: the directory starts at 8, which is also the end of the file.
  std::string file = "RZ";
  pictorix::testing::PutU32(file, 8);
  pictorix::testing::PutU16(file, 0);
  ScratchDir dir;
  dir.Write("e.res", file);
  const KvresRun run = Kvres({"list", (dir / "e.res").string()});
  EXPECT_EQ(run.exitCode, kExitDone);
  // With no entries the column line is left out too, so ExpectListing(), which counts two heading
  // lines, does not fit here.
  ASSERT_EQ(run.lines.size(), 1u) << run.output;
  EXPECT_NE(run.lines[0].find("8 bytes, directory at 8, 0 entries"), std::string::npos)
      << run.lines[0];
}

}  // namespace
}  // namespace pictorix::kvres
