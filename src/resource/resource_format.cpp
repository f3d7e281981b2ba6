#include "resource/resource_format.h"

namespace pictorix {
namespace {

std::uint16_t GetU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t GetU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(GetU16(bytes)) |
         (static_cast<std::uint32_t>(GetU16(bytes + 2)) << 16);
}

void PutU16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::uint8_t* out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  PutU16(out + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

HeaderBytes EncodeHeader(const ResourceHeader& header) {
  HeaderBytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(header.signature[0]);
  bytes[1] = static_cast<std::uint8_t>(header.signature[1]);
  PutU32(bytes.data() + 2, header.directoryPosition);
  PutU16(bytes.data() + 6, header.entryCount);
  return bytes;
}

ResourceHeader DecodeHeader(std::span<const std::uint8_t, kResourceHeaderSize> bytes) {
  ResourceHeader header;
  header.signature[0] = static_cast<char>(bytes[0]);
  header.signature[1] = static_cast<char>(bytes[1]);
  header.directoryPosition = GetU32(bytes.data() + 2);
  header.entryCount = GetU16(bytes.data() + 6);
  return header;
}

void EncodeEntry(const DirectoryEntry& entry, std::span<std::uint8_t, kDirectoryEntrySize> out) {
  PutU16(out.data(), entry.id);
  PutU32(out.data() + 2, entry.position);
  PutU32(out.data() + 6, entry.length);
}

DirectoryEntry DecodeEntry(std::span<const std::uint8_t, kDirectoryEntrySize> bytes) {
  return DirectoryEntry{GetU16(bytes.data()), GetU32(bytes.data() + 2), GetU32(bytes.data() + 6)};
}

}  // namespace pictorix
