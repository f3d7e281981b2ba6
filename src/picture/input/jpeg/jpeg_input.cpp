/*
 * Decides from a JPEG's segments whether it can be read, and only then decodes it. LoadJpeg fills
 * `info` before most of its checks, so that a refusal can still show size and depth. The size
 * limits and the claim on the shared budget come before the decoder runs.
 */
#include "picture/input/jpeg/jpeg_input.h"

#include <string>

#include "picture/input/decode_budget.h"
#include "picture/input/decoded_input.h"
#include "picture/input/jpeg/jpeg_header.h"

namespace pictorix {

std::uint64_t JpegDecodeMemory(const JpegHeader& header) {
  // Rounds up to a multiple of 32: 33 becomes 64, and 32 stays.
  const auto padded = [](std::uint64_t side) { return (side + 31) / 32 * 32; };
  // For 100 x 50 in 3 components this is 128 * 64 * 3 = 24576. A baseline file then claims 24576 +
  // 15000 + 65536 = 105112 bytes, a progressive one 154264.
  const std::uint64_t samples = padded(header.width) * padded(header.height) * header.components;
  const bool progressive = header.frameMarker == 0xC2;
  const std::uint64_t picture =
      std::uint64_t{header.width} * header.height * (header.components >= 3 ? 3 : 1);
  constexpr std::uint64_t kTables = 64 << 10;
  return samples * (progressive ? 3 : 1) + picture + kTables;
}

LoadOutcome LoadJpeg(Stream& input, PixelFrame8* frame, PictureFit fit) {
  const JpegHeader header = ReadJpegHeader(input);
  PictureInfo info;
  info.format = PictureFormat::Jpeg;
  if (header.frameMarker == 0) {
    return OutcomeOf(LoadStatus::Damaged, info, "no frame header before its first scan");
  }
  const bool swaps = SwapsSides(header.orientation);
  // Stored as 4000 x 3000 with orientation 6, a picture is listed as 3000 x 4000; `header` keeps
  // the stored sides.
  info.width = swaps ? header.height : header.width;
  info.height = swaps ? header.width : header.height;
  info.bitsPerPixel = static_cast<std::uint16_t>(header.precision * header.components);
  info.orientation = header.orientation;
  if (const std::string kind = UnreadJpegKind(header); !kind.empty()) {
    return OutcomeOf(LoadStatus::UnreadKind, info, kind);
  }
  if (header.components != 1 && header.components != 3 && header.components != 4) {
    return OutcomeOf(LoadStatus::Damaged, info,
                     std::to_string(header.components) + " colour components");
  }
  if (header.width == 0) return OutcomeOf(LoadStatus::Damaged, info, "width 0");
  if (header.huffmanTableTooLong) {
    return OutcomeOf(LoadStatus::Damaged, info, "a Huffman table of more than 256 codes");
  }
  // The format allows the height to follow the first scan; hardly any
  // writer does it, and the decoder does not read it.
  if (header.height == 0) {
    return OutcomeOf(LoadStatus::UnreadKind, info, "height given after the first scan");
  }
  if (auto refused = RefuseBeyondLimits(info.width, info.height, info)) return *refused;
  // Without a frame, Loaded means only that the header checks passed; nothing is claimed or
  // decoded.
  if (frame == nullptr) return OutcomeOf(LoadStatus::Loaded, info);
  // Every worker's decodes share one budget; the claim is held until the
  // decoded picture is freed, at the end of this function.
  const DecodeBudget::Share share =
      SharedDecodeBudget().Claim(JpegDecodeMemory(header) + FittingMemory(info, fit));
  return StoreDecoded(DecodeJpeg(input), info, header.orientation, fit, *frame);
}

}  // namespace pictorix
