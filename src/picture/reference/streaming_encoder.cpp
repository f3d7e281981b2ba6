/*
 * Packs a picture in two passes over its bytes: one counts them, the other writes them run by run
 * through a buffer to the sink. Counting must be finished before the stream begins, because the
 * escape byte is chosen there and the packing of runs depends on it.
 */
#include "picture/reference/streaming_encoder.h"

#include "picture/member/picture_member.h"

namespace pictorix {
void StreamingPictureEncoder::ResetHistogram() {
  histogram_.fill(0);
  escape_ = 255;
}

void StreamingPictureEncoder::CountBytes(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    // Stops at the maximum, since wrapping to 0 would make a frequent byte look unused.
    if (histogram_[b] != UINT16_MAX) ++histogram_[b];
  }
}

void StreamingPictureEncoder::BeginPictureStream(MemberSink& sink, std::uint16_t id,
                                                 std::uint16_t size) {
  fill_ = 0;
  runLength_ = 0;
  sink_ = &sink;
  memberOpen_ = true;  // the seven bytes below stay in the buffer until the member is begun
  escape_ = ChooseEscapeByte(histogram_);
  for (const std::uint8_t b : MemberPrefix(size, escape_)) PutByte(b);
  memberOpen_ = sink.OpenMember(id);
}

void StreamingPictureEncoder::PackBytes(std::span<const std::uint8_t> bytes) {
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

void StreamingPictureEncoder::FlushRun() {
  std::size_t n = runLength_;
  runLength_ = 0;
  if (n == 0) return;
  // An escape byte in the data needs a triple at any length: a single one becomes escape, 1,
  // escape.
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

void StreamingPictureEncoder::PutByte(std::uint8_t byte) {
  if (fill_ == kBufferSize) WriteBuffer();
  buffer_[fill_++] = byte;
}

void StreamingPictureEncoder::WriteBuffer() {
  if (memberOpen_ && sink_ != nullptr && fill_ != 0) {
    sink_->WriteExact(std::span<const std::uint8_t>(buffer_.data(), fill_));
  }
  // Emptied even when nothing was written: this drops the bytes of a member that was not begun.
  fill_ = 0;
}

bool StreamingPictureEncoder::FinishPictureStream() {
  FlushRun();
  // The zeros bypass PackBytes, so they cannot join a run of zeros before them.
  PutByte(0);
  PutByte(0);
  WriteBuffer();
  const bool stored = memberOpen_;
  sink_ = nullptr;
  memberOpen_ = false;
  return stored;
}

}  // namespace pictorix
