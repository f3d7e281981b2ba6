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

// For a picture of few colours (a ramp, a gradient), which a free colour
// per histogram cell could not show exactly: up to `count` 6-bit colours,
// none equal to an entry of `fixed`, chosen one by one among those next to
// each cell (its colour rounded to six bits, give or take one step per
// channel), so that the cells' colours lie between entries and the
// diffusion's dither lands on them. A cell is served by the nearest of its
// entries and the nearest mix of two of them (MixDistanceSquared with
// `grain`); its entries are its kNearFixed nearest fixed ones and the
// chosen colours next to it. Each time the colour that lowers the summed
// count x served distance of the cells next to it the most is chosen (the
// first in the order of red, green, blue on a tie), until none lowers it.
// A cell nearer than kServedExactly (squared) is served: its colour and an
// entry's differ only by the rounding of their conversions.
inline constexpr std::size_t kNearFixed = 8;
inline constexpr float kServedExactly = 1.0e-8f;
std::vector<Rgb> ChooseColoursBetween(const FineHistogram& histogram, const FineEntrySet& fixed,
                                      int count, float grain);

// Improves the free colours `chosen` (from ChooseFreeColours) by trades,
// up to `rounds` of them: the chosen colour whose cells lose least when
// served by their next entry instead gives way to the colour of the cell
// now served worst (count x squared distance to its nearest entry, the
// first cell on a tie), if that lowers the summed count x squared distance
// of the cells. The greedy choice gives each worst cell a colour in turn
// and never looks back; a colour chosen early may end up next to one
// chosen later that serves its cells nearly as well.
void TradeFreeColours(const FineHistogram& histogram, const FineEntrySet& fixed,
                      std::vector<Rgb>& chosen, int rounds);

// The squared OKLab distance of `colour` to the nearest mix of p and q
// (p + t (q - p), t in 0..1), with the dither's grain added: a mix of t is
// counted as `grain` x t (1 - t) x the squared distance of p and q farther
// off, since the pixels of a dither between distant colours show.
float MixDistanceSquared(const OkLab& colour, const OkLab& p, const OkLab& q, float grain);

// The 6-bit colour nearest to a linear colour in OKLab, among the 27 around
// the per-channel nearest one.
Rgb RoundToSixBit(const LinearRgb& colour);

}  // namespace pictorix
