/*
 * Checks the contact sheet that kvres draws from the pictures of a resource file, both through the
 * sheet command and by calling the drawing functions directly. The command tests build a small
 * resource file in a scratch folder, run Kvres on it and look at the exit code, the message and
 * the pixels of the BMP. The other tests work in memory on PlanSheet's positions and on canvases.
 * Expected places come from PlanSheet and the sheet constants, while the picture size of 105 by 93
 * is written out as numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// The two greys of the striped filler. Either is accepted at any point, so the test doesn't depend
// on where a stripe begins.
bool IsStripe(const Colour& c) { return c == Colour{48, 48, 48} || c == Colour{80, 80, 80}; }

// Whether the label colour shows anywhere in the strip under a pair.
bool HasLabel(const BmpView& bmp, std::uint32_t left, std::uint32_t top) {
  // A picture is 93 rows high, so the label strip starts right below it and spans both forms and
  // the gap between them. One pixel of exactly the label colour is enough.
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
  // The members are stored out of order on purpose: 1002 comes first in the file, yet 1001 must
  // become pair 0.
  dir.Write("in.res", testing::ResourceFileOf({{1002, testing::Packed16()},
                                               {21001, testing::Packed256()},
                                               {300, "not a picture"},
                                               {1001, testing::Packed16()}}));
  const KvresRun run = Kvres({"sheet", (dir / "in.res").string(), (dir / "sheet.bmp").string()});
  ASSERT_EQ(run.exitCode, kExitDone) << run.output;
  // Four members give two ids: 1001 and 21001 are one pair, 1002 is the other, and 300 isn't
  // counted.
  EXPECT_NE(run.output.find("2 picture ids"), std::string::npos) << run.output;

  const BmpView bmp(dir.Read("sheet.bmp"));
  ASSERT_TRUE(bmp.Signature());
  EXPECT_EQ(bmp.Bits(), 24u);
  const SheetLayout layout = PlanSheet(2);
  EXPECT_EQ(bmp.Width(), layout.width);
  EXPECT_EQ(bmp.Height(), layout.height);

  const PictureImage wide = ImageOfPicture(PictureKind::Colours256, testing::StandardPicture256());
  const PictureImage narrow = ImageOfPicture(PictureKind::Colours16, testing::StandardPicture16());
  // Compares a whole picture pixel by pixel, going from the index to its colour: x 2 in row 1 is
  // index 1 * 105 + 2 = 107. A failing ASSERT leaves only this lambda, so the checks after the
  // call still run.
  const auto expectPicture = [&](const PictureImage& image, std::uint32_t left, std::uint32_t top) {
    for (std::uint32_t y = 0; y < 93; ++y) {
      for (std::uint32_t x = 0; x < 105; ++x) {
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
    // A sample is enough for the filler: every 7th row and 5th column gives 14 * 21 = 294 points.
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
    // A sheet has an upper limit of pairs, so for large counts the last pair to check is the last
    // one shown, not the last one asked for.
    const std::size_t shown = std::min<std::size_t>(pairs, kSheetMostPairs);
    EXPECT_LE(layout.columns, kSheetColumns);
    const std::size_t last = shown - 1;
    // A pair takes two pictures and the gap in width, and a picture plus its label strip in
    // height; both edges must stay within the sheet.
    EXPECT_LE(layout.PairX(last) + 2 * 105 + kSheetPairGap, layout.width) << pairs;
    EXPECT_LE(layout.PairY(last) + 93 + kSheetLabelHeight, layout.height) << pairs;
    // No two pairs overlap: neighbours are at least a pair apart.
    if (shown > 1) {
      EXPECT_GE(layout.PairX(1) - layout.PairX(0), 2u * 105 + kSheetPairGap);
    }
    // Pair number kSheetColumns is the first of the second row, so it exists only when more pairs
    // than that are shown.
    if (shown > kSheetColumns) {
      EXPECT_GE(layout.PairY(kSheetColumns) - layout.PairY(0), 93u + kSheetLabelHeight);
    }
  }
}

TEST(KvresSheet, SignsOfTheLabelsDifferFromEachOther) {
  // Every digit and every letter of the captions drawn alone; no two may
  // look the same, and only the blank is empty.
  const std::string signs = "0123456789 colurs";
  std::vector<std::vector<std::uint8_t>> looks;
  for (const char sign : signs) {
    // The canvas is exactly one sign large at scale 1, so its bytes are the sign's whole look and
    // comparing the vectors compares the drawings.
    Canvas canvas(kDigitWidth, kDigitHeight, {0, 0, 0});
    DrawText(canvas, 0, 0, std::string(1, sign), 1, {255, 255, 255});
    // looks and signs grow in step, so the index of an earlier look also names its sign in the
    // message.
    for (std::size_t before = 0; before < looks.size(); ++before) {
      EXPECT_NE(canvas.Rgb(), looks[before]) << sign << " looks like " << signs[before];
    }
    looks.push_back(canvas.Rgb());
  }
  Canvas digit(kDigitWidth, kDigitHeight, {0, 0, 0});
  DrawNumber(digit, 0, 0, 7, 1, {255, 255, 255});
  // The digits come first in signs, so looks[7] is the 7 drawn as text; DrawNumber has to draw the
  // same shape.
  EXPECT_EQ(digit.Rgb(), looks[7]);
  // At scale 2 a sign advances 8 pixels, and the gap of 2 after the last one isn't counted: one
  // digit is 8 - 2 = 6 wide, 21001 is 38 and "16 colours" is 78.
  EXPECT_EQ(NumberWidth(7, 2), 6);
  EXPECT_EQ(NumberWidth(21001, 2), 5 * 8 - 2);
  EXPECT_EQ(TextWidth("16 colours", 2), 10 * 8 - 2);
}

TEST(KvresSheet, CaptionRowNamesTheTwoFormsOverEveryColumn) {
  // Over each column of pairs "256 colours" heads the left form and
  // "16 colours" the right one, centred; the row is otherwise background.
  for (const std::size_t count : {1u, 9u}) {
    std::vector<SheetPair> pairs(count);
    // Only the ids are filled in, as the captions don't depend on a pair having pictures.
    for (std::size_t i = 0; i < count; ++i) pairs[i].id = static_cast<std::uint16_t>(1001 + i);
    const Canvas sheet = DrawSheet(pairs);
    const SheetLayout layout = PlanSheet(count);
    // The corner pixel serves as the background, so no colour has to be written down here.
    const BmpColour background = sheet.At(0, 0);
    const auto isBackground = [&](std::uint32_t x, std::uint32_t y) {
      const BmpColour c = sheet.At(x, y);
      return c.red == background.red && c.green == background.green && c.blue == background.blue;
    };
    for (std::uint32_t column = 0; column < layout.columns; ++column) {
      const char* captions[] = {"256 colours", "16 colours"};
      for (std::uint32_t form = 0; form < 2; ++form) {
        // The first row holds one pair per column, so a column's number also serves as the index
        // of its top pair.
        const std::uint32_t left = layout.PairX(column) + form * (105 + kSheetPairGap);
        // Starting values the wrong way round: if no caption pixel is found, first stays greater
        // than last and the ASSERT_LE below reports it.
        std::uint32_t first = sheet.Width();
        std::uint32_t last = 0;
        for (std::uint32_t y = 0; y < layout.PairY(0); ++y) {
          for (std::uint32_t x = left; x < left + 105; ++x) {
            if (!isBackground(x, y)) {
              first = std::min(first, x);
              last = std::max(last, x);
            }
          }
        }
        const auto width = static_cast<std::uint32_t>(TextWidth(captions[form], kSheetLabelScale));
        ASSERT_LE(first, last) << "no caption over form " << form << " of column " << column;
        EXPECT_EQ(last - first + 1, width) << captions[form] << ", column " << column;
        // Half of the spare width, rounded down, lies on the left. At scale 2, for example, "16
        // colours" would leave (105 - 78) / 2 = 13 pixels.
        EXPECT_EQ(first - left, (105 - width) / 2) << captions[form] << ", column " << column;
      }
    }
    EXPECT_GE(layout.PairY(0), kSheetMargin + kDigitHeight * kSheetLabelScale)
        << "the pairs start below the caption row";
  }
}

TEST(KvresSheet, AFileWithoutPicturesGivesNoSheet) {
  ScratchDir dir;
  dir.Write("in.res", testing::ResourceFileOf({{1, "data"}}));
  const KvresRun run = Kvres({"sheet", (dir / "in.res").string(), (dir / "sheet.bmp").string()});
  EXPECT_EQ(run.exitCode, kExitProblem);
  EXPECT_NE(run.output.find("holds no picture"), std::string::npos) << run.output;
  // The command must fail without leaving an empty sheet behind.
  EXPECT_FALSE(dir.Exists("sheet.bmp"));
}

TEST(KvresSheet, DamagedPicturesAreLeftOutAndCounted) {
  std::string damaged = testing::Packed16();
  // Cut to 100 bytes the member is still taken for a picture but can't be unpacked, so it is
  // reported as damaged and not passed over like plain data.
  damaged.resize(100);
  ScratchDir dir;
  dir.Write("in.res", testing::ResourceFileOf({{1, damaged}, {2, testing::Packed16()}}));
  const KvresRun run = Kvres({"sheet", (dir / "in.res").string(), (dir / "sheet.bmp").string()});
  // One damaged member doesn't fail the command: the sheet is made from id 2 alone, and the
  // message gives the number left out.
  EXPECT_EQ(run.exitCode, kExitDone) << run.output;
  EXPECT_NE(run.output.find("1 picture ids; 1 damaged members left out"), std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace pictorix::kvres
