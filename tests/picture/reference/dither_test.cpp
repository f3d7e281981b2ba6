#include "picture/reference/dither.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using testing::FlatPicture;
using testing::SetPixel;

struct AddCase {
  std::uint8_t value;
  int error;
  std::uint8_t result;
};

TEST(AddClamped, KeepsTheChannelWithin0To63) {
  const AddCase cases[] = {{62, 3, 63}, {60, 3, 63},  {59, 3, 62}, {2, -3, 0},
                           {10, -3, 7}, {63, 15, 63}, {0, -15, 0}, {30, 0, 30}};
  for (const auto& c : cases) {
    EXPECT_EQ(AddClamped(c.value, c.error), c.result) << int{c.value} << " + " << c.error;
  }
}

struct SpreadCase {
  const char* name;
  int value;      // the converted pixel's channel
  int entry;      // the chosen entry's channel
  int neighbour;  // every byte of both rows before the call
  int column;
  int channel;
  int received;    // what each neighbour that gets a share holds afterwards
  bool right;      // whether the right neighbour gets a share
  bool belowLeft;  // whether the pixel below left gets one
};

void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.name; }

class SpreadErrorCases : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadErrorCases, PassAQuarterToTheNeighboursInsideTheRow) {
  const SpreadCase& c = GetParam();
  Palette256 palette{};
  const auto entry = static_cast<std::uint8_t>(c.entry);
  palette[200] = Rgb{entry, entry, entry};
  ErrorRows rows;
  rows.currentRow.fill(static_cast<std::uint8_t>(c.neighbour));
  rows.nextRow.fill(static_cast<std::uint8_t>(c.neighbour));
  SpreadError(rows, palette, c.value, 200, c.column, c.channel);

  const int at = c.column * 3 + c.channel;
  for (int i = 0; i < static_cast<int>(kFrameRowBytes); ++i) {
    const bool rightShare = c.right && i == at + 3;
    const bool belowShare = i == at || (c.belowLeft && i == at - 3);
    EXPECT_EQ(rows.currentRow[static_cast<std::size_t>(i)], rightShare ? c.received : c.neighbour)
        << "current row byte " << i;
    EXPECT_EQ(rows.nextRow[static_cast<std::size_t>(i)], belowShare ? c.received : c.neighbour)
        << "next row byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SpreadErrorCases,
                         ::testing::Values(
                             // 62 against 50 passes +3; a neighbour at 62 or 60 is clamped to 63
                             SpreadCase{"PlusThreeClamped", 62, 50, 62, 50, 0, 63, true, true},
                             SpreadCase{"PlusThreeFrom60", 62, 50, 60, 50, 1, 63, true, true},
                             SpreadCase{"PlusThree", 62, 50, 40, 50, 2, 43, true, true},
                             // integer division toward zero: -3..3 pass nothing, -7 passes -1
                             SpreadCase{"PlusThreeDropped", 53, 50, 40, 50, 0, 40, true, true},
                             SpreadCase{"MinusThreeDropped", 47, 50, 40, 50, 0, 40, true, true},
                             SpreadCase{"MinusSeven", 43, 50, 40, 50, 0, 39, true, true},
                             SpreadCase{"PlusSeven", 57, 50, 40, 50, 0, 41, true, true},
                             SpreadCase{"Fifteen", 63, 0, 10, 50, 0, 25, true, true},
                             SpreadCase{"ClampedAtZero", 0, 63, 10, 50, 2, 0, true, true},
                             // the right edge passes nothing to the right, the left edge nothing
                             // below left
                             SpreadCase{"LastColumn", 63, 0, 10, 104, 2, 25, false, true},
                             SpreadCase{"FirstColumn", 63, 0, 10, 0, 0, 25, true, false}),
                         [](const ::testing::TestParamInfo<SpreadCase>& test) {
                           return test.param.name;
                         });

struct Dithered {
  ColourCube cube;
  PictureColours colours;
  Pixels256 pixels256{};
  Pixels16 pixels16{};
};

std::unique_ptr<Dithered> BuildAndDither(const PixelFrame6& frame) {
  auto d = std::make_unique<Dithered>();
  CountColours(frame, d->cube, BestKernelPath());
  BuildPalettes(d->cube, d->colours, BestKernelPath());
  Dither256(frame, d->colours, d->cube, d->pixels256);
  Dither16(frame, d->colours, d->pixels16);
  return d;
}

struct FlatCase {
  const char* name;
  Rgb colour;
  std::uint8_t index256;
  std::uint8_t index16;
};

void PrintTo(const FlatCase& c, std::ostream* os) { *os << c.name; }

class FlatPictures : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatPictures, TakeOneIndexInBothPictures) {
  const FlatCase& c = GetParam();
  const auto d = BuildAndDither(FlatPicture(c.colour));
  for (std::size_t i = 0; i < d->pixels256.size(); ++i) {
    ASSERT_EQ(d->pixels256[i], c.index256) << "pixel " << i;
  }
  const auto pair = static_cast<std::uint8_t>(c.index16 | c.index16 << 4);
  for (std::size_t i = 0; i < d->pixels16.size(); ++i) {
    // column 104 fills only the low half of the last byte of a row
    const bool last = i % kPixels16RowBytes == kPixels16RowBytes - 1;
    ASSERT_EQ(d->pixels16[i], last ? c.index16 : pair) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FlatPictures,
                         ::testing::Values(
                             // entry 32 written as 0, entry 47 as 15: the repeated base colours
                             FlatCase{"Black", {0, 0, 0}, 0, 0},
                             FlatCase{"White", {63, 63, 63}, 15, 15},
                             // the picture's own entry 192, found through its cached cell
                             FlatCase{"OwnColour", {40, 20, 10}, 192, 10},
                             // a base colour: entry 35 written as 3
                             FlatCase{"BaseGreen", {24, 60, 24}, 3, 3}),
                         [](const ::testing::TestParamInfo<FlatCase>& test) {
                           return test.param.name;
                         });

TEST(Dither16, PutsTheEvenColumnIntoTheLowHalf) {
  struct {
    Rgb even;
    Rgb odd;
    std::uint8_t pair;
    std::uint8_t last;
  } const cases[] = {{{0, 0, 0}, {63, 63, 63}, 0xF0, 0x00},
                     {{63, 63, 63}, {0, 0, 0}, 0x0F, 0x0F},
                     {{63, 0, 0}, {24, 60, 24}, 0x34, 0x04}};
  for (const auto& c : cases) {
    PixelFrame6 frame{};
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) SetPixel(frame, y, x, x % 2 == 0 ? c.even : c.odd);
    }
    PictureColours colours;
    Pixels16 pixels;
    pixels.fill(0xEE);  // whatever an earlier picture left
    Dither16(frame, colours, pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const bool last = i % kPixels16RowBytes == kPixels16RowBytes - 1;
      ASSERT_EQ(pixels[i], last ? c.last : c.pair) << "byte " << i;
    }
  }
}

