#include "picture/dither_kernels.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "picture/colour_distance.h"
#include "picture/fixed_entry_lists.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define PICTORIX_X86_KERNELS 1
#endif

namespace pictorix {
namespace {

#define PICTORIX_ALWAYS_INLINE __attribute__((always_inline)) inline

// Each channel value's curve level in all 8 lanes.
constexpr std::array<std::array<std::int16_t, 8>, 64> MakeLevelLanes() {
  std::array<std::array<std::int16_t, 8>, 64> lanes{};
  for (std::size_t v = 0; v < 64; ++v) {
    for (auto& lane : lanes[v]) lane = kCurveLevels[v];
  }
  return lanes;
}
alignas(16) constexpr std::array<std::array<std::int16_t, 8>, 64> kLevelLanes = MakeLevelLanes();

// The lanes of a working pixel hold channel value + kLaneBias, so that 63
// is the top of a signed 16-bit lane: a saturating addition then keeps a
// channel within 63 by itself, and only the floor at 0 takes a step.
constexpr int kLaneBias = 32767 - 63;
// A lane times 16 (ValueOffsets), in 16 bits: value x 16 + kOffsetBias.
constexpr std::size_t kOffsetBias = (kLaneBias * 16) & 0xFFFF;

// A table of one 16-bit number per cube cell (the cube, the fixed lists'
// first groups), at the byte offset that CellBytes gives: twice the cell.
template <typename Number>
PICTORIX_ALWAYS_INLINE Number& CellEntry(Number* table, std::size_t bytes) {
  static_assert(sizeof(Number) == 2);
  using Byte = std::conditional_t<std::is_const_v<Number>, const char, char>;
  return *reinterpret_cast<Number*>(reinterpret_cast<Byte*>(table) + bytes);
}

// A channel value's row in a table of rows of 16-byte multiples, found
// from the lane times 16. One vector shift gives that offset for all the
// lanes of a pixel, and the processor's address scaling does the rest.
template <typename Row>
PICTORIX_ALWAYS_INLINE const Row& RowAt(const std::array<Row, 64>& table, int offset) {
  static_assert(sizeof(Row) % 16 == 0 && sizeof(Row) / 16 <= 8);
  return *reinterpret_cast<const Row*>(reinterpret_cast<const char*>(table.data()) +
                                       (static_cast<std::size_t>(offset) - kOffsetBias) *
                                           (sizeof(Row) / 16));
}
// A channel value's row of the per-picture tables, from the lane times 16.
// Indexing the flat table (instead of adding to the table's address) lets
// the compiler fold the table's place into the address instead of keeping a
// register for each table.
PICTORIX_ALWAYS_INLINE const std::uint16_t* PictureRow(const SearchTables& tables,
                                                       std::size_t channel, int offset) {
  constexpr std::size_t kSlots = SearchTables::kPictureSlots;
  return &tables.picture[channel * 64 * kSlots +
                         (static_cast<std::size_t>(offset) - kOffsetBias) * (kSlots / 16)];
}
PICTORIX_ALWAYS_INLINE const std::uint16_t* SixteenRow(const SearchTables& tables,
                                                       std::size_t channel, int offset) {
  return &tables.sixteen[channel * 64 * 16 + static_cast<std::size_t>(offset) - kOffsetBias];
}

// The smallest lane of a vector and the first lane that holds it.
struct LaneMinimum {
  int value;
  unsigned lane;
};

// ---------------------------------------------------------------------------
// Plain C++: lanes in arrays, for processors without a vector path here.
namespace portable {

#define KERNEL

struct Pix {
  std::array<std::int16_t, 8> lane;
};
inline constexpr int kPixBitsPerLane = 1;

template <typename Step>
inline Pix Lanewise(Pix a, Pix b, Step step) {
  Pix out;
  for (std::size_t k = 0; k < 8; ++k)
    out.lane[k] = static_cast<std::int16_t>(step(a.lane[k], b.lane[k]));
  return out;
}
inline Pix PixLoad(const std::int16_t* p) {
  Pix out;
  std::memcpy(out.lane.data(), p, sizeof out.lane);
  return out;
}
inline Pix PixSet(int value) {
  Pix out;
  out.lane.fill(static_cast<std::int16_t>(value));
  return out;
}
inline Pix PixFar() { return PixSet(32767); }
inline Pix PixAdd(Pix a, Pix b) {
  return Lanewise(a, b, [](int x, int y) { return x + y; });
}
inline Pix PixSub(Pix a, Pix b) {
  return Lanewise(a, b, [](int x, int y) { return x - y; });
}
inline Pix PixMul(Pix a, Pix b) {
  return Lanewise(a, b, [](int x, int y) { return x * y; });
}
inline Pix PixMin(Pix a, Pix b) {
  return Lanewise(a, b, [](int x, int y) { return std::min(x, y); });
}
inline unsigned PixEqBits(Pix a, Pix b) {
  unsigned bits = 0;
  for (std::size_t k = 0; k < 8; ++k) bits |= static_cast<unsigned>(a.lane[k] == b.lane[k]) << k;
  return bits;
}
inline Pix PixMinAll(Pix a) { return PixSet(*std::min_element(a.lane.begin(), a.lane.end())); }
template <int k>
inline int PixLane(Pix a) {
  return static_cast<std::uint16_t>(a.lane[k]);
}
inline LaneMinimum FirstSmallest(Pix a) {
  const auto smallest = std::min_element(a.lane.begin(), a.lane.end());
  return {*smallest, static_cast<unsigned>(smallest - a.lane.begin())};
}
// The lanes as unsigned 16-bit numbers.
inline Pix PixLoad(const std::uint16_t* p) {
  Pix out;
  std::memcpy(out.lane.data(), p, sizeof out.lane);
  return out;
}
inline int Unsigned(std::int16_t lane) { return static_cast<std::uint16_t>(lane); }
inline Pix PixAddSaturated(Pix a, Pix b) {
  Pix out;
  for (std::size_t k = 0; k < 8; ++k) {
    out.lane[k] = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(std::min(Unsigned(a.lane[k]) + Unsigned(b.lane[k]), 65535)));
  }
  return out;
}
inline Pix PixMinUnsigned(Pix a, Pix b) {
  Pix out;
  for (std::size_t k = 0; k < 8; ++k) {
    out.lane[k] = Unsigned(a.lane[k]) < Unsigned(b.lane[k]) ? a.lane[k] : b.lane[k];
  }
  return out;
}
inline int PixSmallestUnsigned(Pix a) {
  int smallest = 65535;
  for (const std::int16_t lane : a.lane) smallest = std::min(smallest, Unsigned(lane));
  return smallest;
}
inline Pix ValueOffsets(Pix a) {
  Pix out;
  for (std::size_t k = 0; k < 8; ++k) {
    out.lane[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(a.lane[k]) * 16);
  }
  return out;
}
inline Pix PixOfColour(const Rgb& c) {
  constexpr int kBias = kLaneBias;
  return Pix{{static_cast<std::int16_t>(c.red + kBias), static_cast<std::int16_t>(c.green + kBias),
              static_cast<std::int16_t>(c.blue + kBias), kBias, kBias, kBias, kBias, kBias}};
}

#include "picture/wide_is_pix.inc"

inline int Nearest16At(const SearchTables& tables, int red16, int green16, int blue16) {
  const std::uint16_t* red = SixteenRow(tables, 0, red16);
  const std::uint16_t* green = SixteenRow(tables, 1, green16);
  const std::uint16_t* blue = SixteenRow(tables, 2, blue16);
  int best = 65535;
  for (std::size_t k = 0; k < 16; ++k)
    best = std::min(best, std::min(red[k] + green[k] + blue[k], 65535));
  return best & 0x0F;
}

inline Pix WidenPixel(const std::uint8_t* bytes) {
  return Pix{{bytes[0], bytes[1], bytes[2], 0, bytes[0], bytes[1], bytes[2], 0}};
}
inline Pix WidenLastPixel(const std::uint8_t* bytes) { return WidenPixel(bytes); }
inline std::size_t CellBytes(Pix a) {
  return 2 * static_cast<std::size_t>(ColourCube::Index((a.lane[0] - kLaneBias) >> 1,
                                                        (a.lane[1] - kLaneBias) >> 1,
                                                        (a.lane[2] - kLaneBias) >> 1));
}
// A quarter of the difference, rounded toward zero.
inline Pix QuarterOf(Pix difference) {
  Pix out;
  for (std::size_t k = 0; k < 8; ++k)
    out.lane[k] = static_cast<std::int16_t>(difference.lane[k] / 4);
  return out;
}
inline Pix ClampAdd(Pix value, Pix error) {
  return Lanewise(value, error,
                  [](int v, int e) { return std::clamp(v + e, kLaneBias, kLaneBias + 63); });
}

#include "picture/dither_kernels_body.inc"

#undef KERNEL

}  // namespace portable

#if PICTORIX_X86_KERNELS
// ---------------------------------------------------------------------------
// x86-64: the pixel steps are SSE2, which every such processor has; the
// AVX2 path compiles the same steps with its own encoding when inlined.
namespace x86 {

using Pix = __m128i;
inline constexpr int kPixBitsPerLane = 2;  // one byte mask bit per byte

inline Pix PixLoad(const std::int16_t* p) {
  return _mm_load_si128(reinterpret_cast<const Pix*>(p));
}
inline Pix PixLoad(const std::uint16_t* p) {
  return _mm_load_si128(reinterpret_cast<const Pix*>(p));
}
inline Pix PixSet(int value) { return _mm_set1_epi16(static_cast<short>(value)); }
inline Pix PixFar() { return PixSet(32767); }
inline Pix PixAdd(Pix a, Pix b) { return _mm_add_epi16(a, b); }
inline Pix PixSub(Pix a, Pix b) { return _mm_sub_epi16(a, b); }
inline Pix PixMul(Pix a, Pix b) { return _mm_mullo_epi16(a, b); }
inline Pix PixMin(Pix a, Pix b) { return _mm_min_epi16(a, b); }
inline unsigned PixEqBits(Pix a, Pix b) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, b)));
}
template <int k>
inline int PixLane(Pix a) {
  return _mm_extract_epi16(a, k);
}
inline Pix ValueOffsets(Pix a) { return _mm_slli_epi16(a, 4); }
inline int CountTrailingZerosOf(unsigned bits) { return __builtin_ctz(bits); }
inline Pix PixOfColour(const Rgb& c) {
  return _mm_add_epi16(_mm_setr_epi16(c.red, c.green, c.blue, 0, 0, 0, 0, 0), PixSet(kLaneBias));
}

