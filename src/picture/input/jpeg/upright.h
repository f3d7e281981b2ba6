// A JPEG's pixels turned as its EXIF orientation says (exif_orientation.h),
// so that the frame shows the picture the way up the camera meant.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/fit/fit_into_frame.h"
#include "picture/input/jpeg/exif_orientation.h"

namespace pictorix {

// The picture stored as `stored` shown upright. For an upright picture
// that is `stored` itself; otherwise the turned pixels are put in `held`,
// which the result points into.
ImageView TurnUpright(const ImageView& stored, ExifOrientation orientation,
                      std::vector<std::uint8_t>& held);

}  // namespace pictorix
