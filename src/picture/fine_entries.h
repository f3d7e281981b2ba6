// The palette entries a fine picture may use, held for nearest searches in
// OKLab. The entries are kept in order of lightness in groups of four, one
// entry to a lane; a search starts at the colour's own lightness and visits
// the groups outwards until the lightness gap alone exceeds the best
// distance found. It is exact, and among equally near entries the lowest
// index wins.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/fine_colour.h"
#include "picture/fine_lanes.h"
#include "picture/picture_types.h"

namespace pictorix {

struct FineEntry {
  std::uint8_t index = 0;  // the palette index a pixel stores
  Rgb colour;              // 6-bit
  LinearRgb linear;
  OkLab lab;
  std::uint16_t group = 0;  // where the search keeps it
};

class FineEntrySet {
 public:
  struct PaletteEntry {
    std::uint8_t index = 0;
    Rgb colour;
  };
  // Of entries with the same colour only the lowest index is kept: it
  // stands for them all.
  explicit FineEntrySet(std::span<const PaletteEntry> entries);
  bool Holds(const Rgb& colour) const;

  // The nearest entry; among equally near ones the lowest index. `near`, an
  // entry of this set that is likely near (the one chosen for the pixel
  // before), only speeds the search up.
  const FineEntry& Nearest(const OkLab& lab, const FineEntry* near = nullptr) const;

  std::span<const FineEntry> Entries() const { return entries_; }

 private:
  // The nearest of the lanes' nearest entries.
  const FineEntry& Chosen(Float4 best, Int4 bestPosition) const;

  // Sets of up to this many groups are searched whole, without the walk.
  static constexpr std::size_t kWholeSearch = 4;

  std::vector<FineEntry> entries_;  // in the order added
  bool walk_ = false;               // more than kWholeSearch groups
  // The entries in order of lightness, four to a group; the last group is
  // filled up with a point farther from every colour than any entry.
  struct Lanes {
    Float4 lightness;
    Float4 a;
    Float4 b;
    Int4 index;     // palette index
    Int4 position;  // in entries_
    float lowest;   // lightness of the first lane
    float highest;  // lightness of the last entry
  };
  std::vector<Lanes> groups_;
};

}  // namespace pictorix
