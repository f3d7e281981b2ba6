#include "picture/classic/classic_dither.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "picture/classic/classic_dither_x86.h"
#include "picture/classic/colour_distance.h"
#include "picture/classic/fixed_entry_lists.h"
#include "picture/palette_map.h"

namespace pictorix {

using classic_dither::Biased;
using classic_dither::kLaneBias;

namespace {

// ---------------------------------------------------------------------------
// Plain C++, for processors without a vector path here. It follows the same
// rules and reads the same tables as the vector paths, but pixel by pixel
// with the three channels as plain numbers: emulating the vector steps
// lane by lane (biased lanes, saturating additions, two pixels in one
// vector) costs a plain loop far more than it saves, so this path has its
// own short body instead of classic_dither_body.inc. Its inner loops are
// written so that compilers make vector steps of them where they can.
namespace portable {

// Numbers of the width of an address, so that the table reads below need
// no step to widen them.
using Channels = std::array<std::ptrdiff_t, 3>;

inline Channels ChannelsOf(const Rgb& c) { return {c.red, c.green, c.blue}; }
inline Channels FramePixel(const std::uint8_t* bytes) { return {bytes[0], bytes[1], bytes[2]}; }
inline std::ptrdiff_t CellOf(const Channels& c) {
  static_assert(ColourCube::Index(1, 1, 1) == 1024 + 32 + 1);
  return (c[0] >> 1) * 1024 + (c[1] >> 1) * 32 + (c[2] >> 1);
}

struct NearestEntry {
  int distance;
  int index;
};

// The nearest of the fixed entries in the block list of the colour's cell:
// the first of equally near ones, which is the lowest index (the padding
// repeats the list's first entry, so it never comes first).
inline NearestEntry NearestFixed(const Channels& colour) {
  const FixedEntryGroup* groups =
      kFixedEntries.groups.data() + kFixedEntries.firstGroupOfCell[CellOf(colour)];
  const int red = kCurveLevels[colour[0]];
  const int green = kCurveLevels[colour[1]];
  const int blue = kCurveLevels[colour[2]];
  NearestEntry nearest{std::numeric_limits<int>::max(), 0};
  for (int g = 0; g <= groups[0].furtherGroups; ++g) {
    const FixedEntryGroup& group = groups[g];
    // The group's distances first, in 16 bits (at most 3 x 63^2), a form
    // that compilers turn into vector steps.
    std::array<std::int16_t, kFixedGroupLanes> distances;
#pragma GCC unroll 1
    for (std::size_t k = 0; k < kFixedGroupLanes; ++k) {
      const auto dr = static_cast<std::int16_t>(group.red[k] - red);
      const auto dg = static_cast<std::int16_t>(group.green[k] - green);
      const auto db = static_cast<std::int16_t>(group.blue[k] - blue);
      distances[k] = static_cast<std::int16_t>(dr * dr + dg * dg + db * db);
    }
    for (std::size_t k = 0; k < kFixedGroupLanes; ++k) {
      if (distances[k] < nearest.distance) nearest = {distances[k], group.index[k]};
    }
  }
  return nearest;
}

// The smallest 64 x distance + slot over the picture's entries (see
// SearchTables); 65535 when it has none. The tables' terms without their
// low 6 bits are the squares; their sum held below 1024 (from there on it
// never wins) times 64 plus the slot fits 16 bits, and moved down by 32768
// it compares as a signed number: loops of signed 16-bit steps are what
// compilers turn into 8-lane vector steps best.
inline int NearestPictureCode(const SearchTables& tables, const Channels& colour) {
  constexpr std::size_t kSlots = SearchTables::kPictureSlots;
  const std::uint16_t* red = &tables.picture[static_cast<std::size_t>(colour[0]) * kSlots];
  const std::uint16_t* green = &tables.picture[(64 + static_cast<std::size_t>(colour[1])) * kSlots];
  const std::uint16_t* blue = &tables.picture[(128 + static_cast<std::size_t>(colour[2])) * kSlots];
  constexpr std::int16_t kFlip = -32768;
  std::int16_t best = std::numeric_limits<std::int16_t>::max();
  // All the slots: one not in use has all bits set in the red table, so its
  // sum is held and never wins, and a fixed count lets the loop be unrolled.
#pragma GCC unroll 8
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const std::uint16_t r = red[slot];
    const auto distance =
        static_cast<std::uint16_t>((r >> 6) + (green[slot] >> 6) + (blue[slot] >> 6));
    const auto code =
        static_cast<std::uint16_t>(std::min<std::uint16_t>(distance, 1023) << 6 | (r & 63));
    best = std::min(best, static_cast<std::int16_t>(code ^ kFlip));
  }
  return static_cast<std::uint16_t>(best ^ kFlip);
}

inline int Nearest256Of(const SearchTables& tables, const Channels& colour) {
  const NearestEntry fixed = NearestFixed(colour);
  const int code = NearestPictureCode(tables, colour);
  // The fixed entries have the lower indices.
  if (fixed.distance <= code >> SearchTables::kSlotBits) return fixed.index;
  return kOwnEntries256.first + (code & ((1 << SearchTables::kSlotBits) - 1));
}

// The same form as NearestPictureCode: the squares are the terms without
// their low 4 bits, and a distance held below 4096 (the nearest is never
// farther than 2658, see SearchTables) times 16 plus the entry fits 16 bits.
inline int Nearest16Of(const SearchTables& tables, const Channels& colour) {
  const std::uint16_t* red = &tables.sixteen[static_cast<std::size_t>(colour[0]) * 16];
  const std::uint16_t* green = &tables.sixteen[(64 + static_cast<std::size_t>(colour[1])) * 16];
  const std::uint16_t* blue = &tables.sixteen[(128 + static_cast<std::size_t>(colour[2])) * 16];
  constexpr std::int16_t kFlip = -32768;
  std::int16_t best = std::numeric_limits<std::int16_t>::max();
#pragma GCC unroll 1
  for (std::size_t k = 0; k < 16; ++k) {
    const std::uint16_t r = red[k];
    const auto distance = static_cast<std::uint16_t>((r >> 4) + (green[k] >> 4) + (blue[k] >> 4));
    const auto code =
        static_cast<std::uint16_t>(std::min<std::uint16_t>(distance, 4095) << 4 | (r & 15));
    best = std::min(best, static_cast<std::int16_t>(code ^ kFlip));
  }
  return best & 0x0F;
}

// A quarter of a difference of channel values, rounded toward zero, by the
// difference + 63, and a channel value plus an error held within 0..63, by
// the sum + kClampOffset (for frame values up to 255): one table read each
// instead of a few steps.
constexpr std::array<std::int8_t, 127> kQuarterOf = [] {
  std::array<std::int8_t, 127> quarter{};
  for (int d = -63; d <= 63; ++d)
    quarter[static_cast<std::size_t>(d + 63)] = static_cast<std::int8_t>(d / 4);
  return quarter;
}();
constexpr int kClampOffset = 15;
constexpr std::array<std::uint8_t, 256 + 2 * kClampOffset> kClamped = [] {
  std::array<std::uint8_t, 256 + 2 * kClampOffset> clamped{};
  for (int sum = -kClampOffset; sum < 256 + kClampOffset; ++sum)
    clamped[static_cast<std::size_t>(sum + kClampOffset)] =
        static_cast<std::uint8_t>(std::clamp(sum, 0, 63));
  return clamped;
}();

// The error of a pixel whose entry's channels (carrying the vector paths'
// bias) start at `firstLane`.
inline Channels ErrorOf(const Channels& pixel, const std::array<std::int16_t, 8>& entry,
                        std::size_t firstLane) {
  Channels error;
  for (std::size_t c = 0; c < 3; ++c) {
    error[c] =
        kQuarterOf[static_cast<std::size_t>(pixel[c] - entry[firstLane + c] + kLaneBias + 63)];
  }
  return error;
}
inline Channels ClampAdd(const Channels& value, const Channels& error) {
  Channels sum;
  for (std::size_t c = 0; c < 3; ++c)
    sum[c] = kClamped[static_cast<std::size_t>(value[c] + error[c] + kClampOffset)];
  return sum;
}

// One pass's working row: pixels x + 1 onwards hold the row being converted
// with the errors from above, pixels before x - 1 the row below with all
// their errors; the pixel below x - 1 waits in `pending` for its second
// share.
struct PassRow {
  Channels* pixels;
  Channels pixel;  // the pixel being converted, with the error from its left
  Channels pending;
};

// Passes the error of pixel x on: to the right, below, and below left.
template <bool kBelow, bool kFirstColumn, bool kLastColumn>
inline void SpreadError(PassRow& row, int x, const Channels& error,
                        const std::uint8_t* frameBelow) {
  if constexpr (!kLastColumn) row.pixel = ClampAdd(row.pixels[x + 1], error);
  if constexpr (kBelow) {
    const Channels down = ClampAdd(FramePixel(frameBelow + 3 * x), error);
    if constexpr (!kFirstColumn) row.pixels[x - 1] = ClampAdd(row.pending, error);
    row.pending = down;
  }
}

// One pixel of both passes (only the 256-colour one without kWith16).
template <bool kWith16, bool kBelow, bool kFirstColumn, bool kLastColumn>
inline void DitherPixel(const SearchTables& tables, std::int16_t* cube, PassRow& row256,
                        PassRow& row16, int x, const std::uint8_t* frameBelow, std::uint8_t* out256,
                        std::uint8_t* out16) {
  // The answer is cached per 5-bit cell (see Dither256), as minus the
  // entry's index.
  std::int16_t& cell = cube[CellOf(row256.pixel)];
  int answer = cell;
  if (answer >= 0) {
    answer = -Nearest256Of(tables, row256.pixel);
    cell = static_cast<std::int16_t>(answer);
  }
  const auto answerRow = static_cast<std::size_t>(SearchTables::kAnswerRows + answer);
  out256[x] = tables.storedIndexOfAnswer[answerRow];
  SpreadError<kBelow, kFirstColumn, kLastColumn>(
      row256, x, ErrorOf(row256.pixel, tables.entryOfAnswer[answerRow], 0), frameBelow);
  if constexpr (kWith16) {
    const int index16 = Nearest16Of(tables, row16.pixel);
    PutIndex16(out16, x, index16);
    SpreadError<kBelow, kFirstColumn, kLastColumn>(
        row16, x, ErrorOf(row16.pixel, tables.entries16[static_cast<std::size_t>(index16)], 4),
        frameBelow);
  }
}

template <bool kWith16, bool kBelow>
void DitherRow(const SearchTables& tables, std::int16_t* cube, Channels* pixels256,
               Channels* pixels16, const std::uint8_t* frameBelow, std::uint8_t* out256,
               std::uint8_t* out16) {
  PassRow row256{pixels256, pixels256[0], {}};
  PassRow row16{pixels16, kWith16 ? pixels16[0] : Channels{}, {}};
  DitherPixel<kWith16, kBelow, true, false>(tables, cube, row256, row16, 0, frameBelow, out256,
                                            out16);
  for (int x = 1; x < kFrameWidth - 1; ++x) {
    DitherPixel<kWith16, kBelow, false, false>(tables, cube, row256, row16, x, frameBelow, out256,
                                               out16);
  }
  DitherPixel<kWith16, kBelow, false, true>(tables, cube, row256, row16, kFrameWidth - 1,
                                            frameBelow, out256, out16);
  if constexpr (kBelow) {
    pixels256[kFrameWidth - 1] = row256.pending;
    if constexpr (kWith16) pixels16[kFrameWidth - 1] = row16.pending;
  }
}

template <bool kWith16>
void DitherRows(const PixelFrame6& frame, const SearchTables& tables, std::int16_t* cube,
                std::uint8_t* pixels256, std::uint8_t* pixels16) {
  // One working row per pass: each pixel of the row below replaces the
  // pixel above it once that one has passed on its errors.
  std::array<Channels, kFrameWidth> row256;
  std::array<Channels, kFrameWidth> row16;
  const std::uint8_t* frameRow = frame.data();
  for (int x = 0; x < kFrameWidth; ++x) row256[x] = row16[x] = FramePixel(frameRow + 3 * x);
  for (int y = 0; y < kFrameHeight - 1; ++y) {
    frameRow += kFrameRowBytes;
    DitherRow<kWith16, true>(tables, cube, row256.data(), row16.data(), frameRow, pixels256,
                             pixels16);
    pixels256 += kFrameWidth;
    if constexpr (kWith16) pixels16 += kPixels16RowBytes;
  }
  // The errors passed below the last row are dropped.
  DitherRow<kWith16, false>(tables, cube, row256.data(), row16.data(), nullptr, pixels256,
                            pixels16);
}

void Dither(const PixelFrame6& frame, const SearchTables& tables, std::int16_t* cube,
            std::uint8_t* pixels256, std::uint8_t* pixels16) {
  if (pixels16 != nullptr) {
    DitherRows<true>(frame, tables, cube, pixels256, pixels16);
  } else {
    DitherRows<false>(frame, tables, cube, pixels256, nullptr);
  }
}

int Nearest256(const SearchTables& tables, const Rgb& colour) {
  return Nearest256Of(tables, ChannelsOf(colour));
}
int Nearest16(const SearchTables& tables, const Rgb& colour) {
  return Nearest16Of(tables, ChannelsOf(colour));
}

}  // namespace portable

}  // namespace

