#include "picture/palette_builder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "picture/colour_distance.h"
#include "picture/entry_search.h"
#include "picture/fixed_palette.h"

namespace pictorix {
namespace {

constexpr int kFirstPictureEntry = 192;  // 256-colour entries 192..255
constexpr int kPaletteSize = 256;
constexpr int kFirstPictureSlot = 10;  // 16-colour slots 10..14
constexpr int kSlotEnd = 15;
// The 256-colour picture is searched from entry 32 on, where the base
// colours repeat without the 16-colour picture's own entries.
constexpr int kFirstSearched256 = 32;
// A 16-colour candidate must be clearly apart from every entry it would sit
// beside; the weighted distance counts green twice.
constexpr int kSixteenColourThreshold = 20;
constexpr int kCellCount = ColourCube::kSide * ColourCube::kSide * ColourCube::kSide;

void ResetPictureEntries(PictureColours& colours) {
  colours.palette = kFixedPalette;
  colours.paletteCount = kFirstPictureEntry;
}

}  // namespace

ColourCube::ColourCube() : cells_(std::make_unique<std::int16_t[]>(kCellCount)) {}

void ColourCube::Clear() { std::fill_n(cells_.get(), kCellCount, std::int16_t{0}); }

const Palette256& FixedPalette() { return kFixedPalette; }

Rgb CellColour(int red, int green, int blue) {
  const auto channel = [](int index) { return static_cast<std::uint8_t>(index * 63 / 31); };
  return Rgb{channel(red), channel(green), channel(blue)};
}

void CountColours(const PixelFrame& frame, ColourCube& cube) {
  cube.Clear();
  for (std::size_t i = 0; i < frame.size(); i += 3) {
    ++cube.Cell(frame[i] >> 1, frame[i + 1] >> 1, frame[i + 2] >> 1);
  }
}

FullestCell FindFullestCell(const ColourCube& cube) {
  FullestCell best;
  for (int red = 0; red < ColourCube::kSide; ++red) {
    for (int green = 0; green < ColourCube::kSide; ++green) {
      for (int blue = 0; blue < ColourCube::kSide; ++blue) {
        const int count = cube.Cell(red, green, blue);
        if (count > best.count) best = FullestCell{count, red, green, blue};
      }
    }
  }
  return best;
}

void BuildPalettesLiteral(ColourCube& cube, PictureColours& colours) {
  ResetPictureEntries(colours);
  Palette256& palette = colours.palette;
  int slot = kFirstPictureSlot;
  while (colours.paletteCount < kPaletteSize || slot < kSlotEnd) {
    const FullestCell cell = FindFullestCell(cube);
    if (cell.count == 0) break;
    std::int16_t& chosen = cube.Cell(cell.red, cell.green, cell.blue);
    chosen = 0;
    const Rgb candidate = CellColour(cell.red, cell.green, cell.blue);
    if (colours.paletteCount < kPaletteSize) {
      int nearest = 32767;
      for (int i = kFirstSearched256; i < colours.paletteCount; ++i) {
        nearest = std::min(nearest, ColourDistance(candidate, palette[i]));
      }
      if (nearest > 0) {
        palette[colours.paletteCount] = candidate;
        chosen = static_cast<std::int16_t>(-colours.paletteCount);
        ++colours.paletteCount;
      }
    }
    if (slot < kSlotEnd) {
      int nearest = 32767;
      for (int i = 0; i < 16; ++i) {
        nearest = std::min(nearest, WeightedColourDistance(candidate, palette[i]));
      }
      if (nearest > kSixteenColourThreshold) palette[slot++] = candidate;
    }
  }
}

void BuildPalettes(ColourCube& cube, PictureColours& colours) {
  ResetPictureEntries(colours);
  Palette256& palette = colours.palette;

  // Nothing but the chosen cell changes while the palettes are built, so the
  // order in which FindFullestCell would give the cells is fixed from the
  // start: count falling, then cell number rising (red-major). One key per
  // cell holds both, and a heap hands them out in that order; most pictures
  // fill both palettes after a few dozen candidates, so sorting them all
  // would be wasted.
  constexpr int kCellBits = 15;
  std::vector<std::uint32_t> candidates;
  candidates.reserve(kPixels256Bytes);  // one cell per pixel at most, after CountColours
  const std::int16_t* cells = cube.Data();
  constexpr int kCellsPerWord = sizeof(std::uint64_t) / sizeof(std::int16_t);
  for (int word = 0; word < kCellCount; word += kCellsPerWord) {
    // Most cells of a picture are empty: skip them four at a time.
    std::uint64_t four = 0;
    std::memcpy(&four, cells + word, sizeof four);
    if (four == 0) continue;
    for (int number = word; number < word + kCellsPerWord; ++number) {
      if (cells[number] > 0) {
        const auto fewer = static_cast<std::uint32_t>(32767 - cells[number]);
        candidates.push_back(fewer << kCellBits | static_cast<std::uint32_t>(number));
      }
    }
  }
  const auto later = std::greater<std::uint32_t>();
  std::make_heap(candidates.begin(), candidates.end(), later);

  Search256 search256(palette[kFirstSearched256]);
  for (int i = kFirstSearched256; i < kFirstPictureEntry; ++i) search256.Set(i, palette[i]);
  Search16 search16(palette[0]);
  for (int i = 0; i < 16; ++i) search16.Set(i, palette[i]);

  int slot = kFirstPictureSlot;
  while ((colours.paletteCount < kPaletteSize || slot < kSlotEnd) && !candidates.empty()) {
    std::pop_heap(candidates.begin(), candidates.end(), later);
    const int number = static_cast<int>(candidates.back() & ((1U << kCellBits) - 1));
    candidates.pop_back();
    const int red = number >> 10;
    const int green = (number >> 5) & 31;
    const int blue = number & 31;
    std::int16_t& chosen = cube.Cell(red, green, blue);
    chosen = 0;
    const Rgb candidate = CellColour(red, green, blue);
    // A candidate whose curve levels equal those of an entry from 32 on
    // (distance 0) would add nothing the 256-colour picture can show.
    if (colours.paletteCount < kPaletteSize && search256.Find(candidate).distance > 0) {
      palette[colours.paletteCount] = candidate;
      search256.Set(colours.paletteCount, candidate);
      chosen = static_cast<std::int16_t>(-colours.paletteCount);
      ++colours.paletteCount;
    }
    if (slot < kSlotEnd &&
        search16.WeightedDistanceToNearest(candidate) > kSixteenColourThreshold) {
      palette[slot] = candidate;
      search16.Set(slot, candidate);
      ++slot;
    }
  }
}

}  // namespace pictorix
