#include "picture/picture_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace pictorix {
namespace {
constexpr std::size_t kMemberPrefixBytes = 7;  // two size fields and the escape byte
constexpr std::size_t kLongestTriple = 255;
constexpr std::size_t kShortestRunTriple = 3;  // below it, plain bytes are no longer
// Room behind the member for the packing steps, which may write a whole
// step of 16 bytes past the end of the data.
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

void PictureEncoder::ResetHistogram() {
  histogram_.fill(0);
  escape_ = 255;
}

void PictureEncoder::CountBytes(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (histogram_[b] != UINT16_MAX) ++histogram_[b];
  }
}

void PictureEncoder::BeginPictureStream(MemberSink& sink, std::uint16_t id, std::uint16_t size) {
  fill_ = 0;
  runLength_ = 0;
  sink_ = &sink;
  memberOpen_ = true;  // the seven bytes below stay in the buffer until the member is begun
  escape_ = ChooseEscapeByte(histogram_);
  const auto low = static_cast<std::uint8_t>(size & 0xFF);
  const auto high = static_cast<std::uint8_t>(size >> 8);
  for (const std::uint8_t b : {low, high, std::uint8_t{0}, std::uint8_t{0}, low, high, escape_}) {
    PutByte(b);
  }
  memberOpen_ = sink.OpenMember(id);
}

void PictureEncoder::PackBytes(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (runLength_ != 0 && b == runByte_) {
      ++runLength_;
      continue;
    }
    FlushRun();
    runByte_ = b;
    runLength_ = 1;
  }
}

void PictureEncoder::FlushRun() {
  std::size_t n = runLength_;
  runLength_ = 0;
  if (n == 0) return;
  if (runByte_ == escape_ || n >= kShortestRunTriple) {
    // Every piece of a run that qualifies is a triple, a last piece of one
    // or two copies included.
    while (n != 0) {
      const std::size_t piece = n < kLongestTriple ? n : kLongestTriple;
      PutByte(escape_);
      PutByte(static_cast<std::uint8_t>(piece));
      PutByte(runByte_);
      n -= piece;
    }
    return;
  }
  for (; n != 0; --n) PutByte(runByte_);
}

void PictureEncoder::PutByte(std::uint8_t byte) {
  if (fill_ == kBufferSize) WriteBuffer();
  buffer_[fill_++] = byte;
}

void PictureEncoder::WriteBuffer() {
  if (memberOpen_ && sink_ != nullptr && fill_ != 0) {
    sink_->WriteExact(std::span<const std::uint8_t>(buffer_.data(), fill_));
  }
  fill_ = 0;
}

bool PictureEncoder::FinishPictureStream() {
  FlushRun();
  PutByte(0);
  PutByte(0);
  WriteBuffer();
  const bool stored = memberOpen_;
  sink_ = nullptr;
  memberOpen_ = false;
  return stored;
}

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

// The pointers are passed and returned rather than kept in the packer:
// a byte written through a member pointer could, as far as the compiler
// knows, change the pointer itself.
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

// The end of the run that holds in[j]: the first position after j with
// another byte, or `size`.
std::size_t RunEnd(const std::uint8_t* in, std::size_t j, std::size_t size) {
#if defined(__x86_64__)
  while (j + 17 <= size) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j + 1));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
    if (equal != 0xFFFF) return j + static_cast<std::size_t>(__builtin_ctz(~equal)) + 1;
    j += 16;
  }
#endif
  while (j + 1 < size && in[j + 1] == in[j]) ++j;
  return j + 1;
}

// Lays the run-length data of consecutive blocks one after another into
// memory with room for it. A run may go on from one block into the next,
// so a block's last run waits for the next block or for Finish.
class RunPacker {
 public:
  RunPacker(std::uint8_t escape, std::uint8_t* out) : escape_(escape), out_(out) {}

  void Pack(std::span<const std::uint8_t> block);
  // Puts the waiting run; the end of the data.
  std::uint8_t* Finish() {
    out_ = PutRun(out_, escape_, runByte_, runLength_);
    runLength_ = 0;
    return out_;
  }

 private:
#if defined(__x86_64__)
  std::size_t PackInSteps(const std::uint8_t* in, std::size_t i, std::size_t size);
#endif

  std::uint8_t escape_;
  std::uint8_t* out_;
  std::uint8_t runByte_ = 0;
  std::size_t runLength_ = 0;  // 0: no run waits
};

