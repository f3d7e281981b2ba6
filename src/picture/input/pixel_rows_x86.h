// The x86-64 paths of the pixel rows (pixel_rows_x86.cpp), which
// pixel_rows.cpp hands a row when its path and the row's width allow: the
// same bytes as the plain code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/input/pixel_rows.h"

namespace pictorix::x86 {

// The vectors' widths in bytes. The steps take rows of at least that many
// pixels (24-bit rows) or bytes (the reduction), and AVX2's gather rows of
// at least 8 indices.
inline constexpr std::size_t kSse2Width = 16;
inline constexpr std::size_t kAvx2Width = 32;
inline constexpr std::size_t kAvx2IndexStep = 8;

// As ConvertBgrRow, for rows of at least one step of pixels.
void ConvertBgrRowSse2(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                       std::uint8_t* reduced);
void ConvertBgrRowAvx2(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                       std::uint8_t* reduced);
// Each byte shifted right by 2, for at least one step of bytes.
void ReduceBytesSse2(const std::uint8_t* values, std::size_t bytes, std::uint8_t* reduced);
void ReduceBytesAvx2(const std::uint8_t* values, std::size_t bytes, std::uint8_t* reduced);
// As ConvertIndexedRow, for rows of at least kAvx2IndexStep indices.
void ConvertIndexedRowAvx2(const std::uint8_t* indices, std::size_t pixels,
                           const PackedColours& colours, std::uint8_t* values,
                           std::uint8_t* reduced);

}  // namespace pictorix::x86