TEST(Dither256, ReusesTheAnswerCachedForACellWhereThePixelsOwnWouldDiffer) {
  // 0, 0, 18 and 0, 0, 19 share the cell 0, 0, 9; on their own they are
  // nearest to entries 98 (0, 0, 14) and 99 (0, 0, 21).
  const Rgb first{0, 0, 18};
  const Rgb second{0, 0, 19};
  PictureColours colours;  // the fixed entries only
  Pixels256 pixels{};

  PixelFrame6 alone{};
  SetPixel(alone, 40, 50, second);
  ColourCube cube;
  Dither256(alone, colours, cube, pixels);
  EXPECT_EQ(pixels[40 * 105 + 50], 99);

  PixelFrame6 both = alone;
  SetPixel(both, 0, 0, first);
  cube.Clear();
  Dither256(both, colours, cube, pixels);
  EXPECT_EQ(pixels[0], 98);
  EXPECT_EQ(pixels[40 * 105 + 50], 98);
  EXPECT_EQ(cube.Cell(0, 0, 9), -98);
}

TEST(Dither256, TakesACachedAnswerWithoutSearchingAndSearchesAPositiveCell) {
  PictureColours colours;  // the fixed entries only
  Pixels256 pixels{};
  ColourCube cube;
  // White's cell answers 100 (8, 8, 30); the errors only push the pixels
  // further up against 63, so every pixel stays in that cell.
  cube.Cell(31, 31, 31) = -100;
  Dither256(FlatPicture({63, 63, 63}), colours, cube, pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 100) << "pixel " << i;

  // A count left over in a cell is no answer: black is searched for.
  cube.Clear();
  cube.Cell(0, 0, 0) = 5;
  Dither256(FlatPicture({0, 0, 0}), colours, cube, pixels);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(cube.Cell(0, 0, 0), -32);
}

}  // namespace
}  // namespace pictorix
