// Reads one picture file into the 105 x 93 frame of 8-bit channel values.
//
// The kind of file is decided by its first bytes, never by its name:
//
//   bytes 0..1   "BM"                        BMP (read, bmp_input.h)
//   bytes 0..7   89 "PNG" 0D 0A 1A 0A        PNG (read, png_input.h)
//   bytes 0..2   FF D8 FF                    JPEG (read, jpeg_input.h)
//   bytes 0..3   "GIF8"                      GIF (read, gif_input.h)
//   bytes 0..3   "II*" 0 or "MM" 0 "*"       TIFF   recognised and named in
//   bytes 0..3   "RIFF", bytes 8..11 "WEBP"  WebP   the refusal, so that the
//                                                   user knows what to do
//   anything else                            "is not a BMP file"
//
// Placement, the same for every kind, as the fit says (picture_fit.h); by
// default a picture larger than the frame is cut to its centre part (the
// odd column or row going to the right or bottom) and a smaller one lies
// in the top-left corner on black. Colours with an alpha channel are put
// on black: each channel becomes (c * a + 127) / 255.
//
// Loading never writes to the console: it gives a LoadOutcome
// (load_outcome.h), which says what happened and what was found, and
// SkipMessage turns a refusal into the one line the user sees.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "picture/fit/picture_fit.h"
#include "picture/input/load_outcome.h"
#include "picture/kernel_path.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

namespace pictorix {

// What happened, as the words that follow the file name in a message:
// "is not a BMP file", "is a damaged BMP file (RLE8 at 4 bits)", ...
std::string DescribeLoadOutcome(const LoadOutcome& outcome);

// The line shown for a refused file: "  . `NAME' <description> -- skipped",
// held to 255 characters.
std::string SkipMessage(std::string_view fileName, const LoadOutcome& outcome);

// "BMP, 105 x 93, 24 bits": the picture as a listing names it.
std::string DescribePictureInfo(const PictureInfo& info);

// Reads the picture from `input`, which stands at the start of the file,
// into `frame`, placed as `fit` says, with the row steps of `path` (every
// path reads the same bytes). A refused file leaves the frame in no
// particular state.
LoadOutcome LoadPicture(Stream& input, PixelFrame8& frame, KernelPath path,
                        PictureFit fit = PictureFit::None);
// The same, with the picture reduced to 6 bits in `reduced` as well, as the
// classic conversion takes it; the common BMP kinds fill both in one pass.
LoadOutcome LoadPicture(Stream& input, PixelFrame8& frame, PixelFrame6& reduced, KernelPath path,
                        PictureFit fit = PictureFit::None);

// Reads only the file's header: its info, and whether it would be refused
// for what the header says. Loaded here means "the header is readable"; a
// PNG whose data is damaged is found out only by LoadPicture.
LoadOutcome InspectPicture(Stream& input);

// The kind of file that starts with `head` (the first bytes, as many as the
// file has up to 12).
PictureFormat IdentifyFormat(std::span<const std::uint8_t> head);

}  // namespace pictorix
