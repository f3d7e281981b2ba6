/*
 * Checks how a frame becomes a picture's palettes: the fixed entries, the counting of pixels into
 * colour cells, the search for the fullest cell, and the builders that offer cell colours to the
 * 256- and 16-colour palettes. The cube carries the state between the steps: a positive cell is a
 * pixel count, a negative one is minus the palette entry that answers for it, and zero is an empty
 * cell or one offered and not taken. CountColours must therefore run before a builder, which uses
 * up counts as it goes. The builder cases run on both the fast and the literal builder.
 */
#include "picture/classic/palette_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "picture/classic/colour_distance.h"
#include "picture/reference/literal_palettes.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using testing::FlatPicture;
using testing::PhotoLikePicture;
using testing::PixelOf;
using testing::SetPixel;

constexpr Rgb kBlack{0, 0, 0};

// Entries 10 to 14 are the places a picture fills in the 16-colour palette, so the fixed palette
// holds black there, and so do their counterparts 26 to 30 and 42 to 46 in the two repeats.
TEST(FixedPalette, RepeatsTheBaseColoursWithBlackInThePerPicturePlaces) {
  const Palette256& fixed = FixedPalette();
  for (int i = 0; i < 16; ++i) {
    const bool perPicture = i >= 10 && i <= 14;
    EXPECT_EQ(fixed[16 + i], perPicture ? kBlack : fixed[i]) << "entry " << 16 + i;
    EXPECT_EQ(fixed[32 + i], perPicture ? kBlack : fixed[i]) << "entry " << 32 + i;
    if (perPicture) {
      EXPECT_EQ(fixed[i], kBlack) << "entry " << i;
    }
  }
  // A picture's own entries start at 192, so 184 to 191 are black entries that stay part of the
  // fixed palette, while the rest are black until a picture fills them.
  for (int i = 184; i < 256; ++i) EXPECT_EQ(fixed[i], kBlack) << "entry " << i;
}

struct EntryCase {
  int index;
  Rgb colour;
};

class FixedEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FixedEntries, HoldTheClientsColours) {
  EXPECT_EQ(FixedPalette()[static_cast<std::size_t>(GetParam().index)], GetParam().colour)
      << "entry " << GetParam().index;
}

// The first and last entry of every group, and a few inside.
INSTANTIATE_TEST_SUITE_P(Table, FixedEntries,
                         ::testing::Values(EntryCase{0, {0, 0, 0}}, EntryCase{3, {24, 60, 24}},
                                           EntryCase{4, {63, 0, 0}}, EntryCase{8, {24, 24, 32}},
                                           EntryCase{9, {63, 63, 0}}, EntryCase{15, {63, 63, 63}},
                                           EntryCase{47, {63, 63, 63}}, EntryCase{48, {3, 3, 3}},
                                           EntryCase{63, {63, 63, 63}}, EntryCase{64, {0, 0, 0}},
                                           EntryCase{75, {63, 21, 0}}, EntryCase{95, {63, 63, 58}},
                                           EntryCase{96, {0, 0, 0}}, EntryCase{100, {8, 8, 30}},
                                           EntryCase{111, {63, 63, 63}}, EntryCase{112, {63, 3, 0}},
                                           EntryCase{127, {3, 63, 0}}, EntryCase{128, {37, 37, 50}},
                                           EntryCase{143, {48, 24, 30}},
                                           EntryCase{155, {23, 0, 23}},
                                           EntryCase{159, {27, 18, 18}}, EntryCase{160, {0, 3, 0}},
                                           EntryCase{175, {0, 63, 0}}, EntryCase{176, {3, 3, 0}},
                                           EntryCase{183, {31, 31, 0}}),
                         [](const ::testing::TestParamInfo<EntryCase>& param) {
                           // GoogleTest needs a different name for each case, so an index may
                           // stand in the table only once.
                           return "Entry" + std::to_string(param.param.index);
                         });

// Doubling alone would give 62 for index 31; 63 lets the top cell reach full brightness, so that
// white can match the fixed white exactly.
TEST(CellColour, IsTwiceTheIndexUpTo30And63For31) {
  EXPECT_EQ(CellColour(0, 1, 2), (Rgb{0, 2, 4}));
  EXPECT_EQ(CellColour(30, 20, 31), (Rgb{60, 40, 63}));
}

