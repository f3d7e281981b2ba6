#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/bmp_fixtures.h"
#include "picture/input/picture_input.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::Bmp24;
using testing::Bmp8;
using testing::BmpHeader;
using testing::FramePixel;
using testing::LoggedStream;
using testing::PutU32;

constexpr Rgb kBlack{0, 0, 0};

// Every pixel of a test picture up to 256 x 256 has its own colour, and
// none is black, so a shifted or missing pixel shows.
Rgb TestColour(int x, int y) {
  return Rgb{static_cast<std::uint8_t>(x % 64), static_cast<std::uint8_t>(y % 64),
             static_cast<std::uint8_t>(32 + x / 64 % 4 + 4 * (y / 64 % 4))};
}

// 8-bit pictures: 256 distinct, non-black table colours.
std::vector<Rgb> TestTable() {
  std::vector<Rgb> table;
  for (int k = 0; k < 256; ++k) {
    table.push_back(Rgb{static_cast<std::uint8_t>(k % 64), static_cast<std::uint8_t>(k / 4),
                        static_cast<std::uint8_t>(63 - k % 32)});
  }
  return table;
}
std::uint8_t TestIndex(int x, int y) { return static_cast<std::uint8_t>((x + 3 * y) & 0xFF); }

struct Loaded {
  bool loaded = false;
  PixelFrame6 frame{};  // reduced to 6 bits, as the conversion takes it
  std::string message;  // the skip message of a refused file
};

Loaded Load(Stream& input) {
  Loaded result;
  PixelFrame8 decoded;
  decoded.bytes.fill(0x5A);  // whatever the picture before left
  const LoadOutcome outcome = LoadPicture(input, decoded, BestKernelPath());
  result.loaded = outcome.Loaded();
  if (result.loaded) {
    ReduceToSixBits(decoded, result.frame);
  } else {
    result.message = SkipMessage("pic.bmp", outcome);
  }
  return result;
}

bool AllBlack(const PixelFrame6& frame) {
  return std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 0; });
}

// ---- where the picture lands in the frame

struct GeometryCase {
  const char* name;
  int bitsPerPixel;
  std::int32_t width;
  std::int32_t height;  // negative: the top row comes first in the file
  std::int64_t stride;
  int startColumn;
  int startRow;
};

class BmpGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(BmpGeometry, FrameShowsTheExpectedPartOfThePicture) {
  const GeometryCase& c = GetParam();
  const std::vector<Rgb> table = TestTable();
  const std::string file = c.bitsPerPixel == 24
                               ? Bmp24(c.width, c.height, c.stride, TestColour)
                               : Bmp8(c.width, c.height, c.stride, 40, table, TestIndex);
  auto colour = [&](int x, int y) {
    return c.bitsPerPixel == 24 ? TestColour(x, y) : table[TestIndex(x, y)];
  };
  LoggedStream input(file);
  const Loaded result = Load(input);
  ASSERT_TRUE(result.loaded);
  EXPECT_EQ(input.Status(), StatusOk);

