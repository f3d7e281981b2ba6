// Puts a picture decoded whole into the 105 x 93 frame of 8-bit values, as
// its fit says (picture_fit.h).
//
// Scaling works in linear light: every channel is taken from sRGB to
// linear, filtered, and taken back, so that a fine pattern of light and
// dark keeps its brightness when it is shrunk. Alpha is put on black
// first, (c * a + 127) / 255 as everywhere else, so a transparent part is
// black before it is mixed with its neighbours. The resampler is
// stb_image_resize (Debian's libstb-dev, the same file for the Linux and
// the Windows programs) with the Catmull-Rom cubic in both directions:
// it passes through the pixels it is given (its weights at a whole pixel's
// distance are 1 and 0), so an enlarged picture keeps its own colours
// where its pixels fall and a direction scaled by 1 stays as it is, and
// it is the sharpest of the common cubics: at 105 x 93 every pixel of
// detail shows, and its small overshoot at edges is clipped to the
// channel's range. Edge pixels are repeated beyond the picture's border.
// The arithmetic is plain single-precision floating point without fused
// steps, the same bytes on every host and thread.
#pragma once

#include <cstdint>

#include "picture/fit/picture_fit.h"
#include "picture/picture_types.h"

namespace pictorix {

// width x height pixels of `channels` bytes (1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA), top row first, rows without gaps.
struct ImageView {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 3;
};

void FitIntoFrame(const ImageView& image, PictureFit fit, PixelFrame8& frame);

}  // namespace pictorix
