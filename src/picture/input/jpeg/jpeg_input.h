// Reads a JPEG file into the frame of 8-bit values, through stb_image
// (compiled for PNG, JPEG and GIF in stb_codecs.cpp).
//
// Read: baseline, extended and progressive Huffman coding of 8-bit
// samples, grey or YCbCr in any subsampling (4:2:0, 4:2:2, 4:4:4, ...),
// and CMYK or YCCK as Adobe's programs write them (marked by their APP14
// segment, channels stored inverted). Refused by name, from the segments
// before the first scan (jpeg_header.h): arithmetic coding, lossless and
// hierarchical files, samples of other than 8 bits, and four components
// without Adobe's mark, which the decoder would take for colour and
// alpha. The EXIF orientation turns the picture upright before it is
// fitted into the frame; the size a listing shows is the upright one.
#pragma once

#include <cstdint>
#include <span>

#include "picture/fit/picture_fit.h"
#include "picture/input/load_outcome.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

namespace pictorix {

struct JpegHeader;

// Checks the segments of the JPEG in `input`; with a `frame`, decodes it
// (read again from its start) into it as `fit` says.
LoadOutcome LoadJpeg(Stream& input, PixelFrame8* frame, PictureFit fit);

// The most memory the decoder holds at once for the JPEG of `header`, the
// decoded picture included: the claim on the decode budget
// (decode_budget.h). Each component's samples over the picture padded to
// whole blocks of the largest sampling (32 pixels at most), a progressive
// file's coefficients (2 bytes a sample) beside them, and the picture in 1
// or 3 channels.
std::uint64_t JpegDecodeMemory(const JpegHeader& header);

}  // namespace pictorix
