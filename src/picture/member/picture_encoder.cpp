#include "picture/member/picture_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "picture/member/picture_member.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pictorix {
namespace {
// Room behind the member for the packing steps, which may write a whole
// step of up to 32 bytes past the end of the data.
constexpr std::size_t kStepRoom = 32;
}  // namespace

#if defined(__x86_64__)

std::uint8_t ChooseEscapeByte(const ByteHistogram& histogram) {
  // Eight counts a step: first the smallest count of 1..255, then the value
  // that has it. SSE2 compares 16-bit lanes as signed numbers only, so the
  // counts are taken with their top bit flipped, which keeps their order.
  const auto* lanes = reinterpret_cast<const __m128i*>(histogram.data());
  const __m128i flip = _mm_set1_epi16(INT16_MIN);
  // 0 is never a candidate: its lane holds the largest count instead.
  __m128i least = _mm_insert_epi16(_mm_xor_si128(_mm_loadu_si128(lanes), flip), INT16_MAX, 0);
  for (int k = 1; k < 32; ++k) {
    least = _mm_min_epi16(least, _mm_xor_si128(_mm_loadu_si128(lanes + k), flip));
  }
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
  least = _mm_min_epi16(least, _mm_shufflelo_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)));
  const auto fewest = static_cast<std::uint16_t>(_mm_cvtsi128_si32(least) ^ 0x8000);
  // 255 wins among equals, otherwise the lowest.
  if (histogram[255] == fewest) return 255;
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(fewest));
  for (int k = 0; k < 32; ++k) {
    auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(lanes + k), wanted)));
    if (k == 0) found &= ~3U;  // value 0
    if (found != 0) return static_cast<std::uint8_t>(k * 8 + __builtin_ctz(found) / 2);
  }
  return 255;  // not reached: some value of 1..255 has the smallest count
}

#else

std::uint8_t ChooseEscapeByte(const ByteHistogram& histogram) {
  // Starting from 255 and taking only strictly rarer values keeps 255 among
  // equals. 0 is never a candidate: the stored escape byte is 1..255, so a 0
  // byte always stands for itself.
  std::uint8_t escape = 255;
  for (int value = 1; value <= 255; ++value) {
    if (histogram[static_cast<std::size_t>(value)] < histogram[escape]) {
      escape = static_cast<std::uint8_t>(value);
    }
  }
  return escape;
}

#endif

namespace {

// Counts every byte of `blocks`, at most 65,535 in all, so that no count
// passes 16 bits. Four tables, so that neighbouring equal bytes do not
// wait for each other's count.
void CountBlocks(std::initializer_list<std::span<const std::uint8_t>> blocks,
                 ByteHistogram& histogram) {
  std::array<ByteHistogram, 4> tables;
  for (ByteHistogram& table : tables) table.fill(0);
  for (const auto& block : blocks) {
    const std::uint8_t* bytes = block.data();
    const std::uint8_t* const end = bytes + block.size();
    for (; end - bytes >= 16; bytes += 16) {
      for (std::size_t k = 0; k < 16; k += 4) {
        ++tables[0][bytes[k]];
        ++tables[1][bytes[k + 1]];
        ++tables[2][bytes[k + 2]];
        ++tables[3][bytes[k + 3]];
      }
    }
    for (; bytes != end; ++bytes) ++tables[0][*bytes];
  }
  for (std::size_t v = 0; v < 256; ++v) {
    histogram[v] =
        static_cast<std::uint16_t>(tables[0][v] + tables[1][v] + tables[2][v] + tables[3][v]);
  }
}

// Whether `value` occurs in `blocks`. The search ends at its first
// occurrence; `looked` grows by the bytes looked at. The last block (the
// pixels) first: a value that occurs is nearly always found there at once.
bool Occurs(std::initializer_list<std::span<const std::uint8_t>> blocks, std::uint8_t value,
            std::size_t& looked) {
  for (auto block = std::rbegin(blocks); block != std::rend(blocks); ++block) {
    if (block->empty()) continue;
    // The library's search looks at many bytes at a time.
    if (const void* found = std::memchr(block->data(), value, block->size())) {
      looked += static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - block->data());
      return true;
    }
    looked += block->size();
  }
  return false;
}

