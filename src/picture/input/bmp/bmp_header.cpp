// The BMP header: the file header, the info header of every version, the
// colour masks, and what they make of the picture (bmp_input.h).
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "picture/input/bmp/bmp_parts.h"
#include "util/little_endian.h"

namespace pictorix::bmp {
namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2
constexpr std::uint32_t kSmallestInfoHeader = 40;
constexpr std::size_t kInfoFieldsEnd = 14 + 40;
constexpr std::size_t kMasksOffset = 54;

enum Compression : std::uint32_t {
  kNone = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

constexpr const char* kChannelNames[] = {"red", "green", "blue", "alpha"};

std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }

std::string HexText(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

// "a 4-bit", "an 8-bit".
std::string DepthText(std::uint32_t bits) {
  const std::string number = std::to_string(bits);
  const bool vowel = number.front() == '8' || bits == 11 || bits == 18;
  return (vowel ? "an " : "a ") + number + "-bit";
}

bool IsBmpDepth(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The three colour masks, and the alpha mask where the file has one, must
// each be one run of bits inside the pixel, and no two may share a bit.
std::optional<std::string> CheckChannels(std::array<Channel, 4>& channels, std::uint32_t bits) {
  const std::uint64_t pixelBits = (std::uint64_t{1} << bits) - 1;
  for (int c = 0; c < 4; ++c) {
    Channel& channel = channels[c];
    if (channel.mask == 0) {
      if (c == kAlpha) continue;
      return std::string("empty ") + kChannelNames[c] + " mask";
    }
    if (channel.mask > pixelBits) {
      return std::string(kChannelNames[c]) + " mask " + HexText(channel.mask) + " beyond " +
             std::to_string(bits) + " bits";
    }
    std::uint32_t m = channel.mask;
    while ((m & 1) == 0) {
      m >>= 1;
      ++channel.shift;
    }
    while ((m & 1) != 0) {
      m >>= 1;
      ++channel.bits;
    }
    if (m != 0) {
      return std::string(kChannelNames[c]) + " mask " + HexText(channel.mask) +
             " is not one run of bits";
    }
    for (int earlier = 0; earlier < c; ++earlier) {
      if ((channels[earlier].mask & channel.mask) != 0) {
        return std::string(kChannelNames[earlier]) + " and " + kChannelNames[c] + " masks overlap";
      }
    }
  }
  return std::nullopt;
}

// The masks as the file gives them (bit fields) or as the format fixes
// them without.
std::optional<LoadOutcome> ReadChannels(std::span<const std::uint8_t> head,
                                        std::uint32_t compression, std::uint32_t infoHeaderSize,
                                        const PictureInfo& info, BmpHeader& header) {
  auto& ch = header.channels;
  if (compression == kNone) {
    if (info.bitsPerPixel == 16) {
      ch[kRed].mask = 0x7C00;
      ch[kGreen].mask = 0x03E0;
      ch[kBlue].mask = 0x001F;
    } else {
      ch[kRed].mask = 0xFF0000;
      ch[kGreen].mask = 0x00FF00;
      ch[kBlue].mask = 0x0000FF;
    }
  } else {
    // The alpha mask is there with bit fields with alpha, or inside an info
    // header long enough to hold it.
    const bool hasAlpha = compression == kAlphaBitFields || infoHeaderSize >= 56;
    const std::size_t end = kMasksOffset + (hasAlpha ? 16 : 12);
    if (head.size() < end) {
      return OutcomeOf(LoadStatus::DamagedBmp, info, "the file ends inside its colour masks");
    }
    for (int c = 0; c < (hasAlpha ? 4 : 3); ++c) {
      ch[c].mask = LoadU32(&head[kMasksOffset + 4 * static_cast<std::size_t>(c)]);
    }
  }
  if (const auto fault = CheckChannels(ch, info.bitsPerPixel)) {
    return OutcomeOf(LoadStatus::DamagedBmp, info, *fault);
  }
  return std::nullopt;
}

// Which way the pixels are stored, from the depth and the compression;
// a refusal for a pair that makes no sense.
std::optional<LoadOutcome> ChooseKind(std::uint32_t compression, const PictureInfo& info,
                                      BmpHeader& header) {
  const std::uint32_t bits = info.bitsPerPixel;
  switch (compression) {
    case kNone:
      header.kind = bits <= 8    ? PixelKind::Palette
                    : bits == 24 ? PixelKind::Direct24
                                 : PixelKind::Masked;
      return std::nullopt;
    case kRle8:
    case kRle4: {
      const std::uint32_t rleBits = compression == kRle8 ? 8 : 4;
      if (bits != rleBits) {
        return OutcomeOf(LoadStatus::DamagedBmp, info,
                         "RLE" + std::to_string(rleBits) + " at " + std::to_string(bits) + " bits");
      }
      header.kind = compression == kRle8 ? PixelKind::Rle8 : PixelKind::Rle4;
      return std::nullopt;
    }
    case kBitFields:
    case kAlphaBitFields:
      if (bits != 16 && bits != 32) {
        return OutcomeOf(LoadStatus::DamagedBmp, info,
                         "bit fields on " + DepthText(bits) + " picture");
      }
      header.kind = PixelKind::Masked;
      return std::nullopt;
    default:
      return OutcomeOf(LoadStatus::DamagedBmp, info,
                       "unknown compression " + std::to_string(compression));
  }
}

}  // namespace

// Checks the header in `head` and fills `header`; a refusal when the file
// cannot be read.
std::optional<LoadOutcome> ParseHeader(std::span<const std::uint8_t> head, BmpHeader& header,
                                       PictureInfo& info) {
  const PictureInfo unknown;
  if (head.size() < 18) return OutcomeOf(LoadStatus::NotAPicture, unknown);
  header.dataOffset = LoadU32(&head[10]);
  const std::uint32_t infoHeaderSize = LoadU32(&head[14]);

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t compression = kNone;
  std::uint32_t coloursUsed = 0;
  if (infoHeaderSize == kCoreHeaderSize) {
    if (head.size() < 14 + kCoreHeaderSize) return OutcomeOf(LoadStatus::NotAPicture, unknown);
    width = LoadU16(&head[18]);
    height = LoadU16(&head[20]);
    info.bitsPerPixel = LoadU16(&head[24]);
    header.entryBytes = 3;
  } else {
    // Any other info header below 40 bytes is not one of the kinds known.
    if (infoHeaderSize < kSmallestInfoHeader || head.size() < kInfoFieldsEnd) {
      return OutcomeOf(LoadStatus::NotAPicture, unknown);
    }
    width = LoadI32(&head[18]);
    height = LoadI32(&head[22]);
    info.bitsPerPixel = LoadU16(&head[28]);
    compression = LoadU32(&head[30]);
    coloursUsed = LoadU32(&head[46]);
  }
  info.format = PictureFormat::Bmp;
  // A negative width has no meaning; the most negative height has no
  // positive counterpart for its top-down row count.
  if (width < 0) {
    return OutcomeOf(LoadStatus::DamagedBmp, info, "width " + std::to_string(width));
  }
  if (height == std::numeric_limits<std::int32_t>::min()) {
    return OutcomeOf(LoadStatus::DamagedBmp, info, "height " + std::to_string(height));
  }
  header.topRowFirst = height < 0;
  info.width = static_cast<std::uint32_t>(width);
  info.height = static_cast<std::uint32_t>(std::abs(height));

  if (compression == kJpeg || compression == kPng) {
    return OutcomeOf(LoadStatus::BmpHoldsOther, info, compression == kJpeg ? "JPEG" : "PNG");
  }
  if (!IsBmpDepth(info.bitsPerPixel)) return OutcomeOf(LoadStatus::UnsupportedDepth, info);
  if (auto refused = ChooseKind(compression, info, header)) return refused;
  if (header.kind == PixelKind::Masked) {
    if (auto refused = ReadChannels(head, compression, infoHeaderSize, info, header)) {
      return refused;
    }
  }
  header.bitsPerPixel = info.bitsPerPixel;
  if (info.bitsPerPixel <= 8) {
    header.tablePosition = 14 + std::int64_t{infoHeaderSize};
    const std::uint32_t full = 1u << info.bitsPerPixel;
    header.declaredEntries = coloursUsed > 0 && coloursUsed < full ? coloursUsed : full;
    header.tableEntries = info.bitsPerPixel < 8 ? header.declaredEntries : full;
  }
  header.placement = PlaceInFrame(info.width, info.height);
  return std::nullopt;
}

}  // namespace pictorix::bmp
