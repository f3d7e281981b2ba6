#include "picture/picture_encoder.h"

namespace pictorix {
namespace {
constexpr std::size_t kLongestTriple = 255;
constexpr std::size_t kShortestRunTriple = 3;  // below it, plain bytes are no longer
}  // namespace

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

bool PictureEncoder::StorePicture(MemberSink& sink, std::uint16_t id,
                                  std::initializer_list<std::span<const std::uint8_t>> blocks) {
  std::size_t size = 0;
  for (const auto& block : blocks) {
    if (block.size() > UINT16_MAX - size) return false;
    size += block.size();
  }
  ResetHistogram();
  for (const auto& block : blocks) CountBytes(block);
  BeginPictureStream(sink, id, static_cast<std::uint16_t>(size));
  for (const auto& block : blocks) PackBytes(block);
  return FinishPictureStream();
}

}  // namespace pictorix
