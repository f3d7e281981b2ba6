/*
 * Runs the sheet command on small resource files in a scratch directory and reads the bitmap it
 * writes back pixel by pixel. PlanSheet tells where each pair should lie and ImageOfPicture which
 * colours to expect there, so the tests hold no stored sheet to compare with. Layout and digit
 * drawing are also tested directly, and the closing tests fix what becomes of input with no
 * picture or a damaged one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "kvres/kvres_fixtures.h"
#include "kvres/picture_image.h"
#include "kvres/sheet.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::ScratchDir;
using testing::BmpView;
using testing::Kvres;
using testing::KvresRun;

using Colour = std::array<std::uint8_t, 3>;

Colour AsArray(const BmpColour& c) { return {c.red, c.green, c.blue}; }

bool IsStripe(const Colour& c) { return c == Colour{48, 48, 48} || c == Colour{80, 80, 80}; }

// Whether the label colour shows anywhere in the strip under a pair.
bool HasLabel(const BmpView& bmp, std::uint32_t left, std::uint32_t top) {
  // A pair is two 105 x 93 pictures with kSheetPairGap between them; the label strip begins right
  // under row 92 and is as wide as the pair.
  for (std::uint32_t y = top + 93; y < top + 93 + kSheetLabelHeight; ++y) {
    for (std::uint32_t x = left; x < left + 2 * 105 + kSheetPairGap; ++x) {
      if (bmp.Colour(x, y) == Colour{230, 230, 230}) return true;
    }
  }
  return false;
}

TEST(KvresSheet, PairsBothFormsOfAnIdInRisingOrder) {
  // 1002 has only its 16-colour form; 1001 both, its 256-colour form under
  // 21001; member 300 is no picture and is left out.
  ScratchDir dir;
  // The file order is 1002, 21001, 300, 1001, so an unsorted sheet would begin with 1002. 21001 -
  // 20000 = 1001 joins the wide form to its id, which makes two ids out of three pictures.
  dir.Write("in.res", testing::ResourceFileOf({{1002, testing::Packed16()},
                                               {21001, testing::Packed256()},
                                               {300, "not a picture"},
                                               {1001, testing::Packed16()}}));
  const KvresRun run = Kvres({"sheet", (dir / "in.res").string(), (dir / "sheet.bmp").string()});
  ASSERT_EQ(run.exitCode, kExitDone) << run.output;
  EXPECT_NE(run.output.find("2 picture ids"), std::string::npos) << run.output;

  const BmpView bmp(dir.Read("sheet.bmp"));
  ASSERT_TRUE(bmp.Signature());
  EXPECT_EQ(bmp.Bits(), 24u);
  const SheetLayout layout = PlanSheet(2);
  EXPECT_EQ(bmp.Width(), layout.width);
  EXPECT_EQ(bmp.Height(), layout.height);

  const PictureImage wide = ImageOfPicture(PictureKind::Colours256, testing::StandardPicture256());
  const PictureImage narrow = ImageOfPicture(PictureKind::Colours16, testing::StandardPicture16());
  const auto expectPicture = [&](const PictureImage& image, std::uint32_t left, std::uint32_t top) {
    for (std::uint32_t y = 0; y < 93; ++y) {
      for (std::uint32_t x = 0; x < 105; ++x) {
        // Indices run row by row from the top: x = 2, y = 1 is index 107. A failed ASSERT leaves
        // just this lambda; the test itself goes on.
        ASSERT_EQ(bmp.Colour(left + x, top + y), AsArray(image.colours[image.indices[y * 105 + x]]))
            << x << "," << y;
      }
    }
  };
  // Pair 0 is id 1001: 256-colour form left, 16-colour form right.
  const std::uint32_t right = 105 + kSheetPairGap;
  expectPicture(wide, layout.PairX(0), layout.PairY(0));
  expectPicture(narrow, layout.PairX(0) + right, layout.PairY(0));
  // Pair 1 is id 1002: no 256-colour form, so stripes stand in for it.
  for (std::uint32_t y = 0; y < 93; y += 7) {
    for (std::uint32_t x = 0; x < 105; x += 5) {
      ASSERT_TRUE(IsStripe(bmp.Colour(layout.PairX(1) + x, layout.PairY(1) + y))) << x << "," << y;
    }
  }
  expectPicture(narrow, layout.PairX(1) + right, layout.PairY(1));
  EXPECT_TRUE(HasLabel(bmp, layout.PairX(0), layout.PairY(0)));
  EXPECT_TRUE(HasLabel(bmp, layout.PairX(1), layout.PairY(1)));
}

TEST(KvresSheet, GridKeepsEveryPairInsideTheSheet) {
  for (const std::size_t pairs : {1u, 7u, 8u, 9u, 17u, 1000u, 5000u}) {
    const SheetLayout layout = PlanSheet(pairs);
    // Counts above kSheetMostPairs are cut to it, so the last pair with a place is shown - 1, not
    // pairs - 1.
    const std::size_t shown = std::min<std::size_t>(pairs, kSheetMostPairs);
    EXPECT_LE(layout.columns, kSheetColumns);
    const std::size_t last = shown - 1;
    EXPECT_LE(layout.PairX(last) + 2 * 105 + kSheetPairGap, layout.width) << pairs;
    EXPECT_LE(layout.PairY(last) + 93 + kSheetLabelHeight, layout.height) << pairs;
    // No two pairs overlap: neighbours are at least a pair apart.
    if (shown > 1) {
      EXPECT_GE(layout.PairX(1) - layout.PairX(0), 2u * 105 + kSheetPairGap);
    }
    // Pair kSheetColumns opens the second row, under pair 0; it exists only when more pairs are
    // shown than one row holds.
    if (shown > kSheetColumns) {
      EXPECT_GE(layout.PairY(kSheetColumns) - layout.PairY(0), 93u + kSheetLabelHeight);
    }
  }
}

TEST(KvresSheet, DigitsOfTheLabelsDifferFromEachOther) {
  // Every digit drawn alone; no two may look the same.
  std::array<std::vector<std::uint8_t>, 10> looks;
  for (std::uint32_t digit = 0; digit < 10; ++digit) {
    Canvas canvas(kDigitWidth, kDigitHeight, {0, 0, 0});
    DrawNumber(canvas, 0, 0, digit, 1, {255, 255, 255});
    looks[digit] = canvas.Rgb();
    // Comparing with the earlier digits is enough: 45 comparisons cover each pair of the ten once.
    for (std::uint32_t before = 0; before < digit; ++before) {
      EXPECT_NE(looks[digit], looks[before]) << digit << " looks like " << before;
    }
  }
  // At scale 2 a digit takes 8 pixels with its gap, and the gap after the last digit is not
  // counted: 8 - 2 = 6 for one digit, 40 - 2 = 38 for five.
  EXPECT_EQ(NumberWidth(7, 2), 6);
  EXPECT_EQ(NumberWidth(21001, 2), 5 * 8 - 2);
}

TEST(KvresSheet, AFileWithoutPicturesGivesNoSheet) {
  ScratchDir dir;
  dir.Write("in.res", testing::ResourceFileOf({{1, "data"}}));
  const KvresRun run = Kvres({"sheet", (dir / "in.res").string(), (dir / "sheet.bmp").string()});
  EXPECT_EQ(run.exitCode, kExitProblem);
  EXPECT_NE(run.output.find("holds no picture"), std::string::npos) << run.output;
  EXPECT_FALSE(dir.Exists("sheet.bmp"));
}

TEST(KvresSheet, DamagedPicturesAreLeftOutAndCounted) {
  std::string damaged = testing::Packed16();
  // The size fields in the first six bytes survive the cut, so the member still counts as a
  // picture, but a damaged one. It costs neither the sheet nor the exit code.
  damaged.resize(100);
  ScratchDir dir;
  dir.Write("in.res", testing::ResourceFileOf({{1, damaged}, {2, testing::Packed16()}}));
  const KvresRun run = Kvres({"sheet", (dir / "in.res").string(), (dir / "sheet.bmp").string()});
  EXPECT_EQ(run.exitCode, kExitDone) << run.output;
  EXPECT_NE(run.output.find("1 picture ids; 1 damaged members left out"), std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace pictorix::kvres