inline std::uint32_t FourBytes(const std::uint8_t* bytes) {
  std::uint32_t four;
  std::memcpy(&four, bytes, sizeof four);
  return four;
}
// The last pixel of the frame has no fourth byte behind it: its bytes are
// read from one byte earlier.
inline std::uint32_t ThreeBytes(const std::uint8_t* bytes) { return FourBytes(bytes - 1) >> 8; }

// Twice the cube cell of the pixel in lanes 0..2, ((r >> 1) * 1024 +
// (g >> 1) * 32 + (b >> 1)) * 2: the lanes' low 6 bits are the channel
// values (kLaneBias has none), so each value with its lowest bit cleared
// is twice its half; one multiply-add and the sum of its two lowest
// results.
inline Pix CellTerms(Pix a) {
  const Pix evenValues = _mm_and_si128(a, _mm_set_epi16(0, 0, 0, 0, 0, 62, 62, 62));
  return _mm_madd_epi16(evenValues, _mm_set_epi16(0, 0, 0, 0, 0, 1, 32, 1024));
}
inline Pix ClampAdd(Pix value, Pix error) {
  return _mm_max_epi16(_mm_adds_epi16(value, error), PixSet(kLaneBias));
}

}  // namespace x86

// ---------------------------------------------------------------------------
namespace sse2 {

using namespace x86;
#define KERNEL

inline Pix PixMinAll(Pix a) {
  a = _mm_min_epi16(a, _mm_shuffle_epi32(a, 0x4E));
  a = _mm_min_epi16(a, _mm_shuffle_epi32(a, 0xB1));
  return _mm_min_epi16(a, _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xB1), 0xB1));
}
inline LaneMinimum FirstSmallest(Pix a) {
  const Pix smallest = PixMinAll(a);
  return {PixLane<0>(smallest),
          static_cast<unsigned>(CountTrailingZerosOf(PixEqBits(a, smallest)) / kPixBitsPerLane)};
}
inline Pix PixAddSaturated(Pix a, Pix b) { return _mm_adds_epu16(a, b); }
// SSE2 has no unsigned 16-bit minimum: a - (a - b, stopped at 0) is it.
inline Pix PixMinUnsigned(Pix a, Pix b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
// SSE2 compares signed lanes only: flipping the top bit orders unsigned
// lanes as signed ones.
inline int PixSmallestUnsigned(Pix a) {
  const Pix flip = _mm_set1_epi16(-32768);
  return PixLane<0>(_mm_xor_si128(PixMinAll(_mm_xor_si128(a, flip)), flip));
}

#include "picture/wide_is_pix.inc"

inline int Nearest16At(const SearchTables& tables, int red16, int green16, int blue16) {
  const std::uint16_t* r = SixteenRow(tables, 0, red16);
  const std::uint16_t* g = SixteenRow(tables, 1, green16);
  const std::uint16_t* b = SixteenRow(tables, 2, blue16);
  const Pix low = _mm_adds_epu16(_mm_adds_epu16(PixLoad(r), PixLoad(g)), PixLoad(b));
  const Pix high = _mm_adds_epu16(_mm_adds_epu16(PixLoad(r + 8), PixLoad(g + 8)), PixLoad(b + 8));
  // Flipped as in PixSmallestUnsigned, which keeps the low 4 bits.
  const Pix flip = _mm_set1_epi16(-32768);
  Pix best = _mm_min_epi16(_mm_xor_si128(low, flip), _mm_xor_si128(high, flip));
  best = _mm_min_epi16(best, _mm_shuffle_epi32(best, 0x4E));
  best = _mm_min_epi16(best, _mm_shuffle_epi32(best, 0xB1));
  best = _mm_min_epi16(best, _mm_shufflelo_epi16(best, 0xB1));
  return _mm_cvtsi128_si32(best) & 0x0F;
}

// Lanes 0..2 and 4..6 of the pixel at `bytes`; lanes 3 and 7 hold the next
// byte, which nothing reads.
inline Pix WidenFour(std::uint32_t four) {
  const Pix bytes =
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), _mm_setzero_si128());
  return _mm_unpacklo_epi64(bytes, bytes);
}
inline Pix WidenPixel(const std::uint8_t* bytes) { return WidenFour(FourBytes(bytes)); }
inline Pix WidenLastPixel(const std::uint8_t* bytes) { return WidenFour(ThreeBytes(bytes)); }
inline std::size_t CellBytes(Pix a) {
  const Pix terms = CellTerms(a);
  return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi32(terms, _mm_srli_si128(terms, 4))));
}
// A quarter of the difference, rounded toward zero: a negative difference
// is raised by 3 before the arithmetic shift.
inline Pix QuarterOf(Pix difference) {
  const Pix bias = _mm_and_si128(_mm_srai_epi16(difference, 15), _mm_set1_epi16(3));
  return _mm_srai_epi16(_mm_add_epi16(difference, bias), 2);
}

