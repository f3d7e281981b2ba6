/*
 * Builds a set of palette entries and answers which one is nearest to an OKLab colour. The
 * constructor merges entries of equal colour, then copies the rest by lightness into groups of
 * four lanes. Nearest compares a whole group at once and keeps a best per lane, and Chosen picks
 * among the four lanes at the end. Each lane carries a position in entries_, so the order of
 * entries_ must not change once the groups are built.
 */
#include "picture/fine_entries.h"

#include <algorithm>
#include <limits>

namespace pictorix {
namespace {

// Squared and summed over three axes this gives about 3e12: finite, so below the infinity a search
// starts from, yet far above the distance of a real entry.
constexpr float kFarAway = 1.0e6f;

}  // namespace

FineEntrySet::FineEntrySet(std::span<const PaletteEntry> entries) {
  for (const PaletteEntry& p : entries) {
    const auto same = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const FineEntry& e) { return e.colour == p.colour; });
    if (same != entries_.end()) {
      same->index = std::min(same->index, p.index);
      continue;
    }
    FineEntry entry;
    entry.index = p.index;
    entry.colour = p.colour;
    entry.linear = LinearOf(p.colour);
    entry.lab = OkLabOf(entry.linear);
    entries_.push_back(entry);
  }
  std::vector<int> order(entries_.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  // Positions are sorted rather than the entries, which leaves entries_ in the order added. The
  // index settles equal lightness, so the grouping does not depend on how the sort treats ties.
  std::sort(order.begin(), order.end(), [this](int p, int q) {
    const FineEntry& e = entries_[static_cast<std::size_t>(p)];
    const FineEntry& f = entries_[static_cast<std::size_t>(q)];
    if (e.lab.lightness != f.lab.lightness) return e.lab.lightness < f.lab.lightness;
    return e.index < f.index;
  });
  groups_.clear();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto lane = static_cast<int>(k % 4);
    const FineEntry& e = entries_[static_cast<std::size_t>(order[k])];
    if (lane == 0) {
      const Float4 far = Float4{} + kFarAway;
      // Six entries make two groups, the second with two lanes left as filler. Index 256 is above
      // every 8-bit index, so filler would lose a tie as well.
      groups_.push_back({far, far, far, Int4{} + 256, Int4{}, e.lab.lightness, 0});
    }
    Lanes& group = groups_.back();
    group.lightness[lane] = e.lab.lightness;
    group.a[lane] = e.lab.a;
    group.b[lane] = e.lab.b;
    group.index[lane] = e.index;
    group.position[lane] = order[k];
    // The entries arrive in rising lightness, so the last one written is the highest; filler lanes
    // never touch this bound.
    group.highest = e.lab.lightness;
  }
}

bool FineEntrySet::Holds(const Rgb& colour) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const FineEntry& e) { return e.colour == colour; });
}

// Needs a set with at least one entry, since a reference into entries_ is returned in every case.
const FineEntry& FineEntrySet::Nearest(const OkLab& lab, const FineEntry* near) const {
  // Each lane keeps its nearest entry, a tie going to the lower index.
  Float4 best = Float4{} + std::numeric_limits<float>::infinity();
  Int4 bestIndex = Int4{} + 256;
  Int4 bestPosition{};
  // No entry farther than `near` can win, whichever lane it sits in.
  float bound =
      near != nullptr ? DistanceSquared(near->lab, lab) : std::numeric_limits<float>::infinity();
  const auto visit = [&](const Lanes& group) {
    const Float4 dl = group.lightness - lab.lightness;
    const Float4 da = group.a - lab.a;
    const Float4 db = group.b - lab.b;
    const Float4 d = dl * dl + da * da + db * db;
    const Int4 nearer = (d < best) | ((d == best) & (group.index < bestIndex));
    best = nearer ? d : best;
    bestIndex = nearer ? group.index : bestIndex;
    bestPosition = nearer ? group.position : bestPosition;
    bound = std::min(bound, std::min(std::min(best[0], best[1]), std::min(best[2], best[3])));
  };
  if (groups_.size() <= kWholeSearch) {
    for (const Lanes& group : groups_) visit(group);
    return Chosen(best, bestIndex, bestPosition);
  }
  // A group whose lightness gap squared exceeds the best distance cannot
  // hold a nearer entry, nor can any group farther along that side; an
  // equal gap can still tie and win on a lower index.
  const auto size = static_cast<std::ptrdiff_t>(groups_.size());
  // Finds the first group that reaches up to the colour's lightness. It may straddle that
  // lightness, in which case its gap is 0; the groups below it lie wholly darker.
  std::ptrdiff_t up = std::lower_bound(groups_.begin(), groups_.end(), lab.lightness,
                                       [](const Lanes& g, float l) { return g.highest < l; }) -
                      groups_.begin();
  std::ptrdiff_t down = up - 1;
  while (up < size || down >= 0) {
    if (up < size) {
      const Lanes& group = groups_[static_cast<std::size_t>(up)];
      const float gap = std::max(group.lowest - lab.lightness, 0.0f);
      // With a best squared distance of 0.0004, a group starting 0.03 lighter has a squared gap of
      // 0.0009 and ends the upward side.
      if (gap * gap > bound) {
        up = size;
      } else {
        visit(group);
        ++up;
      }
    }
    if (down >= 0) {
      const Lanes& group = groups_[static_cast<std::size_t>(down)];
      const float gap = std::max(lab.lightness - group.highest, 0.0f);
      if (gap * gap > bound) {
        down = -1;
      } else {
        visit(group);
        --down;
      }
    }
  }
  return Chosen(best, bestIndex, bestPosition);
}

// Applies the same order as the search within a lane, distance first and then index, so the result
// does not depend on which lane an entry landed in.
const FineEntry& FineEntrySet::Chosen(Float4 best, Int4 bestIndex, Int4 bestPosition) const {
  int chosen = 0;
  for (int lane = 1; lane < 4; ++lane) {
    if (best[lane] < best[chosen] ||
        (best[lane] == best[chosen] && bestIndex[lane] < bestIndex[chosen])) {
      chosen = lane;
    }
  }
  return entries_[static_cast<std::size_t>(bestPosition[chosen])];
}

}  // namespace pictorix
