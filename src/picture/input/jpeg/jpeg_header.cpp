#include "picture/input/jpeg/jpeg_header.h"

#include <array>
#include <cstring>
#include <vector>

#include "stream/byte_source.h"
#include "util/big_endian.h"

namespace pictorix {
namespace {

constexpr std::uint8_t kStartOfFile = 0xD8;
constexpr std::uint8_t kEndOfFile = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp14 = 0xEE;
constexpr std::uint8_t kArithmeticConditions = 0xCC;
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::size_t kMostHuffmanCodes = 256;
constexpr std::uint8_t kTemporary = 0x01;

bool IsFrameMarker(std::uint8_t marker) {
  // C4 (Huffman tables), C8 (reserved) and CC are no frame headers.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
         marker != kArithmeticConditions;
}

// Markers without a length: the start and end of the file, the restart
// markers D0..D7 and TEM.
bool StandsAlone(std::uint8_t marker) {
  return marker == kStartOfFile || marker == kEndOfFile || (marker >= 0xD0 && marker <= 0xD7) ||
         marker == kTemporary;
}

// The next marker: bytes up to an FF are passed over, fill bytes FF
// skipped. False at the end of the file.
bool NextMarker(ByteSource& walk, std::uint8_t& marker) {
  std::uint8_t byte = 0;
  // FF 00 stands for a data byte FF inside entropy-coded data, no marker.
  while (byte == 0) {
    do {
      if (!walk.Next(byte)) return false;
    } while (byte != 0xFF);
    do {
      if (!walk.Next(byte)) return false;
    } while (byte == 0xFF);
  }
  marker = byte;
  return true;
}

void ReadFrame(const std::vector<std::uint8_t>& data, JpegHeader& header) {
  if (data.size() < 6) return;
  header.precision = data[0];
  header.height = LoadBigU16(&data[1]);
  header.width = LoadBigU16(&data[3]);
  header.components = data[5];
}

// The Huffman tables of a DHT segment of `size` bytes: each a class and
// number byte, 16 counts of codes by length and the codes' values. True
// when a table has more than 256 codes, which the decoder would write
// beyond its table; the walk then stands behind the segment or at the end.
bool HuffmanTableTooLong(ByteSource& walk, std::size_t size) {
  std::size_t left = size;
  while (left > 0) {
    // The decoder reads zeros past the end of the file: counts that the
    // file cuts short count as 0.
    std::array<std::uint8_t, 17> counts{};
    const bool whole = walk.Take(counts.data(), counts.size());
    std::size_t codes = 0;
    for (std::size_t k = 1; k < counts.size(); ++k) codes += counts[k];
    if (codes > kMostHuffmanCodes) return true;
    if (!whole || !walk.Skip(codes)) return false;
    left = left > 17 + codes ? left - 17 - codes : 0;
  }
  return false;
}

}  // namespace

JpegHeader ReadJpegHeader(Stream& input) {
  JpegHeader header;
  input.Seek(0);
  ByteSource walk(input);
  bool exifSeen = false;
  std::uint8_t marker = 0;
  std::vector<std::uint8_t> data;
  while (NextMarker(walk, marker)) {
    if (marker == kEndOfFile) break;
    if (StandsAlone(marker)) continue;
    std::array<std::uint8_t, 2> length{};
    if (!walk.Take(length.data(), 2)) break;
    const std::size_t size = LoadBigU16(length.data());
    if (size < 2) break;
    if (marker == kStartOfScan) header.reachedScan = true;
    if (marker == kHuffmanTables) {
      if (HuffmanTableTooLong(walk, size - 2)) {
        header.huffmanTableTooLong = true;
        break;
      }
      continue;
    }
    // Only the segments whose data is looked at are read whole; after the
    // first scan only those that still change how it is decoded.
    const bool wanted = (IsFrameMarker(marker) && header.frameMarker == 0 && !header.reachedScan) ||
                        (marker == kApp1 && !exifSeen && !header.reachedScan) || marker == kApp14;
    if (!wanted) {
      if (marker == kArithmeticConditions) header.arithmeticConditions = true;
      if (!walk.Skip(size - 2)) break;
      continue;
    }
    data.resize(size - 2);
    if (!walk.Take(data.data(), data.size())) break;
    if (IsFrameMarker(marker)) {
      header.frameMarker = marker;
      ReadFrame(data, header);
    } else if (marker == kApp1) {
      // The first APP1 that is an EXIF block; others (XMP) say nothing here.
      if (data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
        exifSeen = true;
        header.orientation = ReadExifOrientation(data);
      }
    } else if (data.size() >= 12 && std::memcmp(data.data(), "Adobe", 5) == 0) {
      header.adobeTransform = data[11];
    }
  }
  return header;
}

std::string UnreadJpegKind(const JpegHeader& header) {
  const std::uint8_t m = header.frameMarker;
  if (m == 0xC3) return "lossless";
  if (m == 0xCB) return "lossless, arithmetic coding";
  if (m >= 0xC5 && m <= 0xC7) return "hierarchical";
  if (m >= 0xCD && m <= 0xCF) return "hierarchical, arithmetic coding";
  if (m >= 0xC9 || header.arithmeticConditions) return "arithmetic coding";
  if (header.precision != 8) return std::to_string(header.precision) + "-bit samples";
  // Four components are CMYK or YCCK only as an Adobe segment marks them;
  // without it the decoder would take them for something else.
  if (header.components == 4 && header.adobeTransform != 0 && header.adobeTransform != 2) {
    return "4 colour components not marked as CMYK or YCCK";
  }
  return {};
}

}  // namespace pictorix
