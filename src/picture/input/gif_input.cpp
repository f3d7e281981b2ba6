#include "picture/input/gif_input.h"

#include <cstring>
#include <string>

#include "picture/input/decode_budget.h"
#include "picture/input/decoded_input.h"
#include "util/little_endian.h"

namespace pictorix {

std::uint64_t GifDecodeMemory(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint64_t kTables = 64 << 10;
  return std::uint64_t{width} * height * (4 + 4 + 1) + kTables;
}

LoadOutcome LoadGif(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PictureFit fit) {
  PictureInfo info;
  info.format = PictureFormat::Gif;
  constexpr std::size_t kHeaderBytes = 11;
  if (head.size() < kHeaderBytes) {
    return OutcomeOf(LoadStatus::Damaged, info, "the file ends inside its header");
  }
  if (std::memcmp(head.data(), "GIF87a", 6) != 0 && std::memcmp(head.data(), "GIF89a", 6) != 0) {
    return OutcomeOf(LoadStatus::Damaged, info, "no version 87a or 89a");
  }
  info.width = LoadU16(&head[6]);
  info.height = LoadU16(&head[8]);
  const std::uint8_t flags = head[10];
  // The pixels are indices into a colour table of up to 256 entries.
  info.bitsPerPixel = static_cast<std::uint16_t>((flags & 0x80) != 0 ? (flags & 7) + 1 : 8);
  if (info.width == 0 || info.height == 0) {
    return OutcomeOf(
        LoadStatus::Damaged, info,
        "width " + std::to_string(info.width) + ", height " + std::to_string(info.height));
  }
  if (auto refused = RefuseBeyondLimits(info.width, info.height, info)) return *refused;
  if (frame == nullptr) return OutcomeOf(LoadStatus::Loaded, info);
  // Every worker's decodes share one budget; the claim is held until the
  // decoded picture is freed, at the end of this function.
  const DecodeBudget::Share share = SharedDecodeBudget().Claim(
      GifDecodeMemory(info.width, info.height) + FittingMemory(info, fit));
  return StoreDecoded(DecodeGif(input), info, kUpright, fit, *frame);
}

}  // namespace pictorix
