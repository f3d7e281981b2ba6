// What the segments of a JPEG file say: the kind of coding, the sample
// precision, the size, the colour components, the Adobe colour transform
// and the EXIF orientation, and whether a Huffman table is longer than the
// format allows.
//
// A JPEG is a run of segments, each a marker FF xx; all but a few carry a
// 2-byte length (high byte first) that counts itself and the data:
//
//   FF D8        start of the file, no length
//   FF E1 ...    APP1: the EXIF block (exif_orientation.h)
//   FF EE ...    APP14 "Adobe": byte 11 of its data is the colour transform
//                (0 none: RGB or CMYK, 1 YCbCr, 2 YCCK)
//   FF Cn ...    the frame header: C0 baseline, C1 extended, C2 progressive,
//                C3 lossless, C5-C7 hierarchical, C9-CB the same with
//                arithmetic coding, CD-CF hierarchical with arithmetic
//                coding. Its data: precision (1 byte), height, width (2 bytes
//                each), component count (1 byte), ...
//   FF C4 ...    Huffman tables: each a class and number byte, 16 counts of
//                codes by length (at most 256 in all), the codes' values
//   FF CC ...    arithmetic coding conditions
//   FF DA ...    a scan: its header segment, then the coded data
//   FF D9        the end of the file: the walk ends here
//
// Fill bytes FF before a marker are skipped; bytes that are no marker
// between segments, and a scan's coded data (where FF 00 stands for FF and
// FF D0 .. FF D7 are restart marks), are passed over, as the decoder
// passes over them, so that the walk meets every segment the decoder
// meets: a progressive file defines tables between its scans. The walk
// reads the whole file once, through a buffer of 4 KB.
#pragma once

#include <cstdint>
#include <string>

#include "picture/input/jpeg/exif_orientation.h"
#include "stream/stream.h"

namespace pictorix {

struct JpegHeader {
  std::uint8_t frameMarker = 0;  // C0 .. CF; 0 when the file has no frame header
  std::uint8_t precision = 0;    // bits per sample
  std::uint16_t width = 0;
  std::uint16_t height = 0;  // 0: given later, which is not read
  std::uint8_t components = 0;
  int adobeTransform = -1;  // -1 without an Adobe segment
  bool arithmeticConditions = false;
  ExifOrientation orientation = kUpright;
  bool reachedScan = false;  // the walk found a scan
  // A Huffman table of more than 256 codes: the decoder (stb_image 2.27)
  // does not check it and would write beyond its tables.
  bool huffmanTableTooLong = false;
};

// Reads the segments from the start of `input` to the end of the file. The
// frame header and the EXIF block count only before the first scan.
JpegHeader ReadJpegHeader(Stream& input);

// The kind of coding or data the program's decoder does not read, in a
// player's words ("arithmetic coding", "12-bit samples", ...); empty for a
// file it reads.
std::string UnreadJpegKind(const JpegHeader& header);

}  // namespace pictorix
