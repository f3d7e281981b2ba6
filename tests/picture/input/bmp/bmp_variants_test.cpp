// The BMP variants byte by byte, in hand-made files: run-length data,
// colour masks and their widening, alpha, colour tables, and pictures too
// large to hold. The same variants as real tools write them are compared
// with 24-bit pictures in picture_variants_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "picture/bmp_fixtures.h"
#include "picture/input/picture_input.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::BmpParts;
using testing::FramePixel;
using testing::LoggedStream;
using testing::MakeBmp;
using testing::PutU16;
using testing::PutU32;

constexpr Rgb kBlack{0, 0, 0};

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out += static_cast<char>(b);
  return out;
}

// Table entry k: never black, and entry 0 is green, so that a pixel left
// black is told apart from one of index 0.
std::vector<Rgb> Table(int entries) {
  std::vector<Rgb> table;
  for (int k = 0; k < entries; ++k) {
    table.push_back(Rgb{static_cast<std::uint8_t>(k * 10 % 256), static_cast<std::uint8_t>(255 - k),
                        static_cast<std::uint8_t>(k)});
  }
  return table;
}

struct Decoded {
  LoadOutcome outcome;
  PixelFrame8 frame;
};

Decoded Decode(const std::string& file) {
  LoggedStream input(file);
  Decoded d;
  d.frame.bytes.fill(0x5A);  // whatever the picture before left
  d.outcome = LoadPicture(input, d.frame, BestKernelPath());
  EXPECT_TRUE(d.outcome.Loaded()) << DescribeLoadOutcome(d.outcome);
  return d;
}

// The frame's first rows, one entry per pixel: a table index, or -1 for
// black.
void ExpectRows(const Decoded& d, const std::vector<Rgb>& table,
                const std::vector<std::vector<int>>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      const int index = rows[i][j];
      const Rgb expected = index < 0 ? kBlack : table[static_cast<std::size_t>(index)];
      EXPECT_EQ(FramePixel(d.frame.bytes, static_cast<int>(i), static_cast<int>(j)), expected)
          << "row " << i << " column " << j;
    }
  }
}

// ---- run-length data

TEST(BmpRunLength, Rle8RunsAbsoluteRunsDeltaAndEndMarks) {
  const std::vector<Rgb> table = Table(256);
  BmpParts p;
  p.width = 8;
  p.height = 3;
  p.bits = 8;
  p.compression = 1;
  p.table = table;
  p.pixels = Bytes({3, 5,              // file row 0 (the bottom row): three of 5
                    0, 3, 7, 8, 9, 0,  // three as they are, padded to an even count
                    0, 0,              // end of the row: columns 6 and 7 stay black
                    0, 2, 2, 1,        // right by 2 and on by 1: all of row 1 is passed
                    2, 4,              // two of 4 from column 2 of the top row
                    0, 1,              // end of the picture
                    9, 9});            // never read
  const Decoded d = Decode(MakeBmp(p));
  ExpectRows(d, table,
             {{-1, -1, 4, 4, -1, -1, -1, -1},
              {-1, -1, -1, -1, -1, -1, -1, -1},
              {5, 5, 5, 7, 8, 9, -1, -1}});
  EXPECT_EQ(FramePixel(d.frame.bytes, 3, 0), kBlack);
}

TEST(BmpRunLength, Rle4UsesBothHalvesInTurnAndDropsPixelsBeyondTheRow) {
  const std::vector<Rgb> table = Table(16);
  BmpParts p;
  p.width = 7;
  p.height = 2;
  p.bits = 4;
  p.compression = 2;
  p.table = table;
  p.pixels = Bytes({5, 0x12,           // bottom row: 1 2 1 2 1
                    0, 3, 0x34, 0x50,  // 3 4 5, two bytes, no padding; 5 falls beyond the row
                    0, 0,              //
                    0, 5, 0xAB, 0xCD, 0xE0, 0,  // top row: A B C D E, padded to 4 bytes
                    0, 1});
  const Decoded d = Decode(MakeBmp(p));
  ExpectRows(d, table, {{10, 11, 12, 13, 14, -1, -1}, {1, 2, 1, 2, 1, 3, 4}});
}

TEST(BmpRunLength, DataThatEndsWithoutAnEndMarkLeavesTheRestBlack) {
  const std::vector<Rgb> table = Table(256);
  BmpParts p;
  p.width = 4;
  p.height = 3;
  p.bits = 8;
  p.compression = 1;
  p.table = table;
  p.pixels = Bytes({4, 7, 0, 0, 2, 3});  // the bottom row, half the next, then the file ends
  const Decoded d = Decode(MakeBmp(p));
  ExpectRows(d, table, {{-1, -1, -1, -1}, {3, 3, -1, -1}, {7, 7, 7, 7}});
}

