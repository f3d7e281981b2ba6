// The fast palette builder and the table-driven nearest-entry searches
// against the plain rules, on many generated pictures: the palettes, the
// cube and both pixel arrays must be identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "picture/colour_distance.h"
#include "picture/dither.h"
#include "picture/palette_builder.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using namespace pictorix::testing;

// Dithering written out over a working copy of the whole frame, with a
// distance to every entry for every pixel whose cell holds no answer.
void ReferenceDither(const PixelFrame& frame, const PictureColours& colours, ColourCube* cube,
                     Pixels256* pixels256, Pixels16* pixels16) {
  PixelFrame work = frame;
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

std::unique_ptr<Converted> Convert(const PixelFrame& frame, bool fast) {
  auto c = std::make_unique<Converted>();
  CountColours(frame, c->cube);
  if (fast) {
    BuildPalettes(c->cube, c->colours);
  } else {
    BuildPalettesLiteral(c->cube, c->colours);
  }
  c->builtCube.assign(c->cube.Data(), c->cube.Data() + 32 * 32 * 32);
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
    EXPECT_TRUE(
        std::equal(fast->cube.Data(), fast->cube.Data() + 32 * 32 * 32, literal->cube.Data()))
        << "cube after dithering";
    EXPECT_EQ(fast->pixels256, literal->pixels256);
    EXPECT_EQ(fast->pixels16, literal->pixels16);
  }
}

TEST(FastBuilder, OffersEveryCellOfANearBasePicture) {
  // No candidate of this kind goes into the 16-colour palette, so the loop
  // runs until the cube holds no count: the case the fast builder is for.
  const PixelFrame frame = NearBasePicture(7);
  const auto fast = Convert(frame, true);
  for (int i = 10; i < 15; ++i) EXPECT_EQ(fast->colours.palette[i], (Rgb{0, 0, 0}));
  EXPECT_EQ(fast->colours.paletteCount, 256);
  EXPECT_TRUE(std::none_of(fast->builtCube.begin(), fast->builtCube.end(),
                           [](std::int16_t cell) { return cell > 0; }));
}

}  // namespace
}  // namespace pictorix