void PrepareSearchTables(const PictureColours& colours, SearchTables& tables) {
  constexpr std::size_t kSlots = SearchTables::kPictureSlots;
  const Palette256& palette = colours.palette;
  tables.pictureEntries = colours.paletteCount - kOwnEntries256.first;
  const auto used = static_cast<std::size_t>(tables.pictureEntries);
  // The loops below run on 16-bit lanes, so that the compiler makes vector
  // steps of them.
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const auto levelOf = [channel](const Rgb& entry) {
      return kCurveLevels[channel == 0 ? entry.red : channel == 1 ? entry.green : entry.blue];
    };
    std::array<std::int16_t, kSlots> levels{};
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      levels[slot] = levelOf(palette[kOwnEntries256.first + slot]);
    }
    std::array<std::int16_t, 16> levels16{};
    for (std::size_t k = 0; k < levels16.size(); ++k) levels16[k] = levelOf(palette[k]);
    // The red table holds the slot's or entry's number (see SearchTables),
    // and all bits set for a slot not in use.
    std::array<std::uint16_t, kSlots> numbers{};
    std::array<std::uint16_t, 16> numbers16{};
    if (channel == 0) {
      for (std::size_t slot = 0; slot < kSlots; ++slot) {
        numbers[slot] = static_cast<std::uint16_t>(slot < used ? slot : 0xFFFF);
      }
      for (std::size_t k = 0; k < numbers16.size(); ++k)
        numbers16[k] = static_cast<std::uint16_t>(k);
    }
    for (std::size_t value = 0; value < 64; ++value) {
      const std::int16_t level = kCurveLevels[value];
      std::uint16_t* row = &tables.picture[(channel * 64 + value) * kSlots];
      for (std::size_t slot = 0; slot < kSlots; ++slot) {
        const auto difference = static_cast<std::int16_t>(level - levels[slot]);
        const auto square = static_cast<std::int16_t>(difference * difference);
        // A square from 1023 on reaches the saturation on its own, and
        // the scaled one stays within 16 bits.
        row[slot] = static_cast<std::uint16_t>(
            static_cast<std::uint16_t>(std::min<std::int16_t>(square, 1023)
                                       << SearchTables::kSlotBits) |
            numbers[slot]);
      }
      std::uint16_t* row16 = &tables.sixteen[(channel * 64 + value) * 16];
      for (std::size_t k = 0; k < 16; ++k) {
        const auto difference = static_cast<std::int16_t>(level - levels16[k]);
        row16[k] = static_cast<std::uint16_t>(
            static_cast<std::uint16_t>(difference * difference << 4) | numbers16[k]);
      }
    }
  }
  // Entry i at the answer -i. The picture stores the repeated base colours
  // 32..47 under the base colours' own 0..15; their colours are the same.
  tables.entryOfAnswer[0] = {};
  tables.storedIndexOfAnswer[0] = 0;
  for (std::size_t i = 1; i < palette.size(); ++i) {
    const std::size_t row = SearchTables::kAnswerRows - i;
    tables.entryOfAnswer[row] = {Biased(palette[i].red),
                                 Biased(palette[i].green),
                                 Biased(palette[i].blue),
                                 Biased(0),
                                 0,
                                 0,
                                 0,
                                 0};
    // (The entries below them are never an answer of the search.)
    tables.storedIndexOfAnswer[row] =
        static_cast<std::uint8_t>(static_cast<int>(i) < kRepeatedBaseColours.end ? i % 16 : i);
  }
  for (std::size_t i = 0; i < tables.entries16.size(); ++i) {
    tables.entries16[i] = {0,
                           0,
                           0,
                           0,
                           Biased(palette[i].red),
                           Biased(palette[i].green),
                           Biased(palette[i].blue),
                           Biased(0)};
  }
}