TEST(BmpRunLength, TopDownRowsAreReadTopRowFirst) {
  const std::vector<Rgb> table = Table(256);
  BmpParts p;
  p.width = 2;
  p.height = -2;
  p.bits = 8;
  p.compression = 1;
  p.table = table;
  p.pixels = Bytes({2, 1, 0, 0, 2, 2, 0, 1});
  ExpectRows(Decode(MakeBmp(p)), table, {{1, 1}, {2, 2}});
}

TEST(BmpRunLength, ALargePictureShowsItsCentrePart) {
  // 300 x 97: columns 97 to 201 and rows 2 to 94 are shown.
  const std::vector<Rgb> table = Table(256);
  BmpParts p;
  p.width = 300;
  p.height = 97;
  p.bits = 8;
  p.compression = 1;
  p.table = table;
  for (int row = 0; row < 97; ++row) {
    // picture row 96 - row: columns 0..99 of one index, 100..299 of another
    const int index = 96 - row;
    p.pixels += Bytes({100, index, 200, index + 100, 0, 0});
  }
  p.pixels += Bytes({0, 1});
  const Decoded d = Decode(MakeBmp(p));
  for (int i = 0; i < kFrameHeight; ++i) {
    EXPECT_EQ(FramePixel(d.frame.bytes, i, 0), table[static_cast<std::size_t>(i + 2)]) << i;
    EXPECT_EQ(FramePixel(d.frame.bytes, i, 2), table[static_cast<std::size_t>(i + 2)]) << i;
    EXPECT_EQ(FramePixel(d.frame.bytes, i, 3), table[static_cast<std::size_t>(i + 102)]) << i;
    EXPECT_EQ(FramePixel(d.frame.bytes, i, 104), table[static_cast<std::size_t>(i + 102)]) << i;
  }
}

TEST(BmpRunLength, AHugePictureIsReadOnlyAsFarAsTheFileGoes) {
  // 2^31 - 1 rows, bottom-up: the frame shows rows around the middle, which
  // the data never reaches; deltas jump far without a loop per row.
  BmpParts p;
  p.width = 100000;
  p.height = 0x7FFFFFFF;
  p.bits = 8;
  p.compression = 1;
  p.table = Table(256);
  for (int k = 0; k < 1000; ++k) p.pixels += Bytes({0, 2, 255, 255, 255, 1});
  LoggedStream input(MakeBmp(p));
  PixelFrame8 frame;
  ASSERT_TRUE(LoadPicture(input, frame, BestKernelPath()).Loaded());
  for (const std::uint8_t b : frame.bytes) ASSERT_EQ(b, 0);
  for (const std::uint16_t count : input.reads) EXPECT_LE(count, 4096);
}

// ---- colour masks

struct MaskCase {
  const char* name;
  std::uint16_t bits;
  std::uint32_t compression;
  std::uint32_t infoHeaderSize;
  std::vector<std::uint32_t> masks;
  std::uint32_t pixel;
  Rgb expected;  // 8-bit values
};

class BmpMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BmpMasks, ChannelsWidenToEightBits) {
  const MaskCase& c = GetParam();
  BmpParts p;
  p.infoHeaderSize = c.infoHeaderSize;
  p.bits = c.bits;
  p.compression = c.compression;
  p.masks = c.masks;
  PutU32(p.pixels, c.pixel);
  const Decoded d = Decode(MakeBmp(p));
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BmpMasks,
    ::testing::Values(
        // 16 bits without masks: 5-5-5, the top bit unused
        MaskCase{"Rgb555White", 16, 0, 40, {}, 0x7FFF, {255, 255, 255}},
        MaskCase{"Rgb555TopBitUnused", 16, 0, 40, {}, 0x8000 | 1 << 10 | 2 << 5 | 3, {8, 16, 24}},
        // 5 bits: v << 3 | v >> 2; 6 bits: v << 2 | v >> 4
        MaskCase{
            "Rgb565Ones", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 1 << 11 | 1 << 5 | 1, {8, 4, 8}},
        MaskCase{"Rgb565Middle",
                 16,
                 3,
                 40,
                 {0xF800, 0x07E0, 0x001F},
                 17 << 11 | 33 << 5 | 16,
                 {140, 134, 132}},
        MaskCase{"Rgb565Full", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {255, 255, 255}},
        // in a V4 header the masks lie inside it
        MaskCase{"Rgb565InV4Header", 16, 3, 108, {0xF800, 0x07E0, 0x001F, 0}, 0xF800, {255, 0, 0}},
        // 4 bits: v << 4 | v; 1 bit: 0 or 255
        MaskCase{"Rgb444", 16, 3, 40, {0x0F00, 0x00F0, 0x000F}, 0x0A51, {170, 85, 17}},
        MaskCase{"OneBitChannels", 16, 3, 40, {0x4, 0x2, 0x1}, 0x5, {255, 0, 255}},
        // channels wider than 8 bits keep their top 8
        MaskCase{"Rgb101010",
                 32,
                 3,
                 40,
                 {0x3FF00000, 0x000FFC00, 0x000003FF},
                 0x3FF00000 | 0x200 << 10 | 0x003,
                 {255, 128, 0}},
        // 32 bits without masks: blue, green, red, and a byte that is never alpha
        MaskCase{"Bgrx", 32, 0, 40, {}, 0x00C86432, {200, 100, 50}},
        MaskCase{"BgrxFourthByteIgnored", 32, 0, 40, {}, 0x80C86432, {200, 100, 50}},
        MaskCase{"BgrxInV5HeaderWithAlphaMask",
                 32,
                 0,
                 124,
                 {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                 0x80C86432,
                 {200, 100, 50}},
        // bit fields behind a 40-byte header have no alpha mask
        MaskCase{"BitFieldsWithoutAlpha",
                 32,
                 3,
                 40,
                 {0xFF, 0xFF00, 0xFF0000},
                 0x80326496,
                 {150, 100, 50}}),
    [](const ::testing::TestParamInfo<MaskCase>& param) { return param.param.name; });

// ---- alpha

std::string AlphaPicture(std::uint32_t compression, std::uint32_t infoHeaderSize,
                         std::initializer_list<std::uint32_t> pixels) {
  BmpParts p;
  p.infoHeaderSize = infoHeaderSize;
  p.width = static_cast<std::int32_t>(pixels.size());
  p.bits = 32;
  p.compression = compression;
  p.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  for (const std::uint32_t pixel : pixels) PutU32(p.pixels, pixel);
  return MakeBmp(p);
}

TEST(BmpAlpha, ColoursArePutOnBlack) {
  // (c * a + 127) / 255: 200 at alpha 128 gives 100, 100 gives 50, 50 gives 25.
  for (const auto& [compression, header] : {std::pair{3u, 124u}, {3u, 56u}, {6u, 40u}}) {
    const Decoded d =
        Decode(AlphaPicture(compression, header, {0x80C86432, 0x00C86432, 0xFFC86432, 0x01FFFFFF}));
    EXPECT_EQ(FramePixel(d.frame.bytes, 0, 0), (Rgb{100, 50, 25})) << header;
    EXPECT_EQ(FramePixel(d.frame.bytes, 0, 1), kBlack) << header;
    EXPECT_EQ(FramePixel(d.frame.bytes, 0, 2), (Rgb{200, 100, 50})) << header;
    EXPECT_EQ(FramePixel(d.frame.bytes, 0, 3), (Rgb{1, 1, 1})) << header;
  }
}

TEST(BmpAlpha, AlphaThatIsZeroEverywhereMeansOpaque) {
  const Decoded d = Decode(AlphaPicture(3, 124, {0x00C86432, 0x00000000, 0x00FFFFFF}));
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 0), (Rgb{200, 100, 50}));
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 2), (Rgb{255, 255, 255}));
}

TEST(BmpAlpha, SixteenBitsWithAOneBitAlpha) {
  BmpParts p;
  p.width = 2;
  p.bits = 16;
  p.compression = 6;
  p.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
  PutU16(p.pixels, 0x7FFF);  // transparent white
  PutU16(p.pixels, 0xFFFF);  // opaque white
  const Decoded d = Decode(MakeBmp(p));
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 0), kBlack);
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 1), (Rgb{255, 255, 255}));
}

// ---- colour tables and palette pixels

TEST(BmpPalette, FourBitTableOfColoursUsedLeavesHigherIndicesBlack) {
  const std::vector<Rgb> table = Table(3);
  BmpParts p;
  p.width = 6;
  p.bits = 4;
  p.coloursUsed = 3;
  p.table = table;
  p.pixels = Bytes({0x01, 0x23, 0x4F, 0});
  ExpectRows(Decode(MakeBmp(p)), table, {{0, 1, 2, -1, -1, -1}});
}

TEST(BmpPalette, TableFollowsAV5Header) {
  const std::vector<Rgb> table = Table(16);
  BmpParts p;
  p.infoHeaderSize = 124;
  p.width = 3;
  p.bits = 4;
  p.table = table;
  p.pixels = Bytes({0x9A, 0xF0, 0, 0});
  ExpectRows(Decode(MakeBmp(p)), table, {{9, 10, 15}});
}