TEST(CountColours, PutsBothChannelValuesOfAPairIntoOneCellAndWipesTheLastPicture) {
  ColourCube cube;
  cube.Cell(5, 5, 5) = -200;  // a cache entry of an earlier picture
  PixelFrame6 frame = FlatPicture({62, 63, 0});
  SetPixel(frame, 0, 0, {40, 21, 11});
  SetPixel(frame, 92, 104, {41, 20, 10});
  CountColours(frame, cube, BestKernelPath());
  // The frame has 93 * 105 = 9765 pixels, and two were overwritten. Both of those land in cell 20,
  // 10, 5, since 40 and 41, 20 and 21, 10 and 11 each differ only in the lowest bit.
  EXPECT_EQ(cube.Cell(31, 31, 0), 9763);
  EXPECT_EQ(cube.Cell(20, 10, 5), 2);
  EXPECT_EQ(cube.Cell(5, 5, 5), 0);
}

// Every channel value in every channel, at every place of a row (and so in
// every lane of the vector steps, and in the last pixels that they leave),
// against the cell rule written out, on every path.
TEST(CountColours, CountsEveryChannelValueInTheCellOfItsUpperFiveBits) {
  PixelFrame6 frame{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // A row is 105 pixels, so red moves on by 105 - 64 = 41 from one row to the next. As 41 is
      // odd, 64 rows bring every red value to every column.
      const int i = y * kFrameWidth + x;
      SetPixel(frame, y, x,
               {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 64 % 64),
                static_cast<std::uint8_t>((i * 7 + y) % 64)});
    }
  }
  std::vector<int> expected(ColourCube::kCellCount, 0);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const Rgb pixel = PixelOf(frame, y, x);
      ++expected[static_cast<std::size_t>(
          ColourCube::Index(pixel.red >> 1, pixel.green >> 1, pixel.blue >> 1))];
    }
  }
  for (const KernelPath path : AvailableKernelPaths()) {
    SCOPED_TRACE(KernelPathName(path));
    ColourCube cube;
    // If the clearing were left out on one path, this cell would come out 200 too low there.
    cube.Cell(31, 31, 31) = -200;  // a cache entry of an earlier picture
    CountColours(frame, cube, path);
    for (int cell = 0; cell < ColourCube::kCellCount; ++cell) {
      ASSERT_EQ(cube.Data()[cell], expected[static_cast<std::size_t>(cell)]) << "cell " << cell;
    }
  }
}

TEST(FindFullestCell, TakesTheFirstOfEqualCountsAndNeverAnEmptyOrCachedCell) {
  ColourCube cube;
  EXPECT_EQ(FindFullestCell(cube).count, 0);
  cube.Cell(0, 0, 1) = -255;
  EXPECT_EQ(FindFullestCell(cube).count, 0);
  // The three sevens are set in reverse of cell order, so the last one written has to win: green 8
  // comes before green 9, although its blue of 20 is the largest. The 6 at red 2 comes before them
  // all but must lose on its count.
  cube.Cell(3, 9, 9) = 7;
  cube.Cell(3, 9, 8) = 7;
  cube.Cell(3, 8, 20) = 7;
  cube.Cell(2, 31, 31) = 6;
  const FullestCell fullest = FindFullestCell(cube);
  EXPECT_EQ(fullest.count, 7);
  EXPECT_EQ(fullest.red, 3);
  EXPECT_EQ(fullest.green, 8);
  EXPECT_EQ(fullest.blue, 20);
}

// Runs the fast builder and the plain one on the same frame; every case
// must come out the same from both.
struct Built {
  PictureColours colours;
  ColourCube cube;
};

// The parameter chooses the builder: true runs BuildPalettes, false BuildPalettesLiteral. Build
// hands over palettes with a stale entry 200 and a count of 201, so each case also shows that the
// builder starts again from the fixed palette and 192 entries.
class BothBuilders : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<Built> Build(const PixelFrame6& frame) const {
    auto built = std::make_unique<Built>();
    built->colours.palette[200] = {1, 2, 3};  // left over from an earlier picture
    built->colours.paletteCount = 201;
    CountColours(frame, built->cube, BestKernelPath());
    if (GetParam()) {
      BuildPalettes(built->cube, built->colours, BestKernelPath());
    } else {
      BuildPalettesLiteral(built->cube, built->colours);
    }
    return built;
  }
};

