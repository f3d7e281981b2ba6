/*
 * Checks a stored picture member and puts into words what is wrong with it. The size fields choose
 * the picture's kind, and the kind fixes the size that both fields must state and the run-length
 * data must fill. Once the data decodes, the picture's own header is compared with the one made
 * for that kind. Problems are gathered rather than ending the check at the first, except where no
 * kind is found or the decoding fails, since there is then no picture to look into.
 */
#include "picture/member/picture_framing.h"

#include <cctype>

#include "picture/picture_types.h"
#include "util/little_endian.h"

namespace pictorix {
namespace {

std::optional<PictureKind> KindOfSize(std::uint32_t size) {
  if (size == kPicture256Size) return PictureKind::Colours256;
  if (size == kPicture16Size) return PictureKind::Colours16;
  return std::nullopt;
}

std::string Number(std::size_t value) { return std::to_string(value); }

// Reads the first 6 bytes unchecked; ClassifyMember has already turned away anything shorter.
void CheckSizeFields(std::span<const std::uint8_t> member, std::uint16_t size,
                     std::vector<std::string>& problems) {
  if (const std::uint32_t wide = LoadU32(member.data()); wide != size) {
    problems.push_back("32-bit size field is " + Number(wide) + ", not " + Number(size));
  }
  if (const std::uint16_t narrow = LoadU16(member.data() + 4); narrow != size) {
    problems.push_back("16-bit size field is " + Number(narrow) + ", not " + Number(size));
  }
}

// The decoder's verdict as a line that says where the member breaks.
std::string DescribeFault(const MemberDecodeResult& result, std::span<const std::uint8_t> member,
                          std::uint16_t size) {
  const std::size_t at = result.faultOffset;
  const std::string whole = "all " + Number(size) + " picture bytes";
  switch (result.status) {
    case MemberDecodeStatus::TooShort:
      return "member ends before its escape byte";
    case MemberDecodeStatus::EscapeZero:
      // The encoder never picks 0: the closing zeros would read as a run.
      return "escape byte is 0, not 1 to 255";
    case MemberDecodeStatus::TruncatedData:
      // An offset inside the member means that a run has begun but is cut off; otherwise the data
      // stopped between runs.
      if (at < member.size()) {
        return "data ends inside the run at byte " + Number(at) + ", before " + whole;
      }
      return "data ends at byte " + Number(at) + ", before " + whole;
    case MemberDecodeStatus::ZeroCount:
      return "run at byte " + Number(at) + " has the count 0";
    case MemberDecodeStatus::RunOverflow:
      // The fault offset is that of the triple's escape byte, so the count is the byte after it.
      return "run at byte " + Number(at) + " of " + Number(member[at + 1]) +
             " bytes overruns the picture size " + Number(size);
    case MemberDecodeStatus::MissingEnd:
      if (member.size() - at < kMemberEndSize) {
        return "member ends before its two closing zero bytes";
      }
      return "closing bytes at byte " + Number(at) + " are not two zeros";
    case MemberDecodeStatus::SizeMismatch:
      return "size fields differ";
    // The caller handles these two before asking for a description.
    case MemberDecodeStatus::Ok:
    case MemberDecodeStatus::TrailingBytes:
      break;
  }
  return {};
}

// Needs 6 bytes of picture: two of magic, then width and height as 16-bit numbers at offsets 2 and
// 4.
void CheckPictureHeader(PictureKind kind, std::span<const std::uint8_t> picture,
                        std::vector<std::string>& problems) {
  const auto expected = MakePictureHeader(kind);
  if (picture[0] != expected[0] || picture[1] != expected[1]) {
    problems.push_back("magic is " + TwoBytesText(picture[0], picture[1]) + ", not " +
                       TwoBytesText(expected[0], expected[1]) + " of a " + KindName(kind));
  }
  if (const std::uint16_t width = LoadU16(picture.data() + 2); width != kFrameWidth) {
    problems.push_back("width is " + Number(width) + ", not " + Number(kFrameWidth));
  }
  if (const std::uint16_t height = LoadU16(picture.data() + 4); height != kFrameHeight) {
    problems.push_back("height is " + Number(height) + ", not " + Number(kFrameHeight));
  }
}

}  // namespace

std::string TwoBytesText(std::uint8_t first, std::uint8_t second) {
  // One unprintable byte puts both in hex: 4B 57 reads "KW" in quotes, but 4B 00 reads bytes 4B
  // 00.
  if (std::isprint(first) && std::isprint(second)) {
    return std::string("\"") + static_cast<char>(first) + static_cast<char>(second) + "\"";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "bytes ";
  for (const std::uint8_t b : {first, second}) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
    text += ' ';
  }
  // Drops the space that the loop leaves after the second byte.
  text.pop_back();
  return text;
}

std::optional<PictureKind> ClassifyMember(std::span<const std::uint8_t> member) {
  if (member.size() < 6) return std::nullopt;
  // The 32-bit field decides when it holds a picture size, even if the 16-bit one names the other
  // kind.
  if (const auto wide = KindOfSize(LoadU32(member.data()))) return wide;
  return KindOfSize(LoadU16(member.data() + 4));
}

std::uint16_t PictureSize(PictureKind kind) {
  return kind == PictureKind::Colours256 ? kPicture256Size : kPicture16Size;
}

const char* KindName(std::optional<PictureKind> kind) {
  if (!kind) return "other data";
  return *kind == PictureKind::Colours256 ? "256-colour picture" : "16-colour picture";
}

UnpackedPicture UnpackPictureMember(std::span<const std::uint8_t> member) {
  UnpackedPicture result;
  result.kind = ClassifyMember(member);
  if (!result.kind) {
    result.problems.push_back("no picture size in either size field");
    return result;
  }
  const std::uint16_t size = PictureSize(*result.kind);
  CheckSizeFields(member, size, result.problems);
  // With a damaged size field the runs are still unpacked to the size of
  // the picture's kind, so that the faults behind it show as well.
  std::vector<std::uint8_t> repaired;
  if (!result.problems.empty() && member.size() >= kMemberPrefixSize) {
    repaired.assign(member.begin(), member.end());
    // The two stores fill the 32-bit field, low half first. The caller's bytes stay untouched, and
    // offsets in the copy match those in the member.
    StoreU16(repaired.data() + 0, size);
    StoreU16(repaired.data() + 2, 0);
    StoreU16(repaired.data() + 4, size);
    member = repaired;
  }
  MemberDecodeResult decoded = DecodePictureMember(member);
  // Trailing bytes come after a whole picture, so they are not reported.
  if (decoded.status != MemberDecodeStatus::Ok &&
      decoded.status != MemberDecodeStatus::TrailingBytes) {
    result.problems.push_back(DescribeFault(decoded, member, size));
    return result;
  }
  result.picture = std::move(decoded.bytes);
  CheckPictureHeader(*result.kind, result.picture, result.problems);
  return result;
}

}  // namespace pictorix