TEST(BmpPalette, OneBitPixelsFillAByteFromItsTopBit) {
  const std::vector<Rgb> table = Table(2);
  BmpParts p;
  p.width = 10;
  p.bits = 1;
  p.table = table;
  p.pixels = Bytes({0xA5, 0x40, 0, 0});
  ExpectRows(Decode(MakeBmp(p)), table, {{1, 0, 1, 0, 0, 1, 0, 1, 0, 1}});
}

TEST(BmpPalette, ALargeFourBitPictureIsCutInsideAByte) {
  // 108 pixels: the frame starts at column 1, the low half of byte 0.
  const std::vector<Rgb> table = Table(16);
  BmpParts p;
  p.width = 108;
  p.bits = 4;
  p.table = table;
  for (int k = 0; k < 54; ++k) p.pixels += static_cast<char>((2 * k % 16) << 4 | (2 * k + 1) % 16);
  p.pixels += std::string(2, '\0');
  const Decoded d = Decode(MakeBmp(p));
  for (int j = 0; j < kFrameWidth; ++j) {
    EXPECT_EQ(FramePixel(d.frame.bytes, 0, j), table[static_cast<std::size_t>((j + 1) % 16)]) << j;
  }
}

// ---- pictures that end early or are too large to hold

TEST(BmpLarge, OnlyTheShownPartOfEachRowIsRead) {
  // 32 bits, a million columns: 420 bytes a row, from column 499,947 on.
  BmpParts p;
  p.width = 1000000;
  p.height = 3;
  p.bits = 32;
  LoggedStream input(MakeBmp(p) + std::string(12000000, '\x11'));
  PixelFrame8 frame;
  ASSERT_TRUE(LoadPicture(input, frame, BestKernelPath()).Loaded());
  ASSERT_EQ(input.reads.size(), 4u);  // the head, then one read per row
  for (std::size_t k = 1; k < input.reads.size(); ++k) EXPECT_EQ(input.reads[k], 420);
  EXPECT_EQ(input.seeks.front(), 54 + 2 * 4000000 + 499947 * 4);
}

TEST(BmpTruncatedVariants, SixteenBitTopDownRowsAfterTheEndAreBlack) {
  BmpParts p;
  p.width = 2;
  p.height = -3;
  p.bits = 16;
  p.pixels = Bytes({0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF});  // one row and a half
  const Decoded d = Decode(MakeBmp(p));
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(FramePixel(d.frame.bytes, 1, 0), kBlack);
  EXPECT_EQ(FramePixel(d.frame.bytes, 2, 1), kBlack);
}

TEST(BmpTruncatedVariants, OneBitRowsAfterTheEndTakeEntryZero) {
  // As with 8 bits: the zeros of a missing row are indices.
  const std::vector<Rgb> table = Table(2);
  BmpParts p;
  p.width = 3;
  p.height = -2;
  p.bits = 1;
  p.table = table;
  p.pixels = Bytes({0xE0, 0, 0, 0});
  ExpectRows(Decode(MakeBmp(p)), table, {{1, 1, 1}, {0, 0, 0}});
}

// ---- the OS/2 header

TEST(BmpOs2, TwelveByteHeaderWithThreeByteTableEntries) {
  std::string file = "BM";
  PutU32(file, 0);
  PutU32(file, 0);
  PutU32(file, 14 + 12 + 2 * 3);
  PutU32(file, 12);
  PutU16(file, 3);  // width
  PutU16(file, 2);  // height, bottom row first
  PutU16(file, 1);
  PutU16(file, 1);
  file += Bytes({10, 20, 30, 40, 50, 60});  // blue, green, red
  file += Bytes({0x40, 0, 0, 0, 0xA0, 0, 0, 0});
  const Decoded d = Decode(file);
  EXPECT_EQ(d.outcome.info.width, 3u);
  EXPECT_EQ(d.outcome.info.height, 2u);
  EXPECT_EQ(d.outcome.info.bitsPerPixel, 1u);
  const Rgb zero{30, 20, 10};
  const Rgb one{60, 50, 40};
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 0), one);
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 1), zero);
  EXPECT_EQ(FramePixel(d.frame.bytes, 0, 2), one);
  EXPECT_EQ(FramePixel(d.frame.bytes, 1, 1), one);
  EXPECT_EQ(FramePixel(d.frame.bytes, 1, 2), zero);
}

}  // namespace
}  // namespace pictorix
