#include "resource/resource_writer.h"

#include <algorithm>
#include <array>

#include "platform/files.h"
#include "util/memory.h"

namespace pictorix {
namespace {

constexpr std::size_t kDirectoryBlockEntries = 64;
// The room asked for before each block: a 4-byte link, a 16-bit count and
// 64 entries of 10 bytes.
constexpr std::size_t kDirectoryBlockBytes = 4 + 2 + kDirectoryBlockEntries * kDirectoryEntrySize;

}  // namespace

struct ResourceWriter::DirectoryBlock {
  std::unique_ptr<DirectoryBlock> next;
  std::uint16_t count = 0;
  std::array<DirectoryEntry, kDirectoryBlockEntries> entries{};
};

std::unique_ptr<ResourceWriter> ResourceWriter::Create(std::unique_ptr<Stream> base) {
  if (!base) return nullptr;
  auto writer = std::make_unique<ResourceWriter>(PassKey{}, std::move(base));
  // Asked before anything is written, so that a refusal leaves an empty file.
  if (!FreeMemoryFor(kDirectoryBlockBytes)) return nullptr;
  // The six bytes after "rz" mean nothing until Done overwrites them.
  ResourceHeader provisional;
  provisional.signature[0] = kSignatureUnfinished[0];
  provisional.signature[1] = kSignatureUnfinished[1];
  const HeaderBytes bytes = EncodeHeader(provisional);
  writer->base_->WriteExact(bytes.data(), kResourceHeaderSize);
  // Asked once; from here on the writer follows both itself.
  writer->position_ = std::max<std::int32_t>(writer->base_->GetPos(), 0);
  writer->end_ = std::max<std::int32_t>(writer->base_->GetSize(), 0);
  writer->first_block_ = std::make_unique<DirectoryBlock>();
  writer->last_block_ = writer->first_block_.get();
  return writer;
}

ResourceWriter::ResourceWriter(PassKey, std::unique_ptr<Stream> base) : base_(std::move(base)) {
  member_.Select(base_.get(), 0);
}

ResourceWriter::~ResourceWriter() {
  // Released one by one: a chain of a thousand blocks must not recurse.
  while (first_block_) first_block_ = std::move(first_block_->next);
}

std::int64_t ResourceWriter::FileEnd() {
  // A stream in error would tell no size.
  return base_->Status() == StatusOk ? end_ : 0;
}

DirectoryEntry* ResourceWriter::LastEntry() {
  if (last_block_ == nullptr || last_block_->count == 0) return nullptr;
  return &last_block_->entries[last_block_->count - 1U];
}

void ResourceWriter::CloseLastEntry(std::int64_t end) {
  DirectoryEntry* last = LastEntry();
  if (last == nullptr) return;
  // A member rewritten from its start keeps its old tail: its length runs
  // to the end of the file.
  last->length = static_cast<std::uint32_t>(std::max<std::int64_t>(end - last->position, 0));
}

bool ResourceWriter::OpenMember(std::uint16_t id) {
  if (!base_) return false;
  if (id == 0) {
    // Id 0 means "no member open". Closing the open member first keeps its
    // length from being measured from the start of the file later.
    if (member_open_) CloseLastEntry(FileEnd());
    member_open_ = false;
    member_.Select(base_.get(), 0);
    return true;
  }
  if (const DirectoryEntry* last = LastEntry(); last != nullptr && last->id == id) {
    // The member just written is begun again: written anew from its start.
    member_.Select(base_.get(), last->position);
    member_open_ = true;
    Seek(0);
    return true;
  }
  const std::int64_t end = FileEnd();
  if (member_open_) CloseLastEntry(end);
  // From here a refusal leaves no member open, so the caller's next bytes
  // are refused too instead of running on into the member before.
  member_open_ = false;
  if (entry_total_ >= kMaxDirectoryEntries) return false;
  if (last_block_->count == kDirectoryBlockEntries) {
    if (!FreeMemoryFor(kDirectoryBlockBytes)) return false;
    last_block_->next = std::make_unique<DirectoryBlock>();
    last_block_ = last_block_->next.get();
  }
  member_.Select(base_.get(), end);
  last_block_->entries[last_block_->count++] =
      DirectoryEntry{id, static_cast<std::uint32_t>(end), 0};
  ++entry_total_;
  member_open_ = true;
  Seek(0);
  return true;
}

std::uint16_t ResourceWriter::Write(const void* buffer, std::uint16_t count) {
  // Nothing reaches the stream for 0 bytes: a DOS write of 0 bytes would
  // cut the file at the current position.
  if (count == 0) return 0;
  if (!base_ || !member_open_) {
    write_failed_ = true;
    return 0;
  }
  const std::uint16_t written = base_->Write(buffer, count);
  position_ += written;
  end_ = std::max(end_, position_);
  // A full disk shows only as a short count, not in the stream's Status.
  if (written != count) write_failed_ = true;
  return written;
}

std::int32_t ResourceWriter::GetSize() {
  if (!base_) return -1;
  const std::int32_t size = base_->GetSize();
  if (size < 0) return -1;
  return ToStreamPosition(size - member_.start());
}

// Both note where they leave the stream.
std::uint16_t ResourceWriter::Read(void* buffer, std::uint16_t count) {
  const std::uint16_t read = member_.Read(buffer, count);
  position_ += read;
  return read;
}

void ResourceWriter::Seek(std::int32_t position) {
  member_.Seek(position);
  // A position before the start means the start.
  position_ = std::max<std::int64_t>(ToStreamPosition(member_.start() + position), 0);
}

std::int32_t ResourceWriter::GetPos() { return member_.GetPos(); }

bool ResourceWriter::Done() {
  if (!base_) return false;
  Stream& base = *base_;
  const std::int64_t end = FileEnd();
  base.Seek(ToStreamPosition(end));
  if (member_open_) CloseLastEntry(end);
  member_open_ = false;

  // Never more than 65535 entries (OpenMember refuses more): no wrap.
  std::uint16_t total = 0;
  std::array<std::uint8_t, kDirectoryBlockEntries * kDirectoryEntrySize> bytes{};
  for (std::unique_ptr<DirectoryBlock> block = std::move(first_block_); block;
       block = std::move(block->next)) {
    total = static_cast<std::uint16_t>(total + block->count);
    for (std::size_t i = 0; i < block->count; ++i) {
      EncodeEntry(block->entries[i],
                  std::span<std::uint8_t, kDirectoryEntrySize>(
                      bytes.data() + i * kDirectoryEntrySize, kDirectoryEntrySize));
    }
    base.WriteExact(bytes.data(), static_cast<std::uint16_t>(block->count * kDirectoryEntrySize));
  }
  last_block_ = nullptr;

  // A short WriteExact on the stream leaves an error in its Status, so the
  // directory's writes are covered by the stream's Status.
  bool complete = !write_failed_ && Status() == StatusOk && base.Status() == StatusOk;
  if (complete) {
    // The signature goes last: a header write that fails halfway leaves
    // "rz" and never marks a wrong directory position complete.
    ResourceHeader finished;
    finished.directoryPosition = static_cast<std::uint32_t>(end);
    finished.entryCount = total;
    const HeaderBytes header = EncodeHeader(finished);
    base.Seek(2);
    base.WriteExact(header.data() + 2, kResourceHeaderSize - 2);
    if (base.Status() == StatusOk) {
      base.Seek(0);
      base.WriteExact(kSignatureComplete.data(), kSignatureComplete.size());
    }
    complete = base.Status() == StatusOk;
  }
  if (!complete && ErrorInfo() == 0) {
    // The player is told why: the system's error, else a short count
    // (also one that WriteExact noted without a number), which is how a
    // full disk shows.
    Error(WriteError,
          base.ErrorInfo() != 0 ? base.ErrorInfo() : std::int16_t{platform::kDosDiskFull});
  }

  member_.Close();
  base_.reset();  // closes the file
  return complete;
}

}  // namespace pictorix
