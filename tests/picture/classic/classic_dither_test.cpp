// The fast searches and the fused dithering against the plain rules, on
// every path this processor has.
#include "picture/classic/classic_dither.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "picture/classic/colour_distance.h"
#include "picture/classic/fixed_entry_lists.h"
#include "picture/classic/palette_builder.h"
#include "picture/reference/dither.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using testing::PictureRandom;

// The nearest of entries first .. end - 1 by a scan, the lowest index
// among equally near ones; the levels are looked up once.
class PlainSearch {
 public:
  PlainSearch(const Palette256& palette, int first, int end) : first_(first) {
    for (int i = first; i < end; ++i) {
      const Rgb& c = palette[static_cast<std::size_t>(i)];
      levels_.push_back({kCurveLevels[c.red], kCurveLevels[c.green], kCurveLevels[c.blue]});
    }
  }
  int Find(const Rgb& colour) const {
    const int red = kCurveLevels[colour.red];
    const int green = kCurveLevels[colour.green];
    const int blue = kCurveLevels[colour.blue];
    int best = 32767;
    int index = first_;
    for (std::size_t k = 0; k < levels_.size(); ++k) {
      const int dr = levels_[k][0] - red;
      const int dg = levels_[k][1] - green;
      const int db = levels_[k][2] - blue;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < best) {
        best = distance;
        index = first_ + static_cast<int>(k);
      }
    }
    return index;
  }

 private:
  int first_;
  std::vector<std::array<int, 3>> levels_;
};

Rgb RandomColour(PictureRandom& random) {
  return Rgb{static_cast<std::uint8_t>(random.Below(64)),
             static_cast<std::uint8_t>(random.Below(64)),
             static_cast<std::uint8_t>(random.Below(64))};
}

struct PaletteCase {
  std::string name;
  PictureColours colours;
};

// The fixed entries alone; 193, 200 and 256 entries; and entries whose
// levels repeat those of a lower entry (which must never win) in both
// palettes.
std::vector<PaletteCase> PaletteCases() {
  std::vector<PaletteCase> cases;
  PictureRandom random(17);
  const auto filled = [&](const std::string& name, int count) {
    PaletteCase c{name, {}};
    for (int i = 192; i < count; ++i)
      c.colours.palette[static_cast<std::size_t>(i)] = RandomColour(random);
    for (int i = 10; i < 15; ++i)
      c.colours.palette[static_cast<std::size_t>(i)] = RandomColour(random);
    c.colours.paletteCount = count;
    return c;
  };
  cases.push_back({"fixed entries only", {}});
  cases.push_back(filled("193 entries", 193));
  cases.push_back(filled("200 entries", 200));
  cases.push_back(filled("256 entries", 256));
  PaletteCase repeated = filled("repeated levels", 256);
  auto& palette = repeated.colours.palette;
  palette[192] = Rgb{1, 1, 1};     // the levels of black, entry 32
  palette[200] = Rgb{50, 20, 10};  // twice among the picture's own entries
  palette[230] = Rgb{51, 21, 11};
  palette[231] = palette[200];
  palette[255] = palette[47];     // white
  palette[11] = Rgb{63, 63, 62};  // the levels of entry 15, white, in the 16-colour palette
  palette[12] = palette[10];
  palette[14] = Rgb{0, 0, 0};
  cases.push_back(repeated);
  return cases;
}

TEST(NearestEntry, EveryColourOnEveryPathAsThePlainScan) {
  auto tables = std::make_unique<SearchTables>();
  for (const PaletteCase& c : PaletteCases()) {
    SCOPED_TRACE(c.name);
    PrepareSearchTables(c.colours, *tables);
    const PlainSearch plain256(c.colours.palette, 32, c.colours.paletteCount);
    const PlainSearch plain16(c.colours.palette, 0, 16);
    std::vector<int> expected256;
    std::vector<int> expected16;
    for (int colour = 0; colour < 64 * 64 * 64; ++colour) {
      const Rgb rgb{static_cast<std::uint8_t>(colour >> 12),
                    static_cast<std::uint8_t>(colour >> 6 & 63),
                    static_cast<std::uint8_t>(colour & 63)};
      expected256.push_back(plain256.Find(rgb));
      expected16.push_back(plain16.Find(rgb));
    }
    for (const KernelPath path : AvailableKernelPaths()) {
      SCOPED_TRACE(std::string(KernelPathName(path)));
      int wrong256 = 0;
      int wrong16 = 0;
      for (int colour = 0; colour < 64 * 64 * 64; ++colour) {
        const Rgb rgb{static_cast<std::uint8_t>(colour >> 12),
                      static_cast<std::uint8_t>(colour >> 6 & 63),
                      static_cast<std::uint8_t>(colour & 63)};
        const auto k = static_cast<std::size_t>(colour);
        if (Nearest256(*tables, rgb, path) != expected256[k] && ++wrong256 <= 3) {
          ADD_FAILURE() << "256 colours: " << int{rgb.red} << "," << int{rgb.green} << ","
                        << int{rgb.blue} << " gave " << Nearest256(*tables, rgb, path)
                        << ", the scan " << expected256[k];
        }
        if (Nearest16(*tables, rgb, path) != expected16[k] && ++wrong16 <= 3) {
          ADD_FAILURE() << "16 colours: " << int{rgb.red} << "," << int{rgb.green} << ","
                        << int{rgb.blue} << " gave " << Nearest16(*tables, rgb, path)
                        << ", the scan " << expected16[k];
        }
      }
      EXPECT_EQ(wrong256, 0);
      EXPECT_EQ(wrong16, 0);
    }
  }
}

