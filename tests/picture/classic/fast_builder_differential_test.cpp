// The fast palette builder and the table-driven nearest-entry searches
// against the plain rules, on many generated pictures: the palettes, the
// cube and both pixel arrays must be identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "picture/classic/colour_distance.h"
#include "picture/classic/palette_builder.h"
#include "picture/kernel_path.h"
#include "picture/reference/dither.h"
#include "picture/reference/literal_palettes.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using namespace pictorix::testing;

// Dithering written out over a working copy of the whole frame, with a
// distance to every entry for every pixel whose cell holds no answer.
void ReferenceDither(const PixelFrame6& frame, const PictureColours& colours, ColourCube* cube,
                     Pixels256* pixels256, Pixels16* pixels16) {
  PixelFrame6 work = frame;
  const auto add = [&](int y, int x, int channel, int error) {
    if (y >= kFrameHeight || x < 0 || x >= kFrameWidth) return;
    auto& byte = work[static_cast<std::size_t>(y) * kFrameRowBytes +
                      static_cast<std::size_t>(x * 3 + channel)];
    byte = static_cast<std::uint8_t>(std::clamp(byte + error, 0, 63));
  };
  if (pixels16 != nullptr) pixels16->fill(0);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const Rgb pixel = PixelOf(work, y, x);
      int index = 0;
      if (pixels256 != nullptr) {
        std::int16_t& cell = cube->CellOf(pixel);
        if (cell < 0) {
          index = -cell;
        } else {
          int best = 32767;
          for (int i = 32; i < colours.paletteCount; ++i) {
            const int distance = ColourDistance(pixel, colours.palette[i]);
            if (distance < best) {
              best = distance;
              index = i;
            }
          }
          cell = static_cast<std::int16_t>(-index);
        }
        if (index < 48) index %= 16;
        (*pixels256)[static_cast<std::size_t>(y * kFrameWidth + x)] =
            static_cast<std::uint8_t>(index);
      } else {
        int best = 32767;
        for (int i = 0; i < 16; ++i) {
          const int distance = ColourDistance(pixel, colours.palette[i]);
          if (distance < best) {
            best = distance;
            index = i;
          }
        }
        (*pixels16)[static_cast<std::size_t>(y * 53 + x / 2)] |=
            static_cast<std::uint8_t>(x % 2 == 0 ? index : index * 16);
      }
      const Rgb& entry = colours.palette[static_cast<std::size_t>(index)];
      const int errors[3] = {(pixel.red - entry.red) / 4, (pixel.green - entry.green) / 4,
                             (pixel.blue - entry.blue) / 4};
      for (int channel = 0; channel < 3; ++channel) {
        add(y, x + 1, channel, errors[channel]);
        add(y + 1, x, channel, errors[channel]);
        add(y + 1, x - 1, channel, errors[channel]);
      }
    }
  }
}

struct Converted {
  ColourCube cube;
  PictureColours colours;
  std::vector<std::int16_t> builtCube;  // as the builder left it
  Pixels256 pixels256{};
  Pixels16 pixels16{};
};

std::unique_ptr<Converted> Convert(const PixelFrame6& frame, bool fast) {
  auto c = std::make_unique<Converted>();
  CountColours(frame, c->cube, BestKernelPath());
  if (fast) {
    BuildPalettes(c->cube, c->colours, BestKernelPath());
  } else {
    BuildPalettesLiteral(c->cube, c->colours);
  }
  c->builtCube.assign(c->cube.Data(), c->cube.Data() + ColourCube::kCellCount);
  if (fast) {
    Dither256(frame, c->colours, c->cube, c->pixels256);
    Dither16(frame, c->colours, c->pixels16);
  } else {
    ReferenceDither(frame, c->colours, &c->cube, &c->pixels256, nullptr);
    ReferenceDither(frame, c->colours, nullptr, nullptr, &c->pixels16);
  }
  return c;
}