// The escape byte when a value of 1..255 does not occur at all: no value
// is rarer, and among equally rare ones 255 comes first, then the lowest.
// This is so for nearly every picture (the 256-colour pictures never use
// 10..14, and a pair of white pixels is rare in the 16-colour ones), and
// finding an absent value costs far less than counting every byte: a value
// that occurs is found at its first occurrence, and the search looks at
// many bytes per instruction. None when the search has looked at eight
// times the picture without finding one, about a third of the cost of
// counting; the bytes are counted then.
std::optional<std::uint8_t> AbsentEscapeByte(
    std::initializer_list<std::span<const std::uint8_t>> blocks, std::size_t size) {
  std::size_t looked = 0;
  if (!Occurs(blocks, 255, looked)) return 255;
  for (int value = 1; value <= 254 && looked <= 8 * size; ++value) {
    if (!Occurs(blocks, static_cast<std::uint8_t>(value), looked)) {
      return static_cast<std::uint8_t>(value);
    }
  }
  return std::nullopt;
}

std::uint8_t* PutTriples(std::uint8_t* out, std::uint8_t escape, std::uint8_t b, std::size_t n) {
  // Every piece of a run that qualifies is a triple, a last piece of one
  // or two copies included.
  for (; n > kLongestTriple; n -= kLongestTriple) {
    out[0] = escape;
    out[1] = static_cast<std::uint8_t>(kLongestTriple);
    out[2] = b;
    out += 3;
  }
  out[0] = escape;
  out[1] = static_cast<std::uint8_t>(n);
  out[2] = b;
  return out + 3;
}

std::uint8_t* PutRun(std::uint8_t* out, std::uint8_t escape, std::uint8_t b, std::size_t n) {
  if (n == 0) return out;
  if (b == escape || n >= kShortestRunTriple) return PutTriples(out, escape, b, n);
  // One or two bytes as they are.
  *out++ = b;
  if (n == 2) *out++ = b;
  return out;
}

// Where the packing of a member stands between its blocks.
struct PackingState {
  std::uint8_t escape;
  bool escapeOccurs;          // false: no byte of the picture is the escape byte
  std::uint8_t* out;          // the end of the data so far
  std::uint8_t runByte = 0;   // a run that reached the end of a block
  std::size_t runLength = 0;  // and may go on in the next; 0: none
};

// The end of the run that holds in[j]: the first position after j with
// another byte, or `size`.
std::size_t RunEndByBytes(const std::uint8_t* in, std::size_t j, std::size_t size) {
  while (j + 1 < size && in[j + 1] == in[j]) ++j;
  return j + 1;
}

#if defined(__x86_64__)

// The number of the lowest set bit of bits other than 0.
inline unsigned LowestBit(std::uint32_t bits) { return static_cast<unsigned>(__builtin_ctz(bits)); }
inline unsigned LowestBit(std::uint64_t bits) {
  return static_cast<unsigned>(__builtin_ctzll(bits));
}

