#include "picture/pixel_rows.h"

#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#define PICTORIX_X86_ROWS 1
#endif

namespace pictorix {
namespace {

template <bool kReduced>
void ConvertBgrPixels(const std::uint8_t* bgr, std::size_t first, std::size_t end,
                      std::uint8_t* values, std::uint8_t* reduced) {
  for (std::size_t j = first; j < end; ++j) {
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

#if PICTORIX_X86_ROWS
namespace sse2 {

// SSE2 has no byte shuffle, so each output byte is picked from one of three
// loads of the row: red from two bytes on, green in place, blue from two
// bytes back. 16 is 1 more than a multiple of 3, so which byte is which
// channel repeats every three vectors: one group is 48 bytes, 16 pixels.
constexpr std::size_t kGroupBytes = 48;

// [vector of the group][source: two on, in place, two back][byte]
using GroupMasks = std::array<std::array<std::array<std::uint8_t, 16>, 3>, 3>;
constexpr GroupMasks MakeGroupMasks() {
  GroupMasks masks{};
  for (std::size_t v = 0; v < 3; ++v) {
    for (std::size_t i = 0; i < 16; ++i) {
      const std::size_t channel = (16 * v + i) % 3;  // 0 red, 1 green, 2 blue
      masks[v][channel][i] = 0xFF;
    }
  }
  return masks;
}
alignas(16) constexpr GroupMasks kGroupMasks = MakeGroupMasks();

__m128i LoadBytes(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void StoreBytes(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <bool kReduced>
void ConvertBgrRow(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                   std::uint8_t* reduced) {
  const std::size_t bytes = pixels * 3;
  // A group at byte k reads bytes k - 2 .. k + 49: the first starts at
  // pixel 1, and the row must hold at least one group behind it.
  constexpr std::size_t kFirst = 3;
  if (bytes < kFirst + kGroupBytes + 2) {
    ConvertBgrPixels<kReduced>(bgr, 0, pixels, values, reduced);
    return;
  }
  __m128i masks[3][3];
  for (std::size_t v = 0; v < 3; ++v) {
    for (std::size_t s = 0; s < 3; ++s) {
      masks[v][s] = _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupMasks[v][s].data()));
    }
  }
  const __m128i sixBits = _mm_set1_epi8(0x3F);
  const auto group = [&](std::size_t k) {
    for (std::size_t v = 0; v < 3; ++v) {
      const std::uint8_t* in = bgr + k + 16 * v;
      const __m128i rgb = _mm_or_si128(_mm_or_si128(_mm_and_si128(LoadBytes(in + 2), masks[v][0]),
                                                    _mm_and_si128(LoadBytes(in), masks[v][1])),
                                       _mm_and_si128(LoadBytes(in - 2), masks[v][2]));
      StoreBytes(values + k + 16 * v, rgb);
      if constexpr (kReduced) {
        StoreBytes(reduced + k + 16 * v, _mm_and_si128(_mm_srli_epi16(rgb, 2), sixBits));
      }
    }
  };
  ConvertBgrPixels<kReduced>(bgr, 0, 1, values, reduced);
  std::size_t k = kFirst;
  for (; k + kGroupBytes + 2 <= bytes; k += kGroupBytes) group(k);
  // The rest is covered by one more group that starts on a pixel and ends
  // as late as it may, overlapping the last one; the pixel or two after it
  // go the plain way.
  const std::size_t last = (bytes - kGroupBytes - 2) / 3 * 3;
  if (last + kGroupBytes > k) group(last);
  ConvertBgrPixels<kReduced>(bgr, (last + kGroupBytes) / 3, pixels, values, reduced);
}

}  // namespace sse2
#endif  // PICTORIX_X86_ROWS

template <bool kReduced>
void ConvertBgrRowOn(const std::uint8_t* bgr, std::size_t pixels, std::uint8_t* values,
                     std::uint8_t* reduced, KernelPath path) {
#if PICTORIX_X86_ROWS
  if (path != KernelPath::Portable) {
    sse2::ConvertBgrRow<kReduced>(bgr, pixels, values, reduced);
    return;
  }
#endif
  static_cast<void>(path);
  ConvertBgrPixels<kReduced>(bgr, 0, pixels, values, reduced);
}

template <bool kReduced>
void ConvertIndexedPixels(const std::uint8_t* indices, std::size_t pixels,
                          const PackedColours& values, std::uint8_t* valuesOut,
                          const PackedColours* reduced, std::uint8_t* reducedOut) {
  if (pixels == 0) return;
  // The zero byte of each 4-byte store lands on the next pixel's red, which
  // the next store writes; the last pixel is written with 3 bytes.
  for (std::size_t j = 0; j + 1 < pixels; ++j) {
    std::memcpy(valuesOut + j * 3, values[indices[j]].data(), 4);
    if constexpr (kReduced) std::memcpy(reducedOut + j * 3, (*reduced)[indices[j]].data(), 4);
  }
  const std::size_t j = pixels - 1;
  std::memcpy(valuesOut + j * 3, values[indices[j]].data(), 3);
  if constexpr (kReduced) std::memcpy(reducedOut + j * 3, (*reduced)[indices[j]].data(), 3);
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

void ConvertIndexedRow(const std::uint8_t* indices, std::size_t pixels, const PackedColours& values,
                       std::uint8_t* valuesOut, const PackedColours* reduced,
                       std::uint8_t* reducedOut) {
  if (reduced != nullptr) {
    ConvertIndexedPixels<true>(indices, pixels, values, valuesOut, reduced, reducedOut);
  } else {
    ConvertIndexedPixels<false>(indices, pixels, values, valuesOut, reduced, reducedOut);
  }
}

}  // namespace pictorix
