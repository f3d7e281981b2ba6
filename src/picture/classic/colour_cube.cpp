#include "picture/classic/colour_cube.h"

#include <algorithm>
#include <array>

#include "picture/classic/colour_cube_x86.h"

namespace pictorix {
namespace {

constexpr int kFramePixels = kFrameWidth * kFrameHeight;

// The cell number of a pixel from two lookups: one by its red and green
// bytes read together as one 16-bit number (red + 256 * green, 0..16,191;
// the bytes of any PixelFrame6 value 0..63 stay below 64), one by its blue.
constexpr std::size_t kRedGreenPairs = 64 * 256;
constexpr std::array<std::uint16_t, kRedGreenPairs> MakeRedGreenParts() {
  std::array<std::uint16_t, kRedGreenPairs> parts{};
  for (int green = 0; green < 64; ++green) {
    for (int red = 0; red < 64; ++red) {
      parts[static_cast<std::size_t>(red + 256 * green)] =
          static_cast<std::uint16_t>(ColourCube::Index(red >> 1, green >> 1, 0));
    }
  }
  return parts;
}
constexpr auto kRedGreenPart = MakeRedGreenParts();
constexpr std::array<std::uint32_t, 64> MakeBlueParts() {
  std::array<std::uint32_t, 64> parts{};
  for (int blue = 0; blue < 64; ++blue) {
    parts[static_cast<std::size_t>(blue)] =
        static_cast<std::uint32_t>(ColourCube::Index(0, 0, blue >> 1));
  }
  return parts;
}
constexpr auto kBluePart = MakeBlueParts();

}  // namespace

ColourCube::ColourCube() : cells_(std::make_unique<std::int16_t[]>(kCellCount)) {}

void ColourCube::Clear() {
  if constexpr (kX86Kernels) return x86::ClearCellsSse2(cells_.get());
  std::fill_n(cells_.get(), kCellCount, std::int16_t{0});
}

namespace {

// Counts the pixels from `first` on by the tables.
void CountByTables(const PixelFrame6& frame, int first, std::int16_t* cells) {
  const std::uint8_t* pixel = frame.data() + 3 * first;
#pragma GCC unroll 5
  for (int i = first; i < kFramePixels; ++i, pixel += 3) {
    // Written byte by byte, read by the compiler as one 16-bit load.
    const unsigned redGreen = pixel[0] | static_cast<unsigned>(pixel[1]) << 8;
    ++cells[kRedGreenPart[redGreen] + kBluePart[pixel[2]]];
  }
}

}  // namespace

void CountColours(const PixelFrame6& frame, ColourCube& cube, KernelPath path) {
  // Through a plain pointer: the cube's cells are not the frame's bytes, so
  // no count has to wait for the store of the one before.
  std::int16_t* const cells = &cube.Cell(0, 0, 0);
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2) {
      x86::ClearCellsAvx2(cells);
      CountByTables(frame, x86::CountAvx2(frame, cells), cells);
      return;
    }
  }
  cube.Clear();
  CountByTables(frame, 0, cells);
}

}  // namespace pictorix
