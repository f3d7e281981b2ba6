// How a picture of any size is fitted into the 105 x 93 frame, as
// --fit=none|contain|cover|fill chooses:
//
//   none     the picture keeps its size: a larger one shows its centre
//            part, a smaller one lies in the top-left corner on black
//            (frame_placement.h), as the converter always did
//   contain  scaled with its aspect kept until it fits inside the frame,
//            centred on black
//   cover    scaled with its aspect kept until it covers the frame, and its
//            centre part shown
//   fill     stretched to 105 x 93
//
// A scaled size that is not whole is rounded to the nearest (halves up),
// and never below 1; the picture is centred by rounding its offset down, so
// an odd column or row left over goes to the right or bottom, as with none.
// A direction in which the size stays is not resampled, so a 105 x 93
// picture gives the same frame under every fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pictorix {

enum class PictureFit { None, Contain, Cover, Fill };

// "none", "contain", "cover", "fill".
std::string_view FitName(PictureFit fit);
// The fit of that name, in any case.
std::optional<PictureFit> FitOfName(std::string_view name);

struct FitGeometry {
  std::int64_t width = 0;   // the picture's size after scaling, 1 .. 2^32 - 1
  std::int64_t height = 0;  // (0 for a picture of no pixels)
  std::int64_t left = 0;    // the frame column of its first column: below 0
  std::int64_t top = 0;     // where it is cut, above 0 where it lies on black
};

// Where a width x height picture lies in the frame under `fit`.
FitGeometry FitInFrame(PictureFit fit, std::uint32_t width, std::uint32_t height);

// What the fit does to a width x height picture, as --list says it after
// the picture's description: " cropped", " placed top-left" (none),
// " scaled 400x300 to 105x79, centred", " scaled 420x300 to 130x93,
// cropped", " stretched 420x300 to 105x93"; empty where the picture fills
// the frame as it is.
std::string DescribeFit(PictureFit fit, std::uint32_t width, std::uint32_t height);

}  // namespace pictorix
