// The resource file: numbered members with a directory at the end.
//
//   offset 0   header, 8 bytes:  "RZ" (complete) or "rz" (unfinished)
//                                u32 directory position, u16 entry count
//   offset 8   the members, one after another
//   dir pos    entry count x 10 bytes: u16 id, u32 position, u32 length
//
// All numbers little-endian; positions are absolute file offsets.
#pragma once

#include <cstdint>

namespace pictorix {

inline constexpr std::uint16_t kResourceHeaderSize = 8;
inline constexpr std::uint16_t kDirectoryEntrySize = 10;

struct DirectoryEntry {
  std::uint16_t id = 0;
  std::uint32_t position = 0;
  std::uint32_t length = 0;
};

struct ResourceHeader {
  char signature[2] = {0, 0};
  std::uint32_t directoryPosition = 0;
  std::uint16_t entryCount = 0;
};

}  // namespace pictorix