namespace sse2 {

#define KERNEL
using Step = __m128i;
using Bits = std::uint32_t;
constexpr unsigned kStepBytes = 16;
inline Step StepLoad(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StepStore(std::uint8_t* p, Step a) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
}
inline Step StepFill(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline Step StepEqual(Step a, Step b) { return _mm_cmpeq_epi8(a, b); }
inline Step StepAnd(Step a, Step b) { return _mm_and_si128(a, b); }
inline Step StepOr(Step a, Step b) { return _mm_or_si128(a, b); }
inline Bits StepBits(Step a) { return static_cast<Bits>(_mm_movemask_epi8(a)); }
#include "picture/member/picture_encoder_body.inc"
#undef KERNEL

}  // namespace sse2

namespace avx2 {

#define KERNEL __attribute__((target("avx2")))
using Step = __m256i;
using Bits = std::uint64_t;
constexpr unsigned kStepBytes = 32;
KERNEL inline Step StepLoad(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KERNEL inline void StepStore(std::uint8_t* p, Step a) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a);
}
KERNEL inline Step StepFill(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
KERNEL inline Step StepEqual(Step a, Step b) { return _mm256_cmpeq_epi8(a, b); }
KERNEL inline Step StepAnd(Step a, Step b) { return _mm256_and_si256(a, b); }
KERNEL inline Step StepOr(Step a, Step b) { return _mm256_or_si256(a, b); }
KERNEL inline Bits StepBits(Step a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
#include "picture/member/picture_encoder_body.inc"
#undef KERNEL

}  // namespace avx2

#endif  // __x86_64__

std::size_t RunEnd(KernelPath path, const std::uint8_t* in, std::size_t j, std::size_t size) {
#if defined(__x86_64__)
  if (path == KernelPath::Avx2) return avx2::RunEnd(in, j, size);
  if (path == KernelPath::Sse2) return sse2::RunEnd(in, j, size);
#endif
  (void)path;
  return RunEndByBytes(in, j, size);
}

// Lays the run-length data of one block after the data of the blocks
// before. A run may go on from one block into the next, so a block's last
// run waits for the next block or for FinishPacking.
void PackBlock(PackingState& state, std::span<const std::uint8_t> block, KernelPath path) {
  const std::uint8_t* in = block.data();
  const std::size_t size = block.size();
  std::size_t i = 0;
  if (state.runLength != 0) {
    // The run that the block before ended with goes on while this block
    // repeats its byte.
    if (size != 0 && in[0] == state.runByte) i = RunEnd(path, in, 0, size);
    state.runLength += i;
    if (i == size) return;
    state.out = PutRun(state.out, state.escape, state.runByte, state.runLength);
    state.runLength = 0;
  }
#if defined(__x86_64__)
  // The wide steps as far as they reach, then the narrow ones.
  if (path == KernelPath::Avx2) {
    i = state.escapeOccurs ? avx2::PackInSteps<true>(in, i, size, state)
                           : avx2::PackInSteps<false>(in, i, size, state);
  }
  if (path != KernelPath::Portable && i < size) {
    i = state.escapeOccurs ? sse2::PackInSteps<true>(in, i, size, state)
                           : sse2::PackInSteps<false>(in, i, size, state);
  }
#endif
  // Byte by byte: what the steps leave near the end of the block (or all
  // of it on the plain path). `i` is where a run begins, or the second byte
  // of a pair whose first byte is put already; that one is then a plain
  // byte like a run of one. Kept here rather than in `state`: a byte
  // written through a pointer could, as far as the compiler knows, change
  // what `state` holds.
  const std::uint8_t escape = state.escape;
  std::uint8_t* out = state.out;
  while (i < size) {
    const std::uint8_t b = in[i];
    const std::size_t end = RunEnd(path, in, i, size);
    if (end == size) {
      state.runByte = b;
      state.runLength = end - i;
      break;
    }
    out = PutRun(out, escape, b, end - i);
    i = end;
  }
  state.out = out;
}

// Puts the waiting run; the end of the data.
std::uint8_t* FinishPacking(PackingState& state) {
  state.out = PutRun(state.out, state.escape, state.runByte, state.runLength);
  state.runLength = 0;
  return state.out;
}

}  // namespace

void PictureEncoder::ReservePacked(std::size_t bytes) {
  if (packedCapacity_ >= bytes) return;
  packed_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
  packedCapacity_ = bytes;
}

bool PictureEncoder::StorePicture(MemberSink& sink, std::uint16_t id,
                                  std::initializer_list<std::span<const std::uint8_t>> blocks) {
  std::size_t size = 0;
  for (const auto& block : blocks) {
    if (block.size() > UINT16_MAX - size) return false;
    size += block.size();
  }
  std::size_t escapeCount = 0;
  if (const std::optional<std::uint8_t> absent = AbsentEscapeByte(blocks, size)) {
    escape_ = *absent;
  } else {
    CountBlocks(blocks, histogram_);
    escape_ = ChooseEscapeByte(histogram_);
    escapeCount = histogram_[escape_];
  }

  // Every byte stands for itself or is part of a triple no longer than its
  // run, except an escape byte alone or in a pair, which takes three.
  ReservePacked(kMemberPrefixSize + size + 2 * escapeCount + kMemberEndSize + kStepRoom);
  std::uint8_t* const start = packed_.get();
  const auto prefix = MemberPrefix(static_cast<std::uint16_t>(size), escape_);
  std::memcpy(start, prefix.data(), prefix.size());
  PackingState state{escape_, escapeCount != 0, start + kMemberPrefixSize};
  for (const auto& block : blocks) PackBlock(state, block, path_);
  std::uint8_t* out = FinishPacking(state);
  *out++ = 0;
  *out++ = 0;
  const auto length = static_cast<std::size_t>(out - start);

  if (!sink.OpenMember(id)) return false;
  for (std::size_t offset = 0; offset < length; offset += kBufferSize) {
    sink.WriteExact(
        std::span<const std::uint8_t>(start + offset, std::min(kBufferSize, length - offset)));
  }
  return true;
}

}  // namespace pictorix
