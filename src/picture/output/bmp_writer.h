// Writes Windows bitmaps (BMP) into bytes: 8 bits per pixel with a colour
// table, or 24 bits per pixel.
//
//   offset 0    file header, 14 bytes: "BM", u32 file size, u32 reserved 0,
//                                      u32 offset of the pixel data
//   offset 14   info header, 40 bytes: u32 40, i32 width, i32 height,
//                                      u16 planes 1, u16 bits per pixel,
//                                      u32 compression 0, u32 image size,
//                                      i32 x and y resolution (2835 = 72 dpi),
//                                      u32 colours used, u32 important 0
//   offset 54   8 bits only: the colour table, 4 bytes per entry
//                                      (blue, green, red, 0)
//   then        the rows, bottom row first; each row padded with zeros to a
//               multiple of 4 bytes
//
// All numbers little-endian. Pixels are given top row first, as the
// conversion holds them; the writer turns the rows over.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pictorix {

// One colour with 8-bit channels, as BMP files hold them.
struct BmpColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const BmpColour&, const BmpColour&) = default;
};

inline constexpr std::uint32_t kBmpHeaderSize = 54;

// Bytes of one stored row of 8 or 24 bits per pixel: whole 4-byte units.
std::uint64_t BmpStride(std::uint32_t width, std::uint16_t bitsPerPixel);

// `indices` holds width x height palette indices, top row first. The colour
// table has as many entries as `palette` (at most 256), and the header's
// colours-used field says so. Indices beyond the table are written as they
// are. Throws std::invalid_argument when the sizes do not fit together or
// the file would exceed 4 GB.
std::string WriteBmp8(std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> indices, std::span<const BmpColour> palette);

// `rgb` holds width x height pixels of red, green, blue, top row first.
std::string WriteBmp24(std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgb);

}  // namespace pictorix
