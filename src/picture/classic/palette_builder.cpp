#include "picture/classic/palette_builder.h"

#include <algorithm>
#include <array>

#include "picture/classic/candidate_order.h"
#include "picture/classic/colour_distance.h"
#include "picture/palette_map.h"

namespace pictorix {
namespace {

void ResetPictureEntries(PictureColours& colours) {
  colours.palette = kFixedPalette;
  colours.paletteCount = kOwnEntries256.first;
}

// The channel value that stands for a cell index: index * 63 / 31.
constexpr int CellValue(int index) { return index * 63 / 31; }
constexpr int CellLevel(int index) {
  return kCurveLevels[static_cast<std::size_t>(CellValue(index))];
}

// One bit per cell of the cube, by cell number.
class CellSet {
 public:
  constexpr void Add(int number) {
    words_[static_cast<std::size_t>(number >> 6)] |= std::uint64_t{1} << (number & 63);
  }
  constexpr bool Has(int number) const {
    return (words_[static_cast<std::size_t>(number >> 6)] >> (number & 63) & 1) != 0;
  }

 private:
  std::array<std::uint64_t, ColourCube::kCellCount / 64> words_{};
};

// The cells whose colour has the curve levels of a fixed entry from 32 on:
// at distance 0 from it, such a candidate never becomes a 256-colour entry.
constexpr CellSet MakeCellsLevelledLikeFixedEntries() {
  CellSet cells;
  for (int entry = kSearchedFixedEntries.first; entry < kSearchedFixedEntries.end; ++entry) {
    const Rgb& colour = kFixedPalette[static_cast<std::size_t>(entry)];
    const auto level = [](std::uint8_t value) { return kCurveLevels[value]; };
    for (int red = 0; red < ColourCube::kSide; ++red) {
      if (CellLevel(red) != level(colour.red)) continue;
      for (int green = 0; green < ColourCube::kSide; ++green) {
        if (CellLevel(green) != level(colour.green)) continue;
        for (int blue = 0; blue < ColourCube::kSide; ++blue) {
          if (CellLevel(blue) == level(colour.blue)) cells.Add(ColourCube::Index(red, green, blue));
        }
      }
    }
  }
  return cells;
}
constexpr CellSet kCellsLevelledLikeFixedEntries = MakeCellsLevelledLikeFixedEntries();

// The cells whose colour lies within the 16-colour threshold of one of the
// 16-colour palette's fixed entries, or of black, which stands in every
// slot not yet filled (and is entry 0).
constexpr CellSet MakeCellsNearFixedSixteenColourEntries() {
  CellSet cells;
  for (int entry = 0; entry < kSixteenColourEntries.end; ++entry) {
    const Rgb& colour = kFixedPalette[static_cast<std::size_t>(entry)];
    const auto term = [](int index, std::uint8_t value) {
      const int difference = CellLevel(index) - kCurveLevels[value];
      return difference * difference;
    };
    // Every term is at least 0, so only cells whose every term alone stays
    // within the threshold can be near.
    for (int red = 0; red < ColourCube::kSide; ++red) {
      const int redTerm = term(red, colour.red);
      if (redTerm > kSixteenColourThreshold) continue;
      for (int green = 0; green < ColourCube::kSide; ++green) {
        const int greenTerm = 2 * term(green, colour.green);
        if (redTerm + greenTerm > kSixteenColourThreshold) continue;
        for (int blue = 0; blue < ColourCube::kSide; ++blue) {
          if (redTerm + greenTerm + term(blue, colour.blue) <= kSixteenColourThreshold) {
            cells.Add(ColourCube::Index(red, green, blue));
          }
        }
      }
    }
  }
  return cells;
}
constexpr CellSet kCellsNearFixedSixteenColourEntries = MakeCellsNearFixedSixteenColourEntries();

// The lowest cell index whose colour has the same curve level as that of
// `index`: the curve is flat at its dark end, so indices 0 to 2 share level
// 0, and 3 and 4 level 1. Two cells have the same levels exactly when their
// lowest equals are the same.
constexpr std::array<int, ColourCube::kSide> MakeLowestLevelEquals() {
  std::array<int, ColourCube::kSide> lowest{};
  for (int index = 0; index < ColourCube::kSide; ++index) {
    int equal = 0;
    while (CellLevel(equal) != CellLevel(index)) ++equal;
    lowest[static_cast<std::size_t>(index)] = equal;
  }
  return lowest;
}
constexpr auto kLowestLevelEqual = MakeLowestLevelEquals();

// Whether another index shares the curve level of `index`.
constexpr std::array<bool, ColourCube::kSide> MakeSharedLevels() {
  std::array<bool, ColourCube::kSide> shared{};
  for (std::size_t index = 0; index < shared.size(); ++index) {
    for (std::size_t other = 0; other < shared.size(); ++other) {
      shared[index] =
          shared[index] || (other != index && kLowestLevelEqual[other] == kLowestLevelEqual[index]);
    }
  }
  return shared;
}
constexpr auto kSharedLevel = MakeSharedLevels();

// The curve levels of the picture's own 256-colour entries, each as the
// cell number of the lowest cell with those levels.
class PictureEntryLevels {
 public:
  // Records the levels of a cell that is to become an entry; false, and
  // nothing recorded, if an entry has them already.
  bool AddIfNew(int red, int green, int blue) {
    // Every cell is offered once, so a cell whose three indices each have
    // a level of their own can never meet the levels of an entry.
    const auto shared = [](int index) { return kSharedLevel[static_cast<std::size_t>(index)]; };
    if (!shared(red) && !shared(green) && !shared(blue)) return true;
    const int levels = ColourCube::Index(kLowestLevelEqual[static_cast<std::size_t>(red)],
                                         kLowestLevelEqual[static_cast<std::size_t>(green)],
                                         kLowestLevelEqual[static_cast<std::size_t>(blue)]);
    const auto end = entries_.begin() + count_;
    if (std::find(entries_.begin(), end, levels) != end) return false;
    entries_[static_cast<std::size_t>(count_++)] = levels;
    return true;
  }

