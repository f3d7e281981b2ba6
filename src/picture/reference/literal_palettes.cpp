/*
 * Picks a picture's own palette entries by repeatedly taking the cube's fullest cell and offering
 * its colour to the 256-colour and the 16-colour palette, which share one array but test it
 * separately. The cell taken is left at zero or at a negated entry index, which Dither256 reads as
 * a cached answer.
 */
#include "picture/reference/literal_palettes.h"

#include <algorithm>

#include "picture/classic/colour_distance.h"
#include "picture/palette_map.h"

namespace pictorix {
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
  colours.paletteCount = kOwnEntries256.first;
  Palette256& palette = colours.palette;
  int slot = kOwnEntries16.first;
  while (colours.paletteCount < kOwnEntries256.end || slot < kOwnEntries16.end) {
    const FullestCell cell = FindFullestCell(cube);
    if (cell.count == 0) break;
    std::int16_t& chosen = cube.Cell(cell.red, cell.green, cell.blue);
    // Without this the next scan would find the same cell again and the loop might not end.
    chosen = 0;
    const Rgb candidate = CellColour(cell.red, cell.green, cell.blue);
    if (colours.paletteCount < kOwnEntries256.end) {
      int nearest = 32767;
      for (int i = kSearchedFixedEntries.first; i < colours.paletteCount; ++i) {
        nearest = std::min(nearest, ColourDistance(candidate, palette[i]));
      }
      // At distance 0 an entry already matches, so none is spent and the cell stays 0.
      if (nearest > 0) {
        palette[colours.paletteCount] = candidate;
        chosen = static_cast<std::int16_t>(-colours.paletteCount);
        ++colours.paletteCount;
      }
    }
    if (slot < kOwnEntries16.end) {
      int nearest = 32767;
      // Slots not yet filled still hold their fixed colours and are compared too.
      for (int i = 0; i < kSixteenColourEntries.end; ++i) {
        nearest = std::min(nearest, WeightedColourDistance(candidate, palette[i]));
      }
      if (nearest > kSixteenColourThreshold) palette[slot++] = candidate;
    }
  }
}

}  // namespace pictorix
