#include "picture/fine/fine_palette.h"

#include <algorithm>

namespace pictorix {
namespace {

constexpr int kCellBits = 5;
constexpr int kCellCount = 1 << (3 * kCellBits);

}  // namespace

FineHistogram::FineHistogram() : slots_(kCellCount, -1) {}

void FineHistogram::Count(const PixelFrame8& source, std::span<const LinearRgb> linear) {
  // The slots of the picture before are cleared, not all of them.
  for (const Cell& cell : cells_) slots_[cell.number] = -1;
  cells_.clear();
  for (std::size_t i = 0; i < linear.size(); ++i) {
    const std::uint8_t* rgb = &source.bytes[i * 3];
    const auto number =
        static_cast<std::size_t>((rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | (rgb[2] >> 3));
    int& at = slots_[number];
    if (at < 0) {
      at = static_cast<int>(cells_.size());
      cells_.push_back({0, {}, {}, number});
    }
    Cell& cell = cells_[static_cast<std::size_t>(at)];
    ++cell.count;
    cell.mean.red += linear[i].red;
    cell.mean.green += linear[i].green;
    cell.mean.blue += linear[i].blue;
  }
  for (Cell& cell : cells_) {
    const float share = 1.0f / static_cast<float>(cell.count);
    cell.mean = {cell.mean.red * share, cell.mean.green * share, cell.mean.blue * share};
    cell.lab = OkLabOf(cell.mean);
  }
}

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

namespace {

// The cells side by side in groups of four lanes, for the one pass per
// chosen colour over all of them; the last group is filled up with cells
// of no pixels, which weigh nothing.
struct CellLanes {
  std::vector<Float4> count;
  std::vector<Float4> served;
  std::vector<Float4> lightness;
  std::vector<Float4> a;
  std::vector<Float4> b;

  CellLanes(std::span<const FineHistogram::Cell> cells, const FineEntrySet& fixed) {
    const std::size_t groups = (cells.size() + 3) / 4;
    for (auto* plane : {&count, &served, &lightness, &a, &b}) plane->assign(groups, Float4{});
    // Cells come in the order the picture first shows them, so one is
    // mostly near the one before: its entry starts the search.
    const FineEntry* near = nullptr;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const std::size_t group = k / 4;
      const auto lane = static_cast<int>(k % 4);
      const FineHistogram::Cell& cell = cells[k];
      count[group][lane] = static_cast<float>(cell.count);
      near = &fixed.Nearest(cell.lab, near);
      served[group][lane] = DistanceSquared(cell.lab, near->lab);
      lightness[group][lane] = cell.lab.lightness;
      a[group][lane] = cell.lab.a;
      b[group][lane] = cell.lab.b;
    }
  }
};

struct Worst {
  int position = -1;  // -1: every cell sits on an entry
  float weight = 0;
};

// The first of the cells with the largest count x served distance, after
// the served distances have taken `added` into account (when given).
Worst ServeAndFindWorst(CellLanes& cells, const OkLab* added) {
  Float4 best{};
  Int4 bestPosition = Int4{} - 1;
  Int4 position = Int4{0, 1, 2, 3};
  for (std::size_t group = 0; group < cells.count.size(); ++group) {
    Float4 served = cells.served[group];
    if (added != nullptr) {
      const Float4 dl = cells.lightness[group] - added->lightness;
      const Float4 da = cells.a[group] - added->a;
      const Float4 db = cells.b[group] - added->b;
      const Float4 d = dl * dl + da * da + db * db;
      served = d < served ? d : served;
      cells.served[group] = served;
    }
    const Float4 weight = cells.count[group] * served;
    const Int4 heavier = weight > best;
    best = heavier ? weight : best;
    bestPosition = heavier ? position : bestPosition;
    position += 4;
  }
  Worst worst;
  for (int lane = 0; lane < 4; ++lane) {
    if (bestPosition[lane] < 0) continue;
    if (best[lane] > worst.weight ||
        (best[lane] == worst.weight && bestPosition[lane] < worst.position)) {
      worst = {bestPosition[lane], best[lane]};
    }
  }
  return worst;
}

}  // namespace

std::vector<Rgb> ChooseFreeColours(const FineHistogram& histogram, const FineEntrySet& fixed,
                                   int count) {
  const std::span<const FineHistogram::Cell> cells = histogram.Cells();
  CellLanes lanes(cells, fixed);
  std::vector<Rgb> chosen;
  OkLab added;
  bool any = false;
  while (static_cast<int>(chosen.size()) < count) {
    const Worst worst = ServeAndFindWorst(lanes, any ? &added : nullptr);
    any = false;
    if (worst.position < 0) break;
    const auto at = static_cast<std::size_t>(worst.position);
    const Rgb colour = RoundToSixBit(cells[at].mean);
    // Rounded onto a colour that is there already: this cell is served as
    // well as six bits allow.
    lanes.served[at / 4][static_cast<int>(at % 4)] = 0;
    const bool known =
        fixed.Holds(colour) || std::find(chosen.begin(), chosen.end(), colour) != chosen.end();
    if (known) continue;
    chosen.push_back(colour);
    added = OkLabOf(LinearOf(colour));
    any = true;
  }
  return chosen;
}

}  // namespace pictorix