 private:
  std::array<int, kOwnEntries256.Count()> entries_;
  int count_ = 0;
};

// Whether a candidate is further than the threshold from every 16-colour
// entry: the fixed ones and black by the table, the filled slots (10 up to
// `slot`) one by one.
bool ApartFromSixteenColourEntries(int number, const Rgb& candidate, const Palette256& palette,
                                   int slot) {
  if (kCellsNearFixedSixteenColourEntries.Has(number)) return false;
  for (int filled = kOwnEntries16.first; filled < slot; ++filled) {
    if (WeightedColourDistance(candidate, palette[static_cast<std::size_t>(filled)]) <=
        kSixteenColourThreshold) {
      return false;
    }
  }
  return true;
}

// The channel values of every cell index, looked up rather than divided.
constexpr std::array<std::uint8_t, ColourCube::kSide> MakeCellValues() {
  std::array<std::uint8_t, ColourCube::kSide> values{};
  for (int index = 0; index < ColourCube::kSide; ++index) {
    values[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(CellValue(index));
  }
  return values;
}
constexpr auto kCellValue = MakeCellValues();

}  // namespace

Rgb CellColour(int red, int green, int blue) {
  return Rgb{kCellValue[static_cast<std::size_t>(red)], kCellValue[static_cast<std::size_t>(green)],
             kCellValue[static_cast<std::size_t>(blue)]};
}

void BuildPalettes(ColourCube& cube, PictureColours& colours, KernelPath path) {
  ResetPictureEntries(colours);
  Palette256& palette = colours.palette;
  // Nothing but the chosen cell changes while the palettes are built, so the
  // order in which FindFullestCell would give the cells is fixed from the
  // start. The order is the call's own, never thread_local: on the Windows
  // build a thread's end may free a thread_local's storage before its
  // destructor runs, and a worker of a parallel run then frees what was
  // freed.
  CandidateOrder order(cube.Data(), path);
  PictureEntryLevels pictureEntries;
  int slot = kOwnEntries16.first;
  while (colours.paletteCount < kOwnEntries256.end || slot < kOwnEntries16.end) {
    const int number = order.Next();
    if (number < 0) break;
    const auto [red, green, blue] = ColourCube::PlaceOf(number);
    std::int16_t& chosen = cube.Cell(red, green, blue);
    chosen = 0;
    const Rgb candidate = CellColour(red, green, blue);
    // A candidate whose curve levels equal those of an entry from 32 on
    // (distance 0) would add nothing the 256-colour picture can show.
    if (colours.paletteCount < kOwnEntries256.end && !kCellsLevelledLikeFixedEntries.Has(number) &&
        pictureEntries.AddIfNew(red, green, blue)) {
      palette[static_cast<std::size_t>(colours.paletteCount)] = candidate;
      chosen = static_cast<std::int16_t>(-colours.paletteCount);
      ++colours.paletteCount;
    }
    if (slot < kOwnEntries16.end &&
        ApartFromSixteenColourEntries(number, candidate, palette, slot)) {
      palette[static_cast<std::size_t>(slot++)] = candidate;
    }
  }
}

}  // namespace pictorix
