// Both dithering passes in one loop, and the nearest-entry searches they
// use, in the form the processor runs fastest. The result is exactly that
// of Dither256 and Dither16 (reference/dither.h), which stay as the plain rules.
//
// The 256-colour search looks at the fixed entries through the block
// lists of fixed_entry_lists.h and at the picture's own entries (192 up)
// through per-picture tables of scaled squared level differences that
// name the nearest slot in their low bits; the lower index wins among
// equal distances, as in a scan from entry 32 up. The 16-colour search
// reads per-picture tables of the same kind for its 16 entries.
//
// Each pixel is widened to four 16-bit lanes (red, green, blue, and one
// that nothing reads), and the 256-colour pixel and the 16-colour pixel of
// a column share one 8-lane vector, so the error arithmetic and the
// clamping of both passes are one set of vector steps. The two error
// chains never mix: each pass starts from the undithered frame and each
// picture's error comes from its own entry.
#pragma once

#include <array>
#include <cstdint>

#include "picture/classic/palette_builder.h"
#include "picture/kernel_path.h"
#include "picture/palette_map.h"
#include "picture/picture_types.h"

namespace pictorix {

// Per-picture tables of the searches, part of a converter's working data.
struct SearchTables {
  static constexpr int kPictureSlots = kOwnEntries256.Count();  // entries 192..255
  // [channel][value][slot]: 64 x (level(value) - level(channel of entry
  // 192 + slot))^2, plus the slot in the red table, so that the smallest
  // sum of the three names its slot in its low 6 bits (the lower slot among
  // equally near ones). The sums saturate at 65535: from distance 1023 on
  // (a square from 1023 on is held as 1023) a sum only says "that far",
  // farther than the nearest fixed entry ever is (827), so it never wins.
  // A slot not in use has all bits set in the red table.
  // (Both kinds of table are flat, row by row, so that the searches reach
  // any row from the tables' own address.)
  static constexpr int kSlotBits = 6;
  alignas(32) std::array<std::uint16_t, 3 * 64 * kPictureSlots> picture;
  // [channel][value][entry] for the 16 entries of the 16-colour palette:
  // 16 x (level(value) - level(channel of the entry))^2, plus the entry's
  // number in the red table, so that the smallest sum of the three names
  // its entry in its low 4 bits (the lower entry among equally near ones).
  // The sums saturate at 65535; the nearest of the fixed entries 0..9 and
  // 15 is never farther than 2658, so the nearest sum never does.
  alignas(32) std::array<std::uint16_t, 3 * 64 * 16> sixteen;
  // Palette entries as the lanes of a pixel pair: the 256-colour pixel's
  // (red, green, blue, 0, then 0 0 0 0), the 16-colour pixel's (0 0 0 0,
  // then red, green, blue, 0) for entries 0..15, each channel plus the bias
  // that the working pixels carry (classic_dither.cpp). The 256-colour ones, and
  // the index that the picture stores for the entry, are found by the
  // cube's answer for the entry, minus its index, at kAnswerRows + answer:
  // the cached case then needs no step to turn the answer into an index.
  static constexpr int kAnswerRows = 256;
  alignas(16) std::array<std::array<std::int16_t, 8>, kAnswerRows> entryOfAnswer;
  alignas(16) std::array<std::array<std::int16_t, 8>, 16> entries16;
  std::array<std::uint8_t, kAnswerRows> storedIndexOfAnswer;
  int pictureEntries = 0;  // PaletteCount - 192
};

// Fills the tables for a picture's palettes.
void PrepareSearchTables(const PictureColours& colours, SearchTables& tables);

// The nearest of entries 32 .. PaletteCount - 1, the lowest index among
// equally near ones.
int Nearest256(const SearchTables& tables, const Rgb& colour, KernelPath path);
// The nearest of entries 0..15, the lowest index among equally near ones.
int Nearest16(const SearchTables& tables, const Rgb& colour, KernelPath path);

// Dither256 and, when `pixels16` is given, Dither16 in one pass: the same
// pixels, and the same cache entries left in the cube.
void DitherPictures(const PixelFrame6& frame, const PictureColours& colours, ColourCube& cube,
                    SearchTables& tables, Pixels256& pixels256, Pixels16* pixels16,
                    KernelPath path);

}  // namespace pictorix
