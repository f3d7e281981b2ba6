// The colour cube: a 32 x 32 x 32 histogram of a picture's colours at 5
// bits per channel, which the palette builder reads and the dithering then
// uses as a cache of nearest entries.
#pragma once

#include <cstdint>
#include <memory>

#include "picture/kernel_path.h"
#include "picture/picture_types.h"

namespace pictorix {

// 32 x 32 x 32 cells, a colour (r, g, b) in cell [r >> 1][g >> 1][b >> 1].
// A cell holds a pixel count (> 0), nothing (0), or minus the palette index
// cached for every colour of the cell (< 0).
class ColourCube {
 public:
  static constexpr int kSide = 32;
  static constexpr int kCellCount = kSide * kSide * kSide;

  // A cell's three indices, and its number in the cube (Index).
  struct CellPlace {
    int red;
    int green;
    int blue;
  };
  static constexpr CellPlace PlaceOf(int number) {
    return {number / (kSide * kSide), number / kSide % kSide, number % kSide};
  }

  ColourCube();

  std::int16_t& Cell(int red, int green, int blue) { return cells_[Index(red, green, blue)]; }
  std::int16_t Cell(int red, int green, int blue) const { return cells_[Index(red, green, blue)]; }
  std::int16_t& CellOf(const Rgb& c) { return Cell(c.red >> 1, c.green >> 1, c.blue >> 1); }
  std::int16_t& Cell(int number) { return cells_[number]; }
  void Clear();
  const std::int16_t* Data() const { return cells_.get(); }

  static constexpr int Index(int red, int green, int blue) {
    return (red * kSide + green) * kSide + blue;
  }

 private:
  std::unique_ptr<std::int16_t[]> cells_;
};

// Clears the cube and counts the frame's pixels in it; `path` chooses the
// vector steps (all give the same counts).
void CountColours(const PixelFrame6& frame, ColourCube& cube, KernelPath path);

}  // namespace pictorix
