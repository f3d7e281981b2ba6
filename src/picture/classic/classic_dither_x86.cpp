// The x86-64 paths of both dithering passes and their searches
// (classic_dither_x86.h): SSE2, which every such processor has, and AVX2,
// each the steps of classic_dither_body.inc over its vectors. Built on
// x86-64 only.
#include "picture/classic/classic_dither_x86.h"

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "picture/classic/colour_distance.h"
#include "picture/classic/fixed_entry_lists.h"

namespace pictorix::x86 {

using classic_dither::Biased;
using classic_dither::kLaneBias;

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
// x86-64: the pixel steps are SSE2, which every such processor has; the
// AVX2 path compiles the same steps with its own encoding when inlined.
namespace steps {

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

}  // namespace steps

// ---------------------------------------------------------------------------
namespace sse2 {

using namespace steps;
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

// The search over the picture's own entries works on "wide" vectors of
// unsigned lanes; here they are the pixel vectors themselves (AVX2 has
// wider ones).
using Wide = Pix;
inline constexpr int kWideLanes = 8;
inline Wide WideLoad(const std::uint16_t* p) { return PixLoad(p); }
inline Wide WideAddSaturated(Wide a, Wide b) { return PixAddSaturated(a, b); }
inline Wide WideMinUnsigned(Wide a, Wide b) { return PixMinUnsigned(a, b); }
inline int SmallestOf(Wide a) { return PixSmallestUnsigned(a); }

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

#include "picture/classic/classic_dither_body.inc"

#undef KERNEL

}  // namespace sse2

// ---------------------------------------------------------------------------
namespace avx2 {

using namespace steps;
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

#include "picture/classic/classic_dither_body.inc"

#undef KERNEL

}  // namespace avx2

#undef PICTORIX_ALWAYS_INLINE

}  // namespace

int Nearest256Sse2(const SearchTables& tables, const Rgb& colour) {
  return sse2::Nearest256(tables, colour);
}
__attribute__((target("avx2"))) int Nearest256Avx2(const SearchTables& tables, const Rgb& colour) {
  return avx2::Nearest256(tables, colour);
}
int Nearest16Sse2(const SearchTables& tables, const Rgb& colour) {
  return sse2::Nearest16(tables, colour);
}
__attribute__((target("avx2"))) int Nearest16Avx2(const SearchTables& tables, const Rgb& colour) {
  return avx2::Nearest16(tables, colour);
}
void DitherSse2(const PixelFrame6& frame, const SearchTables& tables, std::int16_t* cube,
                std::uint8_t* pixels256, std::uint8_t* pixels16) {
  sse2::Dither(frame, tables, cube, pixels256, pixels16);
}
__attribute__((target("avx2"))) void DitherAvx2(const PixelFrame6& frame,
                                                const SearchTables& tables, std::int16_t* cube,
                                                std::uint8_t* pixels256, std::uint8_t* pixels16) {
  avx2::Dither(frame, tables, cube, pixels256, pixels16);
}

}  // namespace pictorix::x86
