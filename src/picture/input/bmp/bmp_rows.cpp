// The BMP reader's uncompressed rows: one read per frame row of the part
// the frame shows, turned into frame pixels by depth (bmp_input.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "picture/input/bmp/bmp_parts.h"
#include "picture/input/pixel_rows.h"
#include "stream/byte_stream.h"
#include "util/little_endian.h"

namespace pictorix::bmp {
namespace {

// The widest part of a row that the frame shows: 105 pixels of 32 bits.
constexpr std::size_t kLongestRowPart = kFrameWidth * 4;
// The most a single read takes.
constexpr std::size_t kLongestRead = 0xFFFF;

// Row `row` from byte `from` on is black, in each target.
void BlankRowFrom(const FrameTargets& frames, int row, std::size_t from) {
  const std::size_t rowBytes = frames.RowBytes();
  if (from == rowBytes) return;
  const std::size_t at = frames.RowStart(row) + from;
  std::memset(frames.values + at, 0, rowBytes - from);
  if (frames.reduced != nullptr) std::memset(frames.reduced->data() + at, 0, rowBytes - from);
}

// A channel of `bits` bits (1 or more) widened to 8: its bits repeated
// until 8 are filled, so that 0 stays 0 and the largest value becomes 255;
// a wider channel keeps its top 8 bits.
std::uint8_t Widen(std::uint32_t value, int bits) {
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  std::uint32_t wide = 0;
  int filled = 0;
  while (filled < 8) {
    wide = wide << bits | value;
    filled += bits;
  }
  return static_cast<std::uint8_t>(wide >> (filled - 8));
}

std::uint8_t ChannelValue(std::uint32_t pixel, const Channel& channel) {
  return Widen((pixel & channel.mask) >> channel.shift, channel.bits);
}

// The alpha values of the pixels read, and whether any of them is not 0.
struct AlphaPlane {
  explicit AlphaPlane(std::size_t pixels) : values(pixels) {}
  std::vector<std::uint8_t> values;
  bool anySet = false;
};

// Each channel put on black by its pixel's alpha.
void PutOnBlack(const FrameTargets& frames, const AlphaPlane& alpha) {
  for (std::size_t p = 0; p < alpha.values.size(); ++p) {
    const unsigned a = alpha.values[p];
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint8_t& v = frames.values[p * 3 + c];
      v = OnBlack(v, a);
    }
  }
}

// The file positions of the shown part of picture rows (counted from the
// top); a row beyond the reach of Seek has none. How many rows Seek reaches
// is found once: the distance that is left is tracked by subtraction and
// divided by the stride, so no sum or product can pass 64 bits.
class RowPositions {
 public:
  RowPositions(const BmpHeader& header, const RowGeometry& rows)
      : header_(header), stride_(rows.stride), first_(header.dataOffset + rows.startByte) {
    const std::int64_t left = kFarthestPosition - first_;
    lastReachable_ = left < 0           ? -1
                     : rows.stride == 0 ? std::numeric_limits<std::int64_t>::max()
                                        : left / rows.stride;
  }

  std::optional<std::int32_t> Of(std::int64_t pictureRow) const {
    const FramePlacement& place = header_.placement;
    const std::int64_t fileRow = header_.topRowFirst ? pictureRow : place.rowCount - 1 - pictureRow;
    if (fileRow > lastReachable_) return std::nullopt;
    return static_cast<std::int32_t>(first_ + fileRow * stride_);
  }

 private:
  const BmpHeader& header_;
  std::int64_t stride_;
  std::int64_t first_;
  std::int64_t lastReachable_ = -1;  // file rows counted from the first in the file
};

// The shown part of one file row after another: one Seek and one
// ReadExact each (a whole row longer than a read takes, in pieces). A file
// held whole in memory gives its rows in place, with the same zeros for a
// row it cannot give whole and the same state of the stream afterwards, so
// that the two ways read the same picture.
class RowReader {
 public:
  RowReader(Stream& input, std::size_t partBytes)
      : input_(input),
        held_(dynamic_cast<ByteStream*>(&input)),
        partBytes_(partBytes),
        buffer_(std::max(partBytes, kLongestRowPart)),
        zeros_(buffer_.size()) {}

