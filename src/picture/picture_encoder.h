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

namespace pictorix {

// One count per byte value; a count stops at 65535.
using ByteHistogram = std::array<std::uint16_t, 256>;

// The least frequent value among 1..255. Among equally rare values 255 wins
// if it is one of them, otherwise the lowest. 0 is never chosen.
std::uint8_t ChooseEscapeByte(const ByteHistogram& histogram);

// Where the encoder's members go.
class MemberSink {
 public:
  virtual ~MemberSink() = default;
  // Begins a member: every byte written after it belongs to that member.
  // False when the member cannot be begun.
  virtual bool OpenMember(std::uint16_t id) = 0;
  // Hands on 1 to 4096 bytes of the open member.
  virtual void WriteExact(std::span<const std::uint8_t> bytes) = 0;
};

class PictureEncoder {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  // StorePicture packs on `path`; every path makes the same bytes.
  explicit PictureEncoder(KernelPath path = BestKernelPath()) : path_(path) {}

  // Clears the histogram; the escape byte returns to 255.
  void ResetHistogram();
  void CountBytes(std::span<const std::uint8_t> bytes);

  // Chooses the escape byte from the counted bytes, puts the size fields
  // and the escape byte into the buffer and begins member `id`. When the
  // sink cannot begin it, the member's bytes are dropped rather than
  // appended to the member before.
  void BeginPictureStream(MemberSink& sink, std::uint16_t id, std::uint16_t size);
  // Runs go on across calls: one can span the header, the palette
  // extension and the pixels.
  void PackBytes(std::span<const std::uint8_t> bytes);
  // The last run, the two closing zeros, and the rest of the buffer. True
  // when the member was begun, so that all its bytes went to the sink.
  bool FinishPictureStream();

  // The whole sequence for one picture made of consecutive blocks. False,
  // with nothing written, when the blocks exceed the 16-bit size field or
  // the member cannot be begun. The same bytes and the same pieces as the
  // steps above, in one pass over the blocks where they lie: the whole
  // member is packed into one block, and that is handed on in pieces of
  // 4096 bytes.
  bool StorePicture(MemberSink& sink, std::uint16_t id,
                    std::initializer_list<std::span<const std::uint8_t>> blocks);

  std::uint8_t EscapeByte() const { return escape_; }
  // The counts of the steps; StorePicture counts only when it must.
  const ByteHistogram& Histogram() const { return histogram_; }

 private:
  void FlushRun();
  void PutByte(std::uint8_t byte);
  void WriteBuffer();
  // Room in packed_ for at least `bytes`.
  void ReservePacked(std::size_t bytes);

  KernelPath path_;
  ByteHistogram histogram_{};
  std::uint8_t escape_ = 255;
  std::uint8_t runByte_ = 0;
  std::size_t runLength_ = 0;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t fill_ = 0;
  MemberSink* sink_ = nullptr;
  bool memberOpen_ = false;
  // StorePicture's member, kept for the next picture. Never cleared: every
  // byte handed on has been written first.
  std::unique_ptr<std::uint8_t[]> packed_;
  std::size_t packedCapacity_ = 0;
};

}  // namespace pictorix
