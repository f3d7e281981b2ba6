#include "picture/fine_entries.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace pictorix {
namespace {

constexpr float kFarAway = 1.0e6f;

Int4 LaneNumbers() { return Int4{0, 1, 2, 3}; }

}  // namespace

void FineEntrySet::Add(std::uint8_t index, const Rgb& colour) {
  assert(entries_.empty() || entries_.back().index < index);
  if (Holds(colour)) return;
  FineEntry entry;
  entry.index = index;
  entry.colour = colour;
  entry.linear = LinearOf(colour);
  entry.lab = OkLabOf(entry.linear);
  const std::size_t lane = entries_.size() % 4;
  if (lane == 0) {
    const Float4 far = Float4{} + kFarAway;
    lightness_.push_back(far);
    a_.push_back(far);
    b_.push_back(far);
  }
  const auto at = static_cast<int>(lane);
  lightness_.back()[at] = entry.lab.lightness;
  a_.back()[at] = entry.lab.a;
  b_.back()[at] = entry.lab.b;
  entries_.push_back(entry);
}

bool FineEntrySet::Holds(const Rgb& colour) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const FineEntry& e) { return e.colour == colour; });
}

const FineEntry& FineEntrySet::Nearest(const OkLab& lab) const {
  // Each lane keeps the first of its smallest distances, so the lowest
  // index among its entries; the lanes are then compared, a tie going to
  // the lower position, which is the lower index.
  Float4 best = Float4{} + std::numeric_limits<float>::infinity();
  Int4 bestPosition = Int4{} - 1;
  Int4 position = LaneNumbers();
  for (std::size_t group = 0; group < lightness_.size(); ++group) {
    const Float4 dl = lightness_[group] - lab.lightness;
    const Float4 da = a_[group] - lab.a;
    const Float4 db = b_[group] - lab.b;
    const Float4 d = dl * dl + da * da + db * db;
    const Int4 nearer = d < best;
    best = reinterpret_cast<Float4>((reinterpret_cast<Int4>(d) & nearer) |
                                    (reinterpret_cast<Int4>(best) & ~nearer));
    bestPosition = (position & nearer) | (bestPosition & ~nearer);
    position += 4;
  }
  int chosen = bestPosition[0];
  float chosenDistance = best[0];
  for (int lane = 1; lane < 4; ++lane) {
    if (bestPosition[lane] < 0) continue;
    if (best[lane] < chosenDistance ||
        (best[lane] == chosenDistance && bestPosition[lane] < chosen)) {
      chosen = bestPosition[lane];
      chosenDistance = best[lane];
    }
  }
  return entries_[static_cast<std::size_t>(chosen)];
}

}  // namespace pictorix
