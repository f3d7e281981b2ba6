#include "picture/bmp_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "util/little_endian.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr std::uint16_t kHeaderSize = 54;
constexpr std::int64_t kInfoHeaderOffset = 14;  // the info header follows the file header
constexpr std::uint32_t kSmallestInfoHeader = 40;
constexpr std::uint16_t kColourTableBytes = 256 * 4;
// Seek takes a signed 32-bit position: nothing beyond it can be reached,
// and a larger offset must not wrap around into the readable part.
constexpr std::int64_t kFarthestPosition = std::numeric_limits<std::int32_t>::max();

std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }

// Where the frame's part of the picture lies in the file. Every value is
// computed in 64 bits from fields of at most 32 bits, so none can overflow.
struct RowLayout {
  std::int64_t dataOffset = 0;   // 0 .. 2^32 - 1
  std::int64_t rowCount = 0;     // |height|, 0 .. 2^31 - 1
  bool topRowFirst = false;      // a negative height
  std::int64_t stride = 0;       // bytes per file row, 0 .. 3 x 2^31
  std::int64_t startColumn = 0;  // first picture column shown, 0 .. 2^30
  std::int64_t startRow = 0;     // first picture row shown, counted from the top
  std::int64_t usedWidth = 0;    // columns read per row, 0 .. 105
  std::int64_t bytesPerPixel = 0;
};

RowLayout MakeLayout(std::uint32_t dataOffset, std::int32_t width, std::int32_t height,
                     int bytesPerPixel) {
  RowLayout layout;
  layout.dataOffset = dataOffset;
  layout.rowCount = std::abs(static_cast<std::int64_t>(height));
  layout.topRowFirst = height < 0;
  layout.bytesPerPixel = bytesPerPixel;
  layout.stride = (static_cast<std::int64_t>(width) * bytesPerPixel + 3) / 4 * 4;
  // Larger than the frame: the centre part, the odd column or row going to
  // the right or bottom.
  if (width > kFrameWidth) {
    layout.usedWidth = kFrameWidth;
    layout.startColumn = (static_cast<std::int64_t>(width) - kFrameWidth) / 2;
  } else {
    layout.usedWidth = width;
  }
  if (layout.rowCount > kFrameHeight) layout.startRow = (layout.rowCount - kFrameHeight) / 2;
  return layout;
}

// The file position of the shown part of a picture row (counted from the
// top), or nothing when it lies beyond the reach of Seek. The distance that
// is left is tracked by subtraction and the row count is compared after a
// division, so no sum or product can pass 64 bits.
std::optional<std::int32_t> RowPosition(const RowLayout& layout, std::int64_t pictureRow) {
  const std::int64_t fileRow = layout.topRowFirst ? pictureRow : layout.rowCount - 1 - pictureRow;
  std::int64_t left = kFarthestPosition - layout.dataOffset;
  left -= layout.startColumn * layout.bytesPerPixel;
  if (left < 0) return std::nullopt;
  if (layout.stride != 0 && fileRow > left / layout.stride) return std::nullopt;
  return static_cast<std::int32_t>(layout.dataOffset + layout.startColumn * layout.bytesPerPixel +
                                   fileRow * layout.stride);
}

// One Seek and one ReadExact per frame row that the picture covers; rows
// beyond the picture or beyond reach stay black. `store` turns the row's
// bytes into frame pixels.
template <typename StoreRow>
void ReadRows(Stream& input, const RowLayout& layout, StoreRow store) {
  std::array<std::uint8_t, kFrameRowBytes> row{};
  const auto rowBytes = static_cast<std::uint16_t>(layout.usedWidth * layout.bytesPerPixel);
  for (int i = 0; i < kFrameHeight; ++i) {
    const std::int64_t pictureRow = layout.startRow + i;
    if (pictureRow >= layout.rowCount) continue;
    const std::optional<std::int32_t> position = RowPosition(layout, pictureRow);
    if (!position) continue;
    input.Seek(*position);
    input.ReadExact(row.data(), rowBytes);
    store(i, row);
  }
}

