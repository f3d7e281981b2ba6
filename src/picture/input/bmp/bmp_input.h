// Reads a Windows or OS/2 bitmap (BMP) into the frame of 8-bit values.
//
// File header, 14 bytes, then the info header (numbers little-endian):
//
//   offset  size  field               range / use
//   0       2     signature           "BM"
//   2       8     file size, reserved ignored
//   10      4     pixel data offset   u32, where the rows start
//   14      4     info header size    12 (OS/2), 40 and more (Windows: 40,
//                                     52, 56, 108 for V4, 124 for V5)
//
//   OS/2 info header (12 bytes): u16 width, u16 height, u16 planes,
//   u16 bits per pixel; no compression; colour table entries of 3 bytes.
//
//   Windows info header (the first 40 bytes; later versions add to it):
//   18      4     width               i32, 0 or more
//   22      4     height              i32; above 0 the bottom row comes first
//                                     in the file, below 0 the top row; the
//                                     most negative is refused
//   26      2     planes              ignored
//   28      2     bits per pixel      1, 4, 8, 16, 24 or 32
//   30      4     compression         0 none, 1 RLE8 (8 bits), 2 RLE4 (4 bits),
//                                     3 bit fields and 6 bit fields with alpha
//                                     (16 and 32 bits); 4 and 5 hold a JPEG or
//                                     PNG, which is refused by name
//   34      12    image size, resolutions  ignored
//   46      4     colours used        the table's entries when fewer than
//                                     2^depth (0: 2^depth)
//   50      4     important colours   ignored
//   54      16    red, green, blue, alpha masks: inside the header from 52
//                 (56 with alpha) bytes on, or right behind a 40-byte one
//
//   colour table (1, 4 and 8 bits): at 14 + info header size, 4-byte entries
//   blue, green, red, reserved (3-byte ones after an OS/2 header); 8 bits
//   take 256 entries, whatever the header says, as the converter always
//   has, unless the file ends before them: then the entries the header
//   counts, if the file holds them all, and black for the rest.
//
//   rows: each a whole number of 4-byte units (bits per pixel x width,
//   rounded up to 32 bits). Palette pixels fill a byte from its top bit.
//   Without masks, 16 bits are 5-5-5 (blue in the low bits) and 32 bits
//   blue, green, red, unused. A channel narrower than 8 bits widens by
//   repeating its top bits, so that full intensity stays 255; a wider one
//   keeps its top 8. An alpha mask puts the picture on black, unless every
//   alpha value read is 0: many writers leave them so.
//
//   RLE8 and RLE4 data, byte pairs from the data offset on: count n > 0 and
//   a value (RLE4: two indices, used in turn from the high half) give n
//   pixels; 0 0 ends a row, 0 1 the picture, 0 2 dx dy moves right and on by
//   rows, leaving the pixels passed black; 0 n (n >= 3) gives n pixels from
//   the bytes that follow, padded to an even count of bytes.
//
// Uncompressed rows are read one Seek and one read per frame row, only the
// part the frame shows (a file held whole in memory gives them in place);
// RLE data is read once from the start through a small buffer up to the
// last row the frame shows. So a picture of any size is never held whole,
// unless a fit scales it: then it is read in the same way into a picture of
// its own size, within the limits of the pictures decoded whole
// (decoded_input.h), and fitted into the frame.
// A file that ends early is no error: every row read after its end is black
// (palette pixels: colour-table entry 0, as they always were). Uncompressed
// rows are read in frame order, top to bottom, so in a bottom-up file an
// early end blackens the whole frame; run-length data is read in file
// order, so the rows it lacks are black.
#pragma once

#include <cstdint>
#include <span>

#include "picture/fit/picture_fit.h"
#include "picture/input/load_outcome.h"
#include "picture/kernel_path.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

namespace pictorix {

// How many of the first bytes of a file the BMP reader looks at at most:
// the largest info header with the file header.
inline constexpr std::uint16_t kBmpHeadBytes = 14 + 124;

// `head` holds the first bytes of the file (up to kBmpHeadBytes; fewer when
// the file is shorter), which start with "BM". Checks the header; with a
// `frame`, reads the picture into it from `input`, otherwise only reports.
// With `reduced` as well, that frame receives the picture reduced to 6 bits.
// `path` chooses the row steps (all read the same bytes).
LoadOutcome LoadBmp(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PixelFrame6* reduced, KernelPath path, PictureFit fit);

}  // namespace pictorix
