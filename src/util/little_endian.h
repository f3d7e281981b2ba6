// Numbers as this program's own files store them (BMP, the resource file,
// the Korvath picture): little-endian, the low byte first. PNG's are the
// other way round (big_endian.h).
#pragma once

#include <cstdint>
#include <string>

namespace pictorix {

// Both bytes are promoted to int before the shift, so the high byte is kept: 34 12 in memory gives
// 0x1234.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t LoadU32(const std::uint8_t* p) {
  // The high half is widened before the shift; as a promoted int, a half of 0x8000 or more would
  // overflow.
  return static_cast<std::uint32_t>(LoadU16(p)) | static_cast<std::uint32_t>(LoadU16(p + 2)) << 16;
}

inline void StoreU16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(std::uint8_t* p, std::uint32_t value) {
  StoreU16(p, static_cast<std::uint16_t>(value & 0xFFFF));
  StoreU16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

// Zero bytes are appended like others, so the string grows by exactly two: 0x0041 adds 41 00.
inline void AppendU16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

inline void AppendU32(std::string& out, std::uint32_t value) {
  AppendU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  AppendU16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace pictorix
