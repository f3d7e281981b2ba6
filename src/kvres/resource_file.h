// A resource file as kvres looks at it: the header as stored, the size of
// the file, the directory through the project's ResourceReader, and the
// bytes of any directory entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resource/resource_format.h"
#include "resource/resource_reader.h"
#include "stream/stream.h"

namespace pictorix::kvres {

enum class HeaderState {
  TooShort,           // fewer than 8 bytes: no header at all
  NotResourceFile,    // a signature other than "RZ" and "rz"
  Unfinished,         // "rz": the rest of the header means nothing
  DirectoryOutside,   // "RZ", but the directory runs past the end of the file
  DirectoryTooLarge,  // "RZ", but the reader would not hold the directory
  Complete,           // "RZ" with a directory inside the file, loaded
};

class ResourceFile {
  // Lets Open build the object through std::make_unique although no one
  // else may construct one.
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // Opens the file by name; null when it cannot be opened or read, with the
  // reason in `error`.
  static std::unique_ptr<ResourceFile> Open(const std::string& path, std::string& error);
  explicit ResourceFile(PassKey) {}

  HeaderState State() const { return state_; }
  const ResourceHeader& Header() const { return header_; }
  std::uint32_t FileSize() const { return file_size_; }
  // Empty unless the state is Complete.
  const std::vector<DirectoryEntry>& Directory() const;

  // Whether the entry's bytes lie wholly inside the file.
  bool Inside(const DirectoryEntry& entry) const;
  // The first `most` bytes of an entry that lies inside the file (all of
  // them when it is shorter), read at the entry's position. False after a
  // read error.
  bool ReadEntry(const DirectoryEntry& entry, std::size_t most, std::vector<std::uint8_t>& bytes);
  // The first entry with this id, the one the reader selects; null when
  // there is none.
  const DirectoryEntry* FirstEntry(std::uint16_t id) const;
  // The first `most` bytes of the member with this id, read through the
  // reader. False when there is no such member or a read fails.
  bool ReadMember(std::uint16_t id, std::size_t most, std::vector<std::uint8_t>& bytes);

 private:
  bool Load(std::unique_ptr<Stream> forReader, std::string& error);

  std::unique_ptr<Stream> raw_;
  std::unique_ptr<ResourceReader> reader_;
  ResourceHeader header_;
  std::uint32_t file_size_ = 0;
  HeaderState state_ = HeaderState::TooShort;
};

// Reads `count` bytes from the stream's current position into `bytes`;
// false when fewer came or the stream holds an error.
bool ReadBytes(Stream& stream, std::size_t count, std::vector<std::uint8_t>& bytes);

}  // namespace pictorix::kvres
