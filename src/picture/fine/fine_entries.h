// The palette entries a fine picture may use, held for nearest searches in
// OKLab, in groups of four, one entry to a lane. A small set is searched
// whole. A larger one is kept in order of lightness; a search starts at the
// group of an entry likely near (the one of the pixel before), or else at
// the colour's own lightness, and visits the groups outwards until the
// lightness gap alone exceeds the best distance found. It is exact, and
// among equally near entries the lowest index wins.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "picture/fine/fine_colour.h"
#include "picture/fine/fine_lanes.h"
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
  const FineEntry& Nearest(const OkLab& lab, const FineEntry* near = nullptr) const {
    return walk_ ? NearestOnAWalk(lab, near) : NearestOfAll(lab);
  }

  // The squared distance to the nearest entry alone, as DistanceSquared
  // gives it, without the work of telling equally near ones apart. `hint`
  // names where to start (a value from the call before, or any other for
  // none) and is set to where the nearest was found.
  float LeastDistanceSquared(const OkLab& lab, std::size_t& hint) const;

  std::span<const FineEntry> Entries() const { return entries_; }
  // Whether a search walks (a large set) rather than visits every entry.
  bool Walks() const { return walk_; }

 private:
  // The entries in order of lightness, four to a group; the last group is
  // filled up with a point farther from every colour than any entry. Each
  // lane's key is its entry's palette index x 256 + its place in entries_,
  // so that keys order entries as indices do and name them at once.
  struct Lanes {
    Float4 lightness;
    Float4 a;
    Float4 b;
    Int4 key;
    float lowest;   // lightness of the first lane
    float highest;  // lightness of the last entry
  };
  static constexpr int kNoKey = 256 * 256;

  static Float4 DistancesTo(const Lanes& group, const OkLab& lab) {
    const Float4 dl = group.lightness - lab.lightness;
    const Float4 da = group.a - lab.a;
    const Float4 db = group.b - lab.b;
    return dl * dl + da * da + db * db;
  }

  // Every group visited for the least distance alone; then the first lane
  // at that distance, in the order of index a whole search keeps, is the
  // nearest entry with the lowest index.
  const FineEntry& NearestOfAll(const OkLab& lab) const {
    std::array<Float4, kWholeSearch> distances;
    Float4 best = Float4{} + kFarther;
#pragma GCC unroll 4
    for (std::size_t g = 0; g < kWholeSearch; ++g) {
      distances[g] = DistancesTo(whole_[g], lab);
      best = Lesser(distances[g], best);
    }
    const Float4 nearest = SmallestOfLanes(best);
    unsigned at = 0;
#pragma GCC unroll 4
    for (std::size_t g = 0; g < kWholeSearch; ++g) at |= LanesSet(distances[g] == nearest) << 4 * g;
    // Some lane holds the least distance; the last place only stands for a
    // colour that is no number at all.
    return entries_[placeOfRank_[static_cast<std::size_t>(std::countr_zero(at | 1u << 15))]];
  }

  const FineEntry& NearestOnAWalk(const OkLab& lab, const FineEntry* near) const;
  // The group a walk for this lightness starts from without a hint.
  std::size_t FirstGroupOf(float lightness) const;
  // Visits (by place) the groups that may hold an entry no farther than
  // `bound`, which `visit` lowers as it goes.
  template <typename Visit>
  void WalkFrom(std::size_t start, float lightness, const float& bound, Visit visit) const;

  // The nearest of the lanes' nearest entries, the lowest key on a tie.
  const FineEntry& Chosen(Float4 best, Int4 bestKey) const {
    const Float4 nearest = SmallestOfLanes(best);
    // Keys below 2^16 are exact as floats.
    const Float4 keys = __builtin_convertvector(bestKey, Float4);
    const Float4 tied = best == nearest ? keys : Float4{} + kFarther;
    const auto key = static_cast<std::size_t>(SmallestOfLanes(tied)[0]);
    return entries_[key % 256];
  }

  // Sets of up to this many groups are searched whole, without the walk.
  static constexpr std::size_t kWholeSearch = 4;
  static constexpr float kFarther = 3.0e38f;  // than any distance

  std::vector<FineEntry> entries_;  // in the order added
  bool walk_ = false;               // more than kWholeSearch groups
  std::vector<Lanes> groups_;
  // A small set's groups, filled up to kWholeSearch with points farther
  // than any entry, and the place in entries_ of each lane, in order.
  std::array<Lanes, kWholeSearch> whole_{};
  std::array<std::uint8_t, 4 * kWholeSearch> placeOfRank_{};
};

// The nearest entries of one picture's diffusion, remembered: a pixel's
// wanted colour falls in a cell (the square root of each linear channel to
// 1/127, half as fine as the 8-bit values), and the pixel takes the entry
// nearest the cell's centre, searched once per cell. Most of a picture's
// pixels fall in cells met before.
class FineNearestCache {
 public:
  explicit FineNearestCache(const FineEntrySet& entries);

  // `wanted` in linear light in the first three lanes, each in 0..1.
  static std::uint32_t CellOf(Float4 wanted) {
    const Int4 q = __builtin_convertvector(SquareRoot4(wanted) * kLevels + 0.5f, Int4);
    return static_cast<std::uint32_t>(q[0] << 16 | q[1] << 8 | q[2]);
  }
  static LinearRgb CentreOf(std::uint32_t cell);

  const FineEntry& Nearest(Float4 wanted) {
    const std::uint32_t cell = CellOf(wanted);
    const std::size_t slot = (cell * 2654435761u) >> (32 - kSlotBits);
    if (cells_[slot] != cell) {
      cells_[slot] = cell;
      found_[slot] = &entries_.Nearest(OkLabOfInLanes(CentreOf(cell)), previous_);
    }
    previous_ = found_[slot];
    return *previous_;
  }

 private:
  static constexpr float kLevels = 127;  // finer ones found the same entries nearly always
  static constexpr int kSlotBits = 13;
  static constexpr std::uint32_t kNoCell = 0xFFFFFFFF;

  const FineEntrySet& entries_;
  std::vector<std::uint32_t> cells_;
  // Read only where cells_ names a cell, which writes it first: left
  // uncleared, since a picture's diffusion makes a new cache.
  std::unique_ptr<const FineEntry*[]> found_;
  const FineEntry* previous_ = nullptr;  // where the next search starts
};

}  // namespace pictorix
