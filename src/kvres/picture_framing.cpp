/*
 * Takes a picture member apart and notes each departure from the stored form as a line of text.
 * UnpackPictureMember leads: ClassifyMember settles the kind from the size fields, the kind gives
 * the expected size, ExpandRuns recovers that many bytes, and CheckPictureHeader looks at the
 * first six of them. All of them add to one UnpackedPicture, so a single pass can report several
 * problems. Only a fault that leaves no way to go on ends the work early.
 */
#include "kvres/picture_framing.h"

#include <cctype>

namespace pictorix::kvres {
namespace {

constexpr std::size_t kLeadingBytes = 7;  // both size fields and the escape byte
constexpr std::uint16_t kPictureWidth = 105;
constexpr std::uint16_t kPictureHeight = 93;

// Each byte is widened before its shift, because a byte promoted to int and moved up by 24 could
// reach the sign bit. The caller makes sure that four bytes are there. EB 26 00 00 yields 9963.
std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Compares all 32 bits, so 75499, whose low 16 bits are 9963, is not taken for a picture size.
PictureKind KindOfSize(std::uint32_t size) {
  if (size == kPicture256Size) return PictureKind::Colours256;
  if (size == kPicture16Size) return PictureKind::Colours16;
  return PictureKind::None;
}

std::string Number(std::size_t value) { return std::to_string(value); }

}  // namespace

std::string TwoBytesText(std::uint8_t first, std::uint8_t second) {
  // Both bytes must be printable, or both are shown in hexadecimal: 00 and 4B give "bytes 00 4B".
  // The unsigned parameters keep the argument of isprint in its permitted range.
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
  text.pop_back();
  return text;
}

namespace {

void CheckPictureHeader(UnpackedPicture& result) {
  const std::span<const std::uint8_t> picture = result.picture;
  // So few bytes mean that ExpandRuns stopped at a fault and has already noted it.
  if (picture.size() < kPictureHeaderSize) return;
  // Anything but 256 colours counts as the 16-colour form here; the caller has returned before
  // this for a member without a kind.
  const bool wide = result.kind == PictureKind::Colours256;
  const std::uint8_t expected = wide ? 'W' : 'V';
  if (picture[0] != 'K' || picture[1] != expected) {
    result.problems.push_back("magic is " + TwoBytesText(picture[0], picture[1]) + ", not \"K" +
                              static_cast<char>(expected) + "\" of a " + KindName(result.kind));
  }
  if (const std::uint16_t width = U16At(picture, 2); width != kPictureWidth) {
    result.problems.push_back("width is " + Number(width) + ", not " + Number(kPictureWidth));
  }
  if (const std::uint16_t height = U16At(picture, 4); height != kPictureHeight) {
    result.problems.push_back("height is " + Number(height) + ", not " + Number(kPictureHeight));
  }
}

// Runs the run-length data from member byte 7 on until `size` bytes are
// recovered. Yields the member position after the data, or 0 after a fault
// (which ends the unpacking: what follows cannot be told apart any more).
std::size_t ExpandRuns(std::span<const std::uint8_t> member, std::size_t size,
                       UnpackedPicture& result) {
  // Needs a member of at least seven bytes, which the caller checks.
  const std::uint8_t escape = member[6];
  std::size_t at = kLeadingBytes;
  result.picture.reserve(size);
  // `at` never passes the end of the member, as each step first makes sure of the bytes it takes,
  // so `left` cannot wrap. With the escape byte FF, the data 41 FF 04 00 gives one 41 and four
  // zeros, and `at` moves by 1 and then by 3.
  while (result.picture.size() < size) {
    const std::size_t left = member.size() - at;
    const std::string ended = "data ends after " + Number(result.picture.size()) + " of " +
                              Number(size) + " picture bytes";
    if (left == 0) {
      result.problems.push_back(ended);
      return 0;
    }
    if (member[at] != escape) {
      result.picture.push_back(member[at]);
      ++at;
      continue;
    }
    if (left < 3) {
      result.problems.push_back(ended + ", inside a run at byte " + Number(at));
      return 0;
    }
    const std::uint8_t count = member[at + 1];
    if (count == 0) {
      result.problems.push_back("run at byte " + Number(at) + " has the count 0");
      return 0;
    }
    const std::size_t room = size - result.picture.size();
    // A run is not cut to fit, and so the picture never grows past `size`. With 4948 of 4950 bytes
    // recovered, a run of 2 still fits and a run of 3 is a fault.
    if (count > room) {
      result.problems.push_back("run at byte " + Number(at) + " of " + Number(count) +
                                " bytes overruns the picture size " + Number(size) + " (" +
                                Number(room) + " bytes left)");
      return 0;
    }
    result.picture.insert(result.picture.end(), count, member[at + 2]);
    at += 3;
  }
  // At least 7 here, so the caller can tell it from the 0 of a fault.
  return at;
}

}  // namespace

PictureKind ClassifyMember(std::span<const std::uint8_t> member) {
  // Both size fields together take six bytes; a shorter member is other data.
  if (member.size() < 6) return PictureKind::None;
  const PictureKind wide = KindOfSize(U32At(member, 0));
  return wide != PictureKind::None ? wide : KindOfSize(U16At(member, 4));
}

std::uint16_t PictureSize(PictureKind kind) {
  switch (kind) {
    case PictureKind::Colours256:
      return kPicture256Size;
    case PictureKind::Colours16:
      return kPicture16Size;
    case PictureKind::None:
      break;
  }
  return 0;
}

const char* KindName(PictureKind kind) {
  switch (kind) {
    case PictureKind::Colours256:
      return "256-colour picture";
    case PictureKind::Colours16:
      return "16-colour picture";
    case PictureKind::None:
      break;
  }
  return "other data";
}

UnpackedPicture UnpackPictureMember(std::span<const std::uint8_t> member) {
  UnpackedPicture result;
  result.kind = ClassifyMember(member);
  if (result.kind == PictureKind::None) {
    result.problems.push_back("no picture size in either size field");
    return result;
  }
  const std::uint16_t size = PictureSize(result.kind);
  // A wrong field is noted but does not stop the unpacking, because the other field has already
  // settled the kind and the size.
  if (const std::uint32_t wide = U32At(member, 0); wide != size) {
    result.problems.push_back("32-bit size field is " + Number(wide) + ", not " + Number(size));
  }
  if (const std::uint16_t narrow = U16At(member, 4); narrow != size) {
    result.problems.push_back("16-bit size field is " + Number(narrow) + ", not " + Number(size));
  }
  if (member.size() < kLeadingBytes) {
    result.problems.push_back("member ends before its escape byte");
    return result;
  }
  if (member[6] == 0) {
    // The encoder never picks 0: the closing zeros would read as a run.
    result.problems.push_back("escape byte is 0, not 1 to 255");
  }
  const std::size_t end = ExpandRuns(member, size, result);
  if (end != 0) {
    // Not negative, since ExpandRuns stops at the member's end at the latest. More than two bytes
    // left is no problem: a tail may follow the closing zeros.
    const std::size_t left = member.size() - end;
    if (left < 2) {
      result.problems.push_back("member ends before its two closing zero bytes");
    } else if (member[end] != 0 || member[end + 1] != 0) {
      result.problems.push_back("closing bytes at byte " + Number(end) + " are not two zeros");
    }
  }
  // Also done after a failed expansion, as the header may have been recovered before the fault.
  CheckPictureHeader(result);
  return result;
}

}  // namespace pictorix::kvres
