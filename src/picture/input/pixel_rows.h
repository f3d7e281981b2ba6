// The two BMP row kinds that nearly every picture has, 24-bit and 8-bit,
// turned into frame rows: the picture's 8-bit values and, in the same pass,
// their 6-bit reduction that the classic conversion works on, so that the
// frame is neither read back nor copied to reduce it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "picture/kernel_path.h"

namespace pictorix {

// `pixels` pixels of a 24-bit row (blue, green, red each) into frame
// pixels (red, green, blue): the values into `values` and, unless it is
// null, each shifted right by 2 into `reduced`. Nothing outside the
// 3 x `pixels` bytes of each is read or written. Every path gives the same
// bytes; a row narrower than a vector step (16 pixels for SSE2, 32 for
// AVX2) takes the next slower path.
void ConvertBgrRow(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                   std::uint8_t* reduced, KernelPath path);

// A colour table as whole frame pixels: red, green, blue and a zero byte,
// so that a pixel is written with one 4-byte store.
using PackedColours = std::array<std::array<std::uint8_t, 4>, 256>;

// `pixels` colour-table indices into frame pixels: each one's entry of
// `colours` into `values` and, unless it is null, shifted right by 2 into
// `reduced`. Nothing outside the `pixels` indices is read, nothing beyond
// the 3 x `pixels` bytes written. Every path gives the same bytes.
void ConvertIndexedRow(const std::uint8_t* indices, std::size_t pixels,
                       const PackedColours& colours, std::uint8_t* values, std::uint8_t* reduced,
                       KernelPath path);

}  // namespace pictorix
