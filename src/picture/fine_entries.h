// The palette entries a fine picture may use, held for nearest searches in
// OKLab. The search looks at every entry, four at a time in the order of
// their palette indices, so that among equally near entries the lowest
// index wins on every host.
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
};

class FineEntrySet {
 public:
  // Adds palette entry `index`, above those added before. An entry whose
  // colour is already there is left out: the earlier, lower index stands
  // for it.
  void Add(std::uint8_t index, const Rgb& colour);
  bool Holds(const Rgb& colour) const;

  // The nearest entry; among equally near ones the lowest index.
  const FineEntry& Nearest(const OkLab& lab) const;

  std::span<const FineEntry> Entries() const { return entries_; }

 private:
  std::vector<FineEntry> entries_;  // index rising
  // The entries' coordinates in groups of four lanes; the last group is
  // filled up with a point farther from every colour than any entry.
  std::vector<Float4> lightness_;
  std::vector<Float4> a_;
  std::vector<Float4> b_;
};

}  // namespace pictorix
