// The encoder's x86-64 steps (picture_encoder_x86.h): SSE2, which every
// such processor has, and AVX2. Built on x86-64 only.
#include "picture/member/picture_encoder_x86.h"

#include <immintrin.h>

#include <climits>
#include <cstdint>

namespace pictorix::x86 {

using packing::PackingState;
using packing::PutRun;
using packing::PutTriples;
using packing::RunEndByBytes;

std::uint8_t ChooseEscapeByteSse2(const ByteHistogram& histogram) {
  // Eight counts a step: first the smallest count of 1..255, then the value
  // that has it. SSE2 compares 16-bit lanes as signed numbers only, so the
  // counts are taken with their top bit flipped, which keeps their order.
  const auto* lanes = reinterpret_cast<const __m128i*>(histogram.data());
  const __m128i flip = _mm_set1_epi16(INT16_MIN);
  // 0 is never a candidate: its lane holds the largest count instead.
  __m128i least = _mm_insert_epi16(_mm_xor_si128(_mm_loadu_si128(lanes), flip), INT16_MAX, 0);
  for (int k = 1; k < 32; ++k) {
    least = _mm_min_epi16(least, _mm_xor_si128(_mm_loadu_si128(lanes + k), flip));
  }
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
  least = _mm_min_epi16(least, _mm_shufflelo_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)));
  const auto fewest = static_cast<std::uint16_t>(_mm_cvtsi128_si32(least) ^ 0x8000);
  // 255 wins among equals, otherwise the lowest.
  if (histogram[255] == fewest) return 255;
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(fewest));
  for (int k = 0; k < 32; ++k) {
    auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(lanes + k), wanted)));
    if (k == 0) found &= ~3U;  // value 0
    if (found != 0) return static_cast<std::uint8_t>(k * 8 + __builtin_ctz(found) / 2);
  }
  return 255;  // not reached: some value of 1..255 has the smallest count
}

namespace {

// The number of the lowest set bit of bits other than 0.
inline unsigned LowestBit(std::uint32_t bits) { return static_cast<unsigned>(__builtin_ctz(bits)); }
inline unsigned LowestBit(std::uint64_t bits) {
  return static_cast<unsigned>(__builtin_ctzll(bits));
}

namespace sse2 {

#define KERNEL
using Step = __m128i;
using Bits = std::uint32_t;
constexpr unsigned kStepBytes = 16;
inline Step StepLoad(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StepStore(std::uint8_t* p, Step a) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
}
inline Step StepFill(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline Step StepEqual(Step a, Step b) { return _mm_cmpeq_epi8(a, b); }
inline Step StepAnd(Step a, Step b) { return _mm_and_si128(a, b); }
inline Step StepOr(Step a, Step b) { return _mm_or_si128(a, b); }
inline Bits StepBits(Step a) { return static_cast<Bits>(_mm_movemask_epi8(a)); }
#include "picture/member/picture_encoder_body.inc"
#undef KERNEL

}  // namespace sse2

namespace avx2 {

#define KERNEL __attribute__((target("avx2")))
using Step = __m256i;
using Bits = std::uint64_t;
constexpr unsigned kStepBytes = 32;
KERNEL inline Step StepLoad(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KERNEL inline void StepStore(std::uint8_t* p, Step a) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a);
}
KERNEL inline Step StepFill(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
KERNEL inline Step StepEqual(Step a, Step b) { return _mm256_cmpeq_epi8(a, b); }
KERNEL inline Step StepAnd(Step a, Step b) { return _mm256_and_si256(a, b); }
KERNEL inline Step StepOr(Step a, Step b) { return _mm256_or_si256(a, b); }
KERNEL inline Bits StepBits(Step a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
#include "picture/member/picture_encoder_body.inc"
#undef KERNEL

}  // namespace avx2

}  // namespace

std::size_t RunEndSse2(const std::uint8_t* in, std::size_t j, std::size_t size) {
  return sse2::RunEnd(in, j, size);
}

__attribute__((target("avx2"))) std::size_t RunEndAvx2(const std::uint8_t* in, std::size_t j,
                                                       std::size_t size) {
  return avx2::RunEnd(in, j, size);
}

std::size_t PackInStepsSse2(const std::uint8_t* in, std::size_t i, std::size_t size,
                            PackingState& state) {
  return state.escapeOccurs ? sse2::PackInSteps<true>(in, i, size, state)
                            : sse2::PackInSteps<false>(in, i, size, state);
}

__attribute__((target("avx2"))) std::size_t PackInStepsAvx2(const std::uint8_t* in, std::size_t i,
                                                            std::size_t size, PackingState& state) {
  return state.escapeOccurs ? avx2::PackInSteps<true>(in, i, size, state)
                            : avx2::PackInSteps<false>(in, i, size, state);
}

}  // namespace pictorix::x86
