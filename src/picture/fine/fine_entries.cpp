#include "picture/fine/fine_entries.h"

#include <algorithm>
#include <cstring>

namespace pictorix {
namespace {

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
    entry.lab = OkLabOfInLanes(entry.linear);
    entries_.push_back(entry);
  }
  walk_ = entries_.size() > 4 * kWholeSearch;
  std::vector<int> order(entries_.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  // A walk needs the groups in order of lightness; a whole search takes
  // them in order of index, so that in each lane the first of equally near
  // entries is the one with the lowest index.
  std::sort(order.begin(), order.end(), [this](int p, int q) {
    const FineEntry& e = entries_[static_cast<std::size_t>(p)];
    const FineEntry& f = entries_[static_cast<std::size_t>(q)];
    if (walk_ && e.lab.lightness != f.lab.lightness) return e.lab.lightness < f.lab.lightness;
    return e.index < f.index;
  });
  groups_.clear();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto lane = static_cast<int>(k % 4);
    FineEntry& e = entries_[static_cast<std::size_t>(order[k])];
    if (lane == 0) {
      const Float4 far = Float4{} + kFarAway;
      groups_.push_back({far, far, far, Int4{} + kNoKey, e.lab.lightness, 0});
    }
    Lanes& group = groups_.back();
    group.lightness[lane] = e.lab.lightness;
    group.a[lane] = e.lab.a;
    group.b[lane] = e.lab.b;
    group.key[lane] = e.index * 256 + order[k];
    group.highest = e.lab.lightness;
    e.group = static_cast<std::uint16_t>(groups_.size() - 1);
  }
  if (!walk_) {
    const Float4 far = Float4{} + kFarAway;
    whole_.fill({far, far, far, Int4{} + kNoKey, kFarAway, kFarAway});
    std::copy(groups_.begin(), groups_.end(), whole_.begin());
    for (std::size_t k = 0; k < order.size(); ++k)
      placeOfRank_[k] = static_cast<std::uint8_t>(order[k]);
  }
}

FineNearestCache::FineNearestCache(const FineEntrySet& entries)
    : entries_(entries),
      cells_(std::size_t{1} << kSlotBits, kNoCell),
      found_(std::make_unique_for_overwrite<const FineEntry*[]>(std::size_t{1} << kSlotBits)) {}

LinearRgb FineNearestCache::CentreOf(std::uint32_t cell) {
  const auto channel = [cell](int shift) {
    const float root = static_cast<float>((cell >> shift) & 0xFF) * (1.0f / kLevels);
    return root * root;
  };
  return {channel(16), channel(8), channel(0)};
}

bool FineEntrySet::Holds(const Rgb& colour) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const FineEntry& e) { return e.colour == colour; });
}

std::size_t FineEntrySet::FirstGroupOf(float lightness) const {
  return static_cast<std::size_t>(
      std::lower_bound(groups_.begin(), groups_.end(), lightness,
                       [](const Lanes& g, float l) { return g.highest < l; }) -
      groups_.begin());
}

// A group whose lightness gap squared exceeds the bound cannot hold a
// nearer entry, nor can any group farther along that side; an equal gap
// can still tie and win on a lower index. The walk may start anywhere; it
// goes up and down by turns, so that the bound falls soon on both sides.
template <typename Visit>
void FineEntrySet::WalkFrom(std::size_t start, float lightness, const float& bound,
                            Visit visit) const {
  const auto size = static_cast<std::ptrdiff_t>(groups_.size());
  auto up = static_cast<std::ptrdiff_t>(start);
  std::ptrdiff_t down = up - 1;
  while (up < size || down >= 0) {
    if (up < size) {
      const Lanes& group = groups_[static_cast<std::size_t>(up)];
      const float gap = std::max(group.lowest - lightness, 0.0f);
      if (gap * gap > bound) {
        up = size;
      } else {
        visit(static_cast<std::size_t>(up));
        ++up;
      }
    }
    if (down >= 0) {
      const Lanes& group = groups_[static_cast<std::size_t>(down)];
      const float gap = std::max(lightness - group.highest, 0.0f);
      if (gap * gap > bound) {
        down = -1;
      } else {
        visit(static_cast<std::size_t>(down));
        --down;
      }
    }
  }
}

float FineEntrySet::LeastDistanceSquared(const OkLab& lab, std::size_t& hint) const {
  if (!walk_) {
    Float4 least = Float4{} + kFarther;
    for (const Lanes& group : groups_) least = Lesser(DistancesTo(group, lab), least);
    return SmallestOfLanes(least)[0];
  }
  // Each entry's difference is the negated one of DistanceSquared's, which
  // squares the same.
  float bound = kFarther;
  std::size_t found = hint < groups_.size() ? hint : FirstGroupOf(lab.lightness);
  // The colour in every lane, once for all the groups.
  const Float4 lightness = Float4{} + lab.lightness;
  const Float4 a = Float4{} + lab.a;
  const Float4 b = Float4{} + lab.b;
  WalkFrom(found, lab.lightness, bound, [&](std::size_t at) {
    const Lanes& group = groups_[at];
    const Float4 dl = group.lightness - lightness;
    const Float4 da = group.a - a;
    const Float4 db = group.b - b;
    const float least = SmallestOfLanes(dl * dl + da * da + db * db)[0];
    if (least < bound) {
      bound = least;
      found = at;
    }
  });
  hint = found;
  return bound;
}

const FineEntry& FineEntrySet::NearestOnAWalk(const OkLab& lab, const FineEntry* near) const {
  // Each lane keeps its nearest entry; a lane meets its entries in order of
  // lightness, so a tie goes to the lower key (the lower index).
  Float4 best = Float4{} + kFarther;
  Int4 bestKey = Int4{} + kNoKey;
  // No entry farther than `near` can win, whichever lane it sits in.
  float bound = near != nullptr ? DistanceSquared(near->lab, lab) : kFarther;
  // The colour in every lane, once for all the groups.
  const Float4 lightness = Float4{} + lab.lightness;
  const Float4 a = Float4{} + lab.a;
  const Float4 b = Float4{} + lab.b;
  const auto visit = [&](const Lanes& group) {
    const Float4 dl = group.lightness - lightness;
    const Float4 da = group.a - a;
    const Float4 db = group.b - b;
    const Float4 d = dl * dl + da * da + db * db;
    const Int4 nearer = (d < best) | ((d == best) & (group.key < bestKey));
    // Where a tie wins on its key, d and best are the same value.
    best = Lesser(d, best);
    bestKey = nearer ? group.key : bestKey;
    bound = std::min(bound, SmallestOfLanes(d)[0]);
  };
  const std::size_t start = near != nullptr ? near->group : FirstGroupOf(lab.lightness);
  WalkFrom(start, lab.lightness, bound, [&](std::size_t at) { visit(groups_[at]); });
  return Chosen(best, bestKey);
}

}  // namespace pictorix