// The searches' tables name the winning entry in the low bits of scaled
// distances that saturate at 16 bits (see SearchTables): exact only while
// the nearest fixed entry of every colour lies within their reach. The
// picture's own entries can only bring the nearest one closer.
TEST(NearestEntry, TheFixedEntriesAreWithinTheScaledTablesReach) {
  const Palette256 palette = PictureColours{}.palette;
  const auto distance = [&](const Rgb& colour, int entry) {
    const Rgb& e = palette[static_cast<std::size_t>(entry)];
    const auto term = [](int a, int b) {
      const int d =
          kCurveLevels[static_cast<std::size_t>(a)] - kCurveLevels[static_cast<std::size_t>(b)];
      return d * d;
    };
    return term(colour.red, e.red) + term(colour.green, e.green) + term(colour.blue, e.blue);
  };
  const PlainSearch fixed256(palette, 32, 192);
  const PlainSearch base16(palette, 0, 16);
  int farthest256 = 0;
  int farthest16 = 0;
  for (int colour = 0; colour < 64 * 64 * 64; ++colour) {
    const Rgb rgb{static_cast<std::uint8_t>(colour >> 12),
                  static_cast<std::uint8_t>(colour >> 6 & 63),
                  static_cast<std::uint8_t>(colour & 63)};
    farthest256 = std::max(farthest256, distance(rgb, fixed256.Find(rgb)));
    farthest16 = std::max(farthest16, distance(rgb, base16.Find(rgb)));
  }
  // 64 x distance + slot, and 16 x distance + entry, below 65535.
  EXPECT_LT(farthest256, 65535 >> SearchTables::kSlotBits);
  EXPECT_LT(farthest16, 65535 / 16);
}

TEST(FixedEntryLists, CompiledInAsTheRuleGivesThem) {
  // Stale after a change of the fixed palette or the curve: run
  // tools/make_fixed_entry_lists to write them again.
  EXPECT_EQ(CompiledFixedEntryLists(), ComputeFixedEntryLists());
}

struct Dithered {
  ColourCube cube;
  Pixels256 pixels256{};
  Pixels16 pixels16{};
};

TEST(FusedDither, GivesThePlainPassesResultOnGeneratedPictures) {
  auto tables = std::make_unique<SearchTables>();
  for (const auto& picture : testing::GeneratedPictureSet()) {
    SCOPED_TRACE(picture.name);
    ColourCube built;
    CountColours(picture.frame, built, BestKernelPath());
    PictureColours colours;
    BuildPalettes(built, colours, BestKernelPath());
    const auto copyOfBuilt = [&](Dithered& d) {
      std::copy(built.Data(), built.Data() + ColourCube::kCellCount, &d.cube.Cell(0, 0, 0));
    };
    auto plain = std::make_unique<Dithered>();
    copyOfBuilt(*plain);
    Dither256(picture.frame, colours, plain->cube, plain->pixels256);
    Dither16(picture.frame, colours, plain->pixels16);
    for (const KernelPath path : AvailableKernelPaths()) {
      SCOPED_TRACE(std::string(KernelPathName(path)));
      for (const bool with16 : {true, false}) {
        auto fused = std::make_unique<Dithered>();
        copyOfBuilt(*fused);
        DitherPictures(picture.frame, colours, fused->cube, *tables, fused->pixels256,
                       with16 ? &fused->pixels16 : nullptr, path);
        EXPECT_EQ(fused->pixels256, plain->pixels256);
        if (with16) {
          EXPECT_EQ(fused->pixels16, plain->pixels16);
        }
        EXPECT_TRUE(std::equal(fused->cube.Data(), fused->cube.Data() + ColourCube::kCellCount,
                               plain->cube.Data()))
            << "cube after dithering";
      }
    }
  }
}

}  // namespace
}  // namespace pictorix
