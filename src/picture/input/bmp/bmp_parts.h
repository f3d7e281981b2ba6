// The BMP reader's parts (bmp_input.h is its face, with the format):
// the header (bmp_header.cpp), the uncompressed rows (bmp_rows.cpp) and the
// run-length data (bmp_rle.cpp). Only these files include it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "picture/fit/frame_placement.h"
#include "picture/input/load_outcome.h"
#include "picture/kernel_path.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

namespace pictorix::bmp {

// Seek takes a signed 32-bit position: nothing beyond it can be reached,
// and a larger offset must not wrap around into the readable part.
constexpr std::int64_t kFarthestPosition = std::numeric_limits<std::int32_t>::max();

enum class PixelKind { Palette, Direct24, Masked, Rle8, Rle4 };

// One channel of a masked pixel: the bits of `mask`, `bits` wide, starting
// at bit `shift`.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

enum ChannelIndex { kRed, kGreen, kBlue, kAlpha };

struct BmpHeader {
  std::uint32_t dataOffset = 0;
  std::uint16_t bitsPerPixel = 0;
  PixelKind kind = PixelKind::Palette;
  std::array<Channel, 4> channels{};  // red, green, blue, alpha (alpha may be empty)
  std::int64_t tablePosition = 0;
  std::uint32_t tableEntries = 0;     // the entries read
  std::uint32_t declaredEntries = 0;  // of them, those the header counts
  std::uint32_t entryBytes = 4;
  bool topRowFirst = false;  // a negative height
  FramePlacement placement;
};

// Where the frame's part of each row lies in the file. Every value is
// computed in 64 bits from fields of at most 32 bits, so none can overflow.
struct RowGeometry {
  std::int64_t stride = 0;     // bytes per file row, 0 .. 2^34
  std::int64_t startByte = 0;  // of the first column shown, within a row
  std::int64_t startBit = 0;   // of that column within its byte (1 and 4 bits)
  // Bytes read per row: at most 420 for the frame, 65536 for a whole row
  // of a picture read whole.
  std::size_t partBytes = 0;
};

// The geometry of the frame's part of each row for `bits` per pixel.
RowGeometry MeasureRows(const FramePlacement& place, std::uint32_t bits);

// Checks the header in `head` and fills `header`; a refusal when the file
// cannot be read.
std::optional<LoadOutcome> ParseHeader(std::span<const std::uint8_t> head, BmpHeader& header,
                                       PictureInfo& info);

struct Colour8 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
using ColourTable = std::array<Colour8, 256>;

// Entries beyond the table's count stay black. One beyond the reach of
// Seek stays black, and so does every colour of the picture. A file that
// ends before an 8-bit table of 256 entries keeps those its header counts.
ColourTable ReadColourTable(Stream& input, const BmpHeader& header);

// Where the rows go: `rows` rows of `width` pixels of 8-bit values (the
// frame, or the whole picture where a fit scales it) and, for the row kinds
// that reduce as they go, the 6-bit frame too (otherwise null; only beside
// the frame); and the path of the row steps.
struct FrameTargets {
  std::uint8_t* values = nullptr;
  std::size_t width = kFrameWidth;
  int rows = kFrameHeight;
  PixelFrame6* reduced = nullptr;
  KernelPath path = KernelPath::Portable;

  std::size_t RowBytes() const { return width * 3; }
  // Where row `row` starts in `values` (and in the 6-bit frame).
  std::size_t RowStart(int row) const { return static_cast<std::size_t>(row) * RowBytes(); }
};

// Pixel `column` of row `row`.
inline void StorePixel(const FrameTargets& frames, int row, std::int64_t column, const Colour8& c) {
  std::uint8_t* out = frames.values + frames.RowStart(row) + static_cast<std::size_t>(column) * 3;
  out[0] = c.red;
  out[1] = c.green;
  out[2] = c.blue;
}

// The 24-bit and 8-bit rows, the kinds nearly every picture has, are
// reduced to 6 bits as they are read; every other kind afterwards.
bool ReducesAsItReads(const BmpHeader& header);

// The uncompressed rows of each kind, read into `frames`: palette indices
// (1, 4 and 8 bits), blue-green-red triples (24 bits), masked pixels (16
// and 32 bits).
void ReadPalettePixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                       const FrameTargets& frames);
void ReadDirectPixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                      const FrameTargets& frames);
void ReadMaskedPixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                      const FrameTargets& frames);

// Decodes RLE8 or RLE4 data up to the last row the frame shows. Pixels
// that no pair gives (passed by a delta, after an early end of a row or of
// the picture, or beyond the end of the file) stay black.
void ReadRunLengthPixels(Stream& input, const BmpHeader& header, const FrameTargets& frames);

}  // namespace pictorix::bmp
