/*
 * Checks how a resource file's directory is loaded and how its members are then found, positioned
 * and read. The tests build a file's bytes by hand, put them in a FileImage and hand a stream over
 * it to ResourceReader::Create, which takes ownership of the stream. The image outlives the
 * reader, so a test can look at the stream's final status and at its destruction once the reader
 * is gone. Damaged files, scarce memory and calls the reader does not support are covered beside
 * the ordinary lookups.
 */
#include "resource/resource_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "resource/resource_fixtures.h"
#include "support/child_process.h"

namespace pictorix {
namespace {

using testing::Counting;
using testing::EntryBytesOf;
using testing::FileImage;
using testing::FreeMemoryLimit;
using testing::HeaderBytesOf;
using testing::StreamOver;

// A file of a header, the given member bytes from offset 8, and the
// directory right after them.
std::string FileWith(const std::string& members, const std::vector<DirectoryEntry>& entries,
                     const char* signature = "RZ") {
  std::string file = HeaderBytesOf(signature, static_cast<std::uint32_t>(8 + members.size()),
                                   static_cast<std::uint16_t>(entries.size()));
  file += members;
  // Entries go in as given, without a check against the member bytes, so a test can describe
  // duplicates or positions far outside the file.
  for (const DirectoryEntry& entry : entries) file += EntryBytesOf(entry);
  return file;
}

// Ids run from 1, and position and length differ from entry to entry, so a lost or shifted entry
// shows in a comparison. Entry 2 (i = 1) is id 2, position 9, length 3. Ids stay unique up to a
// count of 65535.
std::vector<DirectoryEntry> Numbered(std::size_t count) {
  std::vector<DirectoryEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    entries.push_back({static_cast<std::uint16_t>(i + 1), static_cast<std::uint32_t>(8 + i),
                       static_cast<std::uint32_t>(i * 3)});
  }
  return entries;
}

std::string ReadBytes(Stream& stream, std::uint16_t count) {
  std::string out(count, '\0');
  // Cutting the string to the returned count makes a short read visible as a shorter string
  // instead of trailing zero bytes.
  out.resize(stream.Read(out.data(), count));
  return out;
}

class ReaderTest : public ::testing::Test {
 protected:
  void Open(std::string bytes) {
    file.bytes = std::move(bytes);
    reader = ResourceReader::Create(StreamOver(file));
    ASSERT_NE(reader, nullptr);
  }

  // Declared before the reader so that it is destroyed after it: the stream's destructor still
  // writes its fate into this image.
  FileImage file;
  std::unique_ptr<ResourceReader> reader;
};

TEST_F(ReaderTest, EmptyDirectoryFindsNothing) {
  Open(FileWith("", {}));
  EXPECT_EQ(reader->EntryCount(), 0);
  EXPECT_TRUE(reader->Directory().empty());
  for (std::uint16_t id : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{65535}}) {
    EXPECT_FALSE(reader->OpenMember(id)) << id;
    // With no member ever selected the size is 0, not that of the file.
    EXPECT_EQ(reader->GetSize(), 0);
  }
}

// "rz" and any other signature are read like "RZ".
class AnySignature : public ReaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnySignature, IsNoRefusal) {
  const std::vector<DirectoryEntry> entries = {{3, 8, 2}, {9, 10, 1}};
  Open(FileWith("abc", entries, GetParam()));
  EXPECT_EQ(reader->Directory(), entries);
}