void RunPacker::Pack(std::span<const std::uint8_t> block) {
  const std::uint8_t* in = block.data();
  const std::size_t size = block.size();
  std::size_t i = 0;
  if (runLength_ != 0) {
    // The run that the block before ended with goes on while this block
    // repeats its byte.
    if (size != 0 && in[0] == runByte_) i = RunEnd(in, 0, size);
    runLength_ += i;
    if (i == size) return;
    out_ = PutRun(out_, escape_, runByte_, runLength_);
    runLength_ = 0;
  }
#if defined(__x86_64__)
  i = PackInSteps(in, i, size);
#endif
  // Byte by byte: what the steps leave near the end of the block (or, on
  // other processors, all of it). `i` is where a run begins, or the second
  // byte of a pair whose first byte is put already; that one is then a
  // plain byte like a run of one.
  std::uint8_t* out = out_;
  while (i < size) {
    const std::uint8_t b = in[i];
    const std::size_t end = RunEnd(in, i, size);
    if (end == size) {
      runByte_ = b;
      runLength_ = end - i;
      break;
    }
    out = PutRun(out, escape_, b, end - i);
    i = end;
  }
  out_ = out;
}

#if defined(__x86_64__)

// Sixteen bytes a step. Only two kinds of byte need more than a copy: the
// first of three equal bytes and the escape byte; every other byte is a
// run of one or two that stands for itself. A step compares its sixteen
// bytes with themselves shifted by one and by two, copies them whole and
// finds the bytes of those two kinds, "stops", where runs begin that
// become triples; after each such run the plain bytes up to the step's
// next stop are copied whole again. Yields where the byte-by-byte packing
// goes on.
std::size_t RunPacker::PackInSteps(const std::uint8_t* in, std::size_t i, std::size_t size) {
  const __m128i escapes = _mm_set1_epi8(static_cast<char>(escape_));
  std::uint8_t* out = out_;
  // A step looks two bytes beyond its sixteen.
  while (i + 18 <= size) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    const __m128i afterNext = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 2));
    const __m128i repeats = _mm_cmpeq_epi8(here, next);  // byte k equals byte k + 1
    const __m128i threes = _mm_and_si128(repeats, _mm_cmpeq_epi8(next, afterNext));
    auto stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(threes, _mm_cmpeq_epi8(here, escapes))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), here);
    if (stops == 0) {
      // If the step ends inside a pair, the pair's second byte opens the
      // next step and stands for itself there.
      out += 16;
      i += 16;
      continue;
    }
    const auto repeating = static_cast<unsigned>(_mm_movemask_epi8(repeats));
    // The copies of plain bytes after a run read up to 16 bytes beyond the
    // step.
    const bool roomToCopy = i + 32 <= size;
    unsigned put = 0;  // the bytes of this step that are put already
    for (;;) {
      const auto at = static_cast<unsigned>(__builtin_ctz(stops));
      out += at - put;
      // The run from `at` on: its byte and the equal bytes after it in
      // this step; 17 when it reaches the step's end and may go on.
      const unsigned end = at + 1 + static_cast<unsigned>(__builtin_ctz(~(repeating >> at)));
      const std::uint8_t b = in[i + at];
      if (end > 16) {
        const std::size_t start = i + at;
        const std::size_t runEnd = RunEnd(in, i + 16, size);
        if (runEnd == size) {
          // It may go on in the next block.
          out_ = out;
          runByte_ = b;
          runLength_ = runEnd - start;
          return size;
        }
        out = PutTriples(out, escape_, b, runEnd - start);
        i = runEnd;
        break;
      }
      // At most 16 copies: one triple.
      out[0] = escape_;
      out[1] = static_cast<std::uint8_t>(end - at);
      out[2] = b;
      out += 3;
      put = end;
      if (!roomToCopy) {
        i += put;
        break;
      }
      // Stops are where runs begin, so the first one after the run is the
      // next run to put; without one, the next step begins after the run.
      stops &= ~0U << put;
      if (stops == 0) {
        i += put;
        break;
      }
      // The plain bytes after the run, up to the next stop.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + put)));
    }
  }
  out_ = out;
  return i;
}

#endif  // __x86_64__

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
  CountBlocks(blocks, histogram_);
  escape_ = ChooseEscapeByte(histogram_);

  // Every byte stands for itself or is part of a triple no longer than its
  // run, except an escape byte alone or in a pair, which takes three.
  ReservePacked(kMemberPrefixBytes + size + 2 * std::size_t{histogram_[escape_]} + 2 + kStepRoom);
  std::uint8_t* const start = packed_.get();
  const auto low = static_cast<std::uint8_t>(size & 0xFF);
  const auto high = static_cast<std::uint8_t>(size >> 8);
  const std::array<std::uint8_t, kMemberPrefixBytes> prefix = {low, high, 0, 0, low, high, escape_};
  std::memcpy(start, prefix.data(), prefix.size());
  RunPacker packer(escape_, start + kMemberPrefixBytes);
  for (const auto& block : blocks) packer.Pack(block);
  std::uint8_t* out = packer.Finish();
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