INSTANTIATE_TEST_SUITE_P(FastAndLiteral, BothBuilders, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test) {
                           return test.param ? "Fast" : "Literal";
                         });

// Black is already in both palettes, so nothing is added, yet the cell must still drop from 9765
// to 0. A count left standing would be found as the fullest cell again and again.
TEST_P(BothBuilders, AddNothingForAnAllBlackPicture) {
  const auto built = Build(FlatPicture(kBlack));
  EXPECT_EQ(built->colours.paletteCount, 192);
  EXPECT_EQ(built->colours.palette, FixedPalette());
  EXPECT_EQ(built->cube.Cell(0, 0, 0), 0);
}

TEST_P(BothBuilders, TakeAFlatColourIntoBothPalettesAndCacheItsCell) {
  const auto built = Build(FlatPicture({40, 20, 10}));
  EXPECT_EQ(built->colours.paletteCount, 193);
  EXPECT_EQ(built->colours.palette[192], (Rgb{40, 20, 10}));
  EXPECT_EQ(built->colours.palette[10], (Rgb{40, 20, 10}));
  for (int i = 11; i < 15; ++i) EXPECT_EQ(built->colours.palette[i], kBlack) << i;
  for (int i = 193; i < 256; ++i) EXPECT_EQ(built->colours.palette[i], kBlack) << i;
  // The sign marks the cell as answered: dithering reads -192 as entry 192 and needs no search for
  // colours of this cell.
  EXPECT_EQ(built->cube.Cell(20, 10, 5), -192);
}

// Halving drops the lowest bit of each channel, so 41, 21, 11 falls into cell 20, 10, 5, whose
// colour is 40, 20, 10. In the top cell 62 becomes 63, which gives the white that both palettes
// hold.
TEST_P(BothBuilders, OfferTheCellsColourNotThePixels) {
  // 41, 21, 11 lies in the cell of 40, 20, 10
  const auto built = Build(FlatPicture({41, 21, 11}));
  EXPECT_EQ(built->colours.palette[192], (Rgb{40, 20, 10}));
  const auto top = Build(FlatPicture({62, 63, 63}));
  EXPECT_EQ(top->colours.paletteCount, 192);  // 63, 63, 63: entries 47 and 15
}

TEST_P(BothBuilders, TakeNeitherForWhiteWhichBothPalettesHold) {
  const auto built = Build(FlatPicture({63, 63, 63}));
  EXPECT_EQ(built->colours.paletteCount, 192);
  EXPECT_EQ(built->colours.palette, FixedPalette());
  EXPECT_EQ(built->cube.Cell(31, 31, 31), 0);  // chosen, not taken
}

TEST_P(BothBuilders, OfferTheFullestCellFirstAndEqualCountsInRedGreenBlueOrder) {
  const Rgb fullest{50, 6, 24};      // cell 25, 3, 12: the latest in cell order
  const Rgb redLater{40, 10, 10};    // cell 20, 5, 5
  const Rgb greenLater{20, 40, 10};  // cell 10, 20, 5
  const Rgb first{20, 10, 40};       // cell 10, 5, 20
  PixelFrame6 frame{};
  int i = 0;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x, ++i) {
      // 3000 pixels of the fullest, 2255 of each of the others
      const Rgb ties[3] = {greenLater, first, redLater};
      // From pixel 3000 on the three colours alternate, 6765 / 3 = 2255 each. 3000 % 3 is 0, so
      // greenLater appears first in the frame; a builder that broke ties by pixel order would put
      // it at 193 in place of first.
      SetPixel(frame, y, x, i < 3000 ? fullest : ties[i % 3]);
    }
  }
  const auto built = Build(frame);
  ASSERT_EQ(built->colours.paletteCount, 196);
  EXPECT_EQ(built->colours.palette[192], fullest);
  EXPECT_EQ(built->colours.palette[193], first);
  EXPECT_EQ(built->colours.palette[194], greenLater);
  EXPECT_EQ(built->colours.palette[195], redLater);
  EXPECT_EQ(built->cube.Cell(20, 5, 5), -195);
}

struct ThresholdCase {
  Rgb colour;
  int weightedToBlack;  // the nearest of the 16 entries is black
  bool taken;
};

