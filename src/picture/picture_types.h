// The conversion's working pictures and palettes. Inside the classic
// conversion every colour channel is a 6-bit value 0..63.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pictorix {

inline constexpr int kFrameWidth = 105;
inline constexpr int kFrameHeight = 93;
inline constexpr std::size_t kFrameRowBytes = kFrameWidth * 3;                   // 315
inline constexpr std::size_t kFrameBytes = kFrameRowBytes * kFrameHeight;        // 29,295
inline constexpr std::size_t kPixels256Bytes = kFrameWidth * kFrameHeight;       // 9765
inline constexpr std::size_t kPixels16RowBytes = (kFrameWidth + 1) / 2;          // 53
inline constexpr std::size_t kPixels16Bytes = kPixels16RowBytes * kFrameHeight;  // 4929

// The classic conversion's frame: rows top to bottom, pixels left to
// right, each red, green, blue as 6-bit values 0..63.
using PixelFrame6 = std::array<std::uint8_t, kFrameBytes>;

// The same frame holding the picture's own 8-bit channel values, as the
// picture input decodes them; the classic conversion works on its 6-bit
// reduction, a finer one may use these values. A type of its own, so that
// an 8-bit frame is never handed where 6-bit values are expected.
struct PixelFrame8 {
  std::array<std::uint8_t, kFrameBytes> bytes{};
};

// Every channel of `source` reduced to 6 bits (its top six), the one step
// between the decoded picture and the classic conversion.
inline void ReduceToSixBits(const PixelFrame8& source, PixelFrame6& frame) {
  // Whole runs of 16 bytes first, which the compiler turns into vector
  // steps; the frame's size is no multiple of 16.
  constexpr std::size_t kRun = 16;
  std::size_t i = 0;
  for (; i + kRun <= kFrameBytes; i += kRun) {
    for (std::size_t k = i; k < i + kRun; ++k) {
      frame[k] = static_cast<std::uint8_t>(source.bytes[k] >> 2);
    }
  }
  for (; i < kFrameBytes; ++i) frame[i] = static_cast<std::uint8_t>(source.bytes[i] >> 2);
}

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// 256 entries; the first 16 are at the same time the 16-colour palette.
using Palette256 = std::array<Rgb, 256>;

// One palette index per pixel, rows top to bottom.
using Pixels256 = std::array<std::uint8_t, kPixels256Bytes>;
// Two indices per byte: even column in the low 4 bits, odd in the high 4.
using Pixels16 = std::array<std::uint8_t, kPixels16Bytes>;

// The 16-colour index of column `x` of a packed row.
inline std::uint8_t Index16At(const std::uint8_t* row, int x) {
  const std::uint8_t pair = row[x / 2];
  return static_cast<std::uint8_t>(x % 2 == 0 ? pair & 0x0F : pair >> 4);
}

// Puts `index` (0..15) into column `x` of a packed row whose columns are
// put from the left: an even column begins its byte, an odd one completes
// it.
inline void PutIndex16(std::uint8_t* row, int x, int index) {
  std::uint8_t& pair = row[x / 2];
  pair = static_cast<std::uint8_t>(x % 2 == 0 ? index : pair | index << 4);
}

}  // namespace pictorix
