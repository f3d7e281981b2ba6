// The resource file: numbered members with a directory at the end.
//
//   offset 0   header, 8 bytes:  "RZ" (complete) or "rz" (unfinished)
//                                u32 directory position, u16 entry count
//   offset 8   the members, one after another
//   dir pos    entry count x 10 bytes: u16 id, u32 position, u32 length
//
// All numbers little-endian; positions are absolute file offsets. A file
// made by the writer has its first member at offset 8, each further member
// directly after the previous one, and the directory directly after the
// last member; nothing follows the directory. The writer never stores id 0.
//
// "rz" marks a file that was never finished: its other six header bytes
// mean nothing. The reader looks only at the directory position and the
// entry count, so it takes entries as they stand: they may share bytes,
// need not follow the file's order, and the first of several equal ids wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pictorix {

inline constexpr std::uint16_t kResourceHeaderSize = 8;
inline constexpr std::uint16_t kDirectoryEntrySize = 10;
// The entry count is 16-bit.
inline constexpr std::uint32_t kMaxDirectoryEntries = 65535;

inline constexpr std::array<char, 2> kSignatureComplete = {'R', 'Z'};
inline constexpr std::array<char, 2> kSignatureUnfinished = {'r', 'z'};

struct DirectoryEntry {
  std::uint16_t id = 0;
  std::uint32_t position = 0;
  std::uint32_t length = 0;
  bool operator==(const DirectoryEntry&) const = default;
};

struct ResourceHeader {
  char signature[2] = {0, 0};
  std::uint32_t directoryPosition = 0;
  std::uint16_t entryCount = 0;
};

using HeaderBytes = std::array<std::uint8_t, kResourceHeaderSize>;
using EntryBytes = std::array<std::uint8_t, kDirectoryEntrySize>;

HeaderBytes EncodeHeader(const ResourceHeader& header);
ResourceHeader DecodeHeader(std::span<const std::uint8_t, kResourceHeaderSize> bytes);

void EncodeEntry(const DirectoryEntry& entry, std::span<std::uint8_t, kDirectoryEntrySize> out);
DirectoryEntry DecodeEntry(std::span<const std::uint8_t, kDirectoryEntrySize> bytes);

// Whether the header's directory, and an entry's bytes, lie wholly inside
// a file of `fileSize` bytes. Both are tested as what is left behind the
// position, never as where the piece would end: that sum could wrap.
bool DirectoryInside(const ResourceHeader& header, std::uint32_t fileSize);
bool EntryInside(const DirectoryEntry& entry, std::uint32_t fileSize);

}  // namespace pictorix
