/*
 * Drives ResourceWriter over in-memory file images and compares the bytes with the expected
 * layout: an 8-byte header, the member bytes, then a directory of 10-byte entries. The usual
 * course is to open a member by id, write its bytes and call Done, which adds the directory,
 * rewrites the header and closes the stream. The header starts with "rz" and gets "RZ" when Done
 * succeeds, so the mark tells a complete file from an abandoned one. Memory limits, short writes
 * and a full disk drive the failure paths.
 */
#include "resource/resource_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "resource/resource_fixtures.h"
#include "resource/resource_reader.h"
#include "support/child_process.h"

namespace pictorix {
namespace {

using testing::Counting;
using testing::DirectoryOf;
using testing::FileImage;
using testing::FreeMemoryLimit;
using testing::Hex;
using testing::StreamOver;

class WriterTest : public ::testing::Test {
 protected:
  // The assertion returns from this helper alone, so after a refused opening the bytes are not
  // written but the calling test goes on. The count is cast to 16 bits, so the text may have at
  // most 65535 bytes.
  void BeginAndWrite(std::uint16_t id, const std::string& bytes) {
    ASSERT_TRUE(writer->OpenMember(id)) << id;
    writer->WriteExact(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }
  std::string Signature() const { return file.bytes.substr(0, 2); }

  // Declared before the writer, so it is destroyed after it: the writer's stream works on this
  // image up to its own end.
  FileImage file;
  std::unique_ptr<ResourceWriter> writer = ResourceWriter::Create(StreamOver(file));
};

// The directory starts at 8 + 500 + 300 = 808, stored low byte first as 28 03 00 00. Each entry is
// a 2-byte id, a 4-byte start and a 4-byte length: C9 00 is 201, F4 01 00 00 is 500, and the
// second start, FC 01 00 00, is 508. Two entries bring the file to 828 bytes.
TEST_F(WriterTest, MakesTheTwoMemberExampleByteForByte) {
  BeginAndWrite(201, Counting(500));
  BeginAndWrite(1, Counting(300, 7));
  ASSERT_TRUE(writer->Done());

  ASSERT_EQ(file.bytes.size(), 828U);
  EXPECT_EQ(Hex(file.bytes.substr(0, 8)), "52 5A 28 03 00 00 02 00");
  EXPECT_EQ(file.bytes.substr(8, 500), Counting(500));
  EXPECT_EQ(file.bytes.substr(508, 300), Counting(300, 7));
  EXPECT_EQ(Hex(file.bytes.substr(808)),
            "C9 00 08 00 00 00 F4 01 00 00 01 00 FC 01 00 00 2C 01 00 00");
  EXPECT_TRUE(file.destroyed) << "Done closes the file";
}

TEST_F(WriterTest, WithoutMembersMakesTheEightByteFile) {
  ASSERT_TRUE(writer->Done());
  EXPECT_EQ(Hex(file.bytes), "52 5A 08 00 00 00 00 00");
}

TEST_F(WriterTest, ProvisionalHeaderIsRzAndSixZeroBytes) {
  EXPECT_EQ(Hex(file.bytes), "72 7A 00 00 00 00 00 00");
}

TEST_F(WriterTest, SixtyFifthMemberOpensASecondBlockAndTheDirectoryIsOneRun) {
  std::vector<DirectoryEntry> expected;
  std::uint32_t position = 8;
  for (std::uint16_t i = 0; i < 65; ++i) {
    // 37 and 65 share no factor, so the 65 ids are distinct but out of order: 1000, 1037, 1009 and
    // so on. A directory sorted by id would fail the comparison.
    const auto id = static_cast<std::uint16_t>(1000 + (i * 37) % 65);
    BeginAndWrite(id, Counting(i + 1U));
    expected.push_back({id, position, i + 1U});
    position += i + 1U;
  }
  ASSERT_TRUE(writer->Done());

  EXPECT_EQ(testing::GetU32At(file.bytes, 2), position);
  EXPECT_EQ(testing::GetU16At(file.bytes, 6), 65);
  EXPECT_EQ(DirectoryOf(file.bytes), expected);
  EXPECT_EQ(file.bytes.size(), position + 65U * 10U);
  // The writer follows the file's end itself: asking the system for the
  // size (three moves of the file position) at every member would cost a
  // run of thousands of pictures thousands of service calls.
  EXPECT_EQ(file.sizeQueries, 1) << "once, after the provisional header";
}

// Each step begins a member and writes its bytes (none for an empty text).
struct MemberSequenceCase {
  const char* name;
  std::vector<std::pair<std::uint16_t, std::string>> steps;
  std::vector<DirectoryEntry> directory;
  std::string members;  // the file between header and directory
};

class MemberSequence : public WriterTest,
                       public ::testing::WithParamInterface<MemberSequenceCase> {};

TEST_P(MemberSequence, GivesTheseEntriesAndBytes) {
  for (const auto& [id, bytes] : GetParam().steps) BeginAndWrite(id, bytes);
  ASSERT_TRUE(writer->Done());
  EXPECT_EQ(DirectoryOf(file.bytes), GetParam().directory);
  EXPECT_EQ(file.bytes.substr(8, GetParam().members.size()), GetParam().members);
  EXPECT_EQ(testing::GetU32At(file.bytes, 2), 8 + GetParam().members.size());
}

// In the first case ten bytes of member 5 fill 8 to 17; opening 5 again goes back to 8, four bytes
// are overwritten, the length stays 10, and member 6 starts at 18. The latest member is reused
// this way, an earlier one is not: 7, 8, 7 gives three entries. Ids 40000 and 7232 differ by
// 32768, so a comparison that dropped the top bit would merge them.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberSequence,
    ::testing::Values(
        MemberSequenceCase{"RepeatedIdRewritesFromItsStartAndKeepsTheOldTail",
                           {{5, "AAAAAAAAAA"}, {5, "BBBB"}, {6, "CC"}},
                           {{5, 8, 10}, {6, 18, 2}},
                           "BBBBAAAAAACC"},
        MemberSequenceCase{"RepeatedIdWrittenLongerRunsToTheNewEnd",
                           {{5, "AA"}, {5, "BBBB"}},
                           {{5, 8, 4}},
                           "BBBB"},
        MemberSequenceCase{
            "RepeatedIdAbove32767", {{40000, "AAAA"}, {40000, "BB"}}, {{40000, 8, 4}}, "BBAA"},
        MemberSequenceCase{"IdsDifferingOnlyInTheTopBitAreTwoMembers",
                           {{40000, "AAAA"}, {7232, "BB"}},
                           {{40000, 8, 4}, {7232, 12, 2}},
                           "AAAABB"},
        MemberSequenceCase{
            "HighestId", {{65535, "A"}, {32768, "B"}}, {{65535, 8, 1}, {32768, 9, 1}}, "AB"},
        MemberSequenceCase{"EarlierIdThatIsNotTheLastGetsASecondEntry",
                           {{7, "AA"}, {8, "BB"}, {7, "CC"}},
                           {{7, 8, 2}, {8, 10, 2}, {7, 12, 2}},
                           "AABBCC"},
        MemberSequenceCase{"MemberWithoutBytes", {{3, ""}, {4, "D"}}, {{3, 8, 0}, {4, 8, 1}}, "D"},
        // Id 0 closes the open member: its length is not measured from the
        // start of the file later.
        MemberSequenceCase{"IdZeroClosesTheOpenMember",
                           {{5, "AAAA"}, {0, ""}, {6, "BB"}},
                           {{5, 8, 4}, {6, 12, 2}},
                           "AAAABB"},
        MemberSequenceCase{
            "IdZeroAtTheEndLeavesTheLastMemberWhole", {{5, "AAAA"}, {0, ""}}, {{5, 8, 4}}, "AAAA"},
        // Never over the header: the member's own start is used again.
        MemberSequenceCase{"RepeatedIdAfterIdZeroRewritesThatMember",
                           {{5, "AAAA"}, {0, ""}, {5, "BB"}},
                           {{5, 8, 4}},
                           "BBAA"}),
    testing::CaseName());

TEST_F(WriterTest, SizeAndPositionCountFromTheMemberStart) {
  BeginAndWrite(1, Counting(30));
  ASSERT_TRUE(writer->OpenMember(9));
  EXPECT_EQ(writer->GetSize(), 0);
  EXPECT_EQ(writer->GetPos(), 0);
  const std::string hundred(100, 'x');
  writer->WriteExact(hundred.data(), 100);
  EXPECT_EQ(writer->GetSize(), 100);
  EXPECT_EQ(writer->GetPos(), 100);
  // Member 9 starts at 38, so this goes to file offset 48 and "yy" lands at 48 and 49; the six
  // bytes compared below start at 46. Done is called with the position at 12, yet the entry keeps
  // the full length of 100.
  writer->Seek(10);
  EXPECT_EQ(writer->GetPos(), 10);
  writer->WriteExact("yy", 2);
  EXPECT_EQ(writer->GetSize(), 100) << "overwriting inside the member does not grow it";
  ASSERT_TRUE(writer->Done());
  EXPECT_EQ(file.bytes.substr(8 + 30 + 8, 6), "xxyyxx");
  EXPECT_EQ(DirectoryOf(file.bytes).back(), (DirectoryEntry{9, 38, 100}));
}

TEST(WriterCreate, RefusedForLackOfMemoryLeavesAnEmptyClosedFile) {
  FileImage file;
  {
    // One byte too few for the writer. Create has already taken the stream, so the refusal has to
    // release it, and no provisional header may be written first. The block ends this limit before
    // the next one is set.
    FreeMemoryLimit limit(645);
    EXPECT_EQ(ResourceWriter::Create(StreamOver(file)), nullptr);
  }
  EXPECT_TRUE(file.destroyed);
  EXPECT_EQ(file.bytes.size(), 0U);

  FileImage roomy;
  FreeMemoryLimit limit(646);
  EXPECT_NE(ResourceWriter::Create(StreamOver(roomy)), nullptr) << "646 bytes are enough";
}

class FullFirstBlock : public WriterTest {
 protected:
  void SetUp() override {
    // Sixty-four members use up the first directory block, so the next OpenMember has to allocate,
    // and a memory limit can make it fail.
    for (std::uint16_t id = 1; id <= 64; ++id) BeginAndWrite(id, "ab");
  }
  static constexpr std::size_t kMembersEnd = 8 + 64 * 2;
};

TEST_F(FullFirstBlock, RefusedMemberTakesNoBytesAndTheMemberBeforeKeepsItsLength) {
  {
    FreeMemoryLimit limit(645);
    EXPECT_FALSE(writer->OpenMember(65));
  }
  // With no member open after the refusal, these bytes must not be added to member 64; WriteExact
  // records WriteError instead, and Done fails.
  writer->WriteExact("ZZZZ", 4);
  EXPECT_EQ(writer->Status(), WriteError);
  EXPECT_FALSE(writer->Done()) << "a picture was lost: the file is not complete";

  EXPECT_EQ(Signature(), "rz");
  EXPECT_EQ(file.bytes.find("ZZZZ"), std::string::npos);
  // Done writes the directory of the 64 good members even though it returns false: 136 + 640 = 776
  // bytes.
  ASSERT_EQ(file.bytes.size(), kMembersEnd + 64 * 10);
  const std::string last = file.bytes.substr(kMembersEnd + 63 * 10, 10);
  EXPECT_EQ(last, testing::EntryBytesOf({64, kMembersEnd - 2, 2}));
}

TEST_F(FullFirstBlock, RefusedMemberWithoutBytesLeavesNoTrace) {
  {
    FreeMemoryLimit limit(645);
    EXPECT_FALSE(writer->OpenMember(65));
  }
  // No bytes were offered to the refused member, so nothing was lost and the writer carries on: 66
  // takes the 65th entry and starts at 136, where member 64 ends.
  BeginAndWrite(66, "cd");
  ASSERT_TRUE(writer->Done());
  const auto directory = DirectoryOf(file.bytes);
  ASSERT_EQ(directory.size(), 65U);
  EXPECT_EQ(directory[63], (DirectoryEntry{64, kMembersEnd - 2, 2}));
  EXPECT_EQ(directory[64], (DirectoryEntry{66, kMembersEnd, 2}));
}

TEST_F(WriterTest, DirectoryHoldsAtMost65535Entries) {
  for (std::uint32_t id = 1; id <= 65535; ++id) {
    BeginAndWrite(static_cast<std::uint16_t>(id), "m");
  }
  // Id 1 is not the latest member, so opening it would need a new entry. The refusal does not
  // spoil Done, because no bytes were offered.
  EXPECT_FALSE(writer->OpenMember(1)) << "a count of 65536 would wrap to 0";
  ASSERT_TRUE(writer->Done());
  EXPECT_EQ(testing::GetU16At(file.bytes, 6), 65535);
  EXPECT_EQ(testing::GetU32At(file.bytes, 2), 8U + 65535U);
  EXPECT_EQ(file.bytes.size(), 8U + 65535U + 655350U);
  EXPECT_EQ(DirectoryOf(file.bytes).back(), (DirectoryEntry{65535, 8 + 65534, 1}));
}

// Bytes offered while no member is open belong to no member: they are
// refused, and the file cannot be complete.
struct NoMemberOpenCase {
  const char* name;
  std::vector<std::uint16_t> idsBefore;
};

class WriteWithoutOpenMember : public WriterTest,
                               public ::testing::WithParamInterface<NoMemberOpenCase> {};

TEST_P(WriteWithoutOpenMember, IsRefused) {
  for (std::uint16_t id : GetParam().idsBefore) writer->OpenMember(id);
  const std::size_t sizeBefore = file.bytes.size();
  EXPECT_EQ(writer->Write("QQ", 2), 0);
  EXPECT_EQ(file.bytes.size(), sizeBefore);
  EXPECT_EQ(writer->Write("", 0), 0);
  EXPECT_FALSE(writer->Done());
  EXPECT_EQ(Signature(), "rz");
}

INSTANTIATE_TEST_SUITE_P(Table, WriteWithoutOpenMember,
                         ::testing::Values(NoMemberOpenCase{"BeforeTheFirstMember", {}},
                                           NoMemberOpenCase{"AfterIdZero", {4, 0}}),
                         testing::CaseName());

TEST_F(WriterTest, WriteOfNoBytesLeavesTheMemberAlone) {
  BeginAndWrite(4, "abcd");
  writer->Seek(1);
  // DOS takes a write of zero bytes as a request to cut the file at the position. Passed on from
  // position 1, it would leave one byte of "abcd", so the writer has to hold it back.
  EXPECT_EQ(writer->Write("", 0), 0);
  ASSERT_TRUE(writer->Done());
  EXPECT_EQ(DirectoryOf(file.bytes), (std::vector<DirectoryEntry>{{4, 8, 4}}));
}

// Every way a write of the file can fail leaves the "rz" mark.
struct WriteFailureCase {
  const char* name;
  std::size_t capacity;
  int shortWrite;         // counted from the provisional header's, 0
  bool plainWrite;        // Write instead of WriteExact
  bool streamErrorFirst;  // an error recorded in the file's stream before Done
  std::int16_t writerStatus;
};

class WriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, LeavesTheFileUnfinished) {
  const WriteFailureCase& c = GetParam();
  FileImage file;
  file.capacity = c.capacity;
  file.shortWrite = c.shortWrite;
  auto stream = StreamOver(file);
  Stream* observed = stream.get();  // lives until Done
  auto writer = ResourceWriter::Create(std::move(stream));
  ASSERT_NE(writer, nullptr);
  // Two members of 500 bytes put the directory at 1008. A capacity of 300 stops 292 bytes into the
  // first member, and one of 1023 leaves room for 15 of the directory's 20 bytes.
  const std::string bytes = Counting(500);
  for (const std::uint16_t id : {std::uint16_t{201}, std::uint16_t{1}}) {
    ASSERT_TRUE(writer->OpenMember(id));
    if (c.plainWrite) {
      writer->Write(bytes.data(), 500);
    } else {
      writer->WriteExact(bytes.data(), 500);
    }
  }
  // The error is set on the stream, not on the writer, whose own status stays StatusOk; Done has
  // to take the stream's error into account as well.
  if (c.streamErrorFirst) observed->Error(FileError, 6);
  EXPECT_EQ(writer->Status(), c.writerStatus);

