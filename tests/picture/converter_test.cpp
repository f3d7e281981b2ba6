/*
 * Checks a picture conversion from BMP bytes to stored members, first through a recording sink and
 * then through a real resource writer. Convert runs one file through a fresh converter, and the
 * tests then compare member ids, stage letters and bytes, or unpack a member with Decode and look
 * into the picture. In the second half ConvertIntoFile sends a list of entries through one
 * converter and one writer, and the directory of the finished file tells what was stored and
 * where. Within a picture the 256-colour member comes first, so tests rely on index 0 being that
 * form and index 1 the 16-colour one.
 */
#include "picture/converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/writer_sink.h"
#include "picture/bmp_fixtures.h"
#include "picture/classic/palette_builder.h"
#include "picture/member/picture_member.h"
#include "picture/recording_sink.h"
#include "picture/reference/dither.h"
#include "resource/resource_fixtures.h"
#include "resource/resource_writer.h"
#include "support/memory_stream.h"

namespace pictorix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Bmp24;
using testing::MemoryStream;
using testing::RecordingSink;

// The flat tests expect these same three levels back, unscaled, as a palette entry of each form.
Rgb Flat(int, int) { return Rgb{40, 20, 10}; }
Rgb Black(int, int) { return Rgb{0, 0, 0}; }
// A smooth picture with many colours, so that both palettes fill and the
// pixels take many values.
Rgb Gradient(int x, int y) {
  // At 105 x 93 red and green climb from 0 to 63 (104 * 63 / 104 at the right edge, 92 * 63 / 92
  // at the last row), while blue wraps round every 64, which breaks up long runs of equal colours.
  return Rgb{static_cast<std::uint8_t>(x * 63 / 104), static_cast<std::uint8_t>(y * 63 / 92),
             static_cast<std::uint8_t>((x * y) % 64)};
}

struct Conversion {
  RecordingSink sink;
  PictureReport report;
};

