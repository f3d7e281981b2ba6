#include "picture/picture_encoder.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace pictorix {
namespace {
constexpr std::size_t kMemberPrefixBytes = 7;  // two size fields and the escape byte
constexpr std::size_t kLongestTriple = 255;
constexpr std::size_t kShortestRunTriple = 3;  // below it, plain bytes are no longer
// Room behind the picture and the member for the 16-byte steps of the
// packing loop, which read one byte ahead and may write a whole step.
constexpr std::size_t kStepRoom = 32;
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

std::size_t PictureEncoder::PackPicture(std::size_t size) {
  const std::uint8_t* in = picture_.data();
  std::uint8_t* const start = packed_.data();
  std::uint8_t* out = start;
  const auto low = static_cast<std::uint8_t>(size & 0xFF);
  const auto high = static_cast<std::uint8_t>(size >> 8);
  for (const std::uint8_t b : {low, high, std::uint8_t{0}, std::uint8_t{0}, low, high, escape_}) {
    *out++ = b;
  }
  const std::uint8_t escape = escape_;
  std::size_t i = 0;  // always the first byte of a run
  while (i < size) {
#if defined(__x86_64__)
    // Sixteen bytes at a time while none equals the byte after it or the
    // escape byte: each is a run of one that stands for itself.
    const __m128i escapes = _mm_set1_epi8(static_cast<char>(escape));
    while (i + 17 <= size) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
      const auto special = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(here, after), _mm_cmpeq_epi8(here, escapes))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), here);
      if (special == 0) {
        out += 16;
        i += 16;
        continue;
      }
      const auto plain = static_cast<std::size_t>(__builtin_ctz(special));
      out += plain;
      i += plain;
      break;
    }
#endif
    const std::uint8_t b = in[i];
    std::size_t end = i + 1;
    while (end < size && in[end] == b) ++end;
    std::size_t n = end - i;
    i = end;
    if (b == escape || n >= kShortestRunTriple) {
      while (n != 0) {
        const std::size_t piece = std::min(n, kLongestTriple);
        *out++ = escape;
        *out++ = static_cast<std::uint8_t>(piece);
        *out++ = b;
        n -= piece;
      }
    } else {
      // One or two bytes as they are.
      *out++ = b;
      if (n == 2) *out++ = b;
    }
  }
  *out++ = 0;
  *out++ = 0;
  return static_cast<std::size_t>(out - start);
}

bool PictureEncoder::StorePicture(MemberSink& sink, std::uint16_t id,
                                  std::initializer_list<std::span<const std::uint8_t>> blocks) {
  std::size_t size = 0;
  for (const auto& block : blocks) {
    if (block.size() > UINT16_MAX - size) return false;
    size += block.size();
  }
  picture_.resize(size + kStepRoom);
  std::size_t at = 0;
  for (const auto& block : blocks) {
    if (!block.empty()) std::memcpy(picture_.data() + at, block.data(), block.size());
    at += block.size();
  }
  // At most 65,535 bytes: no count can pass 16 bits. Two tables, so that
  // neighbouring equal bytes do not wait for each other's count.
  std::array<std::uint32_t, 256> even{};
  std::array<std::uint32_t, 256> odd{};
  std::size_t k = 0;
  for (; k + 2 <= size; k += 2) {
    ++even[picture_[k]];
    ++odd[picture_[k + 1]];
  }
  if (k < size) ++even[picture_[k]];
  for (std::size_t v = 0; v < 256; ++v)
    histogram_[v] = static_cast<std::uint16_t>(even[v] + odd[v]);
  escape_ = ChooseEscapeByte(histogram_);

  // Every byte stands for itself or is part of a triple no longer than its
  // run, except an escape byte alone, which takes three.
  packed_.resize(kMemberPrefixBytes + size + 2 * std::size_t{histogram_[escape_]} + 2 + kStepRoom);
  const std::size_t length = PackPicture(size);
  if (!sink.OpenMember(id)) return false;
  for (std::size_t offset = 0; offset < length; offset += kBufferSize) {
    sink.WriteExact(std::span<const std::uint8_t>(packed_.data() + offset,
                                                  std::min(kBufferSize, length - offset)));
  }
  return true;
}

}  // namespace pictorix
