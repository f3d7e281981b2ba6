// The order in which the palette builder offers a picture's colour cells:
// the fullest first, equal counts by cell number rising (red index, then
// green, then blue), the order in which a full scan of the cube for every
// candidate would find them. One survey of the cube replaces those scans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/kernel_path.h"

namespace pictorix {

class CandidateOrder {
 public:
  static constexpr int kCellCount = 32 * 32 * 32;
  static constexpr int kGroupCells = 8;  // the unit of the survey's vector steps
  static constexpr int kGroupCount = kCellCount / kGroupCells;

  // `cells`: a counted cube. Until the order is done with, nothing may
  // change in it but cells that Next has given, which must drop to 0 or
  // below when they are taken.
  CandidateOrder(const std::int16_t* cells, KernelPath path);

  // The next cell number (red * 1024 + green * 32 + blue), or -1 once no
  // cell holds a positive count.
  int Next();

 private:
  // Gathers the earliest cells of the current band of counts, the
  // earliest last.
  void GatherBand();

  const std::int16_t* cells_;
  KernelPath path_;
  // The groups of eight cells in which counting left anything, rising.
  std::array<std::uint16_t, kGroupCount> groups_;
  int groupCount_ = 0;
  std::vector<std::uint32_t> keys_;  // count falling, cell number rising
  // The band gathered last; before the first gathering one before the first.
  int band_ = -1;
  bool bandLeft_ = false;  // cells of it not yet gathered
};

}  // namespace pictorix
