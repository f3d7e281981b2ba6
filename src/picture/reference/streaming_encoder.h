// The picture encoder's rules followed byte by byte: the member of
// PictureEncoder::StorePicture (member/picture_encoder.h) made by counting
// every byte, then packing run by run through a 4096-byte buffer. The
// reference that the one-pass encoder is checked and measured against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "picture/member/member_sink.h"
#include "picture/member/picture_encoder.h"

namespace pictorix {

class StreamingPictureEncoder {
 public:
  static constexpr std::size_t kBufferSize = PictureEncoder::kBufferSize;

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

  std::uint8_t EscapeByte() const { return escape_; }
  const ByteHistogram& Histogram() const { return histogram_; }

 private:
  void FlushRun();
  void PutByte(std::uint8_t byte);
  void WriteBuffer();

  ByteHistogram histogram_{};
  std::uint8_t escape_ = 255;
  std::uint8_t runByte_ = 0;
  std::size_t runLength_ = 0;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t fill_ = 0;
  MemberSink* sink_ = nullptr;
  bool memberOpen_ = false;
};

}  // namespace pictorix