  const std::uint8_t* Read(std::int32_t position) {
    input_.Seek(position);
    if (held_ != nullptr) {
      // The pieces lie one behind the other in the held file.
      // (An empty part is read too, as the stream reads it.)
      const std::uint8_t* first = nullptr;
      std::size_t done = 0;
      do {
        const auto piece = static_cast<std::uint16_t>(std::min(partBytes_ - done, kLongestRead));
        const std::span<const std::uint8_t> bytes = held_->ReadInPlace(piece);
        if (bytes.size() != piece) return zeros_.data();
        if (first == nullptr) first = bytes.data();
        done += piece;
      } while (done < partBytes_);
      return partBytes_ == 0 || first == nullptr ? zeros_.data() : first;
    }
    std::size_t done = 0;
    do {
      const auto piece = static_cast<std::uint16_t>(std::min(partBytes_ - done, kLongestRead));
      input_.ReadExact(buffer_.data() + done, piece);
      done += piece;
    } while (done < partBytes_);
    // A row the stream could not give whole is all zeros, as one that a
    // single read could not give.
    return input_.Status() == StatusOk ? buffer_.data() : zeros_.data();
  }

 private:
  Stream& input_;
  ByteStream* held_;
  std::size_t partBytes_;
  std::vector<std::uint8_t> buffer_;
  const std::vector<std::uint8_t> zeros_;
};

// One row read per frame row that the picture covers; `store` turns the
// row's bytes into the frame pixels of its used width. The rest of the
// frames is made black here, so nothing is cleared twice: rows beyond the
// picture or beyond reach, and every row beyond the used width. Inline in
// each reader of a row kind, as it was when they shared one file with the
// caller: the instruction count of a picture stays where it was.
template <typename StoreRow>
__attribute__((always_inline)) inline void ReadRows(Stream& input, const BmpHeader& header,
                                                    const RowGeometry& rows,
                                                    const FrameTargets& frames, StoreRow store) {
  RowReader reader(input, rows.partBytes);
  const RowPositions positions(header, rows);
  const FramePlacement& place = header.placement;
  const auto shownBytes = static_cast<std::size_t>(place.usedWidth) * 3;
  for (int i = 0; i < frames.rows; ++i) {
    const std::int64_t pictureRow = place.startRow + i;
    const std::optional<std::int32_t> position =
        pictureRow < place.rowCount ? positions.Of(pictureRow) : std::nullopt;
    if (!position) {
      BlankRowFrom(frames, i, 0);
      continue;
    }
    store(i, reader.Read(*position));
    BlankRowFrom(frames, i, shownBytes);
  }
}

PackedColours PackColourTable(const ColourTable& table) {
  PackedColours packed{};
  for (std::size_t k = 0; k < table.size(); ++k) {
    packed[k] = {table[k].red, table[k].green, table[k].blue, 0};
  }
  return packed;
}

// Frame row `row` of the 6-bit frame, or null when it is not filled here.
std::uint8_t* ReducedRow(const FrameTargets& frames, int row) {
  return frames.reduced != nullptr ? frames.reduced->data() + frames.RowStart(row) : nullptr;
}

}  // namespace

RowGeometry MeasureRows(const FramePlacement& place, std::uint32_t bits) {
  RowGeometry rows;
  rows.stride = (place.width * bits + 31) / 32 * 4;
  rows.startByte = place.startColumn * bits / 8;
  rows.startBit = place.startColumn * bits % 8;
  rows.partBytes = static_cast<std::size_t>((rows.startBit + place.usedWidth * bits + 7) / 8);
  return rows;
}

