#include "picture/bmp_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "picture/frame_placement.h"
#include "picture/pixel_rows.h"
#include "stream/byte_stream.h"
#include "util/little_endian.h"

namespace pictorix {
namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2
constexpr std::uint32_t kSmallestInfoHeader = 40;
constexpr std::size_t kInfoFieldsEnd = 14 + 40;
constexpr std::size_t kMasksOffset = 54;
// Seek takes a signed 32-bit position: nothing beyond it can be reached,
// and a larger offset must not wrap around into the readable part.
constexpr std::int64_t kFarthestPosition = std::numeric_limits<std::int32_t>::max();
// The widest part of a row that the frame shows: 105 pixels of 32 bits.
constexpr std::size_t kLongestRowPart = kFrameWidth * 4;

enum Compression : std::uint32_t {
  kNone = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

enum class PixelKind { Palette, Direct24, Masked, Rle8, Rle4 };

// One channel of a masked pixel: the bits of `mask`, `bits` wide, starting
// at bit `shift`.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

enum ChannelIndex { kRed, kGreen, kBlue, kAlpha };
constexpr const char* kChannelNames[] = {"red", "green", "blue", "alpha"};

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
  std::int64_t stride = 0;      // bytes per file row, 0 .. 2^34
  std::int64_t startByte = 0;   // of the first column shown, within a row
  std::int64_t startBit = 0;    // of that column within its byte (1 and 4 bits)
  std::uint16_t partBytes = 0;  // bytes read per row, at most 420
};

RowGeometry MeasureRows(const FramePlacement& place, std::uint32_t bits) {
  RowGeometry rows;
  rows.stride = (place.width * bits + 31) / 32 * 4;
  rows.startByte = place.startColumn * bits / 8;
  rows.startBit = place.startColumn * bits % 8;
  rows.partBytes = static_cast<std::uint16_t>((rows.startBit + place.usedWidth * bits + 7) / 8);
  return rows;
}

std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }

