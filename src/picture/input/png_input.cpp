#include "picture/input/png_input.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "picture/input/decoded_input.h"

namespace pictorix {
namespace {

constexpr std::size_t kHeaderEnd = 26;  // signature, chunk length and type, IHDR's first 10 bytes
constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;

std::uint32_t LoadBigU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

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
    return OutcomeOf(LoadStatus::Damaged, info, "the file ends inside its header");
  }
  if (LoadBigU32(&head[8]) != 13 || std::memcmp(&head[12], "IHDR", 4) != 0) {
    return OutcomeOf(LoadStatus::Damaged, info, "no header chunk first");
  }
  const std::uint32_t width = LoadBigU32(&head[16]);
  const std::uint32_t height = LoadBigU32(&head[20]);
  const std::uint8_t depth = head[24];
  const std::uint8_t colourType = head[25];
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
    return OutcomeOf(LoadStatus::Damaged, info,
                     "width " + std::to_string(width) + ", height " + std::to_string(height));
  }
  info.width = width;
  info.height = height;
  bool depthAllowed = false;
  const std::optional<int> channels = ChannelCount(colourType, depth, depthAllowed);
  if (!channels) {
    return OutcomeOf(LoadStatus::Damaged, info, "colour type " + std::to_string(colourType));
  }
  if (!depthAllowed) {
    return OutcomeOf(
        LoadStatus::Damaged, info,
        "bit depth " + std::to_string(depth) + " for colour type " + std::to_string(colourType));
  }
  info.bitsPerPixel = static_cast<std::uint16_t>(depth * *channels);
  return RefuseBeyondLimits(width, height, info);
}

}  // namespace

LoadOutcome LoadPng(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PictureFit fit) {
  PictureInfo info;
  if (auto refused = CheckHeader(head, info)) return *std::move(refused);
  if (frame == nullptr) return OutcomeOf(LoadStatus::Loaded, info);
  return StoreDecoded(DecodePng(input), info, kUpright, fit, *frame);
}

}  // namespace pictorix
