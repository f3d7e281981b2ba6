/*
 * Looks for the orientation entry in an EXIF block's first directory and answers kUpright wherever
 * the bytes stop making sense. ReadExifOrientation checks the mark and the byte order, then makes
 * its further reads through a TiffBlock, whose offsets count from the byte order mark. A read past
 * the end comes back empty, so the checks are made on the results.
 */
#include "picture/input/jpeg/exif_orientation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace pictorix {
namespace {

constexpr std::uint8_t kExifMark[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kLongType = 4;
constexpr std::size_t kEntryBytes = 12;

// The block behind the EXIF mark, read in its own byte order; nothing for
// a read that would pass its end.
class TiffBlock {
 public:
  TiffBlock(std::span<const std::uint8_t> bytes, bool highByteFirst)
      : bytes_(bytes), highByteFirst_(highByteFirst) {}

  std::optional<std::uint16_t> U16(std::size_t at) const {
    // Comparing `at` first keeps the subtraction from wrapping. In a block of 10 bytes, 8 is the
    // last offset that gives a value.
    if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
    const unsigned a = bytes_[at];
    const unsigned b = bytes_[at + 1];
    return static_cast<std::uint16_t>(highByteFirst_ ? a << 8 | b : b << 8 | a);
  }

  std::optional<std::uint32_t> U32(std::size_t at) const {
    const auto first = U16(at);
    const auto second = at <= SIZE_MAX - 2 ? U16(at + 2) : std::nullopt;
    if (!first || !second) return std::nullopt;
    return highByteFirst_ ? std::uint32_t{*first} << 16 | *second
                          : std::uint32_t{*second} << 16 | *first;
  }

  std::size_t Size() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  bool highByteFirst_;
};

}  // namespace

ExifOrientation ReadExifOrientation(std::span<const std::uint8_t> app1) {
  // The 8 bytes behind the mark hold the byte order, the 42 and the directory's offset.
  if (app1.size() < sizeof kExifMark + 8 || std::memcmp(app1.data(), kExifMark, 6) != 0) {
    return kUpright;
  }
  const std::span<const std::uint8_t> tiff = app1.subspan(sizeof kExifMark);
  bool highByteFirst = false;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    highByteFirst = true;
  } else if (tiff[0] != 'I' || tiff[1] != 'I') {
    return kUpright;
  }
  const TiffBlock block(tiff, highByteFirst);
  const std::optional<std::uint32_t> directory = block.U32(4);
  // An empty result is unequal to 42, so a failed read is refused too.
  if (block.U16(2) != 42 || !directory || *directory >= block.Size()) return kUpright;
  const std::optional<std::uint16_t> count = block.U16(*directory);
  if (!count) return kUpright;
  // The entries that lie whole inside the block, however many the count
  // claims.
  const std::size_t first = std::size_t{*directory} + 2;
  // A block of 40 bytes with its directory at 8 has room for (40 - 10) / 12 = 2 entries, even if
  // the count says 5.
  const std::size_t room = first <= block.Size() ? (block.Size() - first) / kEntryBytes : 0;
  const std::size_t entries = std::min<std::size_t>(*count, room);
  for (std::size_t k = 0; k < entries; ++k) {
    const std::size_t at = first + k * kEntryBytes;
    if (block.U16(at) != kOrientationTag) continue;
    const std::optional<std::uint16_t> type = block.U16(at + 2);
    const std::optional<std::uint32_t> values = block.U32(at + 4);
    if (!values || *values == 0) return kUpright;
    std::optional<std::uint32_t> value;
    // A 16-bit 6 read as 32 bits, high byte first, would give 6 << 16. Other types leave `value`
    // empty.
    if (type == kShortType) {
      value = block.U16(at + 8);
    } else if (type == kLongType) {
      value = block.U32(at + 8);
    }
    if (!value || *value < 1 || *value > 8) return kUpright;
    return static_cast<ExifOrientation>(*value);
  }
  return kUpright;
}

}  // namespace pictorix
