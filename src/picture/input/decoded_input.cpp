#include "picture/input/decoded_input.h"

#include <vector>

#include "picture/fit/fit_into_frame.h"
#include "picture/input/jpeg/upright.h"

namespace pictorix {
namespace {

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

}  // namespace

std::optional<LoadOutcome> RefuseBeyondLimits(std::uint32_t width, std::uint32_t height,
                                              const PictureInfo& info) {
  // Compared one side at a time first, so that the product fits in 64 bits
  // trivially and says what a player can change.
  if (width > kLargestDecodedSide || height > kLargestDecodedSide ||
      std::uint64_t{width} * height > kLargestDecodedPixels) {
    return OutcomeOf(LoadStatus::TooLarge, info,
                     std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
                         std::to_string(kLargestDecodedSide) + " a side and " +
                         std::to_string(kLargestDecodedPixels) + " in all");
  }
  return std::nullopt;
}

std::uint64_t FittingMemory(const PictureInfo& info, PictureFit fit) {
  const std::uint64_t copy = std::uint64_t{info.width} * info.height * 3;
  // The resampler's rows: a few hundred of at most 16384 pixels in floats.
  constexpr std::uint64_t kResamplerRows = std::uint64_t{4} << 20;
  return (info.orientation != kUpright ? copy : 0) +
         (fit != PictureFit::None ? copy + kResamplerRows : 0);
}

LoadOutcome StoreDecoded(const DecodedImage& decoded, const PictureInfo& info,
                         ExifOrientation orientation, PictureFit fit, PixelFrame8& frame) {
  if (decoded.tooLarge) {
    return OutcomeOf(LoadStatus::TooLarge, info,
                     "its data pass " + std::to_string(kLargestDecoderBlock) + " bytes");
  }
  if (!decoded.pixels) return OutcomeOf(LoadStatus::Damaged, info, DecodeFault(decoded.failure));
  std::vector<std::uint8_t> turned;
  const ImageView stored{decoded.pixels.get(), decoded.width, decoded.height, decoded.channels};
  FitIntoFrame(TurnUpright(stored, orientation, turned), fit, frame);
  return OutcomeOf(LoadStatus::Loaded, info);
}

}  // namespace pictorix
