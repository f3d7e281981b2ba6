// How a picture member is told from other data, and every fault of its
// framing: what `kvres check` reports, and what decides whether a file is
// one of this program's picture files (picture_file.h), so that the two
// never disagree. The stored format and its decoder are the converter's
// own (picture/member/picture_member.h); this adds what a check needs beyond a
// verdict: which of the two size fields is wrong, where in the member the
// data breaks off, and which field of the picture header is off.
//
// A member is taken for a picture when one of its two size fields holds
// the uncompressed size of a picture (9963 for 256 colours, 4950 for 16);
// the 32-bit field decides when both do but differ. So a picture with one
// damaged size field still counts as a picture, and check reports the
// damage. Bytes after the two closing zeros are not part of the picture
// and no fault: a member that the converter wrote again from its start
// keeps the tail of its longer first version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/member/picture_member.h"

namespace pictorix {

// The most member bytes a picture can take: every uncompressed byte as a
// triple of its own, behind the size fields and the escape byte, and the
// closing zeros. Reading this much of a member is always enough.
inline constexpr std::size_t kLongestPictureMember =
    kMemberPrefixSize + 3 * std::size_t{kPicture256Size} + kMemberEndSize;

std::optional<PictureKind> ClassifyMember(std::span<const std::uint8_t> member);

std::uint16_t PictureSize(PictureKind kind);
// "256-colour picture", "16-colour picture", or "other data" for none.
const char* KindName(std::optional<PictureKind> kind);

// Two bytes of a signature or magic as a reader wants to see them: in
// double quotes when both are printable, else in hexadecimal.
std::string TwoBytesText(std::uint8_t first, std::uint8_t second);

struct UnpackedPicture {
  std::optional<PictureKind> kind;
  // One line per fault; empty when the member holds a complete,
  // well-framed picture.
  std::vector<std::string> problems;
  // The uncompressed picture, all PictureSize(*kind) bytes, when the runs
  // could be unpacked; empty otherwise.
  std::vector<std::uint8_t> picture;
};

// `member` holds the member's first bytes: all of them, or at least
// kLongestPictureMember. Never reads outside it.
UnpackedPicture UnpackPictureMember(std::span<const std::uint8_t> member);

}  // namespace pictorix
