// Per-picture palette colours: up to 64 entries (192..255) of the
// 256-colour palette and up to 5 (10..14) of the 16-colour palette, chosen
// from the fullest cells of a 32 x 32 x 32 histogram of the picture.
// Afterwards the histogram serves dithering as a cache of nearest entries.
#pragma once

#include <array>
#include <cstdint>

#include "picture/classic/colour_cube.h"
#include "picture/kernel_path.h"
#include "picture/palette_map.h"
#include "picture/picture_types.h"

namespace pictorix {

struct PictureColours {
  Palette256 palette = FixedPalette();
  int paletteCount = kOwnEntries256.first;  // entries in use, 192..256
};

// A 16-colour candidate must be clearly apart from every entry it would sit
// beside: farther than this by the weighted distance, which counts green
// twice.
inline constexpr int kSixteenColourThreshold = 20;

// Fills the per-picture entries of both palettes and leaves the cube as the
// dithering expects it: a cell made into a 256-colour entry holds minus its
// index, another chosen cell 0, a cell never chosen its count. Candidates
// come in the order of FindFullestCell (reference/literal_palettes.h),
// without a scan per candidate;
// `path` chooses the vector steps of the cube's survey (all give the same).
void BuildPalettes(ColourCube& cube, PictureColours& colours, KernelPath path);

// The colour that stands for a cell: index * 63 / 31 per channel, twice the
// index for 0..30 and 63 for 31.
Rgb CellColour(int red, int green, int blue);

}  // namespace pictorix
