// The Korvath picture as stored in a member of a resource file.
//
// Uncompressed picture (numbers little-endian):
//
//   offset  size  256 colours ("KW")          16 colours ("KV")
//   0       2     magic "KW"                  magic "KV"
//   2       2     width 105                   width 105
//   4       2     height 93                   height 93
//   6       192   palette entries 192..255    15: palette entries 10..14
//                 (red, green, blue, 0..63)
//   198/21  9765  one index per pixel         4929: 53 bytes per row, even
//                                             column in the low 4 bits
//   total   9963                              4950
//
//   Rows run top to bottom.
//
// Stored member (the run-length compressed picture):
//
//   offset  size  content
//   0       4     uncompressed size, u32 (the upper 16 bits are 0)
//   4       2     uncompressed size again, u16
//   6       1     escape byte, 1..255: the value the picture uses least
//   7       ...   run-length data: a byte other than the escape byte stands
//                 for itself; the escape byte opens a triple (escape,
//                 count 1..255, value) that stands for count copies of value
//   end-2   2     0, 0 after exactly the uncompressed size has been produced
//
// The 256-colour picture of a to-do entry is stored under its id + 20000
// (16-bit wrap), the 16-colour picture under the id itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "picture/palette_map.h"
#include "picture/picture_types.h"

namespace pictorix {

inline constexpr std::size_t kPictureHeaderSize = 6;
inline constexpr std::size_t kPaletteExtension256Bytes = kOwnEntries256.Count() * 3;
inline constexpr std::size_t kPaletteExtension16Bytes = kOwnEntries16.Count() * 3;
inline constexpr std::uint16_t kPicture256Size = 9963;
inline constexpr std::uint16_t kPicture16Size = 4950;
static_assert(kPicture256Size == kPictureHeaderSize + kPaletteExtension256Bytes + kPixels256Bytes);
static_assert(kPicture16Size == kPictureHeaderSize + kPaletteExtension16Bytes + kPixels16Bytes);

inline constexpr std::uint16_t kColour256IdOffset = 20000;

// Size fields and escape byte in front of the run-length data, and the two
// closing zero bytes behind it.
inline constexpr std::size_t kMemberPrefixSize = 7;
inline constexpr std::size_t kMemberEndSize = 2;

// The prefix of the member of a picture of `size` bytes: the size as a
// u32, again as a u16, and the escape byte.
constexpr std::array<std::uint8_t, kMemberPrefixSize> MemberPrefix(std::uint16_t size,
                                                                   std::uint8_t escape) {
  const auto low = static_cast<std::uint8_t>(size & 0xFF);
  const auto high = static_cast<std::uint8_t>(size >> 8);
  return {low, high, 0, 0, low, high, escape};
}

enum class PictureKind { Colours256, Colours16 };

// "KW" or "KV", width 105, height 93.
std::array<std::uint8_t, kPictureHeaderSize> MakePictureHeader(PictureKind kind);

// The member id under which a to-do entry's picture of this kind is stored.
std::uint16_t PictureMemberId(std::uint16_t entryId, PictureKind kind);

// The kind of an uncompressed picture: the magic, the size 105 x 93 and the
// total size must all fit one kind.
std::optional<PictureKind> IdentifyPicture(std::span<const std::uint8_t> picture);

enum class MemberDecodeStatus {
  Ok,
  TooShort,       // fewer bytes than the size fields and the escape byte
  SizeMismatch,   // the two size fields differ, or the upper 16 bits are set
  EscapeZero,     // 0 is never an escape byte
  TruncatedData,  // the data ends before the uncompressed size is reached
  ZeroCount,      // a triple with count 0
  RunOverflow,    // a triple reaches beyond the uncompressed size
  MissingEnd,     // the two closing bytes are absent or not 0
  TrailingBytes,  // bytes follow the closing zeros; `bytes` holds the picture
};

struct MemberDecodeResult {
  MemberDecodeStatus status = MemberDecodeStatus::TooShort;
  // The uncompressed picture when status is Ok or TrailingBytes, else empty.
  std::vector<std::uint8_t> bytes;
  // Where the fault was found: the offset in the member.
  std::size_t faultOffset = 0;
};

// Recovers the uncompressed picture from a stored member. Every read is
// checked against the member's end and every write against the size the
// member declares, so any byte sequence is safe to hand in.
MemberDecodeResult DecodePictureMember(std::span<const std::uint8_t> member);

// A short English description of a status, for reports.
std::string_view DescribeMemberStatus(MemberDecodeStatus status);

}  // namespace pictorix
