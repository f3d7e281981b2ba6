#include "picture/input/png_input.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "picture/input/decode_budget.h"
#include "picture/input/decoded_input.h"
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

// The inflated rows of a picture or of one pass of an interlaced one:
// each row a filter byte and its samples.
std::uint64_t RowBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel) {
  return width == 0 ? 0 : height * (1 + (width * bitsPerPixel + 7) / 8);
}

}  // namespace

// The steps of stb_image's decode, each holding blocks beside the last:
//   1. the image data gathered in a block that doubles as it grows, and
//      inflated into a block that starts at the decoder's guess of the
//      rows' size and doubles while they do not fit (an interlaced file's
//      passes hold more filter bytes than the guess allows for);
//   2. the picture made of the rows: width x height samples of the file's
//      channels, one more for a tRNS chunk's alpha (not known from the
//      header, so counted), 2 bytes each at 16 bits; an interlaced file
//      builds each pass's picture beside the whole one;
//   3. a palette expanded to RGBA beside the indices (and the rows, still
//      held), or, with the rows freed, 16-bit channels cut to 8 beside the
//      picture they come from.
std::uint64_t PngDecodeMemory(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  PictureInfo info;
  if (CheckHeader(head, info)) return 0;
  const std::uint64_t width = info.width;
  const std::uint64_t height = info.height;
  const std::uint8_t depth = head[24];
  const bool palette = head[25] == 3;
  const bool interlaced = head.size() > 28 && head[28] != 0;
  const std::uint64_t channels = info.bitsPerPixel / depth;
  const std::uint64_t sampleBytes = depth == 16 ? 2 : 1;

  std::uint64_t rows = RowBytes(width, height, info.bitsPerPixel);
  const std::uint64_t outChannels = palette ? 1 : channels % 2 == 1 ? channels + 1 : channels;
  const std::uint64_t picture = width * height * outChannels * sampleBytes;
  std::uint64_t largestPass = 0;
  if (interlaced) {
    constexpr std::uint64_t kColumn[7] = {0, 4, 0, 2, 0, 1, 0};
    constexpr std::uint64_t kRow[7] = {0, 0, 4, 0, 2, 0, 1};
    constexpr std::uint64_t kColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
    constexpr std::uint64_t kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    rows = 0;
    for (int p = 0; p < 7; ++p) {
      const std::uint64_t columns = (width + kColumnStep[p] - 1 - kColumn[p]) / kColumnStep[p];
      const std::uint64_t passRows =
          columns == 0 ? 0 : (height + kRowStep[p] - 1 - kRow[p]) / kRowStep[p];
      rows += RowBytes(columns, passRows, info.bitsPerPixel);
      largestPass = std::max(largestPass, columns * passRows * outChannels * sampleBytes);
    }
  }
  const std::uint64_t guess = ((width * depth + 7) / 8) * height * channels + height;
  std::uint64_t inflated = std::max<std::uint64_t>(guess, 1);
  while (inflated < rows) inflated *= 2;

  const std::uint64_t gathered = 2 * fileSize + 4096;
  const std::uint64_t made = inflated + picture + (interlaced ? largestPass : 0);
  const std::uint64_t finished = palette       ? inflated + picture + width * height * 4
                                 : depth == 16 ? picture + width * height * outChannels
                                               : 0;
  return std::max({gathered + inflated, made, finished});
}

LoadOutcome LoadPng(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PictureFit fit) {
  PictureInfo info;
  if (auto refused = CheckHeader(head, info)) return *std::move(refused);
  if (frame == nullptr) return OutcomeOf(LoadStatus::Loaded, info);

  // Every worker's decodes share one budget; the claim is held until the
  // decoded picture is freed, at the end of this function.
  const std::int32_t fileSize = input.GetSize();
  const DecodeBudget::Share share = SharedDecodeBudget().Claim(
      PngDecodeMemory(head, fileSize > 0 ? static_cast<std::uint64_t>(fileSize) : 0) +
      FittingMemory(info, fit));
  return StoreDecoded(DecodePng(input), info, kUpright, fit, *frame);
}

}  // namespace pictorix
