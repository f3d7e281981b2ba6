#include "picture/reference/literal_palettes.h"

#include <algorithm>

#include "picture/classic/colour_distance.h"

namespace pictorix {
namespace {

// These name the same entries as the palette builder's.
constexpr int kFirstPictureEntry = 192;  // 256-colour entries 192..255
constexpr int kPaletteSize = 256;
constexpr int kFirstPictureSlot = 10;  // 16-colour slots 10..14
constexpr int kSlotEnd = 15;
constexpr int kFirstSearched256 = 32;
constexpr int kSixteenColourThreshold = 20;

}  // namespace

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
  colours.palette = FixedPalette();
  colours.paletteCount = kFirstPictureEntry;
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

}  // namespace pictorix
