// The order in which the palette builder offers a picture's colour cells:
// the fullest first, equal counts by cell number rising (red index, then
// green, then blue), the order in which a full scan of the cube for every
// candidate would find them. One survey of the cube replaces those scans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/classic/colour_cube.h"
#include "picture/kernel_path.h"

namespace pictorix {

class CandidateOrder {
 public:
  static constexpr int kCellCount = ColourCube::kCellCount;
  static constexpr int kRowCells = ColourCube::kSide;  // the cells of one red and green index
  static constexpr int kRowCount = kCellCount / kRowCells;
  // A cell's place in the order as one number, the count falling, then the
  // cell number rising, holds the cell number in its low bits.
  static constexpr int kCellBits = 15;
  static constexpr std::uint32_t kCellNumberMask = (1U << kCellBits) - 1;

  // `cells`: a counted cube. Until the order is done with, nothing may
  // change in it but cells that Next has given, which must drop to 0 or
  // below when they are taken.
  CandidateOrder(const std::int16_t* cells, KernelPath path);

  // The next cell number (red * 1024 + green * 32 + blue), or -1 once no
  // cell holds a positive count.
  int Next() {
    if (next_ == order_.size()) return FromNextBand();
    return static_cast<int>(order_[next_++] & kCellNumberMask);
  }

 private:
  // Next, once the band in order_ is used up.
  int FromNextBand();
  // Gathers the cells of band `band_` from the rows into keys_.
  void GatherBand();
  // Puts keys_ into order_, count falling, equal counts in cell order.
  void SortBand();

  const std::int16_t* cells_;
  KernelPath path_;
  // The first cell of each row in which counting left anything, rising.
  std::array<std::uint16_t, kRowCount> rows_;
  int rowCount_ = 0;
  int band_ = 0;                      // the band in order_
  std::vector<std::uint32_t> keys_;   // the band's cells as gathered
  int highest_ = 0;                   // the highest count among them
  std::vector<std::uint32_t> order_;  // the band's cells in order
  std::size_t next_ = 0;              // the next of order_ to give
};

}  // namespace pictorix