void ReadRows24(Stream& input, const RowLayout& layout, PixelFrame& frame) {
  ReadRows(input, layout, [&](int i, const std::array<std::uint8_t, kFrameRowBytes>& row) {
    std::uint8_t* out = frame.data() + static_cast<std::size_t>(i) * kFrameRowBytes;
    for (std::int64_t j = 0; j < layout.usedWidth; ++j) {
      const std::uint8_t* bgr = row.data() + j * 3;
      out[j * 3 + 0] = static_cast<std::uint8_t>(bgr[2] >> 2);
      out[j * 3 + 1] = static_cast<std::uint8_t>(bgr[1] >> 2);
      out[j * 3 + 2] = static_cast<std::uint8_t>(bgr[0] >> 2);
    }
  });
}

void ReadRows8(Stream& input, const RowLayout& layout, std::uint32_t infoHeaderSize,
               PixelFrame& frame) {
  // The table follows the info header, whose size grew from 40 bytes to
  // 108 and 124 in later versions of the format. One beyond the reach of
  // Seek stays black, and so does the whole picture.
  std::array<std::uint8_t, kColourTableBytes> table{};
  const std::int64_t tablePosition = kInfoHeaderOffset + infoHeaderSize;
  if (tablePosition <= kFarthestPosition) {
    input.Seek(static_cast<std::int32_t>(tablePosition));
    input.ReadExact(table.data(), kColourTableBytes);
  }
  std::array<Rgb, 256> colours{};
  for (std::size_t k = 0; k < colours.size(); ++k) {
    colours[k] = Rgb{static_cast<std::uint8_t>(table[k * 4 + 2] >> 2),
                     static_cast<std::uint8_t>(table[k * 4 + 1] >> 2),
                     static_cast<std::uint8_t>(table[k * 4 + 0] >> 2)};
  }
  ReadRows(input, layout, [&](int i, const std::array<std::uint8_t, kFrameRowBytes>& row) {
    std::uint8_t* out = frame.data() + static_cast<std::size_t>(i) * kFrameRowBytes;
    for (std::int64_t j = 0; j < layout.usedWidth; ++j) {
      const Rgb& c = colours[row[static_cast<std::size_t>(j)]];
      out[j * 3 + 0] = c.red;
      out[j * 3 + 1] = c.green;
      out[j * 3 + 2] = c.blue;
    }
  });
}

void ReportSkipped(MessageLine& messages, std::string_view fileName, std::string_view why) {
  messages.Message(
      ShortText("  . `" + std::string(fileName) + "' " + std::string(why) + " -- skipped"));
}

}  // namespace

bool LoadBmp(Stream& input, std::string_view fileName, PixelFrame& frame, MessageLine& messages) {
  std::array<std::uint8_t, kHeaderSize> header{};
  const std::uint16_t count = input.Read(header.data(), kHeaderSize);

  const std::uint32_t dataOffset = LoadU32(&header[10]);
  const std::uint32_t infoHeaderSize = LoadU32(&header[14]);
  const std::int32_t width = LoadI32(&header[18]);
  const std::int32_t height = LoadI32(&header[22]);
  const std::uint32_t bitsPerPixel = LoadU16(&header[28]);
  const std::uint32_t compression = LoadU32(&header[30]);

  // An info header below 40 bytes is the old 12-byte kind, whose fields lie
  // elsewhere; a negative width has no meaning; the most negative height
  // has no positive counterpart for its top-down row count.
  if (count != kHeaderSize || header[0] != 'B' || header[1] != 'M' || compression != 0 ||
      infoHeaderSize < kSmallestInfoHeader || width < 0 ||
      height == std::numeric_limits<std::int32_t>::min()) {
    ReportSkipped(messages, fileName, "is not a BMP file");
    return false;
  }

  frame.fill(0);
  if (bitsPerPixel != 8 && bitsPerPixel != 24) {
    ReportSkipped(messages, fileName, "has an unsupported bit depth");
    return false;
  }
  const RowLayout layout = MakeLayout(dataOffset, width, height, bitsPerPixel == 24 ? 3 : 1);
  if (bitsPerPixel == 24) {
    ReadRows24(input, layout, frame);
  } else {
    ReadRows8(input, layout, infoHeaderSize, frame);
  }
  return true;
}

}  // namespace pictorix
