// Reads the first frame of a GIF file into the frame of 8-bit values,
// through stb_image (compiled for PNG, JPEG and GIF in stb_codecs.cpp).
//
// The header (numbers little-endian):
//
//   offset  size  field
//   0       6     "GIF87a" or "GIF89a"
//   6       2     width of the picture (the logical screen)
//   8       2     height
//   10      1     flags: bit 7 a global colour table of 2^(bits 0..2 + 1)
//                 entries follows
//
// The first frame is drawn on the screen as an animation starts: where it
// does not cover the screen, the background colour (or, for entry 0, black);
// its transparent colour's pixels are black, as alpha is elsewhere,
// whatever colour the table holds for them.
#pragma once

#include <cstdint>
#include <span>

#include "picture/fit/picture_fit.h"
#include "picture/input/load_outcome.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

namespace pictorix {

// `head` holds the first bytes of the file, which start with "GIF8".
// Checks the header; with a `frame`, decodes the file from `input` (read
// again from its start) into it as `fit` says.
LoadOutcome LoadGif(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PictureFit fit);

// The most memory the decoder holds at once for a GIF of width x height,
// the decoded picture included: the claim on the decode budget
// (decode_budget.h). The frame drawn in 4 channels, the background it is
// drawn over in 4, a byte a pixel of what the frame drew, and the tables.
std::uint64_t GifDecodeMemory(std::uint32_t width, std::uint32_t height);

}  // namespace pictorix
