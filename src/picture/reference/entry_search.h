// Nearest-entry searches over a fixed run of palette entries, as the plain
// dithering (dither.h) does them: a distance to every entry of the run.
// Each entry's curve levels are looked up once, when the entry is set, so a search is plain integer
// arithmetic over three arrays that the compiler turns into vector code. The run always has its
// full length; an entry not in use stands in as a copy of the first.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "picture/classic/colour_distance.h"
#include "picture/palette_map.h"
#include "picture/picture_types.h"

namespace pictorix {

template <int kFirst, int kCount>
class EntrySearch {
 public:
  static_assert(kFirst >= 0 && kCount > 0 && kFirst + kCount <= kPaletteEntries);

  struct Nearest {
    int index;     // palette index, kFirst .. kFirst + kCount - 1
    int distance;  // ColourDistance to that entry
  };

  // Every entry starts as a copy of the first: it has the same distance to
  // any colour and a higher index, so it never wins until it is set.
  explicit EntrySearch(const Rgb& first) {
    Set(kFirst, first);
    red_.fill(red_[0]);
    green_.fill(green_[0]);
    blue_.fill(blue_[0]);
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
  // All distances, weighted ones included (at most 15,876), fit in 16 bits,
  // so the first pass works on eight entries at a time; the second finds
  // the lowest index that has the smallest distance.
  Nearest Search(const Rgb& colour, int greenWeight) const {
    const auto& curve = CurveTable();
    const int red = curve[colour.red];
    const int green = curve[colour.green];
    const int blue = curve[colour.blue];
    alignas(16) std::array<std::int16_t, kCount> distances;
    std::int16_t best = std::numeric_limits<std::int16_t>::max();
    // Kept a loop even for 16 entries: unrolled into single entries it
    // would no longer run eight at a time.
#pragma GCC unroll 1
    for (int slot = 0; slot < kCount; ++slot) {
      const int dr = red_[slot] - red;
      const int dg = green_[slot] - green;
      const int db = blue_[slot] - blue;
      distances[slot] = static_cast<std::int16_t>(dr * dr + greenWeight * dg * dg + db * db);
      best = std::min(best, distances[slot]);
    }
    // A minimum again rather than a loop that stops at the first match, so
    // that this pass runs eight entries at a time too.
    std::int16_t first = kCount;
#pragma GCC unroll 1
    for (std::int16_t slot = 0; slot < kCount; ++slot) {
      first = std::min(first, distances[slot] == best ? slot : std::int16_t{kCount});
    }
    return {kFirst + first, best};
  }

  alignas(16) std::array<std::int16_t, kCount> red_;
  alignas(16) std::array<std::int16_t, kCount> green_;
  alignas(16) std::array<std::int16_t, kCount> blue_;
};

// Entries 32 .. PaletteCount - 1 of the 256-colour palette, where the
// dithering looks for a picture's colours.
using Search256 =
    EntrySearch<kSearchedFixedEntries.first, kPaletteEntries - kSearchedFixedEntries.first>;
// The 16 entries of the 16-colour palette.
using Search16 = EntrySearch<kSixteenColourEntries.first, kSixteenColourEntries.Count()>;

}  // namespace pictorix
