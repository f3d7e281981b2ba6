#include "picture/classic/colour_cube.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pictorix {
namespace {

constexpr int kFramePixels = kFrameWidth * kFrameHeight;

// The cell number of a pixel from two lookups: one by its red and green
// bytes read together as one 16-bit number (red + 256 * green, 0..16,191;
// the bytes of any PixelFrame6 value 0..63 stay below 64), one by its blue.
constexpr std::size_t kRedGreenPairs = 64 * 256;
constexpr std::array<std::uint16_t, kRedGreenPairs> MakeRedGreenParts() {
  std::array<std::uint16_t, kRedGreenPairs> parts{};
  for (int green = 0; green < 64; ++green) {
    for (int red = 0; red < 64; ++red) {
      parts[static_cast<std::size_t>(red + 256 * green)] =
          static_cast<std::uint16_t>(ColourCube::Index(red >> 1, green >> 1, 0));
    }
  }
  return parts;
}
constexpr auto kRedGreenPart = MakeRedGreenParts();
constexpr std::array<std::uint32_t, 64> MakeBlueParts() {
  std::array<std::uint32_t, 64> parts{};
  for (int blue = 0; blue < 64; ++blue) {
    parts[static_cast<std::size_t>(blue)] =
        static_cast<std::uint32_t>(ColourCube::Index(0, 0, blue >> 1));
  }
  return parts;
}
constexpr auto kBluePart = MakeBlueParts();

}  // namespace

ColourCube::ColourCube() : cells_(std::make_unique<std::int16_t[]>(kCellCount)) {}

void ColourCube::Clear() {
#if defined(__x86_64__)
  // Plain vector stores: the library fills 64 KB with a string instruction,
  // which the instruction counts of the benchmarks see as a step per byte.
  // The empty asm hides where the pointer goes, so that the compiler
  // cannot turn the loop back into a call of the library's fill.
  std::int16_t* cells = cells_.get();
  std::int16_t* const end = cells + ColourCube::kCellCount;
  constexpr int kStoresPerStep = 8;
  while (cells != end) {
    for (int store = 0; store < kStoresPerStep; ++store) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells) + store, _mm_setzero_si128());
    }
    cells += 8 * kStoresPerStep;
    asm("" : "+r"(cells));
  }
#else
  std::fill_n(cells_.get(), kCellCount, std::int16_t{0});
#endif
}

namespace {

// Counts the pixels from `first` on by the tables.
void CountByTables(const PixelFrame6& frame, int first, std::int16_t* cells) {
  const std::uint8_t* pixel = frame.data() + 3 * first;
#pragma GCC unroll 5
  for (int i = first; i < kFramePixels; ++i, pixel += 3) {
    // Written byte by byte, read by the compiler as one 16-bit load.
    const unsigned redGreen = pixel[0] | static_cast<unsigned>(pixel[1]) << 8;
    ++cells[kRedGreenPart[redGreen] + kBluePart[pixel[2]]];
  }
}

#if defined(__x86_64__)
#define KERNEL __attribute__((target("avx2")))

KERNEL void ClearAvx2(std::int16_t* cells) {
  // As in ColourCube::Clear, with stores twice as wide.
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
#endif

}  // namespace

void CountColours(const PixelFrame6& frame, ColourCube& cube, KernelPath path) {
  // Through a plain pointer: the cube's cells are not the frame's bytes, so
  // no count has to wait for the store of the one before.
  std::int16_t* const cells = &cube.Cell(0, 0, 0);
#if defined(__x86_64__)
  if (path == KernelPath::Avx2) {
    ClearAvx2(cells);
    CountByTables(frame, CountAvx2(frame, cells), cells);
    return;
  }
#endif
  cube.Clear();
  CountByTables(frame, 0, cells);
}

}  // namespace pictorix