TEST(FastBuilder, GivesThePlainRulesResultOnGeneratedPictures) {
  for (const auto& picture : GeneratedPictureSet()) {
    SCOPED_TRACE(picture.name);
    const auto fast = Convert(picture.frame, true);
    const auto literal = Convert(picture.frame, false);
    EXPECT_EQ(fast->colours.paletteCount, literal->colours.paletteCount);
    EXPECT_EQ(fast->colours.palette, literal->colours.palette);
    EXPECT_EQ(fast->builtCube, literal->builtCube);
    EXPECT_TRUE(std::equal(fast->cube.Data(), fast->cube.Data() + ColourCube::kCellCount,
                           literal->cube.Data()))
        << "cube after dithering";
    EXPECT_EQ(fast->pixels256, literal->pixels256);
    EXPECT_EQ(fast->pixels16, literal->pixels16);
  }
}

// Frames that stress the candidate tests of the fast builder: cells that
// share their curve levels (the flat dark end of the curve), a crowded cube
// of many equal counts, and candidates on both sides of the 16-colour
// threshold.
std::vector<NamedPicture> BuilderEdgePictures() {
  std::vector<NamedPicture> pictures;
  {
    // Channel values 0..9: cell indices 0..4, where 0..2 and 3..4 share a
    // level; some entries equal a fixed one, some an earlier own entry.
    PictureRandom random(3);
    PixelFrame6 frame{};
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        SetPixel(frame, y, x,
                 {static_cast<std::uint8_t>(random.Below(10)),
                  static_cast<std::uint8_t>(random.Below(10)),
                  static_cast<std::uint8_t>(random.Below(64))});
      }
    }
    pictures.push_back({"dark shared levels", frame});
  }
  {
    // 5400 cells, each once or twice.
    PixelFrame6 frame{};
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
      const ColourCube::CellPlace cell = ColourCube::PlaceOf(i % 5400 * 6);
      SetPixel(frame, i / kFrameWidth, i % kFrameWidth,
               {static_cast<std::uint8_t>(cell.red * 2), static_cast<std::uint8_t>(cell.green * 2),
                static_cast<std::uint8_t>(cell.blue * 2 + 1)});
    }
    pictures.push_back({"crowded", frame});
  }
  {
    // Every colour of the cube in turn, grey-ish first: the 16-colour slots
    // fill from candidates close to one another.
    PixelFrame6 frame{};
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
      const int cell = i * 3 % 32768;
      SetPixel(frame, i / kFrameWidth, i % kFrameWidth,
               {static_cast<std::uint8_t>(cell >> 9), static_cast<std::uint8_t>((cell >> 3) & 63),
                static_cast<std::uint8_t>((cell & 7) * 9)});
    }
    pictures.push_back({"sweep", frame});
  }
  return pictures;
}

TEST(FastBuilder, GivesThePlainRulesPalettesOnEveryPath) {
  std::vector<NamedPicture> pictures = BuilderEdgePictures();
  for (auto& picture : GeneratedPictureSet()) pictures.push_back(std::move(picture));
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name);
    auto literal = std::make_unique<Converted>();
    CountColours(picture.frame, literal->cube, BestKernelPath());
    BuildPalettesLiteral(literal->cube, literal->colours);
    for (const KernelPath path : AvailableKernelPaths()) {
      SCOPED_TRACE(KernelPathName(path));
      auto fast = std::make_unique<Converted>();
      CountColours(picture.frame, fast->cube, BestKernelPath());
      BuildPalettes(fast->cube, fast->colours, path);
      EXPECT_EQ(fast->colours.paletteCount, literal->colours.paletteCount);
      EXPECT_EQ(fast->colours.palette, literal->colours.palette);
      EXPECT_TRUE(std::equal(fast->cube.Data(), fast->cube.Data() + ColourCube::kCellCount,
                             literal->cube.Data()));
    }
  }
}

TEST(FastBuilder, OffersEveryCellOfANearBasePicture) {
  // No candidate of this kind goes into the 16-colour palette, so the loop
  // runs until the cube holds no count: the case the fast builder is for.
  const PixelFrame6 frame = NearBasePicture(7);
  const auto fast = Convert(frame, true);
  for (int i = 10; i < 15; ++i) EXPECT_EQ(fast->colours.palette[i], (Rgb{0, 0, 0}));
  EXPECT_EQ(fast->colours.paletteCount, 256);
  EXPECT_TRUE(std::none_of(fast->builtCube.begin(), fast->builtCube.end(),
                           [](std::int16_t cell) { return cell > 0; }));
}

}  // namespace
}  // namespace pictorix
