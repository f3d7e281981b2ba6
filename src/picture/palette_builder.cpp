#include "picture/palette_builder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "picture/colour_distance.h"
#include "picture/entry_search.h"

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

// The colours that the Korvath client knows. Entries 10..14 (the 16-colour
// picture's own) and 192..255 (the 256-colour picture's own) are black here.
constexpr Palette256 MakeFixedPalette() {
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

constexpr Palette256 kFixedPalette = MakeFixedPalette();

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
