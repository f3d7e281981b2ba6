// The conversion's working pictures and palettes. Inside the conversion
// every colour channel is a 6-bit value 0..63.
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

// Rows top to bottom, pixels left to right, each red, green, blue.
using PixelFrame = std::array<std::uint8_t, kFrameBytes>;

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

}  // namespace pictorix
