// The x86-64 paths of pixel_rows.cpp: SSE2, which every such processor
// has, and AVX2. Built on x86-64 only.
#include "picture/input/pixel_rows_x86.h"

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace pictorix::x86 {
namespace {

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

}  // namespace

void ConvertBgrRowSse2(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                       std::uint8_t* reduced) {
  static_assert(sse2::kWidth == kSse2Width);
  if (reduced != nullptr) {
    sse2::ConvertBgrGroups<true>(bgr, pixels, values, reduced);
  } else {
    sse2::ConvertBgrGroups<false>(bgr, pixels, values, reduced);
  }
}

__attribute__((target("avx2"))) void ConvertBgrRowAvx2(const std::uint8_t* bgr, std::size_t pixels,
                                                       std::uint8_t* values,
                                                       std::uint8_t* reduced) {
  static_assert(avx2::kWidth == kAvx2Width);
  if (reduced != nullptr) {
    avx2::ConvertBgrGroups<true>(bgr, pixels, values, reduced);
  } else {
    avx2::ConvertBgrGroups<false>(bgr, pixels, values, reduced);
  }
}

void ReduceBytesSse2(const std::uint8_t* values, std::size_t bytes, std::uint8_t* reduced) {
  sse2::ReduceBytes(values, bytes, reduced);
}

__attribute__((target("avx2"))) void ReduceBytesAvx2(const std::uint8_t* values, std::size_t bytes,
                                                     std::uint8_t* reduced) {
  avx2::ReduceBytes(values, bytes, reduced);
}

__attribute__((target("avx2"))) void ConvertIndexedRowAvx2(const std::uint8_t* indices,
                                                           std::size_t pixels,
                                                           const PackedColours& colours,
                                                           std::uint8_t* values,
                                                           std::uint8_t* reduced) {
  static_assert(avx2::kIndexStep == kAvx2IndexStep);
  if (reduced != nullptr) {
    avx2::ConvertIndexedSteps<true>(indices, pixels, colours, values, reduced);
  } else {
    avx2::ConvertIndexedSteps<false>(indices, pixels, colours, values, reduced);
  }
}

}  // namespace pictorix::x86
