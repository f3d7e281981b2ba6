// The reader and the writer over real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "resource/resource_fixtures.h"
#include "resource/resource_reader.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::Counting;
using testing::Hex;
using testing::ScratchDir;

// The ids go in as 201 and then 1, and the directory must keep that order rather than sort them.
// The second member counts from 7, so bytes read from the wrong member would show.
TEST(ResourceFile, WrittenAndReadBackThroughTheFileStream) {
  ScratchDir dir;
  const std::string path = (dir / "bmps.res").string();
  auto writer = ResourceWriter::Create(std::make_unique<DosStream>(path, kCreateOrTruncate));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->OpenMember(201));
  writer->WriteExact(Counting(500).data(), 500);
  ASSERT_TRUE(writer->OpenMember(1));
  writer->WriteExact(Counting(300, 7).data(), 300);
  ASSERT_TRUE(writer->Done());

  const std::string bytes = dir.Read("bmps.res");
  // The 8 header bytes, 500 and 300 member bytes and two entries of 10 bytes make 828. The
  // directory starts at 808, which is 0x328, so the header holds 28 03 00 00 and then the count 02
  // 00.
  ASSERT_EQ(bytes.size(), 828U);
  EXPECT_EQ(Hex(bytes.substr(0, 8)), "52 5A 28 03 00 00 02 00");

  auto reader = ResourceReader::Create(std::make_unique<DosStream>(path, kOpenReadOnly));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->Directory(), (std::vector<DirectoryEntry>{{201, 8, 500}, {1, 508, 300}}));
  ASSERT_TRUE(reader->OpenMember(1));
  std::string member(300, '\0');
  reader->ReadExact(member.data(), 300);
  EXPECT_EQ(reader->Status(), StatusOk);
  EXPECT_EQ(member, Counting(300, 7));
}

// A full device takes no byte: Done must not call the file complete.
TEST(ResourceFile, FullDeviceIsNeverCompleted) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  // The link gives the device an ordinary path in the scratch folder. Opening it succeeds and only
  // a write fails, so the error has to surface through the writer's status.
  fs::create_symlink("/dev/full", dir / "bmps.res");
  auto stream = std::make_unique<DosStream>((dir / "bmps.res").string(), kCreateOrTruncate);
  ASSERT_EQ(stream->Status(), StatusOk);
  auto writer = ResourceWriter::Create(std::move(stream));
  ASSERT_NE(writer, nullptr);
  writer->OpenMember(20001);
  writer->WriteExact(Counting(100).data(), 100);
  EXPECT_EQ(writer->Status(), WriteError);
  EXPECT_FALSE(writer->Done());
}

}  // namespace
}  // namespace pictorix
