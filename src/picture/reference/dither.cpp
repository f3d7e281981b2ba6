#include "picture/reference/dither.h"

#include <algorithm>

#include "picture/palette_map.h"
#include "picture/reference/entry_search.h"

namespace pictorix {
namespace {

constexpr int kLastColumn = kFrameWidth - 1;
constexpr int kLastRow = kFrameHeight - 1;

inline std::uint8_t AddClampedChannel(std::uint8_t value, int error) {
  return static_cast<std::uint8_t>(std::clamp(value + error, 0, 63));
}

void CopyFrameRow(const PixelFrame6& frame, int row, DitherRow& to) {
  const auto start = frame.begin() + static_cast<std::ptrdiff_t>(row * kFrameRowBytes);
  std::copy(start, start + static_cast<std::ptrdiff_t>(kFrameRowBytes), to.begin());
}

Rgb PixelAt(const DitherRow& row, int column) {
  const auto at = static_cast<std::size_t>(column * 3);
  return Rgb{row[at], row[at + 1], row[at + 2]};
}

constexpr std::uint8_t Rgb::*kChannels[3] = {&Rgb::red, &Rgb::green, &Rgb::blue};

// The body of SpreadError, here so that the per-pixel loop has it inline.
inline void SpreadChannelError(ErrorRows& rows, const Palette256& palette, int value, int index,
                               int column, int channel) {
  // The division rounds toward zero: differences of -3..3 pass nothing, and
  // a darker pixel passes as much error as an equally brighter one.
  const int error = (value - palette[index].*kChannels[channel]) / 4;
  const auto at = static_cast<std::size_t>(column * 3 + channel);
  auto& current = rows.currentRow;
  auto& next = rows.nextRow;
  if (column < kLastColumn) current[at + 3] = AddClampedChannel(current[at + 3], error);
  next[at] = AddClampedChannel(next[at], error);
  if (column > 0) next[at - 3] = AddClampedChannel(next[at - 3], error);
}

// Runs the row scheme both passes share: the current row is the frame's
// row with the errors passed down from above, and the errors passed below
// the last row are dropped. `convert` gives the palette index that it chose
// for the pixel; the error is spread with that index.
template <typename ConvertPixel>
void DiffuseErrors(const PixelFrame6& frame, const Palette256& palette, ConvertPixel convert) {
  ErrorRows rows;
  CopyFrameRow(frame, 0, rows.nextRow);
  for (int y = 0; y < kFrameHeight; ++y) {
    rows.currentRow = rows.nextRow;
    if (y < kLastRow) CopyFrameRow(frame, y + 1, rows.nextRow);
    for (int x = 0; x < kFrameWidth; ++x) {
      const Rgb pixel = PixelAt(rows.currentRow, x);
      const int index = convert(pixel, y, x);
      SpreadChannelError(rows, palette, pixel.red, index, x, 0);
      SpreadChannelError(rows, palette, pixel.green, index, x, 1);
      SpreadChannelError(rows, palette, pixel.blue, index, x, 2);
    }
  }
}

}  // namespace

std::uint8_t AddClamped(std::uint8_t value, int error) { return AddClampedChannel(value, error); }

void SpreadError(ErrorRows& rows, const Palette256& palette, int value, int index, int column,
                 int channel) {
  SpreadChannelError(rows, palette, value, index, column, channel);
}

void Dither256(const PixelFrame6& frame, const PictureColours& colours, ColourCube& cube,
               Pixels256& pixels) {
  constexpr int kFirst = kSearchedFixedEntries.first;
  Search256 search(colours.palette[kFirst]);
  for (int i = kFirst; i < colours.paletteCount; ++i) search.Set(i, colours.palette[i]);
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
    // The picture stores the repeated base colours under the base colours'
    // own indices.
    if (index < kRepeatedBaseColours.end) index &= 0x0F;
    // The error is measured against the entry of the index as written;
    // entries 0..9 and 15 hold the same colours as 32..41 and 47.
    pixels[static_cast<std::size_t>(y * kFrameWidth + x)] = static_cast<std::uint8_t>(index);
    return index;
  });
}

void Dither16(const PixelFrame6& frame, const PictureColours& colours, Pixels16& pixels) {
  Search16 search(colours.palette[0]);
  for (int i = 0; i < kSixteenColourEntries.end; ++i) search.Set(i, colours.palette[i]);
  pixels.fill(0);
  DiffuseErrors(frame, colours.palette, [&](const Rgb& pixel, int y, int x) {
    const int index = search.Find(pixel).index;
    PutIndex16(pixels.data() + static_cast<std::size_t>(y) * kPixels16RowBytes, x, index);
    return index;
  });
}

}  // namespace pictorix
