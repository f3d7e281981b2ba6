#include "picture/input/png_input.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "picture/input/frame_placement.h"
#include "picture/input/stb_codecs.h"
#include "util/big_endian.h"

namespace pictorix {
namespace {

constexpr std::size_t kHeaderEnd = 26;  // signature, chunk length and type, IHDR's first 10 bytes
constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;

// The channels of a colour type, and whether the bit depth is one it
// allows; nothing for an unknown colour type.
std::optional<int> ChannelCount(std::uint8_t colourType, std::uint8_t depth, bool& depthAllowed) {
  const bool anyDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
  switch (colourType) {
    case 0:
      depthAllowed = anyDepth;
      return 1;
    case 3:
      depthAllowed = anyDepth && depth != 16;
      return 1;
    case 2:
    case 4:
    case 6:
      depthAllowed = depth == 8 || depth == 16;
      return colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    default:
      return std::nullopt;
  }
}

std::optional<LoadOutcome> CheckHeader(std::span<const std::uint8_t> head, PictureInfo& info) {
  info.format = PictureFormat::Png;
  if (head.size() < kHeaderEnd) {
    return OutcomeOf(LoadStatus::DamagedPng, info, "the file ends inside its header");
  }
  if (LoadBigU32(&head[8]) != 13 || std::memcmp(&head[12], "IHDR", 4) != 0) {
    return OutcomeOf(LoadStatus::DamagedPng, info, "no header chunk first");
  }
  const std::uint32_t width = LoadBigU32(&head[16]);
  const std::uint32_t height = LoadBigU32(&head[20]);
  const std::uint8_t depth = head[24];
  const std::uint8_t colourType = head[25];
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
    return OutcomeOf(LoadStatus::DamagedPng, info,
                     "width " + std::to_string(width) + ", height " + std::to_string(height));
  }
  info.width = width;
  info.height = height;
  bool depthAllowed = false;
  const std::optional<int> channels = ChannelCount(colourType, depth, depthAllowed);
  if (!channels) {
    return OutcomeOf(LoadStatus::DamagedPng, info, "colour type " + std::to_string(colourType));
  }
  if (!depthAllowed) {
    return OutcomeOf(
        LoadStatus::DamagedPng, info,
        "bit depth " + std::to_string(depth) + " for colour type " + std::to_string(colourType));
  }
  info.bitsPerPixel = static_cast<std::uint16_t>(depth * *channels);
  // Compared one side at a time first, so that the product fits in 64 bits
  // trivially and says what a player can change.
  if (width > kLargestPngSide || height > kLargestPngSide ||
      std::uint64_t{width} * height > kLargestPngPixels) {
    return OutcomeOf(LoadStatus::PngTooLarge, info,
                     std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
                         std::to_string(kLargestPngSide) + " a side and " +
                         std::to_string(kLargestPngPixels) + " in all");
  }
  return std::nullopt;
}

// The decoder's short reasons, where a plainer word helps. A reason can
// quote bytes of the file (an unknown chunk's type): anything but printable
// ASCII becomes '?', so that the message stays one line of text.
std::string DecodeFault(std::string reason) {
  if (reason == "outofdata") return "it ends early";
  for (char& c : reason) {
    if (c < ' ' || c > '~') c = '?';
  }
  return reason;
}

void StoreDecoded(const DecodedPng& png, PixelFrame8& frame) {
  frame.bytes.fill(0);
  const FramePlacement place = PlaceInFrame(png.width, png.height);
  const auto channels = static_cast<std::size_t>(png.channels);
  const bool grey = channels <= 2;
  const bool hasAlpha = channels == 2 || channels == 4;
  for (int i = 0; i < kFrameHeight; ++i) {
    const std::int64_t y = place.startRow + i;
    if (y >= place.rowCount) break;
    const std::uint8_t* in = png.pixels.get() + (static_cast<std::size_t>(y) * png.width +
                                                 static_cast<std::size_t>(place.startColumn)) *
                                                    channels;
    std::uint8_t* out = frame.bytes.data() + static_cast<std::size_t>(i) * kFrameRowBytes;
    for (std::int64_t j = 0; j < place.usedWidth; ++j, in += channels, out += 3) {
      std::array<unsigned, 3> rgb = grey ? std::array<unsigned, 3>{in[0], in[0], in[0]}
                                         : std::array<unsigned, 3>{in[0], in[1], in[2]};
      const unsigned alpha = hasAlpha ? in[channels - 1] : 255;
      for (std::size_t c = 0; c < 3; ++c) {
        out[c] = OnBlack(rgb[c], alpha);
      }
    }
  }
}

}  // namespace

LoadOutcome LoadPng(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame) {
  PictureInfo info;
  if (auto refused = CheckHeader(head, info)) return *std::move(refused);
  if (frame == nullptr) return OutcomeOf(LoadStatus::Loaded, info);

  const DecodedPng png = DecodePng(input);
  if (png.tooLarge) {
    return OutcomeOf(LoadStatus::PngTooLarge, info,
                     "its data pass " + std::to_string(kLargestPngBlock) + " bytes");
  }
  if (!png.pixels) return OutcomeOf(LoadStatus::DamagedPng, info, DecodeFault(png.failure));
  StoreDecoded(png, *frame);
  return OutcomeOf(LoadStatus::Loaded, info);
}

}  // namespace pictorix
