/*
 * Serves reads from bytes it does not own through one position shared by Read, ReadInPlace and
 * Seek; after a recorded error, reads and moves do nothing and position and size are -1.
 */
#include "stream/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace pictorix {

std::uint16_t ByteStream::Read(void* buffer, std::uint16_t count) {
  if (Status() != StatusOk || position_ >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<std::uint16_t>(n);
}

std::span<const std::uint8_t> ByteStream::ReadInPlace(std::uint16_t count) {
  if (Status() != StatusOk) return {};
  // Answered before subspan, whose offset may not exceed the size: Seek can leave position_ past
  // the end.
  if (count == 0) return bytes_.first(0);
  const std::size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  if (left < count) {
    // Ends where a short Read would: with 3 bytes left and count 5, position_ advances by 3.
    position_ += left;
    Error(ReadError, 0);
    return {};
  }
  const auto bytes = bytes_.subspan(position_, count);
  position_ += count;
  return bytes;
}

void ByteStream::Seek(std::int32_t position) {
  if (Status() != StatusOk) return;
  position_ = position < 0 ? 0 : static_cast<std::size_t>(position);
}

std::int32_t ByteStream::GetPos() {
  if (Status() != StatusOk) return -1;
  return static_cast<std::int32_t>(position_);
}

std::int32_t ByteStream::GetSize() {
  if (Status() != StatusOk) return -1;
  return static_cast<std::int32_t>(bytes_.size());
}

}  // namespace pictorix
