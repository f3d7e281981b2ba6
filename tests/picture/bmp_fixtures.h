// Hand-built BMP files and a stream that records how it is read, for the
// tests of the picture conversion.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "picture/input/picture_input.h"
#include "picture/picture_types.h"
#include "stream/stream.h"
#include "support/bmp_builder.h"
#include "support/test_support.h"
#include "util/little_endian.h"

namespace pictorix {

inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
}

}  // namespace pictorix

namespace pictorix::testing {

// An in-memory stream with the sticky error state of a file stream that
// keeps every Seek position and every Read count asked for.
class LoggedStream final : public Stream {
 public:
  explicit LoggedStream(std::string bytes) : bytes_(std::move(bytes)) {}

  std::uint16_t Read(void* buffer, std::uint16_t count) override {
    if (Status() != StatusOk) return 0;
    reads.push_back(count);
    if (position_ >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::uint16_t>(n);
  }
  void Seek(std::int32_t position) override {
    if (Status() != StatusOk) return;
    seeks.push_back(position);
    if (position < 0) {
      Error(SeekError, 0);
      return;
    }
    position_ = static_cast<std::size_t>(position);
  }
  std::int32_t GetPos() override { return static_cast<std::int32_t>(position_); }
  std::int32_t GetSize() override { return static_cast<std::int32_t>(bytes_.size()); }

  std::vector<std::int32_t> seeks;
  std::vector<std::uint16_t> reads;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// The 54-byte header with the fields the reader looks at. The info
// header's size field says `infoHeaderSize`, whatever follows.
inline std::string BmpHeader(std::uint32_t dataOffset, std::uint32_t infoHeaderSize,
                             std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel,
                             std::uint32_t compression = 0) {
  BmpParts parts;
  parts.width = width;
  parts.height = height;
  parts.bits = bitsPerPixel;
  parts.compression = compression;
  parts.dataOffset = dataOffset;
  std::string out = MakeBmp(parts);
  StoreU32(reinterpret_cast<std::uint8_t*>(out.data() + 14), infoHeaderSize);
  return out;
}

// A 6-bit colour as it is held in a file: shifted up, with low bits that the
// reduction must drop.
inline char FileChannel(std::uint8_t sixBits, int lowBits) {
  return static_cast<char>(sixBits << 2 | (lowBits & 3));
}

using PictureColour = std::function<Rgb(int x, int y)>;  // y counted from the top

// A 24-bit file with the rows at byte 54; a negative height stores the top
// row first. Row padding is filled with 0xEE so that a wrong stride shows.
inline std::string Bmp24(std::int32_t width, std::int32_t height, std::int64_t stride,
                         const PictureColour& colour) {
  std::string out = BmpHeader(54, 40, width, height, 24);
  const int rows = std::abs(height);
  for (int fileRow = 0; fileRow < rows; ++fileRow) {
    const int y = height < 0 ? fileRow : rows - 1 - fileRow;
    std::string row;
    for (int x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      row += FileChannel(c.blue, x + y);
      row += FileChannel(c.green, x + y + 1);
      row += FileChannel(c.red, x + y + 2);
    }
    row.resize(static_cast<std::size_t>(stride), '\xEE');
    out += row;
  }
  return out;
}

// An 8-bit file: the info header of `infoHeaderSize` bytes (filled with 0x77
// beyond the first 40), `table` as its colour table, the rows right behind.
inline std::string Bmp8(std::int32_t width, std::int32_t height, std::int64_t stride,
                        std::uint32_t infoHeaderSize, const std::vector<Rgb>& table,
                        const std::function<std::uint8_t(int x, int y)>& index) {
  BmpParts parts;
  parts.infoHeaderSize = infoHeaderSize;
  parts.width = width;
  parts.height = height;
  parts.bits = 8;
  parts.headerFill = '\x77';
  parts.tableReserved = '\x55';
  for (std::size_t k = 0; k < table.size(); ++k) {
    const int low = static_cast<int>(k);
    parts.table.push_back(Rgb{static_cast<std::uint8_t>(FileChannel(table[k].red, low + 2)),
                              static_cast<std::uint8_t>(FileChannel(table[k].green, low + 1)),
                              static_cast<std::uint8_t>(FileChannel(table[k].blue, low))});
  }
  const int rows = std::abs(height);
  for (int fileRow = 0; fileRow < rows; ++fileRow) {
    const int y = height < 0 ? fileRow : rows - 1 - fileRow;
    std::string row;
    for (int x = 0; x < width; ++x) row += static_cast<char>(index(x, y));
    row.resize(static_cast<std::size_t>(stride), '\xEE');
    parts.pixels += row;
  }
  return MakeBmp(parts);
}

// The picture in `input` as the classic conversion takes it: loaded and
// reduced to 6 bits.
inline LoadOutcome LoadSixBitFrame(Stream& input, PixelFrame6& frame) {
  PixelFrame8 decoded;
  const LoadOutcome outcome = LoadPicture(input, decoded, BestKernelPath());
  if (outcome.Loaded()) ReduceToSixBits(decoded, frame);
  return outcome;
}

inline Rgb FramePixel(const PixelFrame6& frame, int row, int column) {
  const std::size_t at =
      static_cast<std::size_t>(row) * kFrameRowBytes + static_cast<std::size_t>(column) * 3;
  return Rgb{frame[at], frame[at + 1], frame[at + 2]};
}

}  // namespace pictorix::testing
