// Nearest-entry searches over a fixed run of palette entries, shared by the
// palette builder and the dithering. Each entry's curve levels are looked up
// once, when the entry is set, so a search is plain integer arithmetic over
// three arrays that the compiler turns into vector code. The run always has
// its full length; an entry not in use holds a level that no colour has, so
// it is never the nearest.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "picture/colour_distance.h"
#include "picture/picture_types.h"

namespace pictorix {

template <int kFirst, int kCount>
class EntrySearch {
 public:
  static_assert(kFirst >= 0 && kCount > 0 && kFirst + kCount <= 256);

  struct Nearest {
    int index;     // palette index, kFirst .. kFirst + kCount - 1
    int distance;  // ColourDistance to that entry
  };

  EntrySearch() {
    red_.fill(kUnused);
    green_.fill(kUnused);
    blue_.fill(kUnused);
  }

  // Makes palette entry `index` (kFirst .. kFirst + kCount - 1) take part.
  void Set(int index, const Rgb& colour) {
    const auto& curve = CurveTable();
    const int slot = index - kFirst;
    red_[slot] = curve[colour.red];
    green_[slot] = curve[colour.green];
    blue_[slot] = curve[colour.blue];
  }

  // The entry with the smallest ColourDistance; among equal distances the
  // lowest index.
  Nearest Find(const Rgb& colour) const { return Search(colour, 1); }

  // The smallest distance with the green term counted twice.
  int WeightedDistanceToNearest(const Rgb& colour) const { return Search(colour, 2).distance; }

 private:
  // Far above level 63: its distance to any colour exceeds every real one.
  static constexpr std::int32_t kUnused = 200;
  // The distance stands above the index in one key, so the smallest key is
  // the smallest distance and, among equal distances, the lowest index.
  static constexpr int kIndexBits = 8;

  Nearest Search(const Rgb& colour, std::int32_t greenWeight) const {
    const auto& curve = CurveTable();
    const std::int32_t red = curve[colour.red];
    const std::int32_t green = curve[colour.green];
    const std::int32_t blue = curve[colour.blue];
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    for (int slot = 0; slot < kCount; ++slot) {
      const std::int32_t dr = red_[slot] - red;
      const std::int32_t dg = green_[slot] - green;
      const std::int32_t db = blue_[slot] - blue;
      const std::int32_t distance = dr * dr + greenWeight * dg * dg + db * db;
      best = std::min(best, (distance << kIndexBits) | (kFirst + slot));
    }
    return {best & ((1 << kIndexBits) - 1), best >> kIndexBits};
  }

  alignas(16) std::array<std::int32_t, kCount> red_;
  alignas(16) std::array<std::int32_t, kCount> green_;
  alignas(16) std::array<std::int32_t, kCount> blue_;
};

// Entries 32 .. PaletteCount - 1 of the 256-colour palette, where both the
// palette builder and the dithering look for a picture's colours.
using Search256 = EntrySearch<32, 224>;
// The 16 entries of the 16-colour palette.
using Search16 = EntrySearch<0, 16>;

}  // namespace pictorix
