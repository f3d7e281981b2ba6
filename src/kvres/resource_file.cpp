/*
 * Opens a resource file, sorts it by the state of its header and reads members from it. Two
 * streams on the same file serve this: `raw_` reads the header and any entry by position, while
 * the reader owns the other and selects members by id. Load makes a reader only once the signature
 * and the directory's place have been checked, so for the other states the directory is empty and
 * ReadMember fails.
 */
#include "kvres/resource_file.h"

#include <algorithm>
#include <array>

#include "stream/dos_stream.h"
#include "util/text.h"

namespace pictorix::kvres {
namespace {

// Directory() returns a reference, so the empty case needs a vector that outlives the call.
const std::vector<DirectoryEntry> kNoEntries;

}  // namespace

// Reads in pieces because the stream counts in 16 bits: 70000 bytes are asked for as 32768, 32768
// and 4464. After a failure `bytes` keeps what did arrive.
bool ReadBytes(Stream& stream, std::size_t count, std::vector<std::uint8_t>& bytes) {
  bytes.assign(count, 0);
  std::size_t done = 0;
  while (done < count) {
    const auto piece = static_cast<std::uint16_t>(std::min<std::size_t>(count - done, 0x8000));
    const std::uint16_t got = stream.Read(bytes.data() + done, piece);
    done += got;
    // A short piece ends the loop, which would otherwise go on asking at the end of the file for
    // ever.
    if (got < piece) break;
  }
  bytes.resize(done);
  return done == count && stream.Status() == StatusOk;
}

std::unique_ptr<ResourceFile> ResourceFile::Open(const std::string& path, std::string& error) {
  // The file stream takes names of DOS length; a longer one would be cut
  // and so name another file.
  if (path.size() > kPathStringCapacity) {
    error = "the name `" + path + "' is longer than " + std::to_string(kPathStringCapacity) +
            " characters";
    return nullptr;
  }
  // One stream for the reader, which owns it, and one for reading any
  // entry by its position, whichever member the reader has selected.
  auto file = std::make_unique<ResourceFile>(PassKey());
  // Load uses `raw_` at once, so it has to be set before the call.
  file->raw_ = std::make_unique<DosStream>(path, kOpenReadOnly);
  if (!file->Load(std::make_unique<DosStream>(path, kOpenReadOnly), error)) return nullptr;
  return file;
}

// False means that the file could not be opened or read. A file that is merely unfit still yields
// true, with the reason in `state_`.
bool ResourceFile::Load(std::unique_ptr<Stream> forReader, std::string& error) {
  if (raw_->Status() != StatusOk || forReader->Status() != StatusOk) {
    error = "cannot open the file";
    return false;
  }
  const std::int32_t size = raw_->GetSize();
  raw_->Seek(0);
  HeaderBytes bytes{};
  const std::uint16_t got = raw_->Read(bytes.data(), kResourceHeaderSize);
  if (size < 0 || raw_->Status() != StatusOk) {
    error = "cannot read the file";
    return false;
  }
  // Set before the early returns below, so that Inside() has the real size in every state.
  file_size_ = static_cast<std::uint32_t>(size);
  if (got < kResourceHeaderSize) {
    state_ = HeaderState::TooShort;
    return true;
  }
  header_ = DecodeHeader(bytes);
  const auto signatureIs = [this](const std::array<char, 2>& expected) {
    return header_.signature[0] == expected[0] && header_.signature[1] == expected[1];
  };
  if (signatureIs(kSignatureUnfinished)) {
    state_ = HeaderState::Unfinished;
    return true;
  }
  if (!signatureIs(kSignatureComplete)) {
    state_ = HeaderState::NotResourceFile;
    return true;
  }
  // Tested before the reader is created, so that none is made for a directory outside the file.
  if (!DirectoryInside(header_, file_size_)) {
    state_ = HeaderState::DirectoryOutside;
    return true;
  }
  reader_ = ResourceReader::Create(std::move(forReader));
  // A reader that took in another number of entries than the header states is dropped, so a
  // partial directory is not shown as the whole one.
  if (!reader_ || reader_->EntryCount() != header_.entryCount) {
    reader_.reset();
    state_ = HeaderState::DirectoryTooLarge;
    return true;
  }
  state_ = HeaderState::Complete;
  return true;
}

const std::vector<DirectoryEntry>& ResourceFile::Directory() const {
  return reader_ ? reader_->Directory() : kNoEntries;
}

bool ResourceFile::Inside(const DirectoryEntry& entry) const {
  return EntryInside(entry, file_size_);
}

// Goes by position, not by id, so it also reaches a second entry with the same id. It leaves the
// reader's selected member alone.
bool ResourceFile::ReadEntry(const DirectoryEntry& entry, std::size_t most,
                             std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!Inside(entry)) return false;
  raw_->Seek(static_cast<std::int32_t>(entry.position));
  return ReadBytes(*raw_, std::min<std::size_t>(most, entry.length), bytes);
}

// Of entries with the same id, the first in directory order wins. The pointer leads into the
// reader's directory, so it must not outlive this object.
const DirectoryEntry* ResourceFile::FirstEntry(std::uint16_t id) const {
  const auto& entries = Directory();
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [id](const DirectoryEntry& entry) { return entry.id == id; });
  return found == entries.end() ? nullptr : &*found;
}

bool ResourceFile::ReadMember(std::uint16_t id, std::size_t most,
                              std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const DirectoryEntry* entry = FirstEntry(id);
  // The tests run from left to right, so the reader's selection changes only for an entry that
  // exists and lies inside the file.
  if (!reader_ || entry == nullptr || !Inside(*entry) || !reader_->OpenMember(id)) return false;
  const auto length = static_cast<std::uint32_t>(reader_->GetSize());
  // The reader records transfer errors in the stream below it, not in
  // itself; a short read of a member inside the file shows them.
  return ReadBytes(*reader_, std::min<std::size_t>(most, length), bytes);
}

}  // namespace pictorix::kvres
