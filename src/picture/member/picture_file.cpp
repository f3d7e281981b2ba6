/*
 * Decides whether a stream holds a resource file of nothing but well-formed pictures. The header
 * comes first and may settle the answer by itself; otherwise the directory is read, and through it
 * each member in turn. The first failed read or faulty member ends the search with false.
 */
#include "picture/member/picture_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/member/picture_framing.h"
#include "resource/member_window.h"
#include "resource/resource_format.h"

namespace pictorix {
namespace {

// `count` bytes from `position`, in the pieces a stream transfer takes;
// false when fewer could be read.
bool ReadAt(Stream& file, std::uint32_t position, std::size_t count,
            std::vector<std::uint8_t>& bytes) {
  bytes.resize(count);
  file.Seek(ToStreamPosition(position));
  for (std::size_t done = 0; done < count;) {
    // The piece is a 16-bit number, so a longer read is split: 70,000 bytes go as 32,768, 32,768
    // and 4,464.
    const auto piece = static_cast<std::uint16_t>(std::min<std::size_t>(count - done, 0x8000));
    if (file.Read(bytes.data() + done, piece) != piece) return false;
    done += piece;
  }
  return file.Status() == StatusOk;
}

bool SignatureIs(const ResourceHeader& header, const std::array<char, 2>& signature) {
  return header.signature[0] == signature[0] && header.signature[1] == signature[1];
}

}  // namespace

bool IsPictureFile(Stream& file) {
  const std::int32_t size = file.GetSize();
  std::vector<std::uint8_t> bytes;
  if (size < 0 || !ReadAt(file, 0, kResourceHeaderSize, bytes)) return false;
  const ResourceHeader header =
      DecodeHeader(std::span<const std::uint8_t, kResourceHeaderSize>(bytes.data(), bytes.size()));
  // An unfinished file is accepted on its signature alone, before its directory fields are looked
  // at.
  if (SignatureIs(header, kSignatureUnfinished)) return true;
  const auto fileSize = static_cast<std::uint32_t>(size);
  if (!SignatureIs(header, kSignatureComplete) || !DirectoryInside(header, fileSize)) return false;

  std::vector<std::uint8_t> directory;
  if (!ReadAt(file, header.directoryPosition, std::size_t{header.entryCount} * kDirectoryEntrySize,
              directory)) {
    return false;
  }
  // With no entries the loop does not run and the file is accepted.
  for (std::size_t i = 0; i < header.entryCount; ++i) {
    const DirectoryEntry entry = DecodeEntry(std::span<const std::uint8_t, kDirectoryEntrySize>(
        directory.data() + i * kDirectoryEntrySize, kDirectoryEntrySize));
    // The framing check needs no more of a member than a picture can take.
    if (!EntryInside(entry, fileSize) ||
        !ReadAt(file, entry.position, std::min<std::size_t>(entry.length, kLongestPictureMember),
                bytes)) {
      return false;
    }
    // A member cut at kLongestPictureMember can still pass, because bytes after the closing zeros
    // are no problem to the unpacking.
    const UnpackedPicture picture = UnpackPictureMember(bytes);
    if (!picture.kind || !picture.problems.empty()) return false;
  }
  return true;
}

}  // namespace pictorix
