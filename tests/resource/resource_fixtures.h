// Fixtures of the resource tests. The reader and the writer own and destroy
// the stream they are given, so the tests keep the file's bytes and the
// stream's fate in a FileImage that outlives the stream.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "resource/resource_format.h"
#include "stream/stream.h"
#include "support/test_support.h"
#include "util/memory.h"

namespace pictorix {
// gtest shows entries as (id, position, length).
inline void PrintTo(const DirectoryEntry& entry, std::ostream* out) {
  *out << "(" << entry.id << ", " << entry.position << ", " << entry.length << ")";
}
}  // namespace pictorix

namespace pictorix::testing {

struct FileImage {
  std::string bytes;
  // Writes beyond this many bytes of data come short, as on a full disk.
  std::size_t capacity = SIZE_MAX;
  std::size_t position = 0;
  // Write number `shortWrite` (counted from 0) takes only half its bytes,
  // as a device that fails once. The other writes are counted in `writes`.
  int shortWrite = -1;
  int writes = 0;
  int sizeQueries = 0;  // calls of GetSize
  bool destroyed = false;
  std::int16_t statusAtEnd = StatusOk;
};

// A stream over a FileImage with the sticky error of a file stream: once
// its Status is not 0 it transfers nothing.
class ImageStream final : public Stream {
 public:
  explicit ImageStream(FileImage& image) : image_(image) {}
  ~ImageStream() override {
    image_.destroyed = true;
    image_.statusAtEnd = Status();
  }

  std::uint16_t Read(void* buffer, std::uint16_t count) override {
    if (Status() != StatusOk || image_.position >= image_.bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, image_.bytes.size() - image_.position);
    std::memcpy(buffer, image_.bytes.data() + image_.position, n);
    image_.position += n;
    return static_cast<std::uint16_t>(n);
  }
  std::uint16_t Write(const void* buffer, std::uint16_t count) override {
    if (Status() != StatusOk) return 0;
    std::size_t n = image_.writes++ == image_.shortWrite ? count / 2U : count;
    const std::size_t room =
        image_.capacity > image_.position ? image_.capacity - image_.position : 0;
    n = std::min(n, room);
    if (image_.bytes.size() < image_.position + n) image_.bytes.resize(image_.position + n);
    std::memcpy(image_.bytes.data() + image_.position, buffer, n);
    image_.position += n;
    return static_cast<std::uint16_t>(n);
  }
  void Seek(std::int32_t position) override {
    if (Status() == StatusOk)
      image_.position = position < 0 ? 0 : static_cast<std::size_t>(position);
  }
  std::int32_t GetPos() override {
    return Status() == StatusOk ? static_cast<std::int32_t>(image_.position) : -1;
  }
  std::int32_t GetSize() override {
    ++image_.sizeQueries;
    return Status() == StatusOk ? static_cast<std::int32_t>(image_.bytes.size()) : -1;
  }

 private:
  FileImage& image_;
};

inline std::unique_ptr<Stream> StreamOver(FileImage& image) {
  return std::make_unique<ImageStream>(image);
}

// Names the cases of a table by their `name` field.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

// Makes the heap look smaller for the life of the object.
class FreeMemoryLimit {
 public:
  explicit FreeMemoryLimit(std::size_t bytes) { SetFreeMemoryLimitForTesting(bytes); }
  ~FreeMemoryLimit() { SetFreeMemoryLimitForTesting(std::nullopt); }
  FreeMemoryLimit(const FreeMemoryLimit&) = delete;
  FreeMemoryLimit& operator=(const FreeMemoryLimit&) = delete;
};

// Hand-made file pieces.
inline std::string HeaderBytesOf(const char* signature, std::uint32_t directoryPosition,
                                 std::uint16_t entryCount) {
  std::string out(signature, 2);
  PutU32(out, directoryPosition);
  PutU16(out, entryCount);
  return out;
}

inline std::string EntryBytesOf(const DirectoryEntry& entry) {
  std::string out;
  PutU16(out, entry.id);
  PutU32(out, entry.position);
  PutU32(out, entry.length);
  return out;
}

// Bytes 0, 1, 2, ... repeating, so a member's content shows where it came from.
inline std::string Counting(std::size_t count, unsigned char first = 0) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(first + i);
  return out;
}

inline std::uint32_t GetU32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  }
  return value;
}

inline std::uint16_t GetU16At(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(offset)) |
                                    (static_cast<unsigned char>(bytes.at(offset + 1)) << 8));
}

// The directory of a complete file, read by hand from its header.
inline std::vector<DirectoryEntry> DirectoryOf(const std::string& file) {
  const std::uint32_t position = GetU32At(file, 2);
  const std::uint16_t count = GetU16At(file, 6);
  std::vector<DirectoryEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = position + i * kDirectoryEntrySize;
    entries.push_back({GetU16At(file, at), GetU32At(file, at + 2), GetU32At(file, at + 6)});
  }
  return entries;
}

inline std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace pictorix::testing
