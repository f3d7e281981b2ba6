// The selected member of a resource file as a stream of its own: the
// reader and the writer both count positions from the member's first byte.
#pragma once

#include <cstdint>

#include "stream/stream.h"

namespace pictorix {

// A position of the 32-bit unsigned file range (or a sum with one) as the
// stream interface's signed position; beyond its range it stays at the
// nearest end, so an absurd directory value never wraps to the file start.
std::int32_t ToStreamPosition(std::int64_t position);

class MemberWindow {
 public:
  // Shows `stream` from `start` on; a null stream reads nothing and has no
  // position. The window does not own the stream.
  void Select(Stream* stream, std::int64_t start) {
    stream_ = stream;
    start_ = start;
  }
  void Close() { stream_ = nullptr; }

  Stream* stream() const { return stream_; }
  std::int64_t start() const { return start_; }

  // Not cut at the member's end: a read runs on into what follows it.
  std::uint16_t Read(void* buffer, std::uint16_t count);
  void Seek(std::int32_t position);
  std::int32_t GetPos();

 private:
  Stream* stream_ = nullptr;
  std::int64_t start_ = 0;
};

}  // namespace pictorix
