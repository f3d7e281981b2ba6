// Working frames made from a seed, for the tests and the benchmarks: the
// kinds of picture that stress the palette builder and the dithering in
// different ways. The generator is a small one of its own, so that a seed
// gives the same picture with every standard library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/classic/colour_distance.h"
#include "picture/classic/palette_builder.h"
#include "picture/picture_types.h"

namespace pictorix::testing {

class PictureRandom {
 public:
  explicit PictureRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  // 0 .. bound - 1.
  int Below(int bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<int>((state_ >> 11) % static_cast<std::uint64_t>(bound));
  }
  // low .. high.
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  std::uint64_t state_;
};

inline void SetPixel(PixelFrame6& frame, int row, int column, const Rgb& colour) {
  const auto at =
      static_cast<std::size_t>(row) * kFrameRowBytes + static_cast<std::size_t>(column) * 3;
  frame[at] = colour.red;
  frame[at + 1] = colour.green;
  frame[at + 2] = colour.blue;
}

inline Rgb PixelOf(const PixelFrame6& frame, int row, int column) {
  const auto at =
      static_cast<std::size_t>(row) * kFrameRowBytes + static_cast<std::size_t>(column) * 3;
  return Rgb{frame[at], frame[at + 1], frame[at + 2]};
}

inline std::uint8_t ClampChannel(double value) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(value)), 0, 63));
}

inline PixelFrame6 FlatPicture(const Rgb& colour) {
  PixelFrame6 frame{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) SetPixel(frame, y, x, colour);
  }
  return frame;
}

// Every channel of every pixel drawn anew: nearly every pixel has a cell of
// its own, so the dithering searches for almost every pixel.
inline PixelFrame6 NoisePicture(std::uint64_t seed) {
  PictureRandom random(seed);
  PixelFrame6 frame{};
  for (auto& channel : frame) channel = static_cast<std::uint8_t>(random.Below(64));
  return frame;
}

// Smooth gradients with a little noise, as a scanned or rendered picture
// reduced to 105 x 93 looks.
inline PixelFrame6 PhotoLikePicture(std::uint64_t seed) {
  PictureRandom random(seed);
  const double phase = random.Below(100) / 10.0;
  PixelFrame6 frame{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const double red = 8 + 44.0 * x / (kFrameWidth - 1) + 6 * std::sin(y / 9.0 + phase);
      const double green = 4 + 40.0 * y / (kFrameHeight - 1) + 8 * std::cos(x / 13.0);
      const double blue = 30 + 18 * std::sin((x + y) / 17.0 + phase);
      SetPixel(frame, y, x,
               Rgb{ClampChannel(red + random.Between(-2, 2)),
                   ClampChannel(green + random.Between(-2, 2)),
                   ClampChannel(blue + random.Between(-2, 2))});
    }
  }
  return frame;
}

// Colours whose cells all lie within the 16-colour threshold of a base
// colour: no candidate is ever taken into the 16-colour palette, so the
// palette builder offers every occupied cell before it stops.
inline PixelFrame6 NearBasePicture(std::uint64_t seed) {
  const Palette256& fixed = FixedPalette();
  std::vector<int> nearCells;
  for (int cell = 0; cell < ColourCube::kCellCount; ++cell) {
    const ColourCube::CellPlace place = ColourCube::PlaceOf(cell);
    const Rgb candidate = CellColour(place.red, place.green, place.blue);
    int nearest = 32767;
    for (int i = 0; i < kSixteenColourEntries.end; ++i) {
      nearest = std::min(nearest, WeightedColourDistance(candidate, fixed[i]));
    }
    if (nearest <= kSixteenColourThreshold) nearCells.push_back(cell);
  }
  PictureRandom random(seed);
  // Either channel value of the cell: 2k or 2k + 1.
  const auto value = [&](int index) {
    return static_cast<std::uint8_t>(2 * index + random.Below(2));
  };
  PixelFrame6 frame{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const int cell =
          nearCells[static_cast<std::size_t>(random.Below(static_cast<int>(nearCells.size())))];
      const ColourCube::CellPlace place = ColourCube::PlaceOf(cell);
      SetPixel(frame, y, x, Rgb{value(place.red), value(place.green), value(place.blue)});
    }
  }
  return frame;
}

// A few large areas of a few colours with equal-sized areas, so that many
// cells tie on their counts.
inline PixelFrame6 BlockPicture(std::uint64_t seed) {
  PictureRandom random(seed);
  std::vector<Rgb> colours(static_cast<std::size_t>(random.Between(2, 90)));
  for (auto& colour : colours) {
    colour = Rgb{static_cast<std::uint8_t>(random.Below(64)),
                 static_cast<std::uint8_t>(random.Below(64)),
                 static_cast<std::uint8_t>(random.Below(64))};
  }
  const int block = random.Between(1, 8);
  PixelFrame6 frame{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const auto which =
          static_cast<std::size_t>((y / block * 31 + x / block) % static_cast<int>(colours.size()));
      SetPixel(frame, y, x, colours[which]);
    }
  }
  return frame;
}

struct NamedPicture {
  std::string name;
  PixelFrame6 frame;
};

// Every kind above from several seeds, for tests that compare two ways of
// converting: a fault shows on one kind or another.
inline std::vector<NamedPicture> GeneratedPictureSet() {
  std::vector<NamedPicture> pictures;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    pictures.push_back({"noise " + std::to_string(seed), NoisePicture(seed)});
    pictures.push_back({"photo-like " + std::to_string(seed), PhotoLikePicture(seed)});
  }
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    pictures.push_back({"near base " + std::to_string(seed), NearBasePicture(seed)});
  }
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    pictures.push_back({"blocks " + std::to_string(seed), BlockPicture(seed)});
  }
  PictureRandom random(99);
  for (int i = 0; i < 8; ++i) {
    const Rgb colour{static_cast<std::uint8_t>(random.Below(64)),
                     static_cast<std::uint8_t>(random.Below(64)),
                     static_cast<std::uint8_t>(random.Below(64))};
    pictures.push_back({"flat " + std::to_string(i), FlatPicture(colour)});
  }
  pictures.push_back({"flat black", FlatPicture({0, 0, 0})});
  pictures.push_back({"flat white", FlatPicture({63, 63, 63})});
  return pictures;
}

}  // namespace pictorix::testing
