/*
 * Turns a stored member back into the uncompressed picture and supplies the header and id rules
 * that go with it. Decoding checks the prefix, expands the runs until the declared size is
 * reached, then looks for the closing zeros, and the first fault ends it. It does not look at the
 * picture's header or kind; IdentifyPicture does that on the unpacked bytes, by comparing them
 * with the header MakePictureHeader builds.
 */
#include "picture/member/picture_member.h"

#include <algorithm>

#include "util/little_endian.h"

namespace pictorix {
namespace {

constexpr std::uint8_t kMagic256[2] = {'K', 'W'};
constexpr std::uint8_t kMagic16[2] = {'K', 'V'};

// The result's bytes stay empty, so whatever was unpacked before the fault is dropped.
MemberDecodeResult Fault(MemberDecodeStatus status, std::size_t offset) {
  MemberDecodeResult result;
  result.status = status;
  result.faultOffset = offset;
  return result;
}

}  // namespace

std::array<std::uint8_t, kPictureHeaderSize> MakePictureHeader(PictureKind kind) {
  const std::uint8_t* magic = kind == PictureKind::Colours256 ? kMagic256 : kMagic16;
  // Width 105 and height 93 each fit one byte, so the high bytes of both fields are 0.
  return {magic[0], magic[1], kFrameWidth, 0, kFrameHeight, 0};
}

std::uint16_t PictureMemberId(std::uint16_t entryId, PictureKind kind) {
  if (kind == PictureKind::Colours16) return entryId;
  // Entry 50000 gives 70000, stored as 4464.
  return static_cast<std::uint16_t>(entryId + kColour256IdOffset);  // wraps at 65536
}

std::optional<PictureKind> IdentifyPicture(std::span<const std::uint8_t> picture) {
  for (const PictureKind kind : {PictureKind::Colours256, PictureKind::Colours16}) {
    const std::size_t size = kind == PictureKind::Colours256 ? kPicture256Size : kPicture16Size;
    const auto header = MakePictureHeader(kind);
    // The size is compared first, so std::equal never reads past a shorter picture.
    if (picture.size() == size && std::equal(header.begin(), header.end(), picture.begin())) {
      return kind;
    }
  }
  return std::nullopt;
}

MemberDecodeResult DecodePictureMember(std::span<const std::uint8_t> member) {
  if (member.size() < kMemberPrefixSize) {
    return Fault(MemberDecodeStatus::TooShort, member.size());
  }
  const std::uint32_t longSize = LoadU32(&member[0]);
  const std::uint32_t shortSize = LoadU16(&member[4]);
  // Comparing all 32 bits also catches a set upper half, since the short field cannot exceed
  // 65535.
  if (longSize != shortSize) return Fault(MemberDecodeStatus::SizeMismatch, 0);
  const std::uint8_t escape = member[6];
  if (escape == 0) return Fault(MemberDecodeStatus::EscapeZero, 6);

  MemberDecodeResult result;
  result.bytes.reserve(shortSize);
  std::size_t pos = kMemberPrefixSize;
  while (result.bytes.size() < shortSize) {
    const std::size_t left = member.size() - pos;  // pos never passes the end
    if (left == 0) return Fault(MemberDecodeStatus::TruncatedData, pos);
    if (member[pos] != escape) {
      result.bytes.push_back(member[pos]);
      ++pos;
      continue;
    }
    // A triple needs three bytes left; this check covers the two reads that follow.
    if (left < 3) return Fault(MemberDecodeStatus::TruncatedData, pos);
    const std::uint8_t count = member[pos + 1];
    const std::uint8_t value = member[pos + 2];
    if (count == 0) return Fault(MemberDecodeStatus::ZeroCount, pos);
    // The loop condition keeps this subtraction above 0. With 9960 of 9963 bytes out, a count of 3
    // fits and 4 is refused.
    if (count > shortSize - result.bytes.size()) {
      return Fault(MemberDecodeStatus::RunOverflow, pos);
    }
    result.bytes.insert(result.bytes.end(), count, value);
    pos += 3;
  }
  // The length test comes first, so both closing bytes exist when they are read.
  if (member.size() - pos < kMemberEndSize || member[pos] != 0 || member[pos + 1] != 0) {
    return Fault(MemberDecodeStatus::MissingEnd, pos);
  }
  pos += kMemberEndSize;
  result.status = pos == member.size() ? MemberDecodeStatus::Ok : MemberDecodeStatus::TrailingBytes;
  // For trailing bytes this is the offset of the first extra byte, and the picture is kept.
  result.faultOffset = result.status == MemberDecodeStatus::Ok ? 0 : pos;
  return result;
}

std::string_view DescribeMemberStatus(MemberDecodeStatus status) {
  switch (status) {
    case MemberDecodeStatus::Ok:
      return "ok";
    case MemberDecodeStatus::TooShort:
      return "shorter than its size fields and escape byte";
    case MemberDecodeStatus::SizeMismatch:
      return "its two size fields differ";
    case MemberDecodeStatus::EscapeZero:
      return "escape byte 0";
    case MemberDecodeStatus::TruncatedData:
      return "the data ends before the picture is complete";
    case MemberDecodeStatus::ZeroCount:
      return "a run of count 0";
    case MemberDecodeStatus::RunOverflow:
      return "a run reaches beyond the picture's size";
    case MemberDecodeStatus::MissingEnd:
      return "the two closing zero bytes are missing";
    case MemberDecodeStatus::TrailingBytes:
      return "bytes follow the closing zero bytes";
  }
  return "unknown";
}

}  // namespace pictorix
