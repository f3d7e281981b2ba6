#include "picture/palette_builder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// A candidate's place in the order of FindFullestCell as one number: the
// count falling, then the cell number rising.
constexpr int kCellBits = 15;
constexpr std::uint32_t kCellNumberMask = (1U << kCellBits) - 1;
constexpr std::uint32_t CandidateKey(int count, int number) {
  return static_cast<std::uint32_t>(32767 - count) << kCellBits |
         static_cast<std::uint32_t>(number);
}

constexpr std::size_t kFirstCandidates = 128;

// The `limit` earliest cells with a positive count, the earliest last.
// A first pass counts the cells of each count, which gives the lowest count
// that the `limit` earliest can have; the second takes only the cells that
// reach it, skipping the cube eight cells at a time below it.
void GatherEarliestCandidates(const std::int16_t* cells, std::size_t limit,
                              std::vector<std::uint32_t>& out) {
  out.clear();
  constexpr int kCountedUpTo = 64;  // fuller cells are counted together
  std::array<std::size_t, kCountedUpTo + 1> cellsOfCount{};
  const auto skipBelow = [cells](int group, int lowest) {
#if defined(__x86_64__)
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + group));
    const __m128i entering = _mm_cmpgt_epi16(eight, _mm_set1_epi16(static_cast<short>(lowest - 1)));
    return _mm_movemask_epi8(entering) == 0;
#else
    for (int number = group; number < group + 8; ++number) {
      if (cells[number] >= lowest) return false;
    }
    return true;
#endif
  };
  for (int group = 0; group < kCellCount; group += 8) {
    if (skipBelow(group, 1)) continue;
    for (int number = group; number < group + 8; ++number) {
      if (cells[number] > 0) ++cellsOfCount[std::min<int>(cells[number], kCountedUpTo)];
    }
  }
  int lowest = kCountedUpTo;
  for (std::size_t taken = cellsOfCount[kCountedUpTo]; lowest > 1 && taken < limit;) {
    --lowest;
    taken += cellsOfCount[static_cast<std::size_t>(lowest)];
  }
  for (int group = 0; group < kCellCount; group += 8) {
    if (skipBelow(group, lowest)) continue;
    for (int number = group; number < group + 8; ++number) {
      if (cells[number] >= lowest) out.push_back(CandidateKey(cells[number], number));
    }
  }
  // The earliest last; those beyond `limit` are gathered again later.
  if (out.size() > limit) {
    std::nth_element(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(limit), out.end());
    out.resize(limit);
  }
  std::sort(out.begin(), out.end(), std::greater<std::uint32_t>());
}
}  // namespace

ColourCube::ColourCube() : cells_(std::make_unique<std::int16_t[]>(kCellCount)) {}

void ColourCube::Clear() {
#if defined(__x86_64__)
  // Plain vector stores: the library fills 64 KB with a string instruction,
  // which the instruction counts of the benchmarks see as a step per byte.
  // The empty asm hides where the pointer goes, so that the compiler
  // cannot turn the loop back into a call of the library's fill.
  std::int16_t* cells = cells_.get();
  std::int16_t* const end = cells + kCellCount;
  constexpr int kStoresPerStep = 8;
  while (cells != end) {
    for (int store = 0; store < kStoresPerStep; ++store) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells) + store, _mm_setzero_si128());
    }
    cells += 8 * kStoresPerStep;
    asm("" : "+r"(cells));
  }
#else
  std::fill_n(cells_.get(), kCellCount, std::int16_t{0});
#endif
}

const Palette256& FixedPalette() { return kFixedPalette; }

Rgb CellColour(int red, int green, int blue) {
  const auto channel = [](int index) { return static_cast<std::uint8_t>(index * 63 / 31); };
  return Rgb{channel(red), channel(green), channel(blue)};
}

// The cell number of a pixel from two lookups: one by its red and green
// bytes read together as one 16-bit number (red + 256 * green, 0..16,191;
// the bytes of any PixelFrame value 0..63 stay below 64), one by its blue.
constexpr std::size_t kRedGreenPairs = 64 * 256;
constexpr std::array<std::uint16_t, kRedGreenPairs> MakeRedGreenParts() {
  std::array<std::uint16_t, kRedGreenPairs> parts{};
  for (int green = 0; green < 64; ++green) {
    for (int red = 0; red < 64; ++red) {
      parts[static_cast<std::size_t>(red + 256 * green)] =
          static_cast<std::uint16_t>(ColourCube::Index(red >> 1, green >> 1, 0));
    }
  }
  return parts;
}
constexpr auto kRedGreenPart = MakeRedGreenParts();
constexpr std::array<std::uint32_t, 64> MakeBlueParts() {
  std::array<std::uint32_t, 64> parts{};
  for (int blue = 0; blue < 64; ++blue) {
    parts[static_cast<std::size_t>(blue)] =
        static_cast<std::uint32_t>(ColourCube::Index(0, 0, blue >> 1));
  }
  return parts;
}
constexpr auto kBluePart = MakeBlueParts();

void CountColours(const PixelFrame& frame, ColourCube& cube) {
  cube.Clear();
  // Through a plain pointer: the cube's cells are not the frame's bytes, so
  // no count has to wait for the store of the one before.
  std::int16_t* const cells = &cube.Cell(0, 0, 0);
  const std::uint8_t* pixel = frame.data();
#pragma GCC unroll 5
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i, pixel += 3) {
    // Written byte by byte, read by the compiler as one 16-bit load.
    const unsigned redGreen = pixel[0] | static_cast<unsigned>(pixel[1]) << 8;
    ++cells[kRedGreenPart[redGreen] + kBluePart[pixel[2]]];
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
  // start: count falling, then cell number rising (red-major). Most
  // pictures fill both palettes after a few dozen candidates, so only the
  // earliest ones are gathered first, and the rest only when they run out.
  // The list is the call's own, never thread_local: on the Windows build a
  // thread's end may free a thread_local's storage before its destructor
  // runs, and a worker of a parallel run then frees what was freed.
  std::vector<std::uint32_t> candidates;
  candidates.reserve(kFirstCandidates);
  GatherEarliestCandidates(cube.Data(), kFirstCandidates, candidates);
  bool gatheredAll = candidates.size() < kFirstCandidates;

  Search256 search256(palette[kFirstSearched256]);
  for (int i = kFirstSearched256; i < kFirstPictureEntry; ++i) search256.Set(i, palette[i]);
  Search16 search16(palette[0]);
  for (int i = 0; i < 16; ++i) search16.Set(i, palette[i]);

  int slot = kFirstPictureSlot;
  while (colours.paletteCount < kPaletteSize || slot < kSlotEnd) {
    if (candidates.empty()) {
      // Every cell taken so far was set to 0 or below, so the cells still
      // positive all come later than those.
      if (gatheredAll) break;
      GatherEarliestCandidates(cube.Data(), kCellCount, candidates);
      gatheredAll = true;
      if (candidates.empty()) break;
    }
    const int number = static_cast<int>(candidates.back() & kCellNumberMask);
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
