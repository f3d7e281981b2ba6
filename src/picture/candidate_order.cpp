#include "picture/candidate_order.h"

#include <algorithm>
#include <bit>
#include <functional>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace pictorix {
namespace {

constexpr int kGroupCells = CandidateOrder::kGroupCells;
constexpr int kGroupCount = CandidateOrder::kGroupCount;

// Cells are gathered in bands of counts, the fullest band first: a band
// holds the cells with at least its floor and less than the floor of the
// band before. Most pictures fill both palettes after a few dozen
// candidates, well within the first band; near the base colours, where
// no candidate suits the 16-colour palette, every band is used. Of a band
// only the earliest cells are sorted at first, and the rest only if those
// run out.
constexpr std::array<int, 3> kBandFloors = {8, 2, 1};
constexpr std::size_t kSortedAtOnce = 128;
constexpr int kNoCeiling = 32768;  // above every count

// A candidate's place in the order as one number: the count falling, then
// the cell number rising.
constexpr int kCellBits = 15;
constexpr std::uint32_t kCellNumberMask = (1U << kCellBits) - 1;
constexpr std::uint32_t CandidateKey(int count, int number) {
  return static_cast<std::uint32_t>(32767 - count) << kCellBits |
         static_cast<std::uint32_t>(number);
}

int SurveyPlain(const std::int16_t* cells, std::uint16_t* groups) {
  int groupCount = 0;
  for (int group = 0; group < kGroupCount; ++group) {
    const std::int16_t* const eight = cells + group * kGroupCells;
    if (std::any_of(eight, eight + kGroupCells, [](std::int16_t cell) { return cell > 0; })) {
      groups[groupCount++] = static_cast<std::uint16_t>(group);
    }
  }
  return groupCount;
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

#if defined(__x86_64__)
// A whole row of 32 cells is looked at first: in most pictures more than
// a third of the rows are empty, and most groups of eight.
int SurveySse2(const std::int16_t* cells, std::uint16_t* groups) {
  constexpr int kRowCells = 32;
  constexpr int kRowGroups = kRowCells / kGroupCells;
  const __m128i zero = _mm_setzero_si128();
  int groupCount = 0;
  for (int row = 0; row < CandidateOrder::kCellCount; row += kRowCells) {
    const auto* const at = reinterpret_cast<const __m128i*>(cells + row);
    // A plain array: a std::array of vectors would drop their alignment.
    const __m128i four[kRowGroups] = {_mm_loadu_si128(at), _mm_loadu_si128(at + 1),
                                      _mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)};
    const __m128i any =
        _mm_or_si128(_mm_or_si128(four[0], four[1]), _mm_or_si128(four[2], four[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) == 0xFFFF) continue;
    for (int k = 0; k < kRowGroups; ++k) {
      if (_mm_movemask_epi8(_mm_cmpgt_epi16(four[k], zero)) != 0) {
        groups[groupCount++] = static_cast<std::uint16_t>(row / kGroupCells + k);
      }
    }
  }
  return groupCount;
}

unsigned BandMaskSse2(const std::int16_t* eight, int floor, int ceiling) {
  const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
  const __m128i reaching = _mm_cmpgt_epi16(cells, _mm_set1_epi16(static_cast<short>(floor - 1)));
  const __m128i above = _mm_cmpgt_epi16(cells, _mm_set1_epi16(static_cast<short>(ceiling - 1)));
  // Narrowed to one byte per cell, so that the mask has a bit per cell.
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_andnot_si128(above, reaching), _mm_setzero_si128())));
}
#endif

struct PlainMask {
  unsigned operator()(const std::int16_t* eight, int floor, int ceiling) const {
    return BandMaskPlain(eight, floor, ceiling);
  }
};
#if defined(__x86_64__)
struct Sse2Mask {
  unsigned operator()(const std::int16_t* eight, int floor, int ceiling) const {
    return BandMaskSse2(eight, floor, ceiling);
  }
};
#endif

template <typename BandMask>
void GatherFromGroups(const std::int16_t* cells, const std::uint16_t* groups, int groupCount,
                      int floor, int ceiling, BandMask bandMask, std::vector<std::uint32_t>& keys) {
  for (int i = 0; i < groupCount; ++i) {
    const int first = groups[i] * kGroupCells;
    for (unsigned mask = bandMask(cells + first, floor, ceiling); mask != 0; mask &= mask - 1) {
      const int number = first + std::countr_zero(mask);
      keys.push_back(CandidateKey(cells[number], number));
    }
  }
}

}  // namespace

CandidateOrder::CandidateOrder(const std::int16_t* cells, KernelPath path)
    : cells_(cells), path_(path) {
#if defined(__x86_64__)
  groupCount_ = path == KernelPath::Portable ? SurveyPlain(cells, groups_.data())
                                             : SurveySse2(cells, groups_.data());
#else
  groupCount_ = SurveyPlain(cells, groups_.data());
#endif
  // Enough for every cell with a count, so that gathering never grows it.
  keys_.reserve(static_cast<std::size_t>(groupCount_ * kGroupCells));
}

void CandidateOrder::GatherBand() {
  const auto band = static_cast<std::size_t>(band_);
  const int floor = kBandFloors[band];
  const int ceiling = band == 0 ? kNoCeiling : kBandFloors[band - 1];
  keys_.clear();
#if defined(__x86_64__)
  if (path_ != KernelPath::Portable) {
    GatherFromGroups(cells_, groups_.data(), groupCount_, floor, ceiling, Sse2Mask{}, keys_);
  } else {
    GatherFromGroups(cells_, groups_.data(), groupCount_, floor, ceiling, PlainMask{}, keys_);
  }
#else
  GatherFromGroups(cells_, groups_.data(), groupCount_, floor, ceiling, PlainMask{}, keys_);
#endif
  // The earliest last. The first time only the earliest ones are sorted;
  // the others keep their counts and are gathered again, all of them, once
  // those are taken.
  const bool firstOfBand = !bandLeft_;
  bandLeft_ = firstOfBand && keys_.size() > kSortedAtOnce;
  if (bandLeft_) {
    std::nth_element(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(kSortedAtOnce),
                     keys_.end());
    keys_.resize(kSortedAtOnce);
  }
  std::sort(keys_.begin(), keys_.end(), std::greater<std::uint32_t>());
}

int CandidateOrder::Next() {
  // Every cell given so far dropped to 0 or below, so a band gathered again
  // holds only cells that come later than those.
  while (keys_.empty()) {
    if (!bandLeft_) {
      if (band_ + 1 == static_cast<int>(kBandFloors.size())) return -1;
      ++band_;
    }
    GatherBand();
  }
  const auto number = static_cast<int>(keys_.back() & kCellNumberMask);
  keys_.pop_back();
  return number;
}

}  // namespace pictorix
