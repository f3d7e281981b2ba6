#include "picture/classic/candidate_order.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pictorix {
namespace {

constexpr int kRowCells = CandidateOrder::kRowCells;

// Cells are given in bands of counts, the fullest band first: a band holds
// the cells with at least its floor and less than the floor of the band
// before. Most pictures fill both palettes after a few dozen candidates,
// well within the first band, which the survey of the cube gathers on its
// way; near the base colours, where no candidate suits the 16-colour
// palette, every band is used.
constexpr std::array<int, 3> kBandFloors = {8, 2, 1};

constexpr int kCellBits = CandidateOrder::kCellBits;
constexpr int kMostCount = 32767;
constexpr std::uint32_t CandidateKey(int count, int number) {
  return static_cast<std::uint32_t>(kMostCount - count) << kCellBits |
         static_cast<std::uint32_t>(number);
}
constexpr int CountOf(std::uint32_t key) { return kMostCount - static_cast<int>(key >> kCellBits); }

// Bit k of a row's mask stands for cell row + k.
using RowMask = std::uint32_t;

// Adds the cells that `mask` names, in cell order.
void AddKeys(const std::int16_t* cells, int row, RowMask mask, std::vector<std::uint32_t>& keys,
             int& highest) {
  for (; mask != 0; mask &= mask - 1) {
    const int number = row + std::countr_zero(mask);
    highest = std::max<int>(highest, cells[number]);
    keys.push_back(CandidateKey(cells[number], number));
  }
}

// Where a survey puts what it finds: the rows in which counting left
// anything, and the rows that hold cells of the first band, each with a
// mask of those cells.
struct SurveyFindings {
  std::uint16_t* rows;
  std::uint16_t* bandRows;
  RowMask* bandMasks;
};
struct SurveyCounts {
  int rows = 0;
  int bandRows = 0;
};

// Written without a branch for the band: its place is filled and then kept
// or not.
inline void RecordRow(const SurveyFindings& findings, SurveyCounts& counts, int row,
                      RowMask firstBand) {
  findings.rows[counts.rows++] = static_cast<std::uint16_t>(row);
  findings.bandRows[counts.bandRows] = static_cast<std::uint16_t>(row);
  findings.bandMasks[counts.bandRows] = firstBand;
  counts.bandRows += firstBand != 0;
}

// The cells of a row with at least `floor` (1 or more) and less than
// `ceiling`.
RowMask RowInBandPlain(const std::int16_t* row, int floor, int ceiling) {
  RowMask mask = 0;
  for (int k = 0; k < kRowCells; ++k) {
    mask |= static_cast<RowMask>(row[k] >= floor && row[k] < ceiling) << k;
  }
  return mask;
}

SurveyCounts SurveyPlain(const std::int16_t* cells, const SurveyFindings& findings) {
  SurveyCounts counts;
  for (int row = 0; row < CandidateOrder::kCellCount; row += kRowCells) {
    const std::int16_t* const at = cells + row;
    if (std::all_of(at, at + kRowCells, [](std::int16_t cell) { return cell == 0; })) continue;
    RecordRow(findings, counts, row, RowInBandPlain(at, kBandFloors[0], kMostCount + 1));
  }
  return counts;
}

#if defined(__x86_64__)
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

#define KERNEL __attribute__((target("avx2")))
// Packing works within each half of the vectors, which leaves the groups
// of eight lanes in the order 0, 2, 1, 3; the permutation puts them back.
KERNEL RowMask RowBitsAvx2(__m256i low, __m256i high) {
  return static_cast<RowMask>(
      _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8)));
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
#endif

}  // namespace

CandidateOrder::CandidateOrder(const std::int16_t* cells, KernelPath path)
    : cells_(cells), path_(path) {
  std::array<std::uint16_t, kRowCount> bandRows;
  std::array<RowMask, kRowCount> bandMasks;
  const SurveyFindings findings{rows_.data(), bandRows.data(), bandMasks.data()};
  SurveyCounts counts;
  switch (path) {
#if defined(__x86_64__)
    case KernelPath::Avx2:
      counts = SurveyAvx2(cells, findings);
      break;
    case KernelPath::Sse2:
      counts = SurveySse2(cells, findings);
      break;
#endif
    default:
      counts = SurveyPlain(cells, findings);
      break;
  }
  rowCount_ = counts.rows;
  keys_.reserve(1024);
  for (int i = 0; i < counts.bandRows; ++i) {
    AddKeys(cells, bandRows[static_cast<std::size_t>(i)], bandMasks[static_cast<std::size_t>(i)],
            keys_, highest_);
  }
  SortBand();
}

void CandidateOrder::GatherBand() {
  const auto band = static_cast<std::size_t>(band_);
  const int floor = kBandFloors[band];
  const int ceiling = kBandFloors[band - 1];
  keys_.clear();
  highest_ = 0;
  for (int i = 0; i < rowCount_; ++i) {
    const int row = rows_[static_cast<std::size_t>(i)];
#if defined(__x86_64__)
    const RowMask mask = path_ == KernelPath::Portable
                             ? RowInBandPlain(cells_ + row, floor, ceiling)
                             : RowInBandSse2(cells_ + row, floor, ceiling);
#else
    const RowMask mask = RowInBandPlain(cells_ + row, floor, ceiling);
#endif
    AddKeys(cells_, row, mask, keys_, highest_);
  }
}

void CandidateOrder::SortBand() {
  order_.resize(keys_.size());
  next_ = 0;
  // The cells were gathered in cell order, so sorting them by count alone,
  // keeping that order among equal counts, gives the whole order: one
  // counting pass over the band's counts, unless they spread too far.
  constexpr int kMostCounts = 1024;
  const int lowest = kBandFloors[static_cast<std::size_t>(band_)];
  const int counts = highest_ - lowest + 1;
  if (counts > kMostCounts || keys_.size() < 16) {
    std::copy(keys_.begin(), keys_.end(), order_.begin());
    std::sort(order_.begin(), order_.end());
    return;
  }
  // starts[k]: where the cells of count highest - k begin.
  std::array<std::uint32_t, kMostCounts + 1> starts;
  std::fill_n(starts.begin(), counts + 1, 0U);
  for (const std::uint32_t key : keys_) {
    ++starts[static_cast<std::size_t>(highest_ - CountOf(key) + 1)];
  }
  for (int k = 1; k < counts; ++k) {
    starts[static_cast<std::size_t>(k)] += starts[static_cast<std::size_t>(k - 1)];
  }
  for (const std::uint32_t key : keys_) {
    order_[starts[static_cast<std::size_t>(highest_ - CountOf(key))]++] = key;
  }
}

int CandidateOrder::FromNextBand() {
  // Every cell given so far dropped to 0 or below, so the next band holds
  // only cells that come later than those.
  while (next_ == order_.size()) {
    if (band_ + 1 == static_cast<int>(kBandFloors.size())) return -1;
    ++band_;
    GatherBand();
    SortBand();
  }
  return static_cast<int>(order_[next_++] & kCellNumberMask);
}

}  // namespace pictorix
