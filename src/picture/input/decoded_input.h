// What the readers of the formats that are decoded whole (PNG, JPEG, GIF)
// share: their size limits, and the step from the decoder's pixels to the
// frame.
//
// Such a picture is held whole in memory while it is decoded, so one wider
// or taller than 16384 pixels or of more than 2^24 pixels is refused from
// its header (16384 x 16384 would take about 1 GB), and no file or working
// block beyond 256 MB is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "picture/fit/picture_fit.h"
#include "picture/input/jpeg/exif_orientation.h"
#include "picture/input/load_outcome.h"
#include "picture/input/stb_codecs.h"
#include "picture/picture_types.h"

namespace pictorix {

inline constexpr std::uint32_t kLargestDecodedSide = 16384;
inline constexpr std::uint64_t kLargestDecodedPixels = std::uint64_t{1} << 24;

// The refusal of a picture of width x height beyond the limits, by
// `info`'s format; nothing for one within them.
std::optional<LoadOutcome> RefuseBeyondLimits(std::uint32_t width, std::uint32_t height,
                                              const PictureInfo& info);

// What turning a picture of the info's size upright and fitting it into
// the frame holds beside the decoded pixels, for the claim on the decode
// budget (decode_budget.h): the turned copy, the copy put on black and the
// resampler's rows. Nothing where the picture's part is taken as it is.
std::uint64_t FittingMemory(const PictureInfo& info, PictureFit fit);

// The outcome of a decode: the picture turned upright and fitted into
// `frame`, or the refusal that names what the decoder found.
LoadOutcome StoreDecoded(const DecodedImage& decoded, const PictureInfo& info,
                         ExifOrientation orientation, PictureFit fit, PixelFrame8& frame);

}  // namespace pictorix