// Uses a new converter for each call, so no test depends on another's picture. The name passed on
// is fixed and shows up again in the skip message.
Conversion Convert(const std::string& file, std::int16_t id,
                   PictureForms forms = PictureForms::Both) {
  PictureConverter converter;
  Conversion result;
  MemoryStream input(file);
  result.report = converter.ConvertPicture(input, id, "pic.bmp", result.sink, forms);
  return result;
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value; after a
// failure the caller still gets the bytes and goes on to its own checks.
Bytes Decode(const RecordingSink::Member& member) {
  const MemberDecodeResult decoded = DecodePictureMember(member.bytes);
  EXPECT_EQ(decoded.status, MemberDecodeStatus::Ok) << DescribeMemberStatus(decoded.status);
  return decoded.bytes;
}

// The offset counts bytes, not entries, and is not checked: three bytes must follow it. Entry k of
// a form's stored palette is at 6 + 3 * k, after the six header bytes.
Rgb EntryAt(const Bytes& picture, std::size_t offset) {
  return Rgb{picture[offset], picture[offset + 1], picture[offset + 2]};
}

TEST(ConvertPicture, StoresTheTwoFormsUnderIdPlus20000AndId) {
  const Conversion c = Convert(Bmp24(105, 93, 316, Flat), 1234);
  // An ASSERT, since the lines below index the members and must not run if one is absent.
  ASSERT_EQ(c.sink.members.size(), 2u);
  EXPECT_EQ(c.sink.members[0].id, 21234);
  EXPECT_EQ(c.sink.members[1].id, 1234);
  EXPECT_EQ(c.report.stageLetters, "cadwvw");
  EXPECT_FALSE(c.report.skipMessage);

  const Bytes kw = Decode(c.sink.members[0]);
  ASSERT_EQ(IdentifyPicture(kw), PictureKind::Colours256);
  // The flat colour becomes entry 192, the first per-picture entry; the
  // other 63 stay black.
  EXPECT_EQ(EntryAt(kw, 6), (Rgb{40, 20, 10}));
  for (std::size_t k = 1; k < 64; ++k) EXPECT_EQ(EntryAt(kw, 6 + 3 * k), (Rgb{0, 0, 0})) << k;
  // Pixels start at 198: 6 header bytes and 64 entries of 3 bytes.
  for (std::size_t k = 198; k < kw.size(); ++k) ASSERT_EQ(kw[k], 192) << k;

  const Bytes kv = Decode(c.sink.members[1]);
  ASSERT_EQ(IdentifyPicture(kv), PictureKind::Colours16);
  // And slot 10 of the 16-colour palette, where every pixel goes.
  EXPECT_EQ(EntryAt(kv, 6), (Rgb{40, 20, 10}));
  // Pixels start at 21: 6 header bytes and 5 entries of 3 bytes. A row takes 53 bytes for 105
  // pixels, two to a byte, so the last byte of each row holds one pixel in its low half and 0 in
  // the high half.
  for (std::size_t k = 21; k < kv.size(); ++k) {
    const std::uint8_t expected = (k - 21) % 53 == 52 ? 0x0A : 0xAA;  // column 104 alone
    ASSERT_EQ(kv[k], expected) << k;
  }
}

TEST(ConvertPicture, WithOptionVOnlyThe256ColourForm) {
  const Conversion c = Convert(Bmp24(105, 93, 316, Flat), 1234, PictureForms::Only256Colours);
  ASSERT_EQ(c.sink.members.size(), 1u);
  EXPECT_EQ(c.sink.members[0].id, 21234);
  // The final "vw" of the full run is absent, so those two letters belong to the 16-colour form.
  EXPECT_EQ(c.report.stageLetters, "cadw");
}

TEST(ConvertPicture, IdsWrapAt16Bits) {
  // Ids go in signed and are stored unsigned: 32767 + 20000 = 52767 would overflow a signed 16-bit
  // value but fits here.
  const Conversion c = Convert(Bmp24(1, 1, 4, Flat), 32767);
  ASSERT_EQ(c.sink.members.size(), 2u);
  EXPECT_EQ(c.sink.members[0].id, 52767);
  EXPECT_EQ(c.sink.members[1].id, 32767);
  const Conversion negative = Convert(Bmp24(1, 1, 4, Flat), -1);
  ASSERT_EQ(negative.sink.members.size(), 2u);
  // -1 + 20000 = 19999, while -1 itself is stored as 65535.
  EXPECT_EQ(negative.sink.members[0].id, 19999);
  EXPECT_EQ(negative.sink.members[1].id, 65535);
}

TEST(ConvertPicture, AllBlackSixteenColourMemberIsThe74Bytes) {
  const Conversion c = Convert(Bmp24(105, 93, 316, Black), 5);
  ASSERT_EQ(c.sink.members.size(), 2u);
  // The size 0x1356 is 4950, low byte first: 6 header bytes, 15 of palette and 93 * 53 of pixels.
  // The first five picture bytes are written out as they are; the header's last byte is 0 and
  // already belongs to the run of zeros.
  Bytes expected = {0x56, 0x13, 0, 0, 0x56, 0x13, 255, 'K', 'V', 105, 0, 93};
  // The other 4945 bytes are all zero: 19 runs of 255 make 4845, and a run of 100 makes up the
  // rest. Two closing zeros bring the member to 12 + 57 + 5 = 74 bytes.
  for (int k = 0; k < 19; ++k) expected.insert(expected.end(), {255, 255, 0});
  expected.insert(expected.end(), {255, 100, 0, 0, 0});
  EXPECT_EQ(c.sink.members[1].bytes, expected);
}

TEST(ConvertPicture, SkippedFileMakesNoMemberAndNoStageLetter) {
  // The text begins with the letters BM, so those two alone are not enough for a file to be
  // accepted.
  const Conversion c = Convert("BM and then nothing", 5);
  EXPECT_TRUE(c.sink.members.empty());
  // Nothing may reach the sink at all, not even a write outside a member.
  EXPECT_TRUE(c.sink.writeSizes.empty());
  EXPECT_EQ(c.report.stageLetters, "");
  EXPECT_EQ(c.report.skipMessage, "  . `pic.bmp' is not a BMP file -- skipped");
}

// The members hold exactly the pictures that the conversion's steps make:
// the header, the palette extension and the dithered pixels.
TEST(ConvertPicture, MembersDecodeToTheConvertedPictures) {
  // The source is larger than 105 x 93, yet both headers below must give 105 x 93, so the
  // reduction in size is covered too.
  for (const auto colour : {Flat, Black, Gradient}) {
    const std::string file = Bmp24(200, 150, 600, colour);
    const Conversion c = Convert(file, 77);
    ASSERT_EQ(c.sink.members.size(), 2u);

    // A second stream over the same bytes, so that the expected pictures are worked out from the
    // file and not from anything the converter kept.
    MemoryStream input(file);
    PixelFrame6 frame{};
    ASSERT_TRUE(testing::LoadSixBitFrame(input, frame).Loaded());
    ColourCube cube;
    PictureColours colours;
    Pixels256 pixels256{};
    Pixels16 pixels16{};
    // The order matters: the palettes are built from the counts in the cube, and both dithers need
    // the finished palettes.
    CountColours(frame, cube, BestKernelPath());
    BuildPalettes(cube, colours, BestKernelPath());
    Dither256(frame, colours, cube, pixels256);
    Dither16(frame, colours, pixels16);

    Bytes kw = {'K', 'W', 105, 0, 93, 0};
    // Only entries 192 to 255 are stored with this form, 64 * 3 = 192 bytes; the 16-colour form
    // below stores 10 to 14, 15 bytes.
    for (int k = 192; k < 256; ++k) {
      const Rgb& e = colours.palette[static_cast<std::size_t>(k)];
      kw.insert(kw.end(), {e.red, e.green, e.blue});
    }
    kw.insert(kw.end(), pixels256.begin(), pixels256.end());
    Bytes kv = {'K', 'V', 105, 0, 93, 0};
    for (int k = 10; k < 15; ++k) {
      const Rgb& e = colours.palette[static_cast<std::size_t>(k)];
      kv.insert(kv.end(), {e.red, e.green, e.blue});
    }
    kv.insert(kv.end(), pixels16.begin(), pixels16.end());

    EXPECT_EQ(Decode(c.sink.members[0]), kw);
    EXPECT_EQ(Decode(c.sink.members[1]), kv);
  }
}

TEST(ConvertPicture, OnePictureLeavesNothingForTheNext) {
  // A converter reused for a second picture stores it exactly as a fresh
  // converter does.
  const std::string first = Bmp24(105, 93, 316, Gradient);
  // The flat picture comes second because counts or palette entries left over from the
  // many-coloured one would show in its bytes.
  const std::string second = Bmp24(105, 93, 316, Flat);
  PictureConverter converter;
  RecordingSink sink;
  MemoryStream input1(first);
  converter.ConvertPicture(input1, 1, "a.bmp", sink, PictureForms::Both);
  MemoryStream input2(second);
  converter.ConvertPicture(input2, 2, "b.bmp", sink, PictureForms::Both);
  ASSERT_EQ(sink.members.size(), 4u);

  const Conversion fresh = Convert(second, 2);
  ASSERT_EQ(fresh.sink.members.size(), 2u);
  // Members 0 and 1 are the first picture's, so the second one's are 2 and 3. Only bytes are
  // compared, so the different file names do not matter.
  EXPECT_EQ(sink.members[2].bytes, fresh.sink.members[0].bytes);
  EXPECT_EQ(sink.members[3].bytes, fresh.sink.members[1].bytes);
}

// ---- into a resource file

struct Entry {
  std::int16_t id;
  std::string file;
};

// Converts the entries, in order, into a new resource file and completes it.
std::string ConvertIntoFile(const std::vector<Entry>& entries,
                            PictureForms forms = PictureForms::Both) {
  // Declared before the writer, whose stream writes into it, so that it is destroyed after the
  // writer.
  testing::FileImage image;
  std::unique_ptr<ResourceWriter> writer = ResourceWriter::Create(testing::StreamOver(image));
  EXPECT_NE(writer, nullptr);
  WriterSink sink(*writer);
  PictureConverter converter;
  for (const Entry& e : entries) {
    MemoryStream input(e.file);
    // The report is dropped: a skipped entry adds no member and the loop goes on to the next.
    converter.ConvertPicture(input, e.id, "pic.bmp", sink, forms);
  }
  // Must come before the bytes are read, as it completes the file; the writer itself still exists
  // when the image is copied out.
  EXPECT_TRUE(writer->Done());
  return image.bytes;
}

std::vector<std::uint16_t> Ids(const std::vector<DirectoryEntry>& directory) {
  std::vector<std::uint16_t> ids;
  for (const DirectoryEntry& e : directory) ids.push_back(e.id);
  return ids;
}

// The entry's position counts from the start of the file, so the member is decoded in place
// through a view of its length.
MemberDecodeResult DecodeStored(const std::string& file, const DirectoryEntry& entry) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  return DecodePictureMember(std::span<const std::uint8_t>(bytes + entry.position, entry.length));
}

