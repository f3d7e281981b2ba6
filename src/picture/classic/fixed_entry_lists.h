// The 256-colour search over the fixed entries 32..191 (kSearchedFixedEntries), cut down per block
// of colours. Each channel's 64 values fall into 16 runs of 4, so the
// colours fall into 16 x 16 x 16 blocks. Because the curve never falls, a
// fixed entry's distance to the colours of a block lies between a lower
// and an upper bound that are sums of one term per channel; an entry whose
// lower bound exceeds another entry's upper bound is never nearest to any
// colour of the block, not even in a tie. Each block keeps only the others,
// on average 4 of the 134 distinct level triples, at most 20.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/classic/colour_cube.h"

namespace pictorix {

inline constexpr int kFixedBlockCount = 16 * 16 * 16;

constexpr int FixedBlockOf(int red, int green, int blue) {
  return (red >> 2) << 8 | (green >> 2) << 4 | (blue >> 2);
}

// The lists by the rule above, in rising index order, computed from the
// fixed palette and the curve. Of entries with the same curve levels only
// the lowest takes part: the others can never win. The program uses the
// same lists compiled in; this is for the tool that writes them and the
// test that checks them.
std::vector<std::vector<std::uint8_t>> ComputeFixedEntryLists();

// The lists as the searches read them: runs of 8 lanes, each list padded
// with copies of its first entry (same distance, later lane: they never
// win).
inline constexpr int kFixedGroupLanes = 8;
struct alignas(16) FixedEntryGroup {
  std::array<std::int16_t, kFixedGroupLanes> red;  // curve levels
  std::array<std::int16_t, kFixedGroupLanes> green;
  std::array<std::int16_t, kFixedGroupLanes> blue;
  std::array<std::uint8_t, kFixedGroupLanes> index;  // palette indices
  // In a list's first group: how many groups of the list follow it.
  std::uint16_t furtherGroups;
};

// The groups of all lists (the compiled-in file fixes their number), and
// block b's groups: firstGroup[b] up to, not including, firstGroup[b + 1].
// The searches start from a colour's 5-bit cube cell, which lies inside
// one block, so they read the first group by cell.
inline constexpr int kFixedGroupCount = 4390;
struct FixedEntryLayout {
  std::array<std::uint16_t, kFixedBlockCount + 1> firstGroup;
  std::array<std::uint16_t, ColourCube::kCellCount> firstGroupOfCell;
  std::array<FixedEntryGroup, kFixedGroupCount> groups;
};
extern const FixedEntryLayout kFixedEntries;

// The lists as compiled in: per block in the order of FixedBlockOf, the
// entry count and then the entries.
std::vector<std::vector<std::uint8_t>> CompiledFixedEntryLists();

}  // namespace pictorix
