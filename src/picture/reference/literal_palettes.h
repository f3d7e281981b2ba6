// The per-picture palette entries chosen by the plain rules: a full scan of
// the cube for every candidate and a distance to every entry. The
// reference that BuildPalettes (classic/palette_builder.h) is checked and
// measured against.
#pragma once

#include "picture/classic/colour_cube.h"
#include "picture/classic/palette_builder.h"

namespace pictorix {

// The same result as BuildPalettes.
void BuildPalettesLiteral(ColourCube& cube, PictureColours& colours);

struct FullestCell {
  int count = 0;  // 0: no cell holds a positive count
  int red = 0;
  int green = 0;
  int blue = 0;
};

// The cell with the highest positive count; among equal counts the first
// with red as the outer, green as the middle, blue as the inner index.
FullestCell FindFullestCell(const ColourCube& cube);

}  // namespace pictorix
