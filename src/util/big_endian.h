// Numbers stored the other way round from this program's own files,
// big-endian, the high byte first: PNG's chunk lengths and header fields.
#pragma once

#include <cstdint>

namespace pictorix {

inline std::uint32_t LoadBigU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace pictorix
