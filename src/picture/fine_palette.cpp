/*
 * Picks free palette colours for a picture greedily. CountCells reduces the pixels to histogram
 * cells with a mean colour, and ChooseFreeColours repeatedly gives the worst served cell a colour,
 * rounded by RoundToSixBit. Each cell's served distance carries the state between rounds and only
 * ever falls, which is what brings the loop to an end.
 */
#include "picture/fine_palette.h"

#include <algorithm>

namespace pictorix {
namespace {

constexpr int kCellBits = 5;
constexpr int kCellCount = 1 << (3 * kCellBits);

struct Cell {
  int count = 0;
  LinearRgb mean;  // the sum while counting
  OkLab lab;
  float served = 0;  // squared distance to the nearest entry so far
};

std::vector<Cell> CountCells(const SourceFrame& source, std::span<const LinearRgb> linear) {
  std::vector<int> slot(kCellCount, -1);
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < linear.size(); ++i) {
    // Five bits per channel, red on top: (200, 100, 50) gives 25, 12 and 6, so cell 25990. The
    // shifts must agree with kCellBits, or numbers could run past the slot table.
    const int number = (source[i * 3] >> 3) << 10 | (source[i * 3 + 1] >> 3) << 5 |
                       (source[i * 3 + 2] >> 3);
    int& at = slot[static_cast<std::size_t>(number)];
    if (at < 0) {
      at = static_cast<int>(cells.size());
      cells.emplace_back();
    }
    // Taken only after emplace_back, which may move the cells and would leave an earlier reference
    // dangling.
    Cell& cell = cells[static_cast<std::size_t>(at)];
    ++cell.count;
    cell.mean.red += linear[i].red;
    cell.mean.green += linear[i].green;
    cell.mean.blue += linear[i].blue;
  }
  for (Cell& cell : cells) {
    // A cell exists only once a pixel has fallen into it, so count is at least 1 here.
    const float share = 1.0f / static_cast<float>(cell.count);
    cell.mean = {cell.mean.red * share, cell.mean.green * share, cell.mean.blue * share};
    cell.lab = OkLabOf(cell.mean);
  }
  return cells;
}

}  // namespace

// Rounding each channel alone need not give the nearest colour in OKLab, so the neighbours one
// step away are tried too. At 0 or 63 the clamp merely repeats candidates, and on a tie the
// earlier one stays.
Rgb RoundToSixBit(const LinearRgb& colour) {
  const OkLab wanted = OkLabOf(colour);
  const Rgb centre{NearestSixBit(colour.red), NearestSixBit(colour.green),
                   NearestSixBit(colour.blue)};
  const auto around = [](std::uint8_t v, int step) {
    return static_cast<std::uint8_t>(std::clamp(v + step, 0, 63));
  };
  Rgb best = centre;
  float bestDistance = DistanceSquared(wanted, OkLabOf(LinearOf(centre)));
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dg = -1; dg <= 1; ++dg) {
      for (int db = -1; db <= 1; ++db) {
        const Rgb c{around(centre.red, dr), around(centre.green, dg), around(centre.blue, db)};
        const float d = DistanceSquared(wanted, OkLabOf(LinearOf(c)));
        if (d < bestDistance) {
          best = c;
          bestDistance = d;
        }
      }
    }
  }
  return best;
}

std::vector<Rgb> ChooseFreeColours(const SourceFrame& source, std::span<const LinearRgb> linear,
                                   const FineEntrySet& fixed, int count) {
  std::vector<Cell> cells = CountCells(source, linear);
  for (Cell& cell : cells) cell.served = DistanceSquared(cell.lab, fixed.Nearest(cell.lab).lab);
  std::vector<Rgb> chosen;
  while (static_cast<int>(chosen.size()) < count) {
    Cell* worst = nullptr;
    float worstWeight = 0;
    for (Cell& cell : cells) {
      // 1000 pixels at a squared distance of 0.0004 weigh 0.4, the same as 10 pixels at 0.04; on a
      // tie the cell seen first in the picture wins.
      const float weight = static_cast<float>(cell.count) * cell.served;
      if (weight > worstWeight) {
        worst = &cell;
        worstWeight = weight;
      }
    }
    if (worst == nullptr) break;  // every cell sits on an entry
    const Rgb colour = RoundToSixBit(worst->mean);
    // Rounded onto a colour that is there already: this cell is served as
    // well as six bits allow.
    worst->served = 0;
    const bool known = fixed.Holds(colour) || std::find(chosen.begin(), chosen.end(), colour) !=
                                                  chosen.end();
    if (known) continue;
    chosen.push_back(colour);
    const OkLab lab = OkLabOf(LinearOf(colour));
    // A new colour can only bring cells nearer, so comparing with it alone keeps the distances
    // current without searching the earlier entries again.
    for (Cell& cell : cells) cell.served = std::min(cell.served, DistanceSquared(cell.lab, lab));
  }
  return chosen;
}

}  // namespace pictorix