TEST_P(BothBuilders, TakeASixteenColourCandidateOnlyAboveWeightedDistance20) {
  const ThresholdCase cases[] = {
      // levels 1, 3, 1: 1 + 2 * 9 + 1
      {{6, 12, 6}, 20, false},
      // levels 2, 2, 3: 4 + 2 * 4 + 9
      {{10, 10, 12}, 21, true},
  };
  for (const auto& c : cases) {
    // Checks the premise of the case before the builder runs, so a changed curve shows up here and
    // not as a wrong threshold. The channel values are even, so each colour is also the colour of
    // its cell.
    ASSERT_EQ(WeightedColourDistance(c.colour, kBlack), c.weightedToBlack);
    const auto built = Build(FlatPicture(c.colour));
    EXPECT_EQ(built->colours.palette[10], c.taken ? c.colour : kBlack)
        << "weighted distance " << c.weightedToBlack;
    // the 256-colour test is independent of this one
    EXPECT_EQ(built->colours.paletteCount, 193);
  }
}

TEST_P(BothBuilders, StopAt64EntriesAndGoOnUntilFiveSlotsAreFilled) {
  // 125 colours far apart, in 5 x 5 pixel blocks
  const std::uint8_t values[] = {10, 22, 34, 46, 58};
  PixelFrame6 frame{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // A row holds 105 / 5 = 21 blocks, and the 19 rows of blocks give 399, so each of the 125
      // colours appears in at least three.
      const int which = (y / 5 * 21 + x / 5) % 125;
      // The three base-5 digits of which choose red, green and blue: 37 is 1, 2, 2 and gives 22,
      // 34, 34. Half of each value is a different index, so the 125 colours fill 125 cells.
      SetPixel(frame, y, x, {values[which / 25], values[which / 5 % 5], values[which % 5]});
    }
  }
  const auto built = Build(frame);
  EXPECT_EQ(built->colours.paletteCount, 256);
  for (int i = 10; i < 15; ++i) EXPECT_NE(built->colours.palette[i], kBlack) << i;
  int cached = 0;
  int counted = 0;
  for (int cell = 0; cell < ColourCube::kCellCount; ++cell) {
    cached += built->cube.Data()[cell] < 0;
    counted += built->cube.Data()[cell] > 0;
  }
  // One cell is cached for each own entry, 256 - 192 = 64. A cell that was offered after the
  // palette was full, or was refused, must not turn negative.
  EXPECT_EQ(cached, 64);
  EXPECT_GT(counted, 0);  // the loop stopped before every cell was offered
}

// A parallel run's workers build palettes and then end. Whatever the
// builder keeps per thread must survive those ends: on the Windows build a
// thread_local list freed at a thread's end made a worker free freed memory
// now and then (about one run in a thousand), so many threads end here.
TEST(BuildPalettesOnThreads, GiveTheSameColoursAndEveryThreadEndsCleanly) {
  const PixelFrame6 frame = PhotoLikePicture(7);
  auto expected = std::make_unique<Built>();
  CountColours(frame, expected->cube, BestKernelPath());
  BuildPalettes(expected->cube, expected->colours, BestKernelPath());
  // Each round starts eight new threads, so 800 of them build palettes and end over the whole
  // test.
  for (int round = 0; round < 100; ++round) {
    std::vector<std::unique_ptr<Built>> results;
    for (int t = 0; t < 8; ++t) results.push_back(std::make_unique<Built>());
    std::vector<std::thread> threads;
    for (const std::unique_ptr<Built>& result : results) {
      // The workers share only the frame, which they just read; each writes to its own Built. The
      // pointer is copied into the lambda, and results owns the objects until after the join.
      threads.emplace_back([&frame, built = result.get()] {
        CountColours(frame, built->cube, BestKernelPath());
        BuildPalettes(built->cube, built->colours, BestKernelPath());
      });
    }
    // Joining comes before the checks for two reasons: the results are complete only then, and a
    // failing ASSERT_EQ returns at once, which would destroy threads still joinable and end the
    // program.
    for (std::thread& thread : threads) thread.join();
    for (const std::unique_ptr<Built>& result : results) {
      ASSERT_EQ(result->colours.paletteCount, expected->colours.paletteCount);
      ASSERT_EQ(result->colours.palette, expected->colours.palette);
    }
  }
}

}  // namespace
}  // namespace pictorix
