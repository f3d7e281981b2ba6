// Error-diffusion dithering of the working frame into the two pixel arrays.
// Pixels are visited row by row from the top, left to right; each takes the
// nearest palette entry, and a quarter of each channel's remaining error
// goes to the right neighbour, the one below and the one below left.
#pragma once

#include <array>
#include <cstdint>

#include "picture/classic/palette_builder.h"
#include "picture/picture_types.h"

namespace pictorix {

// Nearest entries from 32 on, cached per cube cell; reads the counts and
// cache entries BuildPalettes left and adds its own.
void Dither256(const PixelFrame6& frame, const PictureColours& colours, ColourCube& cube,
               Pixels256& pixels);

// Nearest of the 16 entries, no cache.
void Dither16(const PixelFrame6& frame, const PictureColours& colours, Pixels16& pixels);

// One row of 105 pixels, red, green, blue, laid out like a frame row.
using DitherRow = std::array<std::uint8_t, kFrameRowBytes>;

// The row being converted, with the errors it has received, and the row
// below it, receiving errors. The frame itself is never changed.
struct ErrorRows {
  DitherRow currentRow{};
  DitherRow nextRow{};
};

// value + error, kept within 0..63.
std::uint8_t AddClamped(std::uint8_t value, int error);

// Passes a quarter of the difference between `value`, channel `channel`
// (0 red, 1 green, 2 blue) of the pixel at `column`, and that channel of
// palette entry `index` to the right neighbour and to the pixels below and
// below left; shares that would leave the row are dropped.
void SpreadError(ErrorRows& rows, const Palette256& palette, int value, int index, int column,
                 int channel);

}  // namespace pictorix
