// A read-only stream over bytes held in memory: a small picture file read
// whole, served to the picture readers as the file itself would serve it.
#pragma once

#include <cstdint>
#include <span>

#include "stream/stream.h"

namespace pictorix {

class ByteStream final : public Stream {
 public:
  // The bytes must outlive the stream.
  explicit ByteStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // As from a file: fewer bytes only at the end, none past it.
  std::uint16_t Read(void* buffer, std::uint16_t count) override;
  // A position before the start means the start; one past the end is kept,
  // and reads there give nothing.
  void Seek(std::int32_t position) override;
  std::int32_t GetPos() override;
  std::int32_t GetSize() override;

  // The next `count` bytes where they lie, as ReadExact would read them:
  // when fewer are left, an empty span, with the error ReadExact records.
  // A reader of rows needs no copy of them.
  std::span<const std::uint8_t> ReadInPlace(std::uint16_t count);

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace pictorix
