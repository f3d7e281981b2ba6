// Reads a resource file (see resource_format.h): loads the whole directory,
// then serves as a stream over one member at a time, positions counted from
// the member's first byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "resource/member_window.h"
#include "resource/resource_format.h"
#include "stream/stream.h"

namespace pictorix {

class ResourceReader final : public Stream {
  // Lets Create build the object through std::make_unique although no one
  // else may construct a reader.
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // Reads the header and the directory from `base`, which stands at the
  // start of the file. Yields null (and closes `base`) when no free memory
  // for the directory is to be had, or when `base` is null. The reader owns
  // `base` either way. The signature is not examined, and a file too short
  // for its header or its directory is no refusal: its directory reads as
  // empty or as all-zero entries, and `base` holds ReadError.
  static std::unique_ptr<ResourceReader> Create(std::unique_ptr<Stream> base);
  ResourceReader(PassKey, std::unique_ptr<Stream> base);
  // Destroys the further reader, then the base stream: this closes the file.
  ~ResourceReader() override;

  std::uint16_t EntryCount() const { return static_cast<std::uint16_t>(directory_.size()); }
  // Every entry of the file, in file order, as stored.
  const std::vector<DirectoryEntry>& Directory() const { return directory_; }

  // Selects the first member with this id and stands at its first byte; a
  // further reader is asked when this file lacks it. A failed lookup keeps
  // the previous selection, except that an empty directory clears it.
  bool OpenMember(std::uint16_t id);
  void SetNextReader(std::unique_ptr<ResourceReader> next);

  // Not cut at the member's end: a read runs on into what follows it.
  std::uint16_t Read(void* buffer, std::uint16_t count) override;
  void Seek(std::int32_t position) override;
  std::int32_t GetPos() override;
  // The selected member's length.
  std::int32_t GetSize() override;

 private:
  void LoadDirectory(const ResourceHeader& header);

  std::unique_ptr<ResourceReader> next_reader_;
  std::unique_ptr<Stream> base_;
  // Over base_ or, for a member only the further reader has, next_reader_.
  MemberWindow member_;
  std::int64_t member_size_ = 0;
  std::vector<DirectoryEntry> directory_;
};

}  // namespace pictorix
