/*
 * Turns rows of 24-bit or colour-table pixels into red, green, blue bytes and, on request, a
 * second row of those bytes shifted right by 2. The two public functions hand a row to a vector
 * kernel when the path and the row's width allow it, and otherwise run the loops here. Those loops
 * reduce a 24-bit row while converting it, but an indexed row only once its values are written.
 */
#include "picture/input/pixel_rows.h"

#include <array>
#include <cstring>

#include "picture/input/pixel_rows_x86.h"

namespace pictorix {
namespace {

// With kReduced false, `reduced` is never touched and may be null. Blue 255, green 128, red 7
// gives values 7, 128, 255 and reduced 1, 32, 63.
template <bool kReduced>
void ConvertBgrPixels(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                      std::uint8_t* reduced) {
  for (std::size_t j = 0; j < pixels; ++j) {
    const std::uint8_t* in = bgr + j * 3;
    std::uint8_t* out = values + j * 3;
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if constexpr (kReduced) {
      std::uint8_t* low = reduced + j * 3;
      low[0] = static_cast<std::uint8_t>(in[2] >> 2);
      low[1] = static_cast<std::uint8_t>(in[1] >> 2);
      low[2] = static_cast<std::uint8_t>(in[0] >> 2);
    }
  }
}

void ReduceBytesPlain(const std::uint8_t* values, std::size_t bytes, std::uint8_t* reduced) {
  for (std::size_t k = 0; k < bytes; ++k) reduced[k] = static_cast<std::uint8_t>(values[k] >> 2);
}

// The zero byte of each 4-byte store lands on the next pixel's red, which
// the next store writes; the last pixel is written with 3 bytes.
void ConvertIndexedPixels(const std::uint8_t* indices, std::size_t pixels,
                          const PackedColours& colours, std::uint8_t* values) {
  // The unsigned `pixels - 1` below would wrap around for an empty row.
  if (pixels == 0) return;
#pragma GCC unroll 4
  for (std::size_t j = 0; j + 1 < pixels; ++j) {
    std::memcpy(values + j * 3, colours[indices[j]].data(), 4);
  }
  // For 2 pixels the loop wrote bytes 0 to 3 and this writes 3 to 5, ending exactly with the row.
  std::memcpy(values + (pixels - 1) * 3, colours[indices[pixels - 1]].data(), 3);
}

// Widths are compared in bytes here, not pixels: 6 indexed pixels are 18 bytes, enough for SSE2.
void ReduceBytesOn(const std::uint8_t* values, std::size_t bytes, std::uint8_t* reduced,
                   KernelPath path) {
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2 && bytes >= x86::kAvx2Width) {
      return x86::ReduceBytesAvx2(values, bytes, reduced);
    }
    if (path != KernelPath::Portable && bytes >= x86::kSse2Width) {
      return x86::ReduceBytesSse2(values, bytes, reduced);
    }
  }
  ReduceBytesPlain(values, bytes, reduced);
}

}  // namespace

void ConvertBgrRow(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                   std::uint8_t* reduced, KernelPath path) {
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2 && pixels >= x86::kAvx2Width) {
      return x86::ConvertBgrRowAvx2(bgr, pixels, values, reduced);
    }
    if (path != KernelPath::Portable && pixels >= x86::kSse2Width) {
      return x86::ConvertBgrRowSse2(bgr, pixels, values, reduced);
    }
  }
  if (reduced != nullptr) {
    ConvertBgrPixels<true>(bgr, pixels, values, reduced);
  } else {
    ConvertBgrPixels<false>(bgr, pixels, values, reduced);
  }
}

void ConvertIndexedRow(const std::uint8_t* indices, std::size_t pixels,
                       const PackedColours& colours, std::uint8_t* values, std::uint8_t* reduced,
                       KernelPath path) {
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2 && pixels >= x86::kAvx2IndexStep) {
      return x86::ConvertIndexedRowAvx2(indices, pixels, colours, values, reduced);
    }
  }
  ConvertIndexedPixels(indices, pixels, colours, values);
  // Reads back the finished `values`, so it must follow the conversion.
  if (reduced != nullptr) ReduceBytesOn(values, pixels * 3, reduced, path);
}

}  // namespace pictorix
