/*
 * Holds, for each block of 4 x 4 x 4 channel values, the fixed palette entries that can be nearest
 * to a colour in it. ComputeFixedEntryLists derives these lists from the palette and the curve;
 * the included bytes store them in block order, each as a count followed by that many indices.
 * Expand unpacks the bytes at compile time into groups of lanes, and CompiledFixedEntryLists
 * unpacks them into plain lists of the computed form.
 */
#include "picture/classic/fixed_entry_lists.h"

#include <algorithm>
#include <limits>

#include "picture/classic/colour_distance.h"
#include "picture/palette_map.h"

namespace pictorix {
namespace {

// Written by tools/make_fixed_entry_lists from ComputeFixedEntryLists.
constexpr std::uint8_t kListBytes[] = {
#include "picture/classic/fixed_entry_lists.inc"
};

constexpr int CountGroups() {
  int groups = 0;
  for (std::size_t at = 0; at < std::size(kListBytes); at += kListBytes[at] + 1U) {
    groups += (kListBytes[at] + kFixedGroupLanes - 1) / kFixedGroupLanes;
  }
  return groups;
}

static_assert(CountGroups() == kFixedGroupCount,
              "fixed_entry_lists.inc was written anew: set kFixedGroupCount to its group count");

// Relies on no list being empty: a count of 0 would give no group to hold furtherGroups.
constexpr FixedEntryLayout Expand() {
  FixedEntryLayout table{};
  std::size_t at = 0;
  int group = 0;
  for (int block = 0; block < kFixedBlockCount; ++block) {
    table.firstGroup[static_cast<std::size_t>(block)] = static_cast<std::uint16_t>(group);
    const int count = kListBytes[at];
    const int groups = (count + kFixedGroupLanes - 1) / kFixedGroupLanes;
    for (int lane = 0; lane < groups * kFixedGroupLanes; ++lane) {
      // Spare lanes of the last group repeat the list's first entry, so they can only yield a
      // distance and index the list already has.
      const std::uint8_t index =
          kListBytes[at + 1 + static_cast<std::size_t>(lane < count ? lane : 0)];
      const Rgb& colour = kFixedPalette[index];
      FixedEntryGroup& g = table.groups[static_cast<std::size_t>(group + lane / kFixedGroupLanes)];
      const auto slot = static_cast<std::size_t>(lane % kFixedGroupLanes);
      g.red[slot] = kCurveLevels[colour.red];
      g.green[slot] = kCurveLevels[colour.green];
      g.blue[slot] = kCurveLevels[colour.blue];
      g.index[slot] = index;
    }
    table.groups[static_cast<std::size_t>(group)].furtherGroups =
        static_cast<std::uint16_t>(groups - 1);
    group += groups;
    at += static_cast<std::size_t>(count) + 1;
  }
  // One place past the last block, so that a block's groups end where the next one's begin, for
  // the last block too.
  table.firstGroup[kFixedBlockCount] = static_cast<std::uint16_t>(group);
  // A cell holds the channel values 2r, 2r + 1 (and so on), which share the
  // block of 2r.
  for (int cell = 0; cell < ColourCube::kCellCount; ++cell) {
    const ColourCube::CellPlace place = ColourCube::PlaceOf(cell);
    table.firstGroupOfCell[static_cast<std::size_t>(cell)] =
        table.firstGroup[static_cast<std::size_t>(
            FixedBlockOf(place.red * 2, place.green * 2, place.blue * 2))];
  }
  return table;
}

// The smallest and largest squared level difference between the run of
// four channel values starting at `first` and the level `level`.
struct Bounds {
  int low = std::numeric_limits<int>::max();
  int high = 0;
};
// Tries all four values because the level may fall inside the run: from 40 with level 33, levels
// 29, 30, 32, 33 give low 0 and high 16.
Bounds RunBounds(int first, int level) {
  Bounds bounds;
  for (int value = first; value < first + 4; ++value) {
    const int difference = kCurveLevels[static_cast<std::size_t>(value)] - level;
    bounds.low = std::min(bounds.low, difference * difference);
    bounds.high = std::max(bounds.high, difference * difference);
  }
  return bounds;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> ComputeFixedEntryLists() {
  struct Levels {
    int index;
    int red, green, blue;
  };
  // Entries with equal levels are equally far from any colour, so only the lowest index is kept.
  std::vector<Levels> distinct;
  for (int i = kSearchedFixedEntries.first; i < kSearchedFixedEntries.end; ++i) {
    const Rgb& c = kFixedPalette[static_cast<std::size_t>(i)];
    const Levels levels{i, kCurveLevels[c.red], kCurveLevels[c.green], kCurveLevels[c.blue]};
    const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const Levels& d) {
      return d.red == levels.red && d.green == levels.green && d.blue == levels.blue;
    });
    if (!seen) distinct.push_back(levels);
  }
  std::vector<std::vector<std::uint8_t>> lists(kFixedBlockCount);
  std::vector<int> low(distinct.size());
  for (int block = 0; block < kFixedBlockCount; ++block) {
    // Block 291 (1 * 256 + 2 * 16 + 3) starts at red 4, green 8, blue 12.
    const int red = (block >> 8) * 4;
    const int green = (block >> 4 & 15) * 4;
    const int blue = (block & 15) * 4;
    // Some entry is at most this far from every colour of the block, so one whose low is greater
    // is never nearest there.
    int smallestHigh = std::numeric_limits<int>::max();
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      const Bounds r = RunBounds(red, distinct[k].red);
      const Bounds g = RunBounds(green, distinct[k].green);
      const Bounds b = RunBounds(blue, distinct[k].blue);
      low[k] = r.low + g.low + b.low;
      smallestHigh = std::min(smallestHigh, r.high + g.high + b.high);
    }
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      // Equality stays in, which keeps possible ties and the entry that set smallestHigh, so no
      // list is empty. Indices come out ascending.
      if (low[k] <= smallestHigh) {
        lists[static_cast<std::size_t>(block)].push_back(
            static_cast<std::uint8_t>(distinct[k].index));
      }
    }
  }
  return lists;
}

constexpr FixedEntryLayout kFixedEntries = Expand();

std::vector<std::vector<std::uint8_t>> CompiledFixedEntryLists() {
  std::vector<std::vector<std::uint8_t>> lists;
  for (std::size_t at = 0; at < std::size(kListBytes); at += kListBytes[at] + 1U) {
    lists.emplace_back(kListBytes + at + 1, kListBytes + at + 1 + kListBytes[at]);
  }
  return lists;
}

}  // namespace pictorix
