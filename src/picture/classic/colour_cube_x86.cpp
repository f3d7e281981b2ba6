// The x86-64 forms of the colour cube's clearing and counting
// (colour_cube_x86.h). Built on x86-64 only.
#include "picture/classic/colour_cube_x86.h"

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace pictorix::x86 {

// The cells are cleared by plain vector stores rather than by std::fill_n,
// for the instruction counter of bench/instructions_per_picture.sh alone:
// the library fills the cube's 64 KB with a string instruction (rep stos),
// which the counter charges as a step per byte, 65,536 per picture, where
// these stores take some 5,000. This is the one place that shapes code for
// the counter. The empty asm hides where the pointer goes, so that the
// compiler cannot turn the loop back into a call of the library's fill.
void ClearCellsSse2(std::int16_t* cells) {
  std::int16_t* const end = cells + ColourCube::kCellCount;
  constexpr int kStoresPerStep = 8;
  while (cells != end) {
    for (int store = 0; store < kStoresPerStep; ++store) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells) + store, _mm_setzero_si128());
    }
    cells += 8 * kStoresPerStep;
    asm("" : "+r"(cells));
  }
}

#define KERNEL __attribute__((target("avx2")))

KERNEL void ClearCellsAvx2(std::int16_t* cells) {
  std::int16_t* const end = cells + ColourCube::kCellCount;
  constexpr int kStoresPerStep = 8;
  while (cells != end) {
    for (int store = 0; store < kStoresPerStep; ++store) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells) + store, _mm256_setzero_si256());
    }
    cells += 16 * kStoresPerStep;
    asm("" : "+r"(cells));
  }
}

// The cell numbers of eight pixels at once, then their counts one by one;
// gives the number of pixels counted (all but the last few).
KERNEL int CountAvx2(const PixelFrame6& frame, std::int16_t* cells) {
  // Four pixels of three bytes in each half of a vector, spread to one
  // pixel in each 32-bit lane: red, green, blue and a zero byte.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i fiveBits = _mm256_set1_epi8(0x1F);
  // Bytes 32, 1, 1, 0: red index * 32 + green index, and the blue index.
  const __m256i redGreenAndBlue = _mm256_set1_epi32(0x00010120);
  // 16-bit parts 32, 1: (red index * 32 + green index) * 32 + blue index.
  const __m256i cellNumber = _mm256_set1_epi32(0x00010020);
  alignas(32) std::array<std::uint32_t, 8> numbers;
  int pixel = 0;
  // The second half's load reaches 28 bytes past the step's first pixel.
  for (; 3 * pixel + 28 <= static_cast<int>(kFrameBytes); pixel += 8) {
    const std::uint8_t* const at = frame.data() + 3 * pixel;
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
    // Channel values of at most 63, halved: the shift pulls no bit of the
    // next byte into the five kept.
    const __m256i indices =
        _mm256_and_si256(_mm256_srli_epi16(_mm256_shuffle_epi8(bytes, spread), 1), fiveBits);
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(numbers.data()),
        _mm256_madd_epi16(_mm256_maddubs_epi16(indices, redGreenAndBlue), cellNumber));
    for (const std::uint32_t number : numbers) ++cells[number];
  }
  return pixel;
}
#undef KERNEL

}  // namespace pictorix::x86
