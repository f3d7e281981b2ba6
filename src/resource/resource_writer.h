// Makes a resource file (see resource_format.h) on a new, empty stream: a
// provisional "rz" header at once, the members one after another, and at
// Done the directory and the final "RZ" header. Meanwhile the directory is
// kept in memory in a chain of blocks of 64 entries.
//
// Bytes are accepted only while a member is open, so every byte between the
// header and the directory belongs to exactly one member: before the first
// OpenMember, after OpenMember(0) and after a refused OpenMember, Write
// takes nothing and yields 0. A file is marked complete only when no write
// to it failed; otherwise it keeps "rz".
#pragma once

#include <cstdint>
#include <memory>

#include "resource/member_window.h"
#include "resource/resource_format.h"
#include "stream/stream.h"

namespace pictorix {

class ResourceWriter final : public Stream {
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // Writes the provisional header. Yields null (and closes `base`, with
  // nothing written) when no free memory for the first directory block is
  // to be had, or when `base` is null. The writer owns `base` either way.
  static std::unique_ptr<ResourceWriter> Create(std::unique_ptr<Stream> base);
  ResourceWriter(PassKey, std::unique_ptr<Stream> base);
  // Without Done the file is closed but never completed: it keeps its "rz"
  // header and has no directory.
  ~ResourceWriter() override;

  // Closes the open member's entry and begins a new member at the end of
  // the file. The id of the member just begun opens it again from its
  // start. Id 0 closes the open member and opens none. False (and no member
  // open) when memory for a further directory block is lacking, when the
  // directory is full (65535 entries), or after Done.
  bool OpenMember(std::uint16_t id);

  // Writes to the open member at the current position; yields 0 while no
  // member is open. A write that comes short keeps the file from being
  // completed.
  std::uint16_t Write(const void* buffer, std::uint16_t count) override;
  // Reading, positions and size as for a reader's member, over the open one.
  std::uint16_t Read(void* buffer, std::uint16_t count) override;
  void Seek(std::int32_t position) override;
  std::int32_t GetPos() override;
  // The bytes of the open member so far.
  std::int32_t GetSize() override;

  // Appends the directory, writes the final header and closes the file.
  // The "RZ" header is written only when no write of the file failed (none
  // through the writer, no error recorded in the writer or its stream, none
  // of Done's own); yields true exactly then. When it yields false, the
  // writer's ErrorInfo holds the DOS error number of what failed (disk full
  // for a write that came short). Afterwards the writer takes nothing more.
  bool Done();

 private:
  struct DirectoryBlock;

  // The file's size now, as a position; 0 once the stream has failed.
  std::int64_t FileEnd();
  // Fixes the length of the member begun last: it runs to `end`.
  void CloseLastEntry(std::int64_t end);
  DirectoryEntry* LastEntry();

  std::unique_ptr<Stream> base_;  // null once Done has closed the file
  MemberWindow member_;           // over base_, from the open member's start
  std::unique_ptr<DirectoryBlock> first_block_;
  DirectoryBlock* last_block_ = nullptr;
  std::uint32_t entry_total_ = 0;
  bool member_open_ = false;
  bool write_failed_ = false;
  // Where the stream stands and where the file ends, followed here through
  // every write and move, so that beginning a member never asks the system
  // for the file's size.
  std::int64_t position_ = 0;
  std::int64_t end_ = 0;
};

}  // namespace pictorix
