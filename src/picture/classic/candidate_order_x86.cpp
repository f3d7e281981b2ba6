// The x86-64 forms of the survey of the cube (candidate_order_x86.h):
// SSE2, which every such processor has, and AVX2. Built on x86-64 only.
#include "picture/classic/candidate_order_x86.h"

#include <immintrin.h>

namespace pictorix::x86 {

using candidate_survey::kBandFloors;
using candidate_survey::kRowCells;
using candidate_survey::RecordRow;

#define KERNEL __attribute__((target("avx2")))

namespace {

// One bit per lane of four comparison results of eight lanes each:
// narrowed to a byte per lane, then a bit per byte.
RowMask RowBitsSse2(__m128i a, __m128i b, __m128i c, __m128i d) {
  const auto low = static_cast<RowMask>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
  const auto high = static_cast<RowMask>(_mm_movemask_epi8(_mm_packs_epi16(c, d)));
  return low | high << 16;
}

RowMask RowInBandSse2(const std::int16_t* row, int floor, int ceiling) {
  const __m128i belowFloor = _mm_set1_epi16(static_cast<short>(floor - 1));
  const __m128i belowCeiling = _mm_set1_epi16(static_cast<short>(ceiling - 1));
  const auto inBand = [&](int k) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row) + k);
    return _mm_andnot_si128(_mm_cmpgt_epi16(eight, belowCeiling),
                            _mm_cmpgt_epi16(eight, belowFloor));
  };
  return RowBitsSse2(inBand(0), inBand(1), inBand(2), inBand(3));
}

// Packing works within each half of the vectors, which leaves the groups
// of eight lanes in the order 0, 2, 1, 3; the permutation puts them back.
KERNEL RowMask RowBitsAvx2(__m256i low, __m256i high) {
  return static_cast<RowMask>(
      _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8)));
}

}  // namespace

void RowsInBandSse2(const std::int16_t* cells, const std::uint16_t* rows, int count, int floor,
                    int ceiling, RowMask* masks) {
  for (int i = 0; i < count; ++i) masks[i] = RowInBandSse2(cells + rows[i], floor, ceiling);
}

// A whole row is looked at at once: in most pictures more than a third of
// the rows are empty.
SurveyCounts SurveySse2(const std::int16_t* cells, const SurveyFindings& findings) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i belowFirstBand = _mm_set1_epi16(static_cast<short>(kBandFloors[0] - 1));
  SurveyCounts counts;
  for (int row = 0; row < CandidateOrder::kCellCount; row += kRowCells) {
    const auto* const at = reinterpret_cast<const __m128i*>(cells + row);
    const __m128i a = _mm_loadu_si128(at);
    const __m128i b = _mm_loadu_si128(at + 1);
    const __m128i c = _mm_loadu_si128(at + 2);
    const __m128i d = _mm_loadu_si128(at + 3);
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) == 0xFFFF) continue;
    RecordRow(findings, counts, row,
              RowBitsSse2(_mm_cmpgt_epi16(a, belowFirstBand), _mm_cmpgt_epi16(b, belowFirstBand),
                          _mm_cmpgt_epi16(c, belowFirstBand), _mm_cmpgt_epi16(d, belowFirstBand)));
  }
  return counts;
}

KERNEL SurveyCounts SurveyAvx2(const std::int16_t* cells, const SurveyFindings& findings) {
  const __m256i belowFirstBand = _mm256_set1_epi16(static_cast<short>(kBandFloors[0] - 1));
  SurveyCounts counts;
  for (int row = 0; row < CandidateOrder::kCellCount; row += kRowCells) {
    const auto* const at = reinterpret_cast<const __m256i*>(cells + row);
    const __m256i low = _mm256_loadu_si256(at);
    const __m256i high = _mm256_loadu_si256(at + 1);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any) != 0) continue;
    RecordRow(findings, counts, row,
              RowBitsAvx2(_mm256_cmpgt_epi16(low, belowFirstBand),
                          _mm256_cmpgt_epi16(high, belowFirstBand)));
  }
  return counts;
}

#undef KERNEL

}  // namespace pictorix::x86
