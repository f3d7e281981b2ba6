// A stream over bytes in memory, for tests of everything that reads or
// writes through a Stream. It can be told to fail like a full disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "stream/stream.h"

namespace pictorix::testing {

class MemoryStream final : public Stream {
 public:
  explicit MemoryStream(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  std::uint16_t Read(void* buffer, std::uint16_t count) override {
    if (Status() != StatusOk) return 0;
    ++reads;
    if (position_ >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::uint16_t>(n);
  }
  std::uint16_t Write(const void* buffer, std::uint16_t count) override {
    if (Status() != StatusOk) return 0;
    ++writes;
    std::size_t n = count;
    if (capacity_ < position_ + n) n = capacity_ > position_ ? capacity_ - position_ : 0;
    if (bytes_.size() < position_ + n) bytes_.resize(position_ + n);
    std::memcpy(bytes_.data() + position_, buffer, n);
    position_ += n;
    return static_cast<std::uint16_t>(n);
  }
  void Seek(std::int32_t position) override {
    if (Status() != StatusOk) return;
    position_ = position < 0 ? 0 : static_cast<std::size_t>(position);
  }
  void Truncate() override {
    if (Status() == StatusOk) bytes_.resize(std::min(bytes_.size(), position_));
  }
  std::int32_t GetPos() override {
    return Status() == StatusOk ? static_cast<std::int32_t>(position_) : -1;
  }
  std::int32_t GetSize() override {
    return Status() == StatusOk ? static_cast<std::int32_t>(bytes_.size()) : -1;
  }

  const std::string& Bytes() const { return bytes_; }
  // Writes beyond this many bytes of data come short, as on a full disk.
  void LimitCapacity(std::size_t capacity) { capacity_ = capacity; }

  int reads = 0;
  int writes = 0;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::size_t capacity_ = SIZE_MAX;
};

}  // namespace pictorix::testing