  const int rows = std::abs(c.height);
  const int usedWidth = std::min(c.width, kFrameWidth);
  const int usedRows = std::min(rows, kFrameHeight);
  for (int i = 0; i < kFrameHeight; ++i) {
    for (int j = 0; j < kFrameWidth; ++j) {
      const Rgb expected =
          i < usedRows && j < usedWidth ? colour(c.startColumn + j, c.startRow + i) : kBlack;
      ASSERT_EQ(FramePixel(result.frame, i, j), expected) << "frame row " << i << " column " << j;
    }
  }
  // One Seek and one read of the shown part per covered row, never more
  // than 105 pixels; the 8-bit table adds one of each.
  const int bytesPerPixel = c.bitsPerPixel / 8;
  const std::size_t tableReads = c.bitsPerPixel == 8 ? 1 : 0;
  EXPECT_EQ(input.seeks.size(), static_cast<std::size_t>(usedRows) + tableReads);
  ASSERT_EQ(input.reads.size(), 1 + tableReads + static_cast<std::size_t>(usedRows));
  for (std::size_t k = 1 + tableReads; k < input.reads.size(); ++k) {
    EXPECT_EQ(input.reads[k], usedWidth * bytesPerPixel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BmpGeometry,
    ::testing::Values(GeometryCase{"Exact24", 24, 105, 93, 316, 0, 0},
                      GeometryCase{"Exact8", 8, 105, 93, 108, 0, 0},
                      GeometryCase{"Large24", 24, 200, 150, 600, 47, 28},
                      GeometryCase{"Large8", 8, 200, 150, 200, 47, 28},
                      GeometryCase{"Small24", 24, 50, 40, 152, 0, 0},
                      GeometryCase{"Small8", 8, 50, 40, 52, 0, 0},
                      // the odd column of a cut goes to the right
                      GeometryCase{"Width106", 24, 106, 93, 320, 0, 0},
                      GeometryCase{"Width107", 24, 107, 93, 324, 1, 0},
                      GeometryCase{"Height94", 24, 105, 94, 316, 0, 0},
                      GeometryCase{"Height95", 24, 105, 95, 316, 0, 1},
                      GeometryCase{"Stride24Width4", 24, 4, 3, 12, 0, 0},
                      GeometryCase{"Stride24Width5", 24, 5, 3, 16, 0, 0},
                      GeometryCase{"Stride8Width5", 8, 5, 3, 8, 0, 0},
                      // top-down files give the same frame as bottom-up ones
                      GeometryCase{"TopDownExact24", 24, 105, -93, 316, 0, 0},
                      GeometryCase{"TopDownLarge24", 24, 200, -150, 600, 47, 28},
                      GeometryCase{"TopDownLarge8", 8, 200, -150, 200, 47, 28},
                      GeometryCase{"TopDownSmall8", 8, 50, -40, 52, 0, 0},
                      GeometryCase{"TopDownOneRow", 24, 3, -1, 12, 0, 0},
                      GeometryCase{"WidthZero", 24, 0, 5, 0, 0, 0},
                      GeometryCase{"HeightZero", 24, 7, 0, 24, 0, 0}),
    [](const ::testing::TestParamInfo<GeometryCase>& param) { return param.param.name; });

TEST(BmpRowOrder, FirstRowInTheFileIsTheBottomRowUnlessHeightIsNegative) {
  for (const std::int32_t height : {93, -93}) {
    std::string file = BmpHeader(54, 40, 105, height, 24);
    // One white first row, the rest black.
    file += std::string(315, '\xFF') + '\0';
    file += std::string(316 * 92, '\0');
    LoggedStream input(file);
    const Loaded result = Load(input);
    const int whiteRow = height > 0 ? 92 : 0;
    for (int i = 0; i < kFrameHeight; ++i) {
      const Rgb expected = i == whiteRow ? Rgb{63, 63, 63} : kBlack;
      EXPECT_EQ(FramePixel(result.frame, i, 0), expected) << "height " << height << " row " << i;
      EXPECT_EQ(FramePixel(result.frame, i, 104), expected) << "height " << height << " row " << i;
    }
  }
}

// ---- colours

TEST(BmpColours, ChannelsAreReducedToSixBits) {
  // 24 bits: channels 0, 1, 2, 3, 252, 253, 254, 255 in each of blue, green, red.
  const std::uint8_t values[8] = {0, 1, 2, 3, 252, 253, 254, 255};
  std::string file = BmpHeader(54, 40, 8, 1, 24);
  for (const std::uint8_t v : values) file += std::string(3, static_cast<char>(v));
  LoggedStream input24(file);
  const Loaded loaded24 = Load(input24);
  // 8 bits: the same values through the colour table.
  std::string file8 = BmpHeader(54 + 1024, 40, 8, 1, 8);
  for (int k = 0; k < 256; ++k) {
    const auto v = static_cast<char>(values[k % 8]);
    file8 += std::string{v, v, v, '\xFF'};
  }
  for (int k = 0; k < 8; ++k) file8 += static_cast<char>(k);
  LoggedStream input8(file8);
  const Loaded loaded8 = Load(input8);

  for (int j = 0; j < 8; ++j) {
    const std::uint8_t sixBits = j < 4 ? 0 : 63;
    EXPECT_EQ(FramePixel(loaded24.frame, 0, j), (Rgb{sixBits, sixBits, sixBits})) << j;
    EXPECT_EQ(FramePixel(loaded8.frame, 0, j), (Rgb{sixBits, sixBits, sixBits})) << j;
  }
}

TEST(BmpColours, ShortColourTableStillTakes1024Bytes) {
  // 16 real entries, then the pixel row: entries 16 and up are the bytes
  // that follow, here the row itself.
  std::vector<Rgb> table;
  for (int k = 0; k < 16; ++k) table.push_back(Rgb{static_cast<std::uint8_t>(4 * k), 1, 2});
  const std::uint8_t row[8] = {16, 1, 2, 3, 0, 15, 5, 9};
  std::string file = Bmp8(8, 1, 8, 40, table, [&](int x, int) { return row[x]; });
  file.resize(54 + 1024 + 100, '\0');  // long enough for the whole table read
  LoggedStream input(file);
  const Loaded result = Load(input);
  ASSERT_TRUE(result.loaded);
  EXPECT_EQ(input.Status(), StatusOk);
  // Entry 16 is the row's first four bytes: blue 16, green 1, red 2.
  EXPECT_EQ(FramePixel(result.frame, 0, 0), (Rgb{0, 0, 4}));
  EXPECT_EQ(FramePixel(result.frame, 0, 1), (Rgb{4, 1, 2}));
  EXPECT_EQ(FramePixel(result.frame, 0, 5), (Rgb{60, 1, 2}));
  EXPECT_EQ(input.seeks.front(), 54);
  EXPECT_EQ(input.reads[1], 1024);
}

// A file that ends before 256 table entries: the entries its header
// counts, when it holds them all; a cut inside them leaves every entry
// black and stops the reads, as for any file cut short.
struct ShortTableCase {
  const char* name;
  std::uint32_t coloursUsed;  // the header's count; 0 means 256
  std::size_t fileSize;       // where the file ends
  bool coloursKept;           // the counted entries are used
};

TEST(BmpColours, TableOfAFileThatEndsBefore256Entries) {
  std::vector<Rgb> table;
  for (int k = 0; k < 16; ++k) table.push_back(Rgb{static_cast<std::uint8_t>(4 * k), 1, 2});
  const std::uint8_t row[8] = {16, 1, 2, 3, 0, 15, 200, 9};
  const std::string whole = Bmp8(8, 1, 8, 40, table, [&](int x, int) { return row[x]; });
  ASSERT_EQ(whole.size(), 54u + 16 * 4 + 8);
  for (const ShortTableCase& c : {
           ShortTableCase{"AllCountedEntriesThere", 16, whole.size(), true},
           ShortTableCase{"FewerCountedThanTheFileHolds", 12, whole.size(), true},
           ShortTableCase{"CountOfZeroMeans256", 0, whole.size(), false},
           ShortTableCase{"CountAbove256MeansAll256", 300, whole.size(), false},
           ShortTableCase{"CutInsideTheCountedEntries", 16, 54 + 15 * 4, false},
       }) {
    SCOPED_TRACE(c.name);
    std::string file = whole.substr(0, c.fileSize);
    for (int b = 0; b < 4; ++b) file[46 + b] = static_cast<char>(c.coloursUsed >> (8 * b) & 0xFF);
    LoggedStream input(file);
    const Loaded result = Load(input);
    ASSERT_TRUE(result.loaded);
    if (!c.coloursKept) {
      EXPECT_TRUE(AllBlack(result.frame));
      EXPECT_EQ(input.Status(), ReadError);
      continue;
    }
    EXPECT_EQ(input.Status(), StatusOk);
    for (int j = 0; j < 8; ++j) {
      const bool counted = row[j] < (c.coloursUsed == 0 ? 256 : c.coloursUsed);
      EXPECT_EQ(FramePixel(result.frame, 0, j), counted ? table[row[j]] : kBlack) << j;
    }
    EXPECT_EQ(FramePixel(result.frame, 1, 0), kBlack) << "the rows below the picture";
  }
}

TEST(BmpColours, ColourTableFollowsALargerInfoHeader) {
  // A 124-byte info header: the table starts at byte 138, and the 84
  // header bytes before it (0x77) would give wrong colours.
  const std::vector<Rgb> table = TestTable();
  LoggedStream input(Bmp8(105, 93, 108, 124, table, TestIndex));
  const Loaded result = Load(input);
  ASSERT_TRUE(result.loaded);
  EXPECT_EQ(input.seeks.front(), 138);
  for (int i = 0; i < kFrameHeight; ++i) {
    for (int j = 0; j < kFrameWidth; ++j) {
      ASSERT_EQ(FramePixel(result.frame, i, j), table[TestIndex(j, i)]) << i << "," << j;
    }
  }
}

// ---- files that end early

std::string Cut(std::string file, std::size_t size) {
  file.resize(size);
  return file;
}

TEST(BmpTruncated, InsideTheColourTableGivesAnAllBlackPicture) {
  const std::string whole = Bmp8(105, 93, 108, 40, TestTable(), TestIndex);
  LoggedStream input(Cut(whole, 54 + 1000));
  const Loaded result = Load(input);
  EXPECT_TRUE(result.loaded);
  EXPECT_TRUE(AllBlack(result.frame));
  EXPECT_EQ(input.Status(), ReadError);
  EXPECT_EQ(input.reads.size(), 2u);  // the header, the table; then the error stops every read
}

TEST(BmpTruncated, BottomUpRowsAreReadFromTheEndOfTheFileSoAllIsBlack) {
  // Frame row 0 is the last row of a bottom-up file: the first row read is
  // already incomplete, and the sticky error blackens all that follow.
  const std::string whole = Bmp24(105, 93, 316, TestColour);
  LoggedStream input(Cut(whole, 54 + 316 * 50 + 100));
  const Loaded result = Load(input);
  EXPECT_TRUE(result.loaded);
  EXPECT_TRUE(AllBlack(result.frame));
  EXPECT_EQ(input.Status(), ReadError);
}

TEST(BmpTruncated, TopDownRowsAreKeptUpToTheFirstIncompleteRow) {
  const std::string whole = Bmp24(105, -93, 316, TestColour);
  for (const std::size_t cut : {std::size_t{54 + 316 * 50 + 100}, std::size_t{54 + 316 * 50}}) {
    LoggedStream input(Cut(whole, cut));
    const Loaded result = Load(input);
    EXPECT_TRUE(result.loaded);
    EXPECT_EQ(input.Status(), ReadError);
    for (int i = 0; i < kFrameHeight; ++i) {
      for (int j = 0; j < kFrameWidth; ++j) {
        const Rgb expected = i < 50 ? TestColour(j, i) : kBlack;
        ASSERT_EQ(FramePixel(result.frame, i, j), expected) << cut << ": " << i << "," << j;
      }
    }
  }
}

TEST(BmpTruncated, EightBitRowsThatAreMissingReadAsIndexZero) {
  // The zeros that replace a missing row are colour-table indices: the rest
  // of the picture takes entry 0, which is black only if the table says so.
  const std::vector<Rgb> table = TestTable();
  ASSERT_NE(table[0], kBlack);
  const std::string whole = Bmp8(105, -93, 108, 40, table, TestIndex);
  LoggedStream input(Cut(whole, 54 + 1024 + 108 * 30 + 7));
  const Loaded result = Load(input);
  EXPECT_TRUE(result.loaded);
  for (int i = 0; i < kFrameHeight; ++i) {
    for (int j = 0; j < kFrameWidth; ++j) {
      const Rgb expected = i < 30 ? table[TestIndex(j, i)] : table[0];
      ASSERT_EQ(FramePixel(result.frame, i, j), expected) << i << "," << j;
    }
  }
}

// ---- sizes and offsets beyond the reach of a 32-bit file position

struct FarCase {
  const char* name;
  std::string file;
  std::vector<std::int32_t> seeks;  // every Seek expected, in order
};

class BmpFarOffsets : public ::testing::TestWithParam<FarCase> {};

TEST_P(BmpFarOffsets, NeverWrapIntoTheFile) {
  LoggedStream input(GetParam().file);
  const Loaded result = Load(input);
  EXPECT_TRUE(result.loaded);
  EXPECT_TRUE(AllBlack(result.frame));
  EXPECT_EQ(input.seeks, GetParam().seeks);
  for (std::size_t k = 1; k < input.reads.size(); ++k) EXPECT_LE(input.reads[k], 1024);
}

// Bytes that would show if they were read as pixels.
std::string WithTail(std::string header, char fill = '\x99') {
  return header + std::string(2000, fill);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BmpFarOffsets,
    ::testing::Values(
        // 0xFFFFFF00 as a signed 32-bit position would be -256
        FarCase{"DataOffsetBeyondReach", WithTail(BmpHeader(0xFFFFFF00u, 40, 2, 2, 24)), {}},
        // one byte beyond the reach, with a single row or none to step over
        FarCase{"DataOffsetJustBeyondReach", WithTail(BmpHeader(0x80000000u, 40, 1, 1, 24)), {}},
        FarCase{
            "DataOffsetBeyondReachWidthZero", WithTail(BmpHeader(0xFFFFFF00u, 40, 0, 3, 24)), {}},
        // the farthest position that Seek reaches is still used
        FarCase{
            "DataOffsetAtTheLimit", WithTail(BmpHeader(0x7FFFFFFFu, 40, 1, 1, 24)), {INT32_MAX}},
        FarCase{"HugeWidthAndHeight24", WithTail(BmpHeader(54, 40, INT32_MAX, INT32_MAX, 24)), {}},
        // start column (2^31 - 1 - 105) / 2 = 1,073,741,771 past byte 1078
        FarCase{
            "HugeWidth8", WithTail(BmpHeader(1078, 40, INT32_MAX, 1, 8), '\0'), {54, 1073742849}},
        FarCase{"HugeTopDownHeight8", WithTail(BmpHeader(1078, 40, 1, INT32_MIN + 1, 8)), {54}},
        FarCase{"HugeBottomUpHeight8", WithTail(BmpHeader(1078, 40, 1, INT32_MAX, 8)), {54}},
        // the table after an info header of 0xFFFFFFF0 bytes is out of reach: black
        FarCase{"InfoHeaderBeyondReach", WithTail(BmpHeader(54, 0xFFFFFFF0u, 1, 1, 8)), {54}}),
    [](const ::testing::TestParamInfo<FarCase>& param) { return param.param.name; });

// ---- files that are refused, one hand-made header per rule

struct RejectCase {
  const char* name;
  std::string bytes;
  std::string message;
};

class BmpRejected : public ::testing::TestWithParam<RejectCase> {};

TEST_P(BmpRejected, IsReportedAndSkipped) {
  const RejectCase& c = GetParam();
  LoggedStream input(c.bytes + std::string(64, '\0'));
  const Loaded result = Load(input);
  EXPECT_FALSE(result.loaded);
  EXPECT_EQ(result.message, c.message);
  EXPECT_EQ(input.reads.size(), 1u);  // the header only
  EXPECT_TRUE(input.seeks.empty());
}

constexpr char kNotBmp[] = "  . `pic.bmp' is not a BMP file -- skipped";
constexpr char kBadDepth[] = "  . `pic.bmp' has an unsupported bit depth -- skipped";

std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A 1 x 1 picture's header with the depth and compression given, and the
// masks behind a 40-byte info header when there are any.
std::string Header(std::uint16_t bits, std::uint32_t compression,
                   std::initializer_list<std::uint32_t> masks = {}) {
  std::string file =
      BmpHeader(54 + 4 * static_cast<std::uint32_t>(masks.size()), 40, 1, 1, bits, compression);
  for (const std::uint32_t mask : masks) PutU32(file, mask);
  return file;
}

std::string Damaged(const std::string& what) {
  return "  . `pic.bmp' is a damaged BMP file (" + what + ") -- skipped";
}

// Header fields of the byte rows, one line each:
//   "BM", file size, reserved, data offset
//   info header size, width, height, planes, bits per pixel, compression
//   image size, resolutions, colours used, important colours
INSTANTIATE_TEST_SUITE_P(
    Table, BmpRejected,
    ::testing::Values(
        RejectCase{"NoSignature",
                   Bytes({'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                          1,   0,   0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                          0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0}),
                   kNotBmp},
        // an info header between the OS/2 one (12 bytes) and the Windows
        // one (40) is not read: only OS/2 2.x writers made such short ones
        RejectCase{"InfoHeader39",
                   Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 39, 0, 0, 0,
                          1,   0,   0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                          0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0}),
                   kNotBmp},
        RejectCase{"NegativeWidth",
                   Bytes({'B',  'M',  0,    0,    0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                          0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                          0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0}),
                   "  . `pic.bmp' is a damaged BMP file (width -1) -- skipped"},
        // -2^31 rows has no positive row count
        RejectCase{"MostNegativeHeight",
                   Bytes({'B', 'M', 0, 0, 0, 0, 0, 0,    0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                          1,   0,   0, 0, 0, 0, 0, 0x80, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                          0,   0,   0, 0, 0, 0, 0, 0,    0, 0, 0,  0, 0, 0, 0,  0, 0, 0}),
                   "  . `pic.bmp' is a damaged BMP file (height -2147483648) -- skipped"},
        RejectCase{"Depth2", Header(2, 0), kBadDepth},
        RejectCase{"Depth0", Header(0, 0), kBadDepth},
        RejectCase{"Depth48", Header(48, 0), kBadDepth},
        // the depth check comes before the compression's: RLE4 at 2 bits
        RejectCase{"Depth2Rle4", Header(2, 2), kBadDepth},
        RejectCase{"Rle8At4Bits", Header(4, 1), Damaged("RLE8 at 4 bits")},
        RejectCase{"Rle4At8Bits", Header(8, 2), Damaged("RLE4 at 8 bits")},
        RejectCase{"BitFieldsAt4Bits", Header(4, 3), Damaged("bit fields on a 4-bit picture")},
        RejectCase{"BitFieldsAt24Bits", Header(24, 3, {0xFF0000, 0xFF00, 0xFF}),
                   Damaged("bit fields on a 24-bit picture")},
        RejectCase{"AlphaBitFieldsAt8Bits", Header(8, 6),
                   Damaged("bit fields on an 8-bit picture")},
        RejectCase{"UnknownCompression", Header(24, 7), Damaged("unknown compression 7")},
        RejectCase{"EmptyMasks", Header(32, 3, {0, 0, 0}), Damaged("empty red mask")},
        RejectCase{"EmptyBlueMask", Header(16, 3, {0xF800, 0x07E0, 0}), Damaged("empty blue mask")},
        RejectCase{"MasksOverlap", Header(16, 3, {0xF800, 0x0FE0, 0x001F}),
                   Damaged("red and green masks overlap")},
        RejectCase{"AlphaOverlapsBlue", Header(32, 6, {0xFF0000, 0xFF00, 0xFF, 0x80}),
                   Damaged("blue and alpha masks overlap")},
        RejectCase{"MaskWithAGap", Header(16, 3, {0xF800, 0x07E0, 0x0015}),
                   Damaged("blue mask 0x15 is not one run of bits")},
        RejectCase{"MaskBeyondSixteenBits", Header(16, 3, {0xF80000, 0x07E0, 0x001F}),
                   Damaged("red mask 0xF80000 beyond 16 bits")},
        RejectCase{"HoldsAJpeg", Header(0, 4),
                   "  . `pic.bmp' is a BMP file that holds a JPEG picture; save it as PNG or as "
                   "an uncompressed BMP -- skipped"},
        RejectCase{"HoldsAPng", Header(0, 5),
                   "  . `pic.bmp' is a BMP file that holds a PNG picture; save it as PNG or as "
                   "an uncompressed BMP -- skipped"}),
    [](const ::testing::TestParamInfo<RejectCase>& param) { return param.param.name; });

TEST(BmpRejected, FileThatEndsInsideItsMasksIsDamaged) {
  // The masks of a 40-byte info header lie behind it, bytes 54 to 65.
  LoggedStream input(BmpHeader(66, 40, 1, 1, 32, 3) + std::string(11, '\xFF'));
  EXPECT_EQ(Load(input).message, Damaged("the file ends inside its colour masks"));
}

TEST(BmpRejected, HeaderCutShortIsNotABmpFile) {
  // "BM" and 51 more bytes of an otherwise good header: the one Read gives 53.
  const std::uint8_t bytes[53] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                  1,   0,   0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                                  0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0};
  for (const std::size_t size : {std::size_t{53}, std::size_t{2}, std::size_t{0}}) {
    LoggedStream input(std::string(bytes, bytes + size));
    const Loaded result = Load(input);
    EXPECT_FALSE(result.loaded) << size;
    EXPECT_EQ(result.message, kNotBmp) << size;
  }
}

TEST(BmpRejected, FileNameIsQuotedAsGiven) {
  const std::uint8_t bytes[] = {'X', 'X'};
  LoggedStream input(std::string(bytes, bytes + 2));
  PixelFrame8 frame;
  const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath());
  EXPECT_FALSE(outcome.Loaded());
  EXPECT_EQ(SkipMessage("SHIPS\\ARROW 2.BMP", outcome),
            "  . `SHIPS\\ARROW 2.BMP' is not a BMP file -- skipped");
}

}  // namespace
}  // namespace pictorix
