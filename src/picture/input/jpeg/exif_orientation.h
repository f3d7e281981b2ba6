// The orientation a camera records in a JPEG's EXIF block (APP1), so that
// a phone photo taken on its side stands upright.
//
// The APP1 segment's data, as the JPEG holds it behind its length field:
//
//   offset  size  field
//   0       6     "Exif" 0 0
//   6       2     byte order of all that follows: "II" low byte first,
//                 "MM" high byte first
//   8       2     42
//   10      4     offset of the first directory (IFD0), counted from byte 6
//
//   a directory: a 2-byte count, then that many 12-byte entries
//   0       2     tag; 0x0112 is the orientation
//   2       2     type; 3 is a 16-bit number (4, a 32-bit one, is taken too)
//   4       4     count of values, 1 or more
//   8       4     the value itself when it fits in 4 bytes (a 16-bit one in
//                 the first two)
//
// Only the first directory is read: the orientation belongs to the main
// picture there (the second directory describes the thumbnail). Every
// read is checked against the data's end, so any bytes at all give an
// answer without reading outside them.
#pragma once

#include <cstdint>
#include <span>

namespace pictorix {

// 1 the picture is stored upright, 2 mirrored left to right, 3 turned by
// 180 degrees, 4 mirrored top to bottom, 5 mirrored along its main
// diagonal, 6 turned a quarter to the left (shown turned a quarter to the
// right), 7 mirrored along the other diagonal, 8 turned a quarter to the
// right (shown turned to the left).
using ExifOrientation = std::uint8_t;
inline constexpr ExifOrientation kUpright = 1;

// The orientation that the data of an APP1 segment records; kUpright when
// it is no EXIF block, has no orientation entry or one of a value outside
// 1..8.
ExifOrientation ReadExifOrientation(std::span<const std::uint8_t> app1);

// Whether the orientation swaps width and height (5 to 8).
inline bool SwapsSides(ExifOrientation orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace pictorix
