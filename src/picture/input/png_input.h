// Reads a PNG file into the frame of 8-bit values, through stb_image
// (Debian's libstb-dev, compiled for PNG only in stb_codecs.cpp).
//
// The header as checked before anything is decoded (numbers big-endian):
//
//   offset  size  field
//   0       8     signature 89 "PNG" 0D 0A 1A 0A
//   8       4     length of the first chunk, 13
//   12      4     its type, "IHDR"
//   16      4     width, 1 .. 2^31 - 1
//   20      4     height, 1 .. 2^31 - 1
//   24      1     bit depth: 1, 2, 4, 8, 16 as the colour type allows
//   25      1     colour type: 0 grey, 2 RGB, 3 palette, 4 grey + alpha,
//                 6 RGB + alpha
//
// A PNG is decoded whole, within the limits of decoded_input.h. Every
// colour type and depth is read, interlaced or not: grey becomes
// three equal channels, 16-bit channels keep their top 8 bits, palette
// transparency and alpha put the picture on black.
#pragma once

#include <cstdint>
#include <span>

#include "picture/fit/picture_fit.h"
#include "picture/input/load_outcome.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

namespace pictorix {

// The most memory the decoder holds at once for the PNG whose first bytes
// are `head` (a file of `fileSize` bytes), the decoded picture included:
// the claim on the decode budget (decode_budget.h). 0 for a header that is
// refused before anything is decoded.
std::uint64_t PngDecodeMemory(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// `head` holds the first bytes of the file (the signature and as much as
// the file has up to kBmpHeadBytes, the most that recognition reads).
// Checks the header; with a `frame`, decodes the file from `input` (read
// again from its start) into it as `fit` says.
LoadOutcome LoadPng(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PictureFit fit);

}  // namespace pictorix
