#include "picture/classic/candidate_order.h"

#include <algorithm>
#include <bit>

#include "picture/classic/candidate_order_x86.h"

namespace pictorix {

using namespace candidate_survey;

namespace {

constexpr int kCellBits = CandidateOrder::kCellBits;
constexpr int kMostCount = 32767;
constexpr std::uint32_t CandidateKey(int count, int number) {
  return static_cast<std::uint32_t>(kMostCount - count) << kCellBits |
         static_cast<std::uint32_t>(number);
}
constexpr int CountOf(std::uint32_t key) { return kMostCount - static_cast<int>(key >> kCellBits); }

// Adds the cells that `mask` names, in cell order.
void AddKeys(const std::int16_t* cells, int row, RowMask mask, std::vector<std::uint32_t>& keys,
             int& highest) {
  for (; mask != 0; mask &= mask - 1) {
    const int number = row + std::countr_zero(mask);
    highest = std::max<int>(highest, cells[number]);
    keys.push_back(CandidateKey(cells[number], number));
  }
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

// The plain forms above or their vector forms, as `path` says.
SurveyCounts Survey(const std::int16_t* cells, const SurveyFindings& findings, KernelPath path) {
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2) return x86::SurveyAvx2(cells, findings);
    if (path == KernelPath::Sse2) return x86::SurveySse2(cells, findings);
  }
  return SurveyPlain(cells, findings);
}

// For each of `count` rows, the mask of its cells in the band.
void RowsInBand(const std::int16_t* cells, const std::uint16_t* rows, int count, int floor,
                int ceiling, RowMask* masks, KernelPath path) {
  if constexpr (kX86Kernels) {
    if (path != KernelPath::Portable)
      return x86::RowsInBandSse2(cells, rows, count, floor, ceiling, masks);
  }
  for (int i = 0; i < count; ++i) masks[i] = RowInBandPlain(cells + rows[i], floor, ceiling);
}

}  // namespace

CandidateOrder::CandidateOrder(const std::int16_t* cells, KernelPath path)
    : cells_(cells), path_(path) {
  std::array<std::uint16_t, kRowCount> bandRows;
  std::array<RowMask, kRowCount> bandMasks;
  const SurveyFindings findings{rows_.data(), bandRows.data(), bandMasks.data()};
  const SurveyCounts counts = Survey(cells, findings, path);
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
  std::array<RowMask, kRowCount> masks;
  RowsInBand(cells_, rows_.data(), rowCount_, floor, ceiling, masks.data(), path_);
  for (int i = 0; i < rowCount_; ++i) {
    AddKeys(cells_, rows_[static_cast<std::size_t>(i)], masks[static_cast<std::size_t>(i)], keys_,
            highest_);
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
