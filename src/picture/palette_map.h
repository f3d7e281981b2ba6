// The palette map: which entries of the 256-colour palette the Korvath
// client fixes, which a picture brings along, and where the 16-colour
// palette lies in it; then the fixed colours themselves, as a table the
// compiler can read (the searches' block lists are built from it at
// compile time), and the way the client shows a palette's 6-bit levels.
#pragma once

#include <cstdint>

#include "picture/picture_types.h"

namespace pictorix {

// Entries first .. end - 1 of the palette.
struct EntryRange {
  int first;
  int end;
  constexpr int Count() const { return end - first; }
  constexpr bool Holds(int index) const { return index >= first && index < end; }
};

inline constexpr int kPaletteEntries = 256;
// The 16-colour palette: the base colours, with the picture's own entries
// among them.
inline constexpr EntryRange kSixteenColourEntries{0, 16};
// The 16-colour picture's own entries (its palette extension).
inline constexpr EntryRange kOwnEntries16{10, 15};
// The base colours repeated twice, with black in place of the 16-colour
// picture's own entries; the second repetition is where the 256-colour
// search begins, and the picture stores those entries under the base
// colours' own indices 0..15.
inline constexpr EntryRange kRepeatedBaseColours{32, 48};
// The fixed entries the 256-colour search looks at.
inline constexpr EntryRange kSearchedFixedEntries{32, 192};
// The 256-colour picture's own entries (its palette extension).
inline constexpr EntryRange kOwnEntries256{192, 256};

// The colours that the Korvath client knows. Entries 10..14 (the 16-colour
// picture's own) and 192..255 (the 256-colour picture's own) are black here.
inline constexpr Palette256 MakeFixedPalette() {
  constexpr std::uint8_t kBase[16][3] = {{0, 0, 0},    {24, 24, 24}, {48, 48, 48}, {24, 60, 24},
                                         {63, 0, 0},   {16, 32, 16}, {24, 24, 48}, {32, 32, 48},
                                         {24, 24, 32}, {63, 63, 0},  {0, 0, 0},    {0, 0, 0},
                                         {0, 0, 0},    {0, 0, 0},    {0, 0, 0},    {63, 63, 63}};
  // Entries 64..191, eight to a line as the client lists them.
  // clang-format off
  constexpr std::uint8_t kRamps[128][3] = {
      {0, 0, 0}, {6, 2, 0}, {12, 4, 0}, {18, 6, 0}, {24, 8, 0}, {30, 10, 0}, {36, 12, 0}, {42, 14, 0},  // 64
      {48, 16, 0}, {54, 18, 0}, {60, 20, 0}, {63, 21, 0}, {63, 24, 0}, {63, 27, 0}, {63, 30, 0}, {63, 33, 0},  // 72
      {63, 36, 0}, {63, 39, 0}, {63, 42, 0}, {63, 45, 0}, {63, 48, 0}, {63, 51, 0}, {63, 54, 0}, {63, 57, 0},  // 80
      {63, 60, 0}, {63, 63, 0}, {63, 63, 8}, {63, 63, 18}, {63, 63, 28}, {63, 63, 38}, {63, 63, 48}, {63, 63, 58},  // 88
      {0, 0, 0}, {0, 0, 7}, {0, 0, 14}, {0, 0, 21}, {8, 8, 30}, {13, 13, 33}, {18, 18, 36}, {23, 23, 39},  // 96
      {28, 28, 42}, {33, 33, 45}, {38, 38, 48}, {43, 43, 51}, {48, 48, 54}, {53, 53, 57}, {58, 58, 60}, {63, 63, 63},  // 104
      {63, 3, 0}, {59, 7, 0}, {55, 11, 0}, {51, 15, 0}, {47, 19, 0}, {43, 23, 0}, {39, 27, 0}, {35, 31, 0},  // 112
      {31, 35, 0}, {27, 39, 0}, {23, 43, 0}, {19, 47, 0}, {15, 51, 0}, {11, 55, 0}, {7, 59, 0}, {3, 63, 0},  // 120
      {37, 37, 50}, {0, 0, 42}, {21, 21, 63}, {0, 42, 0}, {21, 63, 21}, {0, 42, 42}, {21, 63, 63}, {42, 0, 0},  // 128
      {63, 21, 21}, {42, 0, 42}, {63, 21, 63}, {42, 42, 0}, {63, 63, 21}, {31, 24, 0}, {48, 24, 0}, {48, 24, 30},  // 136
      {57, 34, 34}, {63, 30, 0}, {63, 48, 0}, {32, 16, 24}, {48, 24, 63}, {17, 35, 17}, {18, 39, 18}, {19, 42, 19},  // 144
      {20, 46, 20}, {21, 50, 21}, {22, 53, 22}, {23, 0, 23}, {18, 18, 0}, {12, 12, 0}, {7, 7, 0}, {27, 18, 18},  // 152
      {0, 3, 0}, {0, 7, 0}, {0, 11, 0}, {0, 15, 0}, {0, 19, 0}, {0, 23, 0}, {0, 27, 0}, {0, 31, 0},  // 160
      {0, 35, 0}, {0, 39, 0}, {0, 43, 0}, {0, 47, 0}, {0, 51, 0}, {0, 55, 0}, {0, 59, 0}, {0, 63, 0},  // 168
      {3, 3, 0}, {7, 7, 0}, {11, 11, 0}, {15, 15, 0}, {19, 19, 0}, {23, 23, 0}, {27, 27, 0}, {31, 31, 0},  // 176
      {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},  // 184
  };
  // clang-format on
  Palette256 palette{};
  // The base colours three times: at 0 with the 16-colour picture's own
  // entries, and at 16 and 32 with black in their place, so that the
  // 256-colour search from 32 on meets the base colours but never those.
  for (int copy = 0; copy < 3; ++copy) {
    for (int i = 0; i < 16; ++i) {
      palette[copy * 16 + i] = Rgb{kBase[i][0], kBase[i][1], kBase[i][2]};
    }
  }
  // Entries 48..63: a grey ramp 3, 7, ..., 63.
  for (int i = 0; i < 16; ++i) {
    const auto grey = static_cast<std::uint8_t>(3 + 4 * i);
    palette[48 + i] = Rgb{grey, grey, grey};
  }
  for (int i = 0; i < 128; ++i) {
    palette[64 + i] = Rgb{kRamps[i][0], kRamps[i][1], kRamps[i][2]};
  }
  return palette;
}

inline constexpr Palette256 kFixedPalette = MakeFixedPalette();

// The fixed colours, with the pictures' own entries black.
inline const Palette256& FixedPalette() { return kFixedPalette; }

// A 6-bit level (0..63) as an 8-bit channel (0..255). The client's VGA
// palette shows level v at v / 63 of full scale: v * 255 / 63, rounded to
// the nearest, which is (v * 85 + 10) / 21 (its fraction is never one
// half). Levels above 63 count as 63.
constexpr std::uint8_t EightBitLevel(std::uint8_t sixBit) {
  const unsigned v = sixBit < 63 ? sixBit : 63;
  return static_cast<std::uint8_t>((v * 85 + 10) / 21);
}

}  // namespace pictorix
