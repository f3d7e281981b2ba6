#include "picture/member/picture_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "picture/member/picture_encoder_x86.h"
#include "picture/member/picture_member.h"

namespace pictorix {

using packing::PackingState;
using packing::PutRun;
using packing::RunEndByBytes;

namespace {
// Room behind the member for the packing steps, which may write a whole
// step of up to 32 bytes past the end of the data.
constexpr std::size_t kStepRoom = 32;
}  // namespace

std::uint8_t ChooseEscapeBytePlain(const ByteHistogram& histogram) {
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

std::uint8_t ChooseEscapeByte(const ByteHistogram& histogram) {
  if constexpr (kX86Kernels) return x86::ChooseEscapeByteSse2(histogram);
  return ChooseEscapeBytePlain(histogram);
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

std::size_t RunEnd(KernelPath path, const std::uint8_t* in, std::size_t j, std::size_t size) {
  if constexpr (kX86Kernels) {
    if (path == KernelPath::Avx2) return x86::RunEndAvx2(in, j, size);
    if (path == KernelPath::Sse2) return x86::RunEndSse2(in, j, size);
  }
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
  if constexpr (kX86Kernels) {
    // The wide steps as far as they reach, then the narrow ones.
    if (path == KernelPath::Avx2) i = x86::PackInStepsAvx2(in, i, size, state);
    if (path != KernelPath::Portable && i < size) i = x86::PackInStepsSse2(in, i, size, state);
  }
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
