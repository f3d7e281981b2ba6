// Reads one Windows bitmap (uncompressed, 8 or 24 bits per pixel) into the
// 105 x 93 working frame, reducing every channel to 6 bits. A larger
// picture is cut to its centre part; a smaller one lies in the top-left
// corner on black.
//
// The header as read, 54 bytes at the start of the file, little-endian:
//
//   offset  size  field                  range / use
//   0       2     signature              "BM"
//   2       8     file size, reserved    ignored
//   10      4     pixel data offset      u32, where the rows start
//   14      4     info header size       u32, at least 40; the 8-bit colour
//                                        table starts right behind it
//   18      4     width                  i32, 0 or more
//   22      4     height                 i32; above 0 the bottom row comes
//                                        first in the file, below 0 the top
//                                        row; the most negative is refused
//   26      2     planes                 ignored
//   28      2     bits per pixel         8 or 24
//   30      4     compression            0
//   34      20    sizes, resolutions,    ignored
//                 colour counts
//
//   colour table (8 bits only): at 14 + info header size, always 256
//   entries of blue, green, red, reserved, whatever the header says.
//   rows: each a whole number of 4-byte units: 3 x width (24 bits) or width
//   (8 bits) rounded up to a multiple of 4.
//
// A file that ends early is no error: the stream's sticky read error turns
// every row from the first incomplete one on into black.
#pragma once

#include <string_view>

#include "console/message_line.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

namespace pictorix {

// Reads the file from `input`, which stands at its start, into `frame`.
// Yields false, with a message on the message line, for a file that is not
// a BMP file of a kind the converter handles. `fileName` is used in the
// messages only.
bool LoadBmp(Stream& input, std::string_view fileName, PixelFrame& frame, MessageLine& messages);

}  // namespace pictorix