#include "picture/dither_kernels_body.inc"

#undef KERNEL

}  // namespace sse2

// ---------------------------------------------------------------------------
namespace avx2 {

using namespace x86;
#define KERNEL __attribute__((target("avx2")))

// Distances are never negative, so the unsigned minimum of the 8 lanes,
// one instruction here, is the smallest.
KERNEL inline Pix PixMinAll(Pix a) { return _mm_broadcastw_epi16(_mm_minpos_epu16(a)); }

KERNEL inline LaneMinimum FirstSmallest(Pix a) {
  const Pix smallest = _mm_minpos_epu16(a);  // the value in lane 0, its place in lane 1
  return {_mm_extract_epi16(smallest, 0), static_cast<unsigned>(_mm_extract_epi16(smallest, 1))};
}

using Wide = __m256i;
inline constexpr int kWideLanes = 16;
KERNEL inline Wide WideLoad(const std::uint16_t* p) {
  return _mm256_load_si256(reinterpret_cast<const Wide*>(p));
}
KERNEL inline Wide WideAddSaturated(Wide a, Wide b) { return _mm256_adds_epu16(a, b); }
KERNEL inline Wide WideMinUnsigned(Wide a, Wide b) { return _mm256_min_epu16(a, b); }
KERNEL inline int SmallestOf(Wide a) {
  const Pix folded = _mm_min_epu16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  return _mm_extract_epi16(_mm_minpos_epu16(folded), 0);
}

KERNEL inline int Nearest16At(const SearchTables& tables, int red16, int green16, int blue16) {
  const Wide all = WideAddSaturated(WideAddSaturated(WideLoad(SixteenRow(tables, 0, red16)),
                                                     WideLoad(SixteenRow(tables, 1, green16))),
                                    WideLoad(SixteenRow(tables, 2, blue16)));
  const Pix folded = _mm_min_epu16(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(folded)) & 0x0F;
}

// Bytes 0..3 to lanes 0..3 and again 4..7, in one byte shuffle.
KERNEL inline Pix WidenFour(std::uint32_t four) {
  const Pix spread = _mm_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 0, -1, 1, -1, 2, -1, 3, -1);
  return _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), spread);
}
KERNEL inline Pix WidenPixel(const std::uint8_t* bytes) { return WidenFour(FourBytes(bytes)); }
KERNEL inline Pix WidenLastPixel(const std::uint8_t* bytes) { return WidenFour(ThreeBytes(bytes)); }
KERNEL inline std::size_t CellBytes(Pix a) {
  const Pix terms = CellTerms(a);
  return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_hadd_epi32(terms, terms)));
}
// A quarter of the difference, rounded toward zero: the quarter of its
// size, with its sign.
KERNEL inline Pix QuarterOf(Pix difference) {
  return _mm_sign_epi16(_mm_srli_epi16(_mm_abs_epi16(difference), 2), difference);
}