INSTANTIATE_TEST_SUITE_P(Table, AnySignature, ::testing::Values("RZ", "rz", "XY"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

class TwoMemberFile : public ReaderTest {
 protected:
  void SetUp() override {
    // The second member lies at 8 + 500 = 508 and counts from 100, so its first bytes cannot be
    // taken for the start of the first member.
    Open(FileWith(Counting(500) + Counting(300, 100), {{201, 8, 500}, {1, 508, 300}}));
  }
};

TEST_F(TwoMemberFile, MemberPositionsCountFromItsFirstByte) {
  ASSERT_TRUE(reader->OpenMember(201));
  EXPECT_EQ(reader->GetPos(), 0);
  EXPECT_EQ(reader->GetSize(), 500);
  reader->Seek(10);
  EXPECT_EQ(reader->GetPos(), 10);
  // Position 10 of a member that starts at offset 8 is offset 18 of the file.
  EXPECT_EQ(file.position, 18U);
  EXPECT_EQ(ReadBytes(*reader, 1), Counting(1, 10));

  ASSERT_TRUE(reader->OpenMember(1));
  EXPECT_EQ(reader->GetPos(), 0);
  EXPECT_EQ(reader->GetSize(), 300);
  EXPECT_EQ(ReadBytes(*reader, 4), Counting(4, 100));
}

TEST_F(TwoMemberFile, ReadRunsOnPastTheMemberEnd) {
  ASSERT_TRUE(reader->OpenMember(201));
  reader->Seek(460);
  // The member's length does not bound a read: from 460 the first 40 bytes are the rest of member
  // 201, and the other 60 come from member 1, which follows it in the file.
  EXPECT_EQ(ReadBytes(*reader, 100), Counting(500).substr(460) + Counting(60, 100));
}

TEST_F(TwoMemberFile, FailedLookupKeepsTheSelection) {
  ASSERT_TRUE(reader->OpenMember(1));
  reader->Seek(7);
  // A miss must not touch the current member, so both its size and the position within it are as
  // they were.
  EXPECT_FALSE(reader->OpenMember(202));
  EXPECT_EQ(reader->GetSize(), 300);
  EXPECT_EQ(reader->GetPos(), 7);
}

TEST_F(ReaderTest, FirstOfTwoEqualIdsWins) {
  Open(FileWith("aaaabbbbbb", {{7, 8, 4}, {7, 12, 6}}));
  ASSERT_TRUE(reader->OpenMember(7));
  EXPECT_EQ(reader->GetSize(), 4);
  EXPECT_EQ(ReadBytes(*reader, 4), "aaaa");
}

TEST_F(ReaderTest, FurtherReaderAnswersIdsThisFileLacks) {
  FileImage other;
  // Id 2 starts at offset 12, four bytes into the digits, so its content is "45678". Reading "45"
  // and, after Seek(3), "78" shows that positions are passed on relative to the member in the
  // other file.
  other.bytes = FileWith("0123456789", {{2, 12, 5}});
  Open(FileWith("xyz", {{1, 8, 3}}));
  reader->SetNextReader(ResourceReader::Create(StreamOver(other)));

  ASSERT_TRUE(reader->OpenMember(2));
  EXPECT_EQ(reader->GetSize(), 5);
  EXPECT_EQ(ReadBytes(*reader, 2), "45");
  reader->Seek(3);
  EXPECT_EQ(reader->GetPos(), 3);
  EXPECT_EQ(ReadBytes(*reader, 2), "78");

  // An id of its own brings the reader back from the further one to its own file.
  ASSERT_TRUE(reader->OpenMember(1));
  EXPECT_EQ(ReadBytes(*reader, 3), "xyz");
  EXPECT_FALSE(reader->OpenMember(3));

  // The reader owns the further reader and, through it, that reader's stream. The reset has to
  // happen while `other` is alive, since the stream's destructor writes to it.
  reader.reset();
  EXPECT_TRUE(other.destroyed);
}

TEST_F(ReaderTest, DestroyingTheReaderClosesItsFile) {
  Open(FileWith("", {}));
  EXPECT_FALSE(file.destroyed);
  reader.reset();
  EXPECT_TRUE(file.destroyed);
}

// A file too short for its header or its directory is read, not refused:
// the directory comes out empty or all zero, and the stream holds ReadError.
struct ShortFileCase {
  const char* name;
  std::string bytes;
  // The count the header claims, or 0 where the header itself is incomplete.
  std::size_t entryCount;
};

class ShortFile : public ReaderTest, public ::testing::WithParamInterface<ShortFileCase> {};

TEST_P(ShortFile, GivesZeroEntries) {
  Open(GetParam().bytes);
  // The expected entries are value-initialised, hence all zero. Even a first entry that was whole
  // in the file, as in LastEntryCutShort, must not survive, so id 1 is not found there either.
  EXPECT_EQ(reader->Directory(), std::vector<DirectoryEntry>(GetParam().entryCount));
  EXPECT_FALSE(reader->OpenMember(1));
  // The image receives the stream's status only in the stream's destructor, so the reader must go
  // first.
  reader.reset();
  EXPECT_EQ(file.statusAtEnd, ReadError);
}

// The cut must not exceed the size, or the unsigned subtraction wraps and nothing is cut off.
std::string Truncated(std::string bytes, std::size_t cut) {
  return bytes.substr(0, bytes.size() - cut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortFile,
    ::testing::Values(
        ShortFileCase{"NoBytes", "", 0},
        ShortFileCase{"HeaderCutShort", HeaderBytesOf("RZ", 8, 3).substr(0, 7), 0},
        ShortFileCase{"DirectoryPastTheEnd", HeaderBytesOf("RZ", 100, 3) + std::string(42, 'x'), 3},
        ShortFileCase{"LastEntryCutShort", Truncated(FileWith("ab", {{1, 8, 1}, {2, 9, 1}}), 1), 2},
        // A whole first piece of the directory is no excuse: all of it is zero.
        ShortFileCase{"SecondPieceCutShort", Truncated(FileWith("", Numbered(7000)), 4000), 7000},
        ShortFileCase{"AllEntriesClaimedOverAShortFile",
                      HeaderBytesOf("RZ", 8, 65535) + EntryBytesOf({5, 8, 1}), 65535},
        // A position beyond the signed range stays at the far end instead of
        // wrapping round to the header.
        ShortFileCase{"DirectoryPositionAtTheTopOfTheRange",
                      HeaderBytesOf("RZ", 0xFFFFFFFF, 1) + EntryBytesOf({5, 8, 1}), 1}),
    testing::CaseName());

// The directory takes 70000 bytes, more than the 65535 that one Read can ask for, so it has to be
// fetched in pieces and joined without a gap.
TEST_F(ReaderTest, SevenThousandEntriesAreReadWhole) {
  const std::vector<DirectoryEntry> entries = Numbered(7000);
  Open(FileWith("", entries));
  EXPECT_EQ(reader->EntryCount(), 7000);
  EXPECT_EQ(reader->Directory(), entries);
  ASSERT_TRUE(reader->OpenMember(7000));
  EXPECT_EQ(reader->GetSize(), 6999 * 3);
  reader.reset();
  EXPECT_EQ(file.statusAtEnd, StatusOk);
}

TEST_F(ReaderTest, AllEntriesAreReadWhole) {
  // The largest count the 16-bit header field can hold, giving a directory of 655350 bytes.
  const std::vector<DirectoryEntry> entries = Numbered(65535);
  Open(FileWith("", entries));
  EXPECT_EQ(reader->EntryCount(), 65535);
  EXPECT_EQ(reader->Directory(), entries);
}

TEST_F(ReaderTest, StreamWhoseOpenFailedGivesAnEmptyDirectory) {
  file.bytes = FileWith("ab", {{1, 8, 2}});
  auto stream = StreamOver(file);
  // The image holds a valid entry, so the empty directory can come only from the error set on the
  // stream before the reader sees it.
  stream->Error(OpenError, 2);
  reader = ResourceReader::Create(std::move(stream));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->EntryCount(), 0);
}

TEST_F(ReaderTest, MemberBeyondTheSignedRangeReadsNothing) {
  Open(FileWith("abc", {{1, 0xFFFFFFF0, 0xFFFFFFFF}}));
  ASSERT_TRUE(reader->OpenMember(1));
  // Sizes are signed 32-bit values, so a length of 0xFFFFFFFF is reported as 2147483647 rather
  // than -1.
  EXPECT_EQ(reader->GetSize(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ReadBytes(*reader, 10), "");
  // Adding this offset to the member's start must not wrap either: a negative position would put
  // the image stream at 0, and the read would return header bytes.
  reader->Seek(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ReadBytes(*reader, 10), "");
}

// The directory's room is asked for at its full size, beyond 16 bits too.
struct MemoryCase {
  const char* name;
  std::size_t entryCount;
  // An entry needs 10 bytes, so three need 30. For 7000 the need is 70000; cut to 16 bits it would
  // be 4464, and the case with 69999 free would wrongly pass.
  std::size_t freeBytes;
  bool created;
};

class DirectoryMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(DirectoryMemory, DecidesWhetherTheReaderIsCreated) {
  FileImage file;
  file.bytes = FileWith("", Numbered(GetParam().entryCount));
  {
    // The limit lives only in this block, and the image outside it, so that the stream's end can
    // still be checked after the reader has gone.
    FreeMemoryLimit limit(GetParam().freeBytes);
    auto reader = ResourceReader::Create(StreamOver(file));
    EXPECT_EQ(reader != nullptr, GetParam().created);
    EXPECT_EQ(file.destroyed, !GetParam().created) << "a refused reader closes its file";
  }
  EXPECT_TRUE(file.destroyed);
}

INSTANTIATE_TEST_SUITE_P(Table, DirectoryMemory,
                         ::testing::Values(MemoryCase{"JustEnough", 3, 30, true},
                                           MemoryCase{"OneByteShort", 3, 29, false},
                                           MemoryCase{"ManyEntriesJustEnough", 7000, 70000, true},
                                           MemoryCase{"ManyEntriesOneByteShort", 7000, 69999,
                                                      false},
                                           MemoryCase{"NoEntriesNeedNoRoom", 0, 0, true}),
                         testing::CaseName());

// The reader provides neither Write nor Truncate.
TEST(ReaderStop, WriteAndTruncateAreTheAbstractOperationStop) {
  for (const bool write : {true, false}) {
    // The stop ends the process with code 255, so each call runs in a child whose exit code and
    // output can be examined.
    const testing::ChildRun run = testing::RunInChild([write] {
      FileImage file;
      auto reader = ResourceReader::Create(StreamOver(file));
      if (write) {
        reader->Write("x", 1);
      } else {
        reader->Truncate();
      }
    });
    EXPECT_EQ(run.exitCode, 255) << write;
    EXPECT_EQ(run.output, "Objects: Call to abstract method.\r\n") << write;
  }
}

}  // namespace
}  // namespace pictorix