// Entries beyond the table's count stay black. One beyond the reach of
// Seek stays black, and so does every colour of the picture.
//
// An 8-bit table is read as 256 entries, so that pixels whose index lies
// past the entries the header counts take the colours of the bytes that
// follow, as they always have. A small picture can end before those 256:
// writers that store only the colours used (Pillow, GIMP) make files of
// less than 1078 bytes. Where the file holds every entry the header
// counts, those are the table and the rest is black; a table cut before
// them leaves every entry black, and the file's end stops every later
// read, as for any file cut short.
ColourTable ReadColourTable(Stream& input, const BmpHeader& header) {
  std::array<std::uint8_t, 256 * 4> bytes{};
  const auto size = static_cast<std::uint16_t>(header.tableEntries * header.entryBytes);
  std::uint32_t entries = header.tableEntries;
  if (header.tablePosition <= kFarthestPosition) {
    input.Seek(static_cast<std::int32_t>(header.tablePosition));
    const std::uint16_t got = input.Read(bytes.data(), size);
    if (got < size && got >= header.declaredEntries * header.entryBytes) {
      entries = header.declaredEntries;
    } else if (got < size) {
      bytes.fill(0);
      if (input.Status() == StatusOk) input.Error(ReadError, 0);
    }
  }
  ColourTable table{};
  for (std::size_t k = 0; k < entries; ++k) {
    const std::uint8_t* entry = bytes.data() + k * header.entryBytes;
    table[k] = Colour8{entry[2], entry[1], entry[0]};
  }
  return table;
}

// The 24-bit and 8-bit rows, the kinds nearly every picture has, are
// reduced to 6 bits as they are read; every other kind afterwards.
bool ReducesAsItReads(const BmpHeader& header) {
  return header.kind == PixelKind::Direct24 ||
         (header.kind == PixelKind::Palette && header.bitsPerPixel == 8);
}

void ReadPalettePixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                       const FrameTargets& frames) {
  const ColourTable table = ReadColourTable(input, header);
  const int bits = header.bitsPerPixel;
  const auto usedWidth = static_cast<std::size_t>(header.placement.usedWidth);
  if (bits == 8) {
    const PackedColours colours = PackColourTable(table);
    const KernelPath path = frames.path;
    ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
      ConvertIndexedRow(row, usedWidth, colours, frames.values + frames.RowStart(i),
                        ReducedRow(frames, i), path);
    });
    return;
  }
  const unsigned indexMask = (1u << bits) - 1;
  ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
    for (std::int64_t j = 0; j < header.placement.usedWidth; ++j) {
      const std::int64_t bit = rows.startBit + j * bits;
      const unsigned index = row[bit / 8] >> (8 - bits - bit % 8) & indexMask;
      StorePixel(frames, i, j, table[index]);
    }
  });
}

void ReadDirectPixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                      const FrameTargets& frames) {
  const auto usedWidth = static_cast<std::size_t>(header.placement.usedWidth);
  const KernelPath path = frames.path;
  ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
    ConvertBgrRow(row, usedWidth, frames.values + frames.RowStart(i), ReducedRow(frames, i), path);
  });
}

void ReadMaskedPixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                      const FrameTargets& frames) {
  const auto& ch = header.channels;
  const bool hasAlpha = ch[kAlpha].bits > 0;
  AlphaPlane alpha(hasAlpha ? frames.width * static_cast<std::size_t>(frames.rows) : 0);
  ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
    for (std::int64_t j = 0; j < header.placement.usedWidth; ++j) {
      const std::uint32_t pixel =
          header.bitsPerPixel == 16 ? LoadU16(row + j * 2) : LoadU32(row + j * 4);
      StorePixel(frames, i, j,
                 Colour8{ChannelValue(pixel, ch[kRed]), ChannelValue(pixel, ch[kGreen]),
                         ChannelValue(pixel, ch[kBlue])});
      if (hasAlpha) {
        const std::uint8_t a = ChannelValue(pixel, ch[kAlpha]);
        alpha.values[static_cast<std::size_t>(i) * frames.width + static_cast<std::size_t>(j)] = a;
        alpha.anySet = alpha.anySet || a != 0;
      }
    }
  });
  if (alpha.anySet) PutOnBlack(frames, alpha);
}

}  // namespace pictorix::bmp
