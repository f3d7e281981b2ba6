#include "resource/resource_reader.h"

#include <algorithm>
#include <limits>

#include "util/memory.h"

namespace pictorix {
namespace {

// A transfer counts at most 65535 bytes; a piece of whole entries keeps
// every entry inside one piece.
constexpr std::size_t kEntriesPerPiece =
    std::numeric_limits<std::uint16_t>::max() / kDirectoryEntrySize;

}  // namespace

std::unique_ptr<ResourceReader> ResourceReader::Create(std::unique_ptr<Stream> base) {
  if (!base) return nullptr;
  auto reader = std::make_unique<ResourceReader>(PassKey{}, std::move(base));
  HeaderBytes headerBytes{};
  // A file shorter than its header leaves it zero: an empty directory.
  reader->base_->ReadExact(headerBytes.data(), kResourceHeaderSize);
  const ResourceHeader header = DecodeHeader(headerBytes);
  // The directory is the one block whose shortage the program survives, so
  // its room is asked for before it is allocated. The count is 16-bit, so
  // this product cannot overflow a size_t.
  const std::size_t directoryBytes = std::size_t{header.entryCount} * kDirectoryEntrySize;
  if (directoryBytes > 0 && !FreeMemoryFor(directoryBytes)) return nullptr;
  reader->LoadDirectory(header);
  return reader;
}

ResourceReader::ResourceReader(PassKey, std::unique_ptr<Stream> base) : base_(std::move(base)) {
  member_.Select(base_.get(), 0);
}

ResourceReader::~ResourceReader() {
  next_reader_.reset();
  directory_.clear();
  base_.reset();
}

void ResourceReader::LoadDirectory(const ResourceHeader& header) {
  const std::size_t count = header.entryCount;
  if (count == 0) return;
  directory_.resize(count);
  Stream& base = *base_;
  base.Seek(ToStreamPosition(header.directoryPosition));
  std::vector<std::uint8_t> piece(std::min(count, kEntriesPerPiece) * kDirectoryEntrySize);
  for (std::size_t done = 0; done < count;) {
    const std::size_t entries = std::min(count - done, kEntriesPerPiece);
    const auto bytes = static_cast<std::uint16_t>(entries * kDirectoryEntrySize);
    if (base.Read(piece.data(), bytes) != bytes) {
      // The pieces stand for one exact read of the whole directory: a file
      // too short for it leaves every entry zero, not just the last piece,
      // and the stream records the short read unless it holds an error.
      std::fill(directory_.begin(), directory_.end(), DirectoryEntry{});
      if (base.Status() == StatusOk) base.Error(ReadError, 0);
      return;
    }
    for (std::size_t i = 0; i < entries; ++i) {
      directory_[done + i] = DecodeEntry(std::span<const std::uint8_t, kDirectoryEntrySize>(
          piece.data() + i * kDirectoryEntrySize, kDirectoryEntrySize));
    }
    done += entries;
  }
}

bool ResourceReader::OpenMember(std::uint16_t id) {
  bool found = false;
  if (directory_.empty()) {
    member_.Select(member_.stream(), 0);
    member_size_ = 0;
  } else {
    const auto entry = std::find_if(directory_.begin(), directory_.end(),
                                    [id](const DirectoryEntry& e) { return e.id == id; });
    if (entry != directory_.end()) {
      member_.Select(base_.get(), entry->position);
      member_size_ = entry->length;
      found = true;
    }
  }
  if (!found && next_reader_ && next_reader_->OpenMember(id)) {
    // The further reader's position 0 is its own member's first byte.
    member_.Select(next_reader_.get(), 0);
    member_size_ = next_reader_->GetSize();
    found = true;
  }
  if (found) Seek(0);
  return found;
}

void ResourceReader::SetNextReader(std::unique_ptr<ResourceReader> next) {
  next_reader_ = std::move(next);
}

std::uint16_t ResourceReader::Read(void* buffer, std::uint16_t count) {
  return member_.Read(buffer, count);
}

void ResourceReader::Seek(std::int32_t position) { member_.Seek(position); }

std::int32_t ResourceReader::GetPos() { return member_.GetPos(); }

std::int32_t ResourceReader::GetSize() { return ToStreamPosition(member_size_); }

}  // namespace pictorix