#include "picture/dither_kernels_body.inc"

#undef KERNEL

}  // namespace avx2
#endif  // PICTORIX_X86_KERNELS

}  // namespace

namespace {
std::int16_t Biased(int value) { return static_cast<std::int16_t>(value + kLaneBias); }
}  // namespace

void PrepareSearchTables(const PictureColours& colours, SearchTables& tables) {
  constexpr std::size_t kSlots = SearchTables::kPictureSlots;
  const Palette256& palette = colours.palette;
  tables.pictureEntries = colours.paletteCount - kFixedEntryEnd;
  const auto used = static_cast<std::size_t>(tables.pictureEntries);
  // The loops below run on 16-bit lanes, so that the compiler makes vector
  // steps of them.
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const auto levelOf = [channel](const Rgb& entry) {
      return kCurveLevels[channel == 0 ? entry.red : channel == 1 ? entry.green : entry.blue];
    };
    std::array<std::int16_t, kSlots> levels{};
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      levels[slot] = levelOf(palette[kFixedEntryEnd + slot]);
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
    tables.storedIndexOfAnswer[row] = static_cast<std::uint8_t>(i < 48 ? i & 0x0F : i);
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
#if PICTORIX_X86_KERNELS
  if (path == KernelPath::Avx2) return avx2::Nearest256(tables, colour);
  if (path == KernelPath::Sse2) return sse2::Nearest256(tables, colour);
#endif
  static_cast<void>(path);
  return portable::Nearest256(tables, colour);
}

int Nearest16(const SearchTables& tables, const Rgb& colour, KernelPath path) {
#if PICTORIX_X86_KERNELS
  if (path == KernelPath::Avx2) return avx2::Nearest16(tables, colour);
  if (path == KernelPath::Sse2) return sse2::Nearest16(tables, colour);
#endif
  static_cast<void>(path);
  return portable::Nearest16(tables, colour);
}

void DitherPictures(const PixelFrame& frame, const PictureColours& colours, ColourCube& cube,
                    SearchTables& tables, Pixels256& pixels256, Pixels16* pixels16,
                    KernelPath path) {
  PrepareSearchTables(colours, tables);
  std::int16_t* cells = &cube.Cell(0, 0, 0);
  std::uint8_t* out16 = pixels16 != nullptr ? pixels16->data() : nullptr;
#if PICTORIX_X86_KERNELS
  if (path == KernelPath::Avx2) return avx2::Dither(frame, tables, cells, pixels256.data(), out16);
  if (path == KernelPath::Sse2) return sse2::Dither(frame, tables, cells, pixels256.data(), out16);
#endif
  static_cast<void>(path);
  portable::Dither(frame, tables, cells, pixels256.data(), out16);
}

}  // namespace pictorix