int Nearest256(const SearchTables& tables, const Rgb& colour, KernelPath path) {
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2) return x86::Nearest256Avx2(tables, colour);
    if (path == KernelPath::Sse2) return x86::Nearest256Sse2(tables, colour);
  }
  return portable::Nearest256(tables, colour);
}

int Nearest16(const SearchTables& tables, const Rgb& colour, KernelPath path) {
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2) return x86::Nearest16Avx2(tables, colour);
    if (path == KernelPath::Sse2) return x86::Nearest16Sse2(tables, colour);
  }
  return portable::Nearest16(tables, colour);
}

void DitherPictures(const PixelFrame6& frame, const PictureColours& colours, ColourCube& cube,
                    SearchTables& tables, Pixels256& pixels256, Pixels16* pixels16,
                    KernelPath path) {
  PrepareSearchTables(colours, tables);
  std::int16_t* cells = &cube.Cell(0, 0, 0);
  std::uint8_t* out16 = pixels16 != nullptr ? pixels16->data() : nullptr;
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2)
      return x86::DitherAvx2(frame, tables, cells, pixels256.data(), out16);
    if (path == KernelPath::Sse2)
      return x86::DitherSse2(frame, tables, cells, pixels256.data(), out16);
  }
  portable::Dither(frame, tables, cells, pixels256.data(), out16);
}

}  // namespace pictorix