  EXPECT_FALSE(writer->Done());
  EXPECT_TRUE(file.destroyed);
  EXPECT_EQ(file.bytes.substr(0, 2), "rz");
}

// Writes: 0 the provisional header, 1 and 2 the members, 3 the directory,
// then the final header.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteFailure,
    ::testing::Values(
        WriteFailureCase{"DiskFullInsideAMember", 300, -1, false, false, WriteError},
        WriteFailureCase{"ShortPlainWriteOfAMember", SIZE_MAX, 1, true, false, StatusOk},
        WriteFailureCase{"ShortProvisionalHeader", SIZE_MAX, 0, false, false, WriteError},
        WriteFailureCase{"DiskFullInTheDirectory", 8 + 1000 + 15, -1, false, false, StatusOk},
        WriteFailureCase{"ShortFinalHeader", SIZE_MAX, 4, false, false, StatusOk},
        WriteFailureCase{"StreamAlreadyInError", SIZE_MAX, -1, false, true, StatusOk}),
    testing::CaseName());

TEST_F(WriterTest, DestroyedWithoutDoneClosesButNeverCompletes) {
  BeginAndWrite(201, Counting(500));
  writer.reset();
  EXPECT_TRUE(file.destroyed);
  EXPECT_EQ(Signature(), "rz");
  EXPECT_EQ(file.bytes.size(), 508U) << "no directory";
}

