#include "picture/dither_kernels.h"

#include <algorithm>
#include <cstring>

#include "picture/colour_distance.h"
#include "picture/fixed_entry_lists.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define PICTORIX_X86_KERNELS 1
#endif

namespace pictorix {
namespace {

// Farther than any real distance (at most 11,907), so an unused slot of the
// picture's entries never wins; only the red table holds it, so the sum of
// the three tables stays within 16 bits.
constexpr std::int16_t kUnusedSlot = 16383;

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
  return a.lane[k];
}

#include "picture/wide_is_pix.inc"

struct Distances16 {
  std::array<int, 16> distance;
};
inline Distances16 Sixteen(const SearchTables& tables, int red, int green, int blue) {
  Distances16 out;
  for (std::size_t k = 0; k < 16; ++k) {
    out.distance[k] = tables.sixteen[0][static_cast<std::size_t>(red)][k] +
                      tables.sixteen[1][static_cast<std::size_t>(green)][k] +
                      tables.sixteen[2][static_cast<std::size_t>(blue)][k];
  }
  return out;
}
inline int FirstNearestOf16(const Distances16& d) {
  return static_cast<int>(std::min_element(d.distance.begin(), d.distance.end()) -
                          d.distance.begin());
}

inline void WidenRow(const PixelFrame& frame, int row, Pix* out) {
  const std::uint8_t* in = frame.data() + static_cast<std::size_t>(row) * kFrameRowBytes;
  for (int x = 0; x < kFrameWidth; ++x, in += 3) {
    out[x].lane = {in[0], in[1], in[2], 0, in[0], in[1], in[2], 0};
  }
}
inline int CellOf(Pix a) {
  return ColourCube::Index(a.lane[0] >> 1, a.lane[1] >> 1, a.lane[2] >> 1);
}
// A quarter of the difference, rounded toward zero.
inline Pix QuarterError(Pix value, Pix entry) {
  return Lanewise(value, entry, [](int v, int e) { return (v - e) / 4; });
}
inline Pix ClampAdd(Pix value, Pix error) {
  return Lanewise(value, error, [](int v, int e) { return std::clamp(v + e, 0, 63); });
}
inline Pix EntryPair(const std::int16_t* entry256, const std::int16_t* entry16) {
  Pix out;
  std::memcpy(out.lane.data(), entry256, 4 * sizeof(std::int16_t));
  std::memcpy(out.lane.data() + 4, entry16, 4 * sizeof(std::int16_t));
  return out;
}
inline Pix EntryAlone(const std::int16_t* entry256) {
  Pix out{};
  std::memcpy(out.lane.data(), entry256, 4 * sizeof(std::int16_t));
  return out;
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

// Two 16-bit lanes of red, green, blue, 0 from a padded row of bytes:
// the pixel at `bytes` in lanes 0..2 and again in 4..6.
inline Pix WidenPixel(Pix unpacked) {
  const Pix mask = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
  const Pix one = _mm_and_si128(unpacked, mask);
  return _mm_unpacklo_epi64(one, one);
}

inline void WidenRow(const PixelFrame& frame, int row, Pix* out) {
  // A copy with room behind the last pixel, so that every load of 16
  // bytes stays inside it.
  alignas(16) std::uint8_t padded[kFrameRowBytes + 21] = {};
  std::memcpy(padded, frame.data() + static_cast<std::size_t>(row) * kFrameRowBytes,
              kFrameRowBytes);
  const Pix zero = _mm_setzero_si128();
  for (int x = 0; x < kFrameWidth; x += 4) {
    // Pixels x .. x + 3 are bytes 0..11 of the load.
    const Pix bytes = _mm_loadu_si128(reinterpret_cast<const Pix*>(padded + x * 3));
    const Pix low = _mm_unpacklo_epi8(bytes, zero);   // r0 g0 b0 r1 g1 b1 r2 g2
    const Pix high = _mm_unpackhi_epi8(bytes, zero);  // b2 r3 g3 b3 ...
    out[x] = WidenPixel(low);
    if (x + 1 < kFrameWidth) out[x + 1] = WidenPixel(_mm_srli_si128(low, 6));
    if (x + 2 < kFrameWidth) {
      out[x + 2] = WidenPixel(_mm_or_si128(_mm_srli_si128(low, 12), _mm_slli_si128(high, 4)));
    }
    if (x + 3 < kFrameWidth) out[x + 3] = WidenPixel(_mm_srli_si128(high, 2));
  }
}

// The cube cell of the pixel in lanes 0..2: (r >> 1) * 1024 + (g >> 1) * 32
// + (b >> 1), one multiply-add of the halved lanes.
inline int CellOf(Pix a) {
  const Pix weighted =
      _mm_madd_epi16(_mm_srli_epi16(a, 1), _mm_set_epi16(0, 0, 0, 0, 0, 1, 32, 1024));
  return _mm_cvtsi128_si32(weighted) + _mm_cvtsi128_si32(_mm_srli_si128(weighted, 4));
}
// A quarter of the difference, rounded toward zero: a negative difference
// is raised by 3 before the arithmetic shift.
inline Pix QuarterError(Pix value, Pix entry) {
  const Pix difference = _mm_sub_epi16(value, entry);
  const Pix bias = _mm_and_si128(_mm_srai_epi16(difference, 15), _mm_set1_epi16(3));
  return _mm_srai_epi16(_mm_add_epi16(difference, bias), 2);
}
inline Pix ClampAdd(Pix value, Pix error) {
  const Pix sum = _mm_add_epi16(value, error);
  return _mm_min_epi16(_mm_max_epi16(sum, _mm_setzero_si128()), _mm_set1_epi16(63));
}
inline Pix EntryPair(const std::int16_t* entry256, const std::int16_t* entry16) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const Pix*>(entry256)),
                            _mm_loadl_epi64(reinterpret_cast<const Pix*>(entry16)));
}
inline Pix EntryAlone(const std::int16_t* entry256) {
  return _mm_loadl_epi64(reinterpret_cast<const Pix*>(entry256));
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

#include "picture/wide_is_pix.inc"

struct Distances16 {
  Pix low;   // entries 0..7
  Pix high;  // entries 8..15
};
inline Distances16 Sixteen(const SearchTables& tables, int red, int green, int blue) {
  const std::int16_t* r = tables.sixteen[0][static_cast<std::size_t>(red)].data();
  const std::int16_t* g = tables.sixteen[1][static_cast<std::size_t>(green)].data();
  const std::int16_t* b = tables.sixteen[2][static_cast<std::size_t>(blue)].data();
  return {PixAdd(PixAdd(PixLoad(r), PixLoad(g)), PixLoad(b)),
          PixAdd(PixAdd(PixLoad(r + 8), PixLoad(g + 8)), PixLoad(b + 8))};
}
inline int FirstNearestOf16(const Distances16& d) {
  const Pix best = PixMinAll(PixMin(d.low, d.high));
  const Pix equal = _mm_packs_epi16(_mm_cmpeq_epi16(d.low, best), _mm_cmpeq_epi16(d.high, best));
  return __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(equal)));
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