std::string HexText(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

// "a 4-bit", "an 8-bit".
std::string DepthText(std::uint32_t bits) {
  const std::string number = std::to_string(bits);
  const bool vowel = number.front() == '8' || bits == 11 || bits == 18;
  return (vowel ? "an " : "a ") + number + "-bit";
}

bool IsBmpDepth(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The three colour masks, and the alpha mask where the file has one, must
// each be one run of bits inside the pixel, and no two may share a bit.
std::optional<std::string> CheckChannels(std::array<Channel, 4>& channels, std::uint32_t bits) {
  const std::uint64_t pixelBits = (std::uint64_t{1} << bits) - 1;
  for (int c = 0; c < 4; ++c) {
    Channel& channel = channels[c];
    if (channel.mask == 0) {
      if (c == kAlpha) continue;
      return std::string("empty ") + kChannelNames[c] + " mask";
    }
    if (channel.mask > pixelBits) {
      return std::string(kChannelNames[c]) + " mask " + HexText(channel.mask) + " beyond " +
             std::to_string(bits) + " bits";
    }
    std::uint32_t m = channel.mask;
    while ((m & 1) == 0) {
      m >>= 1;
      ++channel.shift;
    }
    while ((m & 1) != 0) {
      m >>= 1;
      ++channel.bits;
    }
    if (m != 0) {
      return std::string(kChannelNames[c]) + " mask " + HexText(channel.mask) +
             " is not one run of bits";
    }
    for (int earlier = 0; earlier < c; ++earlier) {
      if ((channels[earlier].mask & channel.mask) != 0) {
        return std::string(kChannelNames[earlier]) + " and " + kChannelNames[c] + " masks overlap";
      }
    }
  }
  return std::nullopt;
}

// The masks as the file gives them (bit fields) or as the format fixes
// them without.
std::optional<LoadOutcome> ReadChannels(std::span<const std::uint8_t> head,
                                        std::uint32_t compression, std::uint32_t infoHeaderSize,
                                        const PictureInfo& info, BmpHeader& header) {
  auto& ch = header.channels;
  if (compression == kNone) {
    if (info.bitsPerPixel == 16) {
      ch[kRed].mask = 0x7C00;
      ch[kGreen].mask = 0x03E0;
      ch[kBlue].mask = 0x001F;
    } else {
      ch[kRed].mask = 0xFF0000;
      ch[kGreen].mask = 0x00FF00;
      ch[kBlue].mask = 0x0000FF;
    }
  } else {
    // The alpha mask is there with bit fields with alpha, or inside an info
    // header long enough to hold it.
    const bool hasAlpha = compression == kAlphaBitFields || infoHeaderSize >= 56;
    const std::size_t end = kMasksOffset + (hasAlpha ? 16 : 12);
    if (head.size() < end) {
      return OutcomeOf(LoadStatus::DamagedBmp, info, "the file ends inside its colour masks");
    }
    for (int c = 0; c < (hasAlpha ? 4 : 3); ++c) {
      ch[c].mask = LoadU32(&head[kMasksOffset + 4 * static_cast<std::size_t>(c)]);
    }
  }
  if (const auto fault = CheckChannels(ch, info.bitsPerPixel)) {
    return OutcomeOf(LoadStatus::DamagedBmp, info, *fault);
  }
  return std::nullopt;
}

// Which way the pixels are stored, from the depth and the compression;
// a refusal for a pair that makes no sense.
std::optional<LoadOutcome> ChooseKind(std::uint32_t compression, const PictureInfo& info,
                                      BmpHeader& header) {
  const std::uint32_t bits = info.bitsPerPixel;
  switch (compression) {
    case kNone:
      header.kind = bits <= 8    ? PixelKind::Palette
                    : bits == 24 ? PixelKind::Direct24
                                 : PixelKind::Masked;
      return std::nullopt;
    case kRle8:
    case kRle4: {
      const std::uint32_t rleBits = compression == kRle8 ? 8 : 4;
      if (bits != rleBits) {
        return OutcomeOf(LoadStatus::DamagedBmp, info,
                         "RLE" + std::to_string(rleBits) + " at " + std::to_string(bits) + " bits");
      }
      header.kind = compression == kRle8 ? PixelKind::Rle8 : PixelKind::Rle4;
      return std::nullopt;
    }
    case kBitFields:
    case kAlphaBitFields:
      if (bits != 16 && bits != 32) {
        return OutcomeOf(LoadStatus::DamagedBmp, info,
                         "bit fields on " + DepthText(bits) + " picture");
      }
      header.kind = PixelKind::Masked;
      return std::nullopt;
    default:
      return OutcomeOf(LoadStatus::DamagedBmp, info,
                       "unknown compression " + std::to_string(compression));
  }
}

// Checks the header in `head` and fills `header`; a refusal when the file
// cannot be read.
std::optional<LoadOutcome> ParseHeader(std::span<const std::uint8_t> head, BmpHeader& header,
                                       PictureInfo& info) {
  const PictureInfo unknown;
  if (head.size() < 18) return OutcomeOf(LoadStatus::NotAPicture, unknown);
  header.dataOffset = LoadU32(&head[10]);
  const std::uint32_t infoHeaderSize = LoadU32(&head[14]);

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t compression = kNone;
  std::uint32_t coloursUsed = 0;
  if (infoHeaderSize == kCoreHeaderSize) {
    if (head.size() < 14 + kCoreHeaderSize) return OutcomeOf(LoadStatus::NotAPicture, unknown);
    width = LoadU16(&head[18]);
    height = LoadU16(&head[20]);
    info.bitsPerPixel = LoadU16(&head[24]);
    header.entryBytes = 3;
  } else {
    // Any other info header below 40 bytes is not one of the kinds known.
    if (infoHeaderSize < kSmallestInfoHeader || head.size() < kInfoFieldsEnd) {
      return OutcomeOf(LoadStatus::NotAPicture, unknown);
    }
    width = LoadI32(&head[18]);
    height = LoadI32(&head[22]);
    info.bitsPerPixel = LoadU16(&head[28]);
    compression = LoadU32(&head[30]);
    coloursUsed = LoadU32(&head[46]);
  }
  info.format = PictureFormat::Bmp;
  // A negative width has no meaning; the most negative height has no
  // positive counterpart for its top-down row count.
  if (width < 0) {
    return OutcomeOf(LoadStatus::DamagedBmp, info, "width " + std::to_string(width));
  }
  if (height == std::numeric_limits<std::int32_t>::min()) {
    return OutcomeOf(LoadStatus::DamagedBmp, info, "height " + std::to_string(height));
  }
  header.topRowFirst = height < 0;
  info.width = static_cast<std::uint32_t>(width);
  info.height = static_cast<std::uint32_t>(std::abs(height));

  if (compression == kJpeg || compression == kPng) {
    return OutcomeOf(LoadStatus::BmpHoldsOther, info, compression == kJpeg ? "JPEG" : "PNG");
  }
  if (!IsBmpDepth(info.bitsPerPixel)) return OutcomeOf(LoadStatus::UnsupportedDepth, info);
  if (auto refused = ChooseKind(compression, info, header)) return refused;
  if (header.kind == PixelKind::Masked) {
    if (auto refused = ReadChannels(head, compression, infoHeaderSize, info, header)) {
      return refused;
    }
  }
  header.bitsPerPixel = info.bitsPerPixel;
  if (info.bitsPerPixel <= 8) {
    header.tablePosition = 14 + std::int64_t{infoHeaderSize};
    const std::uint32_t full = 1u << info.bitsPerPixel;
    header.declaredEntries = coloursUsed > 0 && coloursUsed < full ? coloursUsed : full;
    header.tableEntries = info.bitsPerPixel < 8 ? header.declaredEntries : full;
  }
  header.placement = PlaceInFrame(info.width, info.height);
  return std::nullopt;
}

// ---- reading

struct Colour8 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
using ColourTable = std::array<Colour8, 256>;

// Entries beyond the table's count stay black. One beyond the reach of
// Seek stays black, and so does every colour of the picture.
//
// An 8-bit table is read as 256 entries, so that pixels whose index lies
// past the entries the header counts take the colours of the bytes that
// follow, as they always have. A small picture can end before those 256:
// writers that store only the colours used (Pillow) make files of less
// than 1078 bytes. Where the file holds every entry the header counts,
// those are the table and the rest is black; a table cut before them
// leaves every entry black, and the file's end stops every later read, as
// for any file cut short.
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

std::size_t RowStart(int row) { return static_cast<std::size_t>(row) * kFrameRowBytes; }

// Where the rows go: the frame of 8-bit values and, for the row kinds that
// reduce as they go, the 6-bit frame too (otherwise null).
struct FrameTargets {
  PixelFrame8& values;
  PixelFrame* reduced = nullptr;
};

// The 24-bit and 8-bit rows, the kinds nearly every picture has, are
// reduced to 6 bits as they are read; every other kind afterwards.
bool ReducesAsItReads(const BmpHeader& header) {
  return header.kind == PixelKind::Direct24 ||
         (header.kind == PixelKind::Palette && header.bitsPerPixel == 8);
}

// Frame row `row` from byte `from` on is black, in each frame.
void BlankRowFrom(const FrameTargets& frames, int row, std::size_t from) {
  if (from == kFrameRowBytes) return;
  const std::size_t at = RowStart(row) + from;
  std::memset(frames.values.bytes.data() + at, 0, kFrameRowBytes - from);
  if (frames.reduced != nullptr) std::memset(frames.reduced->data() + at, 0, kFrameRowBytes - from);
}

void StorePixel(PixelFrame8& frame, int row, std::int64_t column, const Colour8& c) {
  std::uint8_t* out = frame.bytes.data() + RowStart(row) + static_cast<std::size_t>(column) * 3;
  out[0] = c.red;
  out[1] = c.green;
  out[2] = c.blue;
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
  std::array<std::uint8_t, kPixels256Bytes> values{};
  bool anySet = false;
};

// Each channel put on black by its pixel's alpha.
void PutOnBlack(PixelFrame8& frame, const AlphaPlane& alpha) {
  for (std::size_t p = 0; p < kPixels256Bytes; ++p) {
    const unsigned a = alpha.values[p];
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint8_t& v = frame.bytes[p * 3 + c];
      v = static_cast<std::uint8_t>((v * a + 127) / 255);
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
// ReadExact each. A file held whole in memory gives its rows in place, with
// the same zeros for a row it cannot give whole and the same state of the
// stream afterwards, so that the two ways read the same picture.
class RowReader {
 public:
  RowReader(Stream& input, std::uint16_t partBytes)
      : input_(input), held_(dynamic_cast<ByteStream*>(&input)), partBytes_(partBytes) {}

  const std::uint8_t* Read(std::int32_t position) {
    input_.Seek(position);
    if (held_ != nullptr) {
      const std::span<const std::uint8_t> bytes = held_->ReadInPlace(partBytes_);
      return bytes.size() == partBytes_ ? bytes.data() : zeros_.data();
    }
    input_.ReadExact(buffer_.data(), partBytes_);
    return buffer_.data();
  }

 private:
  Stream& input_;
  ByteStream* held_;
  std::uint16_t partBytes_;
  std::array<std::uint8_t, kLongestRowPart> buffer_;
  static constexpr std::array<std::uint8_t, kLongestRowPart> zeros_{};
};

// One row read per frame row that the picture covers; `store` turns the
// row's bytes into the frame pixels of its used width. The rest of the
// frames is made black here, so nothing is cleared twice: rows beyond the
// picture or beyond reach, and every row beyond the used width.
template <typename StoreRow>
void ReadRows(Stream& input, const BmpHeader& header, const RowGeometry& rows,
              const FrameTargets& frames, StoreRow store) {
  RowReader reader(input, rows.partBytes);
  const RowPositions positions(header, rows);
  const FramePlacement& place = header.placement;
  const auto shownBytes = static_cast<std::size_t>(place.usedWidth) * 3;
  for (int i = 0; i < kFrameHeight; ++i) {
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
  return frames.reduced != nullptr ? frames.reduced->data() + RowStart(row) : nullptr;
}

void ReadPalettePixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                       const FrameTargets& frames) {
  const ColourTable table = ReadColourTable(input, header);
  const int bits = header.bitsPerPixel;
  PixelFrame8& frame = frames.values;
  const auto usedWidth = static_cast<std::size_t>(header.placement.usedWidth);
  if (bits == 8) {
    const PackedColours colours = PackColourTable(table);
    const KernelPath path = BestKernelPath();
    ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
      ConvertIndexedRow(row, usedWidth, colours, frame.bytes.data() + RowStart(i),
                        ReducedRow(frames, i), path);
    });
    return;
  }
  const unsigned indexMask = (1u << bits) - 1;
  ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
    for (std::int64_t j = 0; j < header.placement.usedWidth; ++j) {
      const std::int64_t bit = rows.startBit + j * bits;
      const unsigned index = row[bit / 8] >> (8 - bits - bit % 8) & indexMask;
      StorePixel(frame, i, j, table[index]);
    }
  });
}

void ReadDirectPixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                      const FrameTargets& frames) {
  const auto usedWidth = static_cast<std::size_t>(header.placement.usedWidth);
  const KernelPath path = BestKernelPath();
  ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
    ConvertBgrRow(row, usedWidth, frames.values.bytes.data() + RowStart(i), ReducedRow(frames, i),
                  path);
  });
}

void ReadMaskedPixels(Stream& input, const BmpHeader& header, const RowGeometry& rows,
                      const FrameTargets& frames) {
  const auto& ch = header.channels;
  const bool hasAlpha = ch[kAlpha].bits > 0;
  AlphaPlane alpha;
  PixelFrame8& frame = frames.values;
  ReadRows(input, header, rows, frames, [&](int i, const std::uint8_t* row) {
    for (std::int64_t j = 0; j < header.placement.usedWidth; ++j) {
      const std::uint32_t pixel =
          header.bitsPerPixel == 16 ? LoadU16(row + j * 2) : LoadU32(row + j * 4);
      StorePixel(frame, i, j,
                 Colour8{ChannelValue(pixel, ch[kRed]), ChannelValue(pixel, ch[kGreen]),
                         ChannelValue(pixel, ch[kBlue])});
      if (hasAlpha) {
        const std::uint8_t a = ChannelValue(pixel, ch[kAlpha]);
        alpha.values[static_cast<std::size_t>(i * kFrameWidth + j)] = a;
        alpha.anySet = alpha.anySet || a != 0;
      }
    }
  });
  if (alpha.anySet) PutOnBlack(frame, alpha);
}