TEST_F(WriterTest, TakesNothingAfterDone) {
  BeginAndWrite(2, "ab");
  ASSERT_TRUE(writer->Done());
  const std::string completed = file.bytes;
  EXPECT_FALSE(writer->OpenMember(3));
  EXPECT_EQ(writer->Write("cd", 2), 0);
  writer->Seek(0);
  EXPECT_EQ(writer->GetPos(), -1);
  EXPECT_EQ(writer->GetSize(), -1);
  EXPECT_FALSE(writer->Done());
  EXPECT_EQ(file.bytes, completed);
}

TEST(WriterRoundTrip, ReaderFindsTheEarlierOfTwoEntriesWithOneId) {
  FileImage file;
  auto writer = ResourceWriter::Create(StreamOver(file));
  for (const auto& [id, bytes] : std::vector<std::pair<std::uint16_t, std::string>>{
           {7, "first"}, {8, "other"}, {7, "second"}}) {
    ASSERT_TRUE(writer->OpenMember(id));
    writer->WriteExact(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }
  ASSERT_TRUE(writer->Done());

  file.position = 0;
  file.destroyed = false;
  auto reader = ResourceReader::Create(StreamOver(file));
  // The directory holds id 7 twice, at 8 with 5 bytes and at 18 with 6. The search must stop at
  // the first.
  ASSERT_TRUE(reader->OpenMember(7));
  std::string content(static_cast<std::size_t>(reader->GetSize()), '\0');
  reader->ReadExact(content.data(), static_cast<std::uint16_t>(content.size()));
  EXPECT_EQ(content, "first");
}

// Truncate is left to descendants, and the writer does not provide it.
TEST(WriterStop, TruncateIsTheAbstractOperationStop) {
  // The stop ends the process with code 255, so it runs in a child and the test looks at the exit
  // code and the output.
  const testing::ChildRun run = testing::RunInChild([] {
    FileImage file;
    auto writer = ResourceWriter::Create(StreamOver(file));
    writer->Truncate();
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.output, "Objects: Call to abstract method.\r\n");
}

}  // namespace
}  // namespace pictorix