using Wide = __m256i;
inline constexpr int kWideLanes = 16;
inline constexpr int kWideBitsPerLane = 2;
KERNEL inline Wide WideLoad(const std::int16_t* p) {
  return _mm256_load_si256(reinterpret_cast<const Wide*>(p));
}
KERNEL inline Wide WideFar() { return _mm256_set1_epi16(32767); }
KERNEL inline Wide WideAdd(Wide a, Wide b) { return _mm256_add_epi16(a, b); }
KERNEL inline Wide WideMin(Wide a, Wide b) { return _mm256_min_epi16(a, b); }
KERNEL inline unsigned WideEqBits(Wide a, Wide b) {
  return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(a, b)));
}
KERNEL inline Pix WideFold(Wide a) {
  return _mm_min_epi16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
}
KERNEL inline Wide WideFromPix(Pix a) { return _mm256_broadcastsi128_si256(a); }

struct Distances16 {
  Wide all;
};
KERNEL inline Distances16 Sixteen(const SearchTables& tables, int red, int green, int blue) {
  return {WideAdd(WideAdd(WideLoad(tables.sixteen[0][static_cast<std::size_t>(red)].data()),
                          WideLoad(tables.sixteen[1][static_cast<std::size_t>(green)].data())),
                  WideLoad(tables.sixteen[2][static_cast<std::size_t>(blue)].data()))};
}
KERNEL inline int FirstNearestOf16(const Distances16& d) {
  const Wide best = _mm256_broadcastw_epi16(_mm_minpos_epu16(WideFold(d.all)));
  return __builtin_ctz(WideEqBits(d.all, best)) / kWideBitsPerLane;
}

#include "picture/dither_kernels_body.inc"

#undef KERNEL

}  // namespace avx2
#endif  // PICTORIX_X86_KERNELS

}  // namespace

void PrepareSearchTables(const PictureColours& colours, SearchTables& tables) {
  const Palette256& palette = colours.palette;
  tables.pictureEntries = colours.paletteCount - kFixedEntryEnd;
  const auto used = static_cast<std::size_t>(tables.pictureEntries);
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const auto levelOf = [channel](const Rgb& entry) {
      return kCurveLevels[channel == 0 ? entry.red : channel == 1 ? entry.green : entry.blue];
    };
    std::array<std::int16_t, SearchTables::kPictureSlots> levels{};
    for (std::size_t slot = 0; slot < levels.size(); ++slot) {
      levels[slot] = levelOf(palette[kFixedEntryEnd + slot]);
    }
    std::array<std::int16_t, 16> levels16{};
    for (std::size_t k = 0; k < levels16.size(); ++k) levels16[k] = levelOf(palette[k]);
    // A slot not in use: far in the red table, nothing in the others.
    const std::int16_t unused = channel == 0 ? kUnusedSlot : 0;
    for (std::size_t value = 0; value < 64; ++value) {
      const auto level = static_cast<std::int16_t>(kCurveLevels[value]);
      auto& row = tables.picture[channel][value];
      for (std::size_t slot = 0; slot < row.size(); ++slot) {
        const auto difference = static_cast<std::int16_t>(level - levels[slot]);
        row[slot] = static_cast<std::int16_t>(difference * difference);
      }
      std::fill(row.begin() + static_cast<std::ptrdiff_t>(used), row.end(), unused);
      auto& row16 = tables.sixteen[channel][value];
      for (std::size_t k = 0; k < row16.size(); ++k) {
        const auto difference = static_cast<std::int16_t>(level - levels16[k]);
        row16[k] = static_cast<std::int16_t>(difference * difference);
      }
    }
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    tables.entries[i] = {palette[i].red, palette[i].green, palette[i].blue, 0};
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
