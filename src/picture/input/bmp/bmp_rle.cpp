// The BMP reader's run-length data (RLE8, RLE4), decoded in file order up
// to the last row the frame shows (bmp_input.h).
#include <algorithm>
#include <array>
#include <cstdint>

#include "picture/input/bmp/bmp_parts.h"
#include "stream/byte_source.h"

namespace pictorix::bmp {

// Decodes RLE8 or RLE4 data up to the last row the frame shows. Pixels
// that no pair gives (passed by a delta, after an early end of a row or of
// the picture, or beyond the end of the file) stay black.
void ReadRunLengthPixels(Stream& input, const BmpHeader& header, const FrameTargets& frames) {
  const ColourTable table = ReadColourTable(input, header);
  if (header.dataOffset > kFarthestPosition) return;
  input.Seek(static_cast<std::int32_t>(header.dataOffset));
  ByteSource source(input);

  const FramePlacement& place = header.placement;
  const bool rle8 = header.kind == PixelKind::Rle8;
  const std::int64_t lastShownRow = std::min(place.startRow + frames.rows, place.rowCount) - 1;
  const std::int64_t lastFileRow =
      header.topRowFirst ? lastShownRow : place.rowCount - 1 - place.startRow;
  std::int64_t x = 0;
  std::int64_t fileRow = 0;

  // Pixel `k` of `count` from column x on; `index` gives the value of each.
  const auto put = [&](std::int64_t count, auto index) {
    const std::int64_t pictureRow = header.topRowFirst ? fileRow : place.rowCount - 1 - fileRow;
    const std::int64_t frameRow = pictureRow - place.startRow;
    if (fileRow >= place.rowCount || frameRow < 0 || frameRow >= frames.rows) return;
    const std::int64_t first = std::max(x, place.startColumn);
    const std::int64_t end = std::min(x + count, place.startColumn + place.usedWidth);
    for (std::int64_t column = first; column < end; ++column) {
      StorePixel(frames, static_cast<int>(frameRow), column - place.startColumn,
                 table[index(column - x)]);
    }
  };
  const auto nibble = [](std::uint8_t pair, std::int64_t k) {
    return static_cast<std::uint8_t>(k % 2 == 0 ? pair >> 4 : pair & 15);
  };

  std::uint8_t count = 0;
  std::uint8_t code = 0;
  while (fileRow <= lastFileRow && source.Next(count) && source.Next(code)) {
    if (count > 0) {
      if (rle8) {
        put(count, [&](std::int64_t) { return code; });
      } else {
        put(count, [&](std::int64_t k) { return nibble(code, k); });
      }
      x += count;
    } else if (code == 0) {  // end of the row
      x = 0;
      ++fileRow;
    } else if (code == 1) {  // end of the picture
      return;
    } else if (code == 2) {  // move right by dx and on by dy rows
      std::uint8_t dx = 0;
      std::uint8_t dy = 0;
      if (!source.Next(dx) || !source.Next(dy)) return;
      x += dx;
      fileRow += dy;
    } else {  // `code` pixels as they are, padded to an even count of bytes
      const std::size_t byteCount = rle8 ? code : (code + 1u) / 2;
      std::array<std::uint8_t, 256> bytes{};
      for (std::size_t k = 0; k < byteCount + byteCount % 2; ++k) {
        if (!source.Next(bytes[k]) && k < byteCount) return;
      }
      if (rle8) {
        put(code, [&](std::int64_t k) { return bytes[static_cast<std::size_t>(k)]; });
      } else {
        put(code,
            [&](std::int64_t k) { return nibble(bytes[static_cast<std::size_t>(k / 2)], k); });
      }
      x += code;
    }
  }
}

}  // namespace pictorix::bmp
