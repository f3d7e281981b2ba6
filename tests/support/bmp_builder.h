// The one way tests, benchmarks and fuzz seeds make BMP files. A plain
// picture goes through the program's own writer (picture/output/bmp_writer.h);
// the odd files that a reader must cope with are built from their parts, so
// that a test sets exactly the field it is about.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/output/bmp_writer.h"
#include "picture/picture_types.h"
#include "util/little_endian.h"

namespace pictorix::testing {

// A BMP file by its parts: the 14-byte file header, the info header, the
// masks, the colour table and the pixel bytes, one after another. The file
// size field is 0 (no reader looks at it).
struct BmpParts {
  std::uint32_t infoHeaderSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  // At byte 54: inside an info header of 52 bytes or more (as far as it
  // reaches), else behind it.
  std::vector<std::uint32_t> masks;
  // Bytes of the info header beyond its first 40 that no mask fills.
  char headerFill = '\0';
  // Behind the info header and the masks, 4 bytes an entry.
  std::vector<Rgb> table;
  char tableReserved = '\0';  // the fourth byte of each entry
  // Where the file header says the pixels start; by default right behind
  // the table, where they are put in any case.
  std::optional<std::uint32_t> dataOffset;
  std::string pixels;
};

inline std::string MakeBmp(const BmpParts& p) {
  std::string info;
  AppendU32(info, p.infoHeaderSize);
  AppendU32(info, static_cast<std::uint32_t>(p.width));
  AppendU32(info, static_cast<std::uint32_t>(p.height));
  AppendU16(info, 1);
  AppendU16(info, p.bits);
  AppendU32(info, p.compression);
  info.resize(32, '\0');
  AppendU32(info, p.coloursUsed);
  info.resize(40, '\0');
  std::string maskBytes;
  for (const std::uint32_t mask : p.masks) AppendU32(maskBytes, mask);
  if (p.infoHeaderSize >= 52) {
    info += maskBytes;
    maskBytes.clear();
  }
  info.resize(p.infoHeaderSize, p.headerFill);
  std::string rest = info + maskBytes;
  for (const Rgb& c : p.table) {
    rest += std::string{static_cast<char>(c.blue), static_cast<char>(c.green),
                        static_cast<char>(c.red), p.tableReserved};
  }
  std::string file = "BM";
  AppendU32(file, 0);
  AppendU32(file, 0);
  AppendU32(file, p.dataOffset.value_or(static_cast<std::uint32_t>(14 + rest.size())));
  return file + rest + p.pixels;
}

// A 105 x 93 24-bit file of a frame of 8-bit channels.
inline std::string BmpOfFrame(const PixelFrame8& frame) {
  return WriteBmp24(kFrameWidth, kFrameHeight, frame.bytes);
}

// A 105 x 93 24-bit file of a working frame, its 6-bit channels shifted up
// to the 8-bit values that reduce to them again.
inline std::string BmpOfFrame(const PixelFrame6& frame) {
  std::vector<std::uint8_t> rgb(frame.begin(), frame.end());
  for (std::uint8_t& channel : rgb) channel = static_cast<std::uint8_t>(channel << 2);
  return WriteBmp24(kFrameWidth, kFrameHeight, rgb);
}

}  // namespace pictorix::testing
