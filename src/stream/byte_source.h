// A stream read from its current position on through a buffer, a byte at
// a time, for the readers that walk a file byte by byte (a BMP's run-length
// data, a JPEG's segments); nothing more once the stream has given no
// bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "stream/stream.h"

namespace pictorix {

class ByteSource {
 public:
  explicit ByteSource(Stream& input) : input_(input) {}

  bool Next(std::uint8_t& byte) {
    if (position_ == end_) {
      if (ended_) return false;
      end_ = input_.Read(buffer_.data(), static_cast<std::uint16_t>(buffer_.size()));
      position_ = 0;
      if (end_ == 0) {
        ended_ = true;
        return false;
      }
    }
    byte = buffer_[position_++];
    return true;
  }

  // `count` bytes into `data`; false when the stream ends first (the bytes
  // it had are there, the rest as they were).
  bool Take(std::uint8_t* data, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (!Next(data[k])) return false;
    }
    return true;
  }

  // Passes over `count` bytes; false when the stream ends first.
  bool Skip(std::size_t count) {
    std::uint8_t byte = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (!Next(byte)) return false;
    }
    return true;
  }

 private:
  Stream& input_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace pictorix