TEST(ConvertIntoResourceFile, MembersFollowTheEntriesInListOrder) {
  const std::vector<Entry> entries = {{1234, Bmp24(105, 93, 316, Flat)},
                                      {7, Bmp24(200, 150, 600, Gradient)},
                                      {99, "not a picture"},
                                      {8, Bmp24(50, 40, 152, Black)}};
  const std::string file = ConvertIntoFile(entries);
  const std::vector<DirectoryEntry> directory = testing::DirectoryOf(file);
  // Entry 99 is not a picture and leaves no gap: 20008 follows directly after 7.
  EXPECT_EQ(Ids(directory), (std::vector<std::uint16_t>{21234, 1234, 20007, 7, 20008, 8}));
  for (const DirectoryEntry& e : directory) {
    const MemberDecodeResult decoded = DecodeStored(file, e);
    ASSERT_EQ(decoded.status, MemberDecodeStatus::Ok) << e.id;
    // The id can tell the form here because all the source ids lie below 20000; with an entry such
    // as 20005 this test would give the wrong kind.
    EXPECT_EQ(IdentifyPicture(decoded.bytes),
              e.id > 20000 ? PictureKind::Colours256 : PictureKind::Colours16)
        << e.id;
  }
  const MemberDecodeResult flat = DecodeStored(file, directory[0]);
  EXPECT_EQ(EntryAt(flat.bytes, 6), (Rgb{40, 20, 10}));
}

