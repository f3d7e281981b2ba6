#include "picture/candidate_order.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pictorix {
namespace {

constexpr int kGroupCells = CandidateOrder::kGroupCells;

// Cells are given in bands of counts, the fullest band first: a band holds
// the cells with at least its floor and less than the floor of the band
// before. Most pictures fill both palettes after a few dozen candidates,
// well within the first band, which the survey of the cube gathers on its
// way; near the base colours, where no candidate suits the 16-colour
// palette, every band is used.
constexpr std::array<int, 3> kBandFloors = {8, 2, 1};

// A candidate's place in the order as one number: the count falling, then
// the cell number rising.
constexpr int kCellBits = 15;
constexpr std::uint32_t kCellNumberMask = (1U << kCellBits) - 1;
constexpr int kMostCount = 32767;
constexpr std::uint32_t CandidateKey(int count, int number) {
  return static_cast<std::uint32_t>(kMostCount - count) << kCellBits |
         static_cast<std::uint32_t>(number);
}
constexpr int CountOf(std::uint32_t key) { return kMostCount - static_cast<int>(key >> kCellBits); }

// Adds the cells that `mask` names (bit k for cell first + k).
void AddKeys(const std::int16_t* cells, int first, unsigned mask, std::vector<std::uint32_t>& keys,
             int& highest) {
  for (; mask != 0; mask &= mask - 1) {
    const int number = first + std::countr_zero(mask);
    highest = std::max<int>(highest, cells[number]);
    keys.push_back(CandidateKey(cells[number], number));
  }
}

// Bit k set where cell k of the eight holds at least `floor` (1 or more)
// and less than `ceiling`.
unsigned BandMaskPlain(const std::int16_t* eight, int floor, int ceiling) {
  unsigned mask = 0;
  for (int k = 0; k < kGroupCells; ++k) {
    mask |= static_cast<unsigned>(eight[k] >= floor && eight[k] < ceiling) << k;
  }
  return mask;
}

constexpr int kRowCells = 32;
constexpr int kRowCount = CandidateOrder::kCellCount / kRowCells;

// What a survey of the cube finds: the groups with a positive count, and
// the rows of 32 cells that hold cells of the first band, each with a mask
// of those cells (bit k for cell row + k).
struct Survey {
  explicit Survey(std::uint16_t* groupFirsts) : groups(groupFirsts) {}
  std::uint16_t* groups;
  int groupCount = 0;
  std::array<std::uint16_t, kRowCount> bandRows;
  std::array<std::uint32_t, kRowCount> bandMasks;
  int bandRowCount = 0;

  // `positive` and `firstBand` have a bit per cell of the row. Written
  // without branches: each place is filled and then kept or not.
  void Record(int row, std::uint32_t positive, std::uint32_t firstBand) {
    for (int k = 0; k < kRowCells / kGroupCells; ++k) {
      groups[groupCount] = static_cast<std::uint16_t>(row + k * kGroupCells);
      groupCount += (positive >> (k * kGroupCells) & 0xFF) != 0;
    }
    bandRows[static_cast<std::size_t>(bandRowCount)] = static_cast<std::uint16_t>(row);
    bandMasks[static_cast<std::size_t>(bandRowCount)] = firstBand;
    bandRowCount += firstBand != 0;
  }
};

void SurveyPlain(const std::int16_t* cells, Survey& survey) {
  for (int row = 0; row < CandidateOrder::kCellCount; row += kRowCells) {
    std::uint32_t positive = 0;
    std::uint32_t firstBand = 0;
    for (int k = 0; k < kRowCells; ++k) {
      positive |= static_cast<std::uint32_t>(cells[row + k] > 0) << k;
      firstBand |= static_cast<std::uint32_t>(cells[row + k] >= kBandFloors[0]) << k;
    }
    if (positive != 0) survey.Record(row, positive, firstBand);
  }
}

#if defined(__x86_64__)
unsigned BandMaskSse2(const std::int16_t* eight, int floor, int ceiling) {
  const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
  const __m128i reaching = _mm_cmpgt_epi16(cells, _mm_set1_epi16(static_cast<short>(floor - 1)));
  const __m128i above = _mm_cmpgt_epi16(cells, _mm_set1_epi16(static_cast<short>(ceiling - 1)));
  // Narrowed to one byte per cell, so that the mask has a bit per cell.
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_andnot_si128(above, reaching), _mm_setzero_si128())));
}

// Bit k set where lane k of the four vectors of eight (a comparison's
// result) is set: narrowed to a byte per cell, then one bit per byte.
std::uint32_t RowBitsSse2(const __m128i (&four)[4]) {
  const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(four[0], four[1])));
  const auto high =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(four[2], four[3])));
  return low | high << 16;
}

