// Where a picture of any size lies in the 105 x 93 frame: a picture larger
// than the frame in a direction shows its centre part there, the odd column
// or row going to the right or bottom (a width of 106 starts at column 0,
// one of 107 at column 1); a smaller one lies against the frame's top or
// left edge, the rest black. And what alpha does, the same for every kind
// of file: colours are put on black.
#pragma once

#include <cstdint>

namespace pictorix {

struct FramePlacement {
  std::int64_t width = 0;        // picture columns, 0 .. 2^32 - 1
  std::int64_t rowCount = 0;     // picture rows, 0 .. 2^32 - 1
  std::int64_t startColumn = 0;  // first picture column shown
  std::int64_t startRow = 0;     // first picture row shown, counted from the top
  std::int64_t usedWidth = 0;    // columns shown, 0 .. 105
};

FramePlacement PlaceInFrame(std::uint32_t width, std::uint32_t height);

// An 8-bit channel of a pixel with alpha `alpha` (0..255), put on black.
inline std::uint8_t OnBlack(unsigned channel, unsigned alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}

}  // namespace pictorix