TEST(ConvertIntoResourceFile, WithOptionVOnlyThe256ColourMembers) {
  const std::string file =
      ConvertIntoFile({{1234, Bmp24(105, 93, 316, Flat)}, {7, Bmp24(105, 93, 316, Gradient)}},
                      PictureForms::Only256Colours);
  EXPECT_EQ(Ids(testing::DirectoryOf(file)), (std::vector<std::uint16_t>{21234, 20007}));
}

TEST(ConvertIntoResourceFile, EntryNAfterEntryNPlus20000OverwritesTheSharedMember) {
  // The 16-colour picture of 20005 and the 256-colour picture of 5 share
  // the id 20005; begun one right after the other, the second is written
  // over the first from its start.
  const std::string file =
      ConvertIntoFile({{20005, Bmp24(105, 93, 316, Gradient)}, {5, Bmp24(105, 93, 316, Flat)}});
  const std::vector<DirectoryEntry> directory = testing::DirectoryOf(file);
  // Three members and not four: 20005 keeps its place as the second one, and the first entry's
  // 16-colour picture is gone.
  ASSERT_EQ(Ids(directory), (std::vector<std::uint16_t>{40005, 20005, 5}));
  const MemberDecodeResult shared = DecodeStored(file, directory[1]);
  // A shorter picture leaves the old tail behind its closing zeros.
  EXPECT_TRUE(shared.status == MemberDecodeStatus::Ok ||
              shared.status == MemberDecodeStatus::TrailingBytes);
  // The kind and the flat colour both point to entry 5: what entry 20005 had stored here was a
  // 16-colour picture of the gradient.
  EXPECT_EQ(IdentifyPicture(shared.bytes), PictureKind::Colours256);
  EXPECT_EQ(EntryAt(shared.bytes, 6), (Rgb{40, 20, 10}));
}

}  // namespace
}  // namespace pictorix