// A whole row is looked at first: in most pictures more than a third of
// the rows are empty, and most groups of eight.
void SurveySse2(const std::int16_t* cells, Survey& survey) {
  constexpr int kRowGroups = kRowCells / kGroupCells;
  const __m128i zero = _mm_setzero_si128();
  const __m128i belowFirstBand = _mm_set1_epi16(static_cast<short>(kBandFloors[0] - 1));
  for (int row = 0; row < CandidateOrder::kCellCount; row += kRowCells) {
    const auto* const at = reinterpret_cast<const __m128i*>(cells + row);
    // Plain arrays: a std::array of vectors would drop their alignment.
    const __m128i four[kRowGroups] = {_mm_loadu_si128(at), _mm_loadu_si128(at + 1),
                                      _mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)};
    const __m128i any =
        _mm_or_si128(_mm_or_si128(four[0], four[1]), _mm_or_si128(four[2], four[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) == 0xFFFF) continue;
    __m128i positive[kRowGroups];
    __m128i firstBand[kRowGroups];
    for (int k = 0; k < kRowGroups; ++k) {
      positive[k] = _mm_cmpgt_epi16(four[k], zero);
      firstBand[k] = _mm_cmpgt_epi16(four[k], belowFirstBand);
    }
    survey.Record(row, RowBitsSse2(positive), RowBitsSse2(firstBand));
  }
}

#define KERNEL __attribute__((target("avx2")))
// Packing works within each half of the vectors, which leaves the groups
// of eight in the order 0, 2, 1, 3; the permutation puts them back.
KERNEL std::uint32_t RowBitsAvx2(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8)));
}

KERNEL void SurveyAvx2(const std::int16_t* cells, Survey& survey) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i belowFirstBand = _mm256_set1_epi16(static_cast<short>(kBandFloors[0] - 1));
  for (int row = 0; row < CandidateOrder::kCellCount; row += kRowCells) {
    const auto* const at = reinterpret_cast<const __m256i*>(cells + row);
    const __m256i low = _mm256_loadu_si256(at);
    const __m256i high = _mm256_loadu_si256(at + 1);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any) != 0) continue;
    survey.Record(row, RowBitsAvx2(_mm256_cmpgt_epi16(low, zero), _mm256_cmpgt_epi16(high, zero)),
                  RowBitsAvx2(_mm256_cmpgt_epi16(low, belowFirstBand),
                              _mm256_cmpgt_epi16(high, belowFirstBand)));
  }
}
#undef KERNEL
#endif

}  // namespace

CandidateOrder::CandidateOrder(const std::int16_t* cells, KernelPath path)
    : cells_(cells), path_(path) {
  Survey survey(groups_.data());
  switch (path) {
#if defined(__x86_64__)
    case KernelPath::Avx2:
      SurveyAvx2(cells, survey);
      break;
    case KernelPath::Sse2:
      SurveySse2(cells, survey);
      break;
#endif
    default:
      SurveyPlain(cells, survey);
      break;
  }
  groupCount_ = survey.groupCount;
  keys_.reserve(1024);
  for (int i = 0; i < survey.bandRowCount; ++i) {
    AddKeys(cells, survey.bandRows[static_cast<std::size_t>(i)],
            survey.bandMasks[static_cast<std::size_t>(i)], keys_, highest_);
  }
  SortBand();
}

void CandidateOrder::GatherBand() {
  const auto band = static_cast<std::size_t>(band_);
  const int floor = kBandFloors[band];
  const int ceiling = kBandFloors[band - 1];
  keys_.clear();
  highest_ = 0;
  for (int i = 0; i < groupCount_; ++i) {
    const int first = groups_[static_cast<std::size_t>(i)];
#if defined(__x86_64__)
    const unsigned mask = path_ == KernelPath::Portable
                              ? BandMaskPlain(cells_ + first, floor, ceiling)
                              : BandMaskSse2(cells_ + first, floor, ceiling);
#else
    const unsigned mask = BandMaskPlain(cells_ + first, floor, ceiling);
#endif
    AddKeys(cells_, first, mask, keys_, highest_);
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
  for (const std::uint32_t key : keys_)
    ++starts[static_cast<std::size_t>(highest_ - CountOf(key) + 1)];
  for (int k = 1; k < counts; ++k)
    starts[static_cast<std::size_t>(k)] += starts[static_cast<std::size_t>(k - 1)];
  for (const std::uint32_t key : keys_) {
    order_[starts[static_cast<std::size_t>(highest_ - CountOf(key))]++] = key;
  }
}

int CandidateOrder::Next() {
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
