// How a picture is stored in a resource member, and how kvres takes it
// apart again.
//
//   member byte 0..3   uncompressed size, u32 (9963 or 4950)
//               4..5   the same size again, u16
//               6      escape byte, 1..255
//               7..    run-length data: a byte other than the escape byte
//                      stands for itself; escape, count (1..255), value
//                      stands for count copies of value
//               then   two zero bytes
//
//   uncompressed       "KW" (256 colours) or "KV" (16 colours), u16 width
//                      105, u16 height 93; the palette extension, 3 bytes
//                      (red, green, blue, 0..63) per entry: 64 entries
//                      (192..255) or 5 (10..14); the pixels, top row first:
//                      one byte per pixel, or 53 bytes per row with the
//                      even column in the low 4 bits
//
// All numbers little-endian. Bytes after the two closing zeros are not part
// of the picture: a member that the converter wrote again from its start
// keeps the tail of its longer first version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pictorix::kvres {

enum class PictureKind { None, Colours256, Colours16 };

inline constexpr std::uint16_t kPicture256Size = 9963;
inline constexpr std::uint16_t kPicture16Size = 4950;
inline constexpr std::size_t kPictureHeaderSize = 6;
inline constexpr std::size_t kExtension256Bytes = 64 * 3;
inline constexpr std::size_t kExtension16Bytes = 5 * 3;
// The most member bytes a picture can take: every uncompressed byte as a
// triple of its own, behind the seven leading bytes, and the closing zeros.
inline constexpr std::size_t kLongestPictureMember = 7 + 3 * std::size_t{kPicture256Size} + 2;

// A member is taken for a picture when one of its two size fields holds
// the uncompressed size of a picture; the 32-bit field decides when both
// do but differ. So a picture with one damaged size field still counts as a
// picture, and check can report the damage.
PictureKind ClassifyMember(std::span<const std::uint8_t> member);

std::uint16_t PictureSize(PictureKind kind);
// Two bytes of a signature or magic as a reader wants to see them: in
// double quotes when both are printable, else in hexadecimal.
std::string TwoBytesText(std::uint8_t first, std::uint8_t second);
const char* KindName(PictureKind kind);

struct UnpackedPicture {
  PictureKind kind = PictureKind::None;
  // One line per fault in the framing; empty when the member holds a
  // complete, well-framed picture.
  std::vector<std::string> problems;
  // The uncompressed bytes recovered; all PictureSize(kind) of them when
  // there is no problem.
  std::vector<std::uint8_t> picture;
};

// `member` holds the member's first bytes: all of them, or at least
// kLongestPictureMember. Never reads outside it.
UnpackedPicture UnpackPictureMember(std::span<const std::uint8_t> member);

}  // namespace pictorix::kvres
