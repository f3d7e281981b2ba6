#include "picture/dither.h"

#include <algorithm>

#include "picture/entry_search.h"

namespace pictorix {
namespace {

constexpr int kLastColumn = kFrameWidth - 1;
constexpr int kLastRow = kFrameHeight - 1;
// Entries 32..47 repeat the base colours for the 256-colour search; the
// picture stores them under the base colours' own indices 0..15.
constexpr int kRepeatedBaseEnd = 48;

void CopyFrameRow(const PixelFrame& frame, int row, DitherRow& to) {
  const auto start = frame.begin() + static_cast<std::ptrdiff_t>(row * kFrameRowBytes);
  std::copy(start, start + static_cast<std::ptrdiff_t>(kFrameRowBytes), to.begin());
}

Rgb PixelAt(const DitherRow& row, int column) {
  const auto at = static_cast<std::size_t>(column * 3);
  return Rgb{row[at], row[at + 1], row[at + 2]};
}

// Runs the row scheme both passes share: the current row is the frame's
// row with the errors passed down from above, and the errors passed below
// the last row are dropped. `convert` gives the palette index that it chose
// for the pixel; the error is spread with that index.
template <typename ConvertPixel>
void DiffuseErrors(const PixelFrame& frame, const Palette256& palette, ConvertPixel convert) {
  DitherRows rows;
  CopyFrameRow(frame, 0, rows.nextRow);
  for (int y = 0; y < kFrameHeight; ++y) {
    rows.currentRow = rows.nextRow;
    if (y < kLastRow) CopyFrameRow(frame, y + 1, rows.nextRow);
    for (int x = 0; x < kFrameWidth; ++x) {
      const Rgb pixel = PixelAt(rows.currentRow, x);
      const int index = convert(pixel, y, x);
      SpreadError(rows, palette, pixel.red, index, x, 0);
      SpreadError(rows, palette, pixel.green, index, x, 1);
      SpreadError(rows, palette, pixel.blue, index, x, 2);
    }
  }
}

std::uint8_t Channel(const Rgb& colour, int channel) {
  return channel == 0 ? colour.red : channel == 1 ? colour.green : colour.blue;
}

}  // namespace

std::uint8_t AddClamped(std::uint8_t value, int error) {
  return static_cast<std::uint8_t>(std::clamp(value + error, 0, 63));
}

void SpreadError(DitherRows& rows, const Palette256& palette, int value, int index, int column,
                 int channel) {
  // C++ division rounds toward zero, as the client's dithering does:
  // differences of -3..3 pass nothing.
  const int error = (value - Channel(palette[index], channel)) / 4;
  const auto at = static_cast<std::size_t>(column * 3 + channel);
  if (column < kLastColumn) rows.currentRow[at + 3] = AddClamped(rows.currentRow[at + 3], error);
  rows.nextRow[at] = AddClamped(rows.nextRow[at], error);
  if (column > 0) rows.nextRow[at - 3] = AddClamped(rows.nextRow[at - 3], error);
}

void Dither256(const PixelFrame& frame, const PictureColours& colours, ColourCube& cube,
               Pixels256& pixels) {
  Search256 search;
  for (int i = 32; i < colours.paletteCount; ++i) search.Set(i, colours.palette[i]);
  DiffuseErrors(frame, colours.palette, [&](const Rgb& pixel, int y, int x) {
    // The answer is cached per 5-bit cell: every later pixel of the cell
    // takes it, even where the diffusion has moved the pixel's colour to one
    // whose own nearest entry differs.
    std::int16_t& cell = cube.CellOf(pixel);
    int index = -cell;
    if (cell >= 0) {
      index = search.Find(pixel).index;
      cell = static_cast<std::int16_t>(-index);
    }
    if (index < kRepeatedBaseEnd) index &= 0x0F;
    pixels[static_cast<std::size_t>(y * kFrameWidth + x)] = static_cast<std::uint8_t>(index);
    return index;
  });
}

void Dither16(const PixelFrame& frame, const PictureColours& colours, Pixels16& pixels) {
  Search16 search;
  for (int i = 0; i < 16; ++i) search.Set(i, colours.palette[i]);
  pixels.fill(0);
  DiffuseErrors(frame, colours.palette, [&](const Rgb& pixel, int y, int x) {
    const int index = search.Find(pixel).index;
    // Two pixels to a byte, the even column in the low half.
    auto& byte =
        pixels[static_cast<std::size_t>(y) * kPixels16RowBytes + static_cast<std::size_t>(x / 2)];
    byte = static_cast<std::uint8_t>(byte | (x % 2 == 0 ? index : index << 4));
    return index;
  });
}

}  // namespace pictorix
