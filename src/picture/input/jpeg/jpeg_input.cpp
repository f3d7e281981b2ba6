#include "picture/input/jpeg/jpeg_input.h"

#include <string>

#include "picture/input/decoded_input.h"
#include "picture/input/jpeg/jpeg_header.h"

namespace pictorix {

LoadOutcome LoadJpeg(Stream& input, PixelFrame8* frame, PictureFit fit) {
  const JpegHeader header = ReadJpegHeader(input);
  PictureInfo info;
  info.format = PictureFormat::Jpeg;
  if (header.frameMarker == 0) {
    return OutcomeOf(LoadStatus::Damaged, info, "no frame header before its first scan");
  }
  const bool swaps = SwapsSides(header.orientation);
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
  if (frame == nullptr) return OutcomeOf(LoadStatus::Loaded, info);
  return StoreDecoded(DecodeJpeg(input), info, header.orientation, fit, *frame);
}

}  // namespace pictorix
