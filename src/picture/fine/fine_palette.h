// The free colours of a fine picture, chosen one by one beside the fixed
// entries. The picture is counted in a histogram (6 bits per channel for
// the 64 free colours of the 256-colour picture, 5 for the 5 of the
// 16-colour one) whose cells keep their mean colour in linear light; each
// time the cell that the entries so far serve worst (pixel count x squared
// OKLab distance to its nearest entry) gets a colour of its own. So a large
// area a little off weighs as much as a small one far off, and colours the
// fixed palette already shows well get none. The cells wait on a heap by
// their weight as last worked out, brought up to date only when on top.
#pragma once

#include <span>
#include <vector>

#include "picture/fine/fine_entries.h"
#include "picture/fine/fine_measure.h"

namespace pictorix {

// The picture's histogram, which both forms choose from. It keeps its
// table from picture to picture.
class FineHistogram {
 public:
  struct Cell {
    int count = 0;
    LinearRgb mean;  // the sum while counting
    OkLab lab;
    std::size_t number = 0;  // of the cell: its bits of red, green, blue
  };

  // Cells of `cellBits` bits per channel.
  explicit FineHistogram(int cellBits);
  // Counts `source`, whose linear light is `linear`.
  void Count(const PixelFrame8& source, std::span<const LinearRgb> linear);
  // In the order the picture first shows them.
  std::span<const Cell> Cells() const { return cells_; }

 private:
  int cellBits_;
  std::vector<int> slots_;  // each cell's place in cells_, -1 for none
  std::vector<Cell> cells_;
};

// Up to `count` 6-bit colours, none equal to an entry of `fixed`, in the
// order chosen. With a `grain` above 0 a cell also counts as served by a
// dither of a chosen colour and another entry (see MixDistanceSquared), so
// that few free colours go where dithering shows a colour well enough and
// rather to the ends of the picture's ramps.
std::vector<Rgb> ChooseFreeColours(const FineHistogram& histogram, const FineEntrySet& fixed,
                                   int count, float grain = 0);

// The squared OKLab distance of `colour` to the nearest mix of p and q
// (p + t (q - p), t in 0..1), with the dither's grain added: a mix of t is
// counted as `grain` x t (1 - t) x the squared distance of p and q farther
// off, since the pixels of a dither between distant colours show.
float MixDistanceSquared(const OkLab& colour, const OkLab& p, const OkLab& q, float grain);

// The 6-bit colour nearest to a linear colour in OKLab, among the 27 around
// the per-channel nearest one.
Rgb RoundToSixBit(const LinearRgb& colour);

}  // namespace pictorix
