#include "picture/input/pixel_rows.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define PICTORIX_X86_ROWS 1
#endif

namespace pictorix {
namespace {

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
  if (pixels == 0) return;
#pragma GCC unroll 4
  for (std::size_t j = 0; j + 1 < pixels; ++j) {
    std::memcpy(values + j * 3, colours[indices[j]].data(), 4);
  }
  std::memcpy(values + (pixels - 1) * 3, colours[indices[pixels - 1]].data(), 3);
}

#if PICTORIX_X86_ROWS
// [vector of a group][source: two on, in place, two back][byte]: the byte
// masks of the vector steps (pixel_rows_body.inc) for vectors of kWidth
// bytes; channel 0 is red, taken from two bytes on, and so on.
template <std::size_t kWidth>
constexpr auto MakeGroupMasks() {
  std::array<std::array<std::array<std::uint8_t, kWidth>, 3>, 3> masks{};
  for (std::size_t v = 0; v < 3; ++v) {
    for (std::size_t i = 0; i < kWidth; ++i) masks[v][(kWidth * v + i) % 3][i] = 0xFF;
  }
  return masks;
}

namespace sse2 {

#define KERNEL
using Bytes = __m128i;
constexpr std::size_t kWidth = 16;
inline Bytes Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const Bytes*>(p));
}
inline void Store(std::uint8_t* p, Bytes v) { _mm_storeu_si128(reinterpret_cast<Bytes*>(p), v); }
inline Bytes And(Bytes a, Bytes b) { return _mm_and_si128(a, b); }
inline Bytes Or(Bytes a, Bytes b) { return _mm_or_si128(a, b); }
inline Bytes SixBits(Bytes v) { return _mm_and_si128(_mm_srli_epi16(v, 2), _mm_set1_epi8(0x3F)); }
inline Bytes FromTwoBack(Bytes v) { return _mm_slli_si128(v, 2); }
inline Bytes FromTwoOn(Bytes v) { return _mm_srli_si128(v, 2); }

#include "picture/input/pixel_rows_body.inc"

#undef KERNEL

}  // namespace sse2

namespace avx2 {

#define KERNEL __attribute__((target("avx2")))
using Bytes = __m256i;
constexpr std::size_t kWidth = 32;
KERNEL inline Bytes Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const Bytes*>(p));
}
KERNEL inline void Store(std::uint8_t* p, Bytes v) {
  _mm256_storeu_si256(reinterpret_cast<Bytes*>(p), v);
}
KERNEL inline Bytes And(Bytes a, Bytes b) { return _mm256_and_si256(a, b); }
KERNEL inline Bytes Or(Bytes a, Bytes b) { return _mm256_or_si256(a, b); }
KERNEL inline Bytes SixBits(Bytes v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 2), _mm256_set1_epi8(0x3F));
}
// AVX2 shifts bytes only within each 16-byte half: the bytes that cross
// the middle come from the other half, put beside it by a permute.
KERNEL inline Bytes FromTwoBack(Bytes v) {
  return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);
}
KERNEL inline Bytes FromTwoOn(Bytes v) {
  return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 2);
}

#include "picture/input/pixel_rows_body.inc"

// Eight colour-table indices from pixel `j` on as frame pixels: the entries
// gathered as 4-byte words, the three colour bytes of each packed together
// within each half of the vector, then the halves put side by side: 24
// bytes. A whole store writes 8 bytes more, which the next step writes
// again; an exact one writes the 24 only.
constexpr std::size_t kIndexStep = 8;

template <bool kExact>
KERNEL inline void StorePixels(std::uint8_t* p, Bytes v) {
  if constexpr (kExact) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
  } else {
    Store(p, v);
  }
}

template <bool kReduced, bool kExact>
KERNEL inline void ConvertIndexedStep(const std::uint8_t* indices, std::size_t j, const int* table,
                                      std::uint8_t* values, std::uint8_t* reduced) {
  const Bytes at =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + j)));
  const Bytes words = _mm256_i32gather_epi32(table, at, 4);
  const Bytes squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const Bytes rgb = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, squeeze),
                                                _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  StorePixels<kExact>(values + j * 3, rgb);
  if constexpr (kReduced) StorePixels<kExact>(reduced + j * 3, SixBits(rgb));
}

// A row of 8 pixels or more. Whole stores only where at least 8 more
// bytes of the row follow; the last step ends with the row, overlapping
// the one before.
template <bool kReduced>
KERNEL void ConvertIndexedSteps(const std::uint8_t* indices, std::size_t pixels,
                                const PackedColours& colours, std::uint8_t* values,
                                std::uint8_t* reduced) {
  // The gather reads the packed entries as 32-bit words.
  const int* table = reinterpret_cast<const int*>(colours.data());
  std::size_t j = 0;
  for (; (j + kIndexStep) * 3 + 8 <= pixels * 3; j += kIndexStep) {
    ConvertIndexedStep<kReduced, false>(indices, j, table, values, reduced);
  }
  if (j + kIndexStep < pixels) {
    ConvertIndexedStep<kReduced, true>(indices, j, table, values, reduced);
  }
  ConvertIndexedStep<kReduced, true>(indices, pixels - kIndexStep, table, values, reduced);
}

#undef KERNEL

}  // namespace avx2
#endif  // PICTORIX_X86_ROWS

template <bool kReduced>
void ConvertBgrRowOn(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                     std::uint8_t* reduced, KernelPath path) {
#if PICTORIX_X86_ROWS
  if (path == KernelPath::Avx2 && pixels >= avx2::kWidth) {
    avx2::ConvertBgrGroups<kReduced>(bgr, pixels, values, reduced);
    return;
  }
  if (path != KernelPath::Portable && pixels >= sse2::kWidth) {
    sse2::ConvertBgrGroups<kReduced>(bgr, pixels, values, reduced);
    return;
  }
#endif
  static_cast<void>(path);
  ConvertBgrPixels<kReduced>(bgr, pixels, values, reduced);
}

void ReduceBytesOn(const std::uint8_t* values, std::size_t bytes, std::uint8_t* reduced,
                   KernelPath path) {
#if PICTORIX_X86_ROWS
  if (path == KernelPath::Avx2 && bytes >= avx2::kWidth) {
    avx2::ReduceBytes(values, bytes, reduced);
    return;
  }
  if (path != KernelPath::Portable && bytes >= sse2::kWidth) {
    sse2::ReduceBytes(values, bytes, reduced);
    return;
  }
#endif
  static_cast<void>(path);
  ReduceBytesPlain(values, bytes, reduced);
}

}  // namespace

void ConvertBgrRow(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                   std::uint8_t* reduced, KernelPath path) {
  if (reduced != nullptr) {
    ConvertBgrRowOn<true>(bgr, pixels, values, reduced, path);
  } else {
    ConvertBgrRowOn<false>(bgr, pixels, values, reduced, path);
  }
}

void ConvertIndexedRow(const std::uint8_t* indices, std::size_t pixels,
                       const PackedColours& colours, std::uint8_t* values, std::uint8_t* reduced,
                       KernelPath path) {
#if PICTORIX_X86_ROWS
  if (path == KernelPath::Avx2 && pixels >= avx2::kIndexStep) {
    if (reduced != nullptr) {
      avx2::ConvertIndexedSteps<true>(indices, pixels, colours, values, reduced);
    } else {
      avx2::ConvertIndexedSteps<false>(indices, pixels, colours, values, reduced);
    }
    return;
  }
#endif
  ConvertIndexedPixels(indices, pixels, colours, values);
  if (reduced != nullptr) ReduceBytesOn(values, pixels * 3, reduced, path);
}

}  // namespace pictorix
