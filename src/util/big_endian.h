// Numbers stored the other way round from this program's own files,
// big-endian, the high byte first: PNG's chunk lengths and header fields,
// JPEG's segment lengths and frame sizes.
#pragma once

#include <cstdint>

namespace pictorix {

inline std::uint16_t LoadBigU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline std::uint32_t LoadBigU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace pictorix
