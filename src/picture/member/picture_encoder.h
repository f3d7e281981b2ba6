// Stores an uncompressed picture as a run-length compressed member:
//
//   u32 size | u16 size | escape byte | run-length data | 0 | 0
//
// The escape byte is the value 1..255 that the picture uses least, so that
// lone bytes equal to it, which must each be written as a triple (escape,
// 1, escape), are as few as possible. Runs of three or more equal bytes,
// and every run of the escape byte, become triples (escape, count, value)
// of at most 255 copies each; shorter runs stay as they are. The full
// layout is in picture_member.h.
//
// The member's bytes go out through a 4096-byte buffer, so its receiver
// sees writes of 4096 bytes and a last one of 1 to 4096.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "picture/kernel_path.h"
#include "picture/member/member_sink.h"

namespace pictorix {

// The longest run one triple holds (its count is one byte), and the
// shortest run of a byte other than the escape byte that becomes a triple:
// below it, the plain bytes are no longer.
inline constexpr std::size_t kLongestTriple = 255;
inline constexpr std::size_t kShortestRunTriple = 3;

// One count per byte value; a count stops at 65535.
using ByteHistogram = std::array<std::uint16_t, 256>;

// The least frequent value among 1..255. Among equally rare values 255 wins
// if it is one of them, otherwise the lowest. 0 is never chosen.
std::uint8_t ChooseEscapeByte(const ByteHistogram& histogram);
// The same by the plain rule, one value after another: the form hosts
// without a vector one use, and that ChooseEscapeByte is tested against.
std::uint8_t ChooseEscapeBytePlain(const ByteHistogram& histogram);

class PictureEncoder {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  // StorePicture packs on `path`; every path makes the same bytes.
  explicit PictureEncoder(KernelPath path) : path_(path) {}

  // The member of one picture made of consecutive blocks. False, with
  // nothing written, when the blocks exceed the 16-bit size field or the
  // member cannot be begun. One pass over the blocks where they lie: the
  // whole member is packed into one block, and that is handed on in pieces
  // of 4096 bytes. (reference/streaming_encoder.h makes the same bytes and
  // pieces byte by byte, through a buffer.)
  bool StorePicture(MemberSink& sink, std::uint16_t id,
                    std::initializer_list<std::span<const std::uint8_t>> blocks);

 private:
  // Room in packed_ for at least `bytes`.
  void ReservePacked(std::size_t bytes);

  KernelPath path_;
  ByteHistogram histogram_{};
  std::uint8_t escape_ = 255;
  // StorePicture's member, kept for the next picture. Never cleared: every
  // byte handed on has been written first.
  std::unique_ptr<std::uint8_t[]> packed_;
  std::size_t packedCapacity_ = 0;
};

}  // namespace pictorix