// The stream read from the current position on through a buffer, a byte
// at a time; nothing more once it has given no bytes.
class ByteSource {
 public:
  explicit ByteSource(Stream& input) : input_(input) {}

  bool Next(std::uint8_t& byte) {
    if (position_ == end_) {
      if (ended_) return false;
      end_ = input_.Read(buffer_.data(), static_cast<std::uint16_t>(buffer_.size()));
      position_ = 0;
      if (end_ == 0) {
        ended_ = true;
        return false;
      }
    }
    byte = buffer_[position_++];
    return true;
  }

 private:
  Stream& input_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// Decodes RLE8 or RLE4 data up to the last row the frame shows. Pixels
// that no pair gives (passed by a delta, after an early end of a row or of
// the picture, or beyond the end of the file) stay black.
void ReadRunLengthPixels(Stream& input, const BmpHeader& header, PixelFrame8& frame) {
  const ColourTable table = ReadColourTable(input, header);
  if (header.dataOffset > kFarthestPosition) return;
  input.Seek(static_cast<std::int32_t>(header.dataOffset));
  ByteSource source(input);

  const FramePlacement& place = header.placement;
  const bool rle8 = header.kind == PixelKind::Rle8;
  const std::int64_t lastShownRow = std::min(place.startRow + kFrameHeight, place.rowCount) - 1;
  const std::int64_t lastFileRow =
      header.topRowFirst ? lastShownRow : place.rowCount - 1 - place.startRow;
  std::int64_t x = 0;
  std::int64_t fileRow = 0;

  // Pixel `k` of `count` from column x on; `index` gives the value of each.
  const auto put = [&](std::int64_t count, auto index) {
    const std::int64_t pictureRow = header.topRowFirst ? fileRow : place.rowCount - 1 - fileRow;
    const std::int64_t frameRow = pictureRow - place.startRow;
    if (fileRow >= place.rowCount || frameRow < 0 || frameRow >= kFrameHeight) return;
    const std::int64_t first = std::max(x, place.startColumn);
    const std::int64_t end = std::min(x + count, place.startColumn + place.usedWidth);
    for (std::int64_t column = first; column < end; ++column) {
      StorePixel(frame, static_cast<int>(frameRow), column - place.startColumn,
                 table[index(column - x)]);
    }
  };
  const auto nibble = [](std::uint8_t pair, std::int64_t k) {
    return static_cast<std::uint8_t>(k % 2 == 0 ? pair >> 4 : pair & 15);
  };

  std::uint8_t count = 0;
  std::uint8_t code = 0;
  while (fileRow <= lastFileRow && source.Next(count) && source.Next(code)) {
    if (count > 0) {
      if (rle8) {
        put(count, [&](std::int64_t) { return code; });
      } else {
        put(count, [&](std::int64_t k) { return nibble(code, k); });
      }
      x += count;
    } else if (code == 0) {  // end of the row
      x = 0;
      ++fileRow;
    } else if (code == 1) {  // end of the picture
      return;
    } else if (code == 2) {  // move right by dx and on by dy rows
      std::uint8_t dx = 0;
      std::uint8_t dy = 0;
      if (!source.Next(dx) || !source.Next(dy)) return;
      x += dx;
      fileRow += dy;
    } else {  // `code` pixels as they are, padded to an even count of bytes
      const std::size_t byteCount = rle8 ? code : (code + 1u) / 2;
      std::array<std::uint8_t, 256> bytes{};
      for (std::size_t k = 0; k < byteCount + byteCount % 2; ++k) {
        if (!source.Next(bytes[k]) && k < byteCount) return;
      }
      if (rle8) {
        put(code, [&](std::int64_t k) { return bytes[static_cast<std::size_t>(k)]; });
      } else {
        put(code,
            [&](std::int64_t k) { return nibble(bytes[static_cast<std::size_t>(k / 2)], k); });
      }
      x += code;
    }
  }
}

}  // namespace

LoadOutcome LoadBmp(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PixelFrame* reduced) {
  BmpHeader header;
  PictureInfo info;
  if (auto refused = ParseHeader(head, header, info)) return *std::move(refused);
  LoadOutcome outcome;
  outcome.status = LoadStatus::Loaded;
  outcome.info = info;
  if (frame == nullptr) return outcome;

  const bool reducedHere = reduced != nullptr && ReducesAsItReads(header);
  const FrameTargets frames{*frame, reducedHere ? reduced : nullptr};
  const RowGeometry rows = MeasureRows(header.placement, header.bitsPerPixel);
  switch (header.kind) {
    case PixelKind::Palette:
      ReadPalettePixels(input, header, rows, frames);
      break;
    case PixelKind::Direct24:
      ReadDirectPixels(input, header, rows, frames);
      break;
    case PixelKind::Masked:
      ReadMaskedPixels(input, header, rows, frames);
      break;
    case PixelKind::Rle8:
    case PixelKind::Rle4:
      frame->bytes.fill(0);
      ReadRunLengthPixels(input, header, *frame);
      break;
  }
  if (reduced != nullptr && !reducedHere) ReduceToSixBits(*frame, *reduced);
  return outcome;
}

}  // namespace pictorix
