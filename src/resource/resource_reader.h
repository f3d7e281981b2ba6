// Reads a resource file: loads the whole directory, then serves as a stream
// over one member at a time, positions counted from the member's first byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "resource/resource_format.h"
#include "stream/stream.h"

namespace pictorix {

class ResourceReader : public Stream {
 public:
  // Reads the header and the directory from `base`, which stands at the
  // start of the file. Yields null (and closes `base`) when no free memory
  // for the directory is to be had. The reader owns `base` either way.
  static std::unique_ptr<ResourceReader> Create(std::unique_ptr<Stream> base);
  ~ResourceReader() override;

  std::uint16_t EntryCount() const { return static_cast<std::uint16_t>(directory_.size()); }
  const std::vector<DirectoryEntry>& Directory() const { return directory_; }

  // Selects the first member with this id; a further reader is asked when
  // this file lacks it.
  virtual bool OpenMember(std::uint16_t id);
  void SetNextReader(std::unique_ptr<ResourceReader> next);

  std::uint16_t Read(void* buffer, std::uint16_t count) override;
  void Seek(std::int32_t position) override;
  std::int32_t GetPos() override;
  std::int32_t GetSize() override;

 protected:
  explicit ResourceReader(std::unique_ptr<Stream> base);
  Stream& Base() { return *base_; }

  std::unique_ptr<ResourceReader> next_reader_;
  std::unique_ptr<Stream> base_;
  Stream* current_ = nullptr;
  std::int32_t member_start_ = 0;
  std::int32_t member_size_ = 0;
  std::vector<DirectoryEntry> directory_;
};

}  // namespace pictorix
