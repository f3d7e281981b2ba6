#include "resource/resource_format.h"

#include "util/little_endian.h"

namespace pictorix {
namespace {}  // namespace

HeaderBytes EncodeHeader(const ResourceHeader& header) {
  HeaderBytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(header.signature[0]);
  bytes[1] = static_cast<std::uint8_t>(header.signature[1]);
  StoreU32(bytes.data() + 2, header.directoryPosition);
  StoreU16(bytes.data() + 6, header.entryCount);
  return bytes;
}

// Takes the signature as it stands; telling "RZ" from "rz" is left to the caller.
ResourceHeader DecodeHeader(std::span<const std::uint8_t, kResourceHeaderSize> bytes) {
  ResourceHeader header;
  header.signature[0] = static_cast<char>(bytes[0]);
  header.signature[1] = static_cast<char>(bytes[1]);
  header.directoryPosition = LoadU32(bytes.data() + 2);
  header.entryCount = LoadU16(bytes.data() + 6);
  return header;
}

void EncodeEntry(const DirectoryEntry& entry, std::span<std::uint8_t, kDirectoryEntrySize> out) {
  // The three fields fill all ten bytes: id 0-1, position 2-5, length 6-9.
  StoreU16(out.data(), entry.id);
  StoreU32(out.data() + 2, entry.position);
  StoreU32(out.data() + 6, entry.length);
}

DirectoryEntry DecodeEntry(std::span<const std::uint8_t, kDirectoryEntrySize> bytes) {
  return DirectoryEntry{LoadU16(bytes.data()), LoadU32(bytes.data() + 2),
                        LoadU32(bytes.data() + 6)};
}

bool DirectoryInside(const ResourceHeader& header, std::uint32_t fileSize) {
  const std::uint32_t directoryBytes = std::uint32_t{header.entryCount} * kDirectoryEntrySize;
  return header.directoryPosition <= fileSize &&
         directoryBytes <= fileSize - header.directoryPosition;
}

bool EntryInside(const DirectoryEntry& entry, std::uint32_t fileSize) {
  return entry.position <= fileSize && entry.length <= fileSize - entry.position;
}

}  // namespace pictorix
