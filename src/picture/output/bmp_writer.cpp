/*
 * Lays out a whole bitmap in memory and returns it as a string of bytes. Both writers first have
 * PlanFile compute and check the sizes, then compare the pixel data with width times height, and
 * only then write the headers, the colour table if there is one, and the rows from the last to the
 * first. A size that fails a check throws before any output is built.
 */
#include "picture/output/bmp_writer.h"

#include <cstddef>
#include <limits>
#include <stdexcept>

#include "util/little_endian.h"

namespace pictorix {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi, what most painters write
// The header's width and height are signed; a larger value would read as negative, and a negative
// height means rows stored top first.
constexpr std::uint32_t kMaxDimension = std::numeric_limits<std::int32_t>::max();

// Sizes of a file, each checked to fit the header's 32-bit fields.
struct Layout {
  std::uint32_t stride = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t pixelOffset = 0;
  std::uint32_t fileSize = 0;
};

Layout PlanFile(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerPixel,
                std::uint32_t tableEntries) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (width > kMaxDimension || height > kMaxDimension) {
    throw std::invalid_argument("BMP width and height must stay below 2^31");
  }
  // Kept in 64 bits until checked: at 24 bits per pixel, the widest allowed row takes about 6.4
  // billion bytes, more than 32 bits hold.
  const std::uint64_t stride = BmpStride(width, bitsPerPixel);
  if (stride > kMax) throw std::invalid_argument("BMP rows too long");
  Layout layout;
  layout.stride = static_cast<std::uint32_t>(stride);
  // Dividing the limit avoids a product that could wrap; the height test keeps the division from
  // dividing by zero.
  if (height != 0 && layout.stride > kMax / height) throw std::invalid_argument("BMP too large");
  layout.imageSize = layout.stride * height;
  // With a full table of 256 entries the pixels start at 54 + 1024 = 1078.
  layout.pixelOffset = kBmpHeaderSize + 4 * tableEntries;
  if (layout.imageSize > kMax - layout.pixelOffset) throw std::invalid_argument("BMP too large");
  layout.fileSize = layout.pixelOffset + layout.imageSize;
  return layout;
}

void PutHeaders(std::string& out, std::uint32_t width, std::uint32_t height,
                std::uint16_t bitsPerPixel, std::uint32_t tableEntries, const Layout& layout) {
  out.reserve(layout.fileSize);
  out += "BM";
  AppendU32(out, layout.fileSize);
  AppendU32(out, 0);
  AppendU32(out, layout.pixelOffset);
  AppendU32(out, kInfoHeaderSize);
  AppendU32(out, width);
  AppendU32(out, height);
  AppendU16(out, 1);
  AppendU16(out, bitsPerPixel);
  AppendU32(out, 0);
  AppendU32(out, layout.imageSize);
  AppendU32(out, kPixelsPerMetre);
  AppendU32(out, kPixelsPerMetre);
  AppendU32(out, tableEntries);
  AppendU32(out, 0);
}

std::size_t PixelCount(std::uint32_t width, std::uint32_t height) {
  // Both are below 2^31 here, and size_t is at least 64 bits on the hosts
  // this builds for; on a 32-bit host a too large product is refused.
  if (height != 0 && width > std::numeric_limits<std::size_t>::max() / height) {
    throw std::invalid_argument("BMP too large");
  }
  return static_cast<std::size_t>(width) * height;
}

}  // namespace

std::uint64_t BmpStride(std::uint32_t width, std::uint16_t bitsPerPixel) {
  // Adding 3 before the whole-number division rounds up: 105 pixels take 108 bytes at 8 bits, and
  // 316 instead of 315 at 24 bits.
  const std::uint64_t rowBytes = std::uint64_t{width} * (bitsPerPixel / 8u);
  return (rowBytes + 3u) / 4u * 4u;
}

std::string WriteBmp8(std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> indices, std::span<const BmpColour> palette) {
  // Checked before PlanFile, so the narrowing below loses nothing and the table size cannot
  // overflow.
  if (palette.size() > 256) throw std::invalid_argument("a BMP colour table holds 256 entries");
  const auto tableEntries = static_cast<std::uint32_t>(palette.size());
  const Layout layout = PlanFile(width, height, 8, tableEntries);
  // An exact match keeps each row read below inside the span.
  if (indices.size() != PixelCount(width, height)) {
    throw std::invalid_argument("BMP pixels do not match width x height");
  }
  std::string out;
  PutHeaders(out, width, height, 8, tableEntries, layout);
  for (const BmpColour& colour : palette) {
    out.push_back(static_cast<char>(colour.blue));
    out.push_back(static_cast<char>(colour.green));
    out.push_back(static_cast<char>(colour.red));
    out.push_back(0);
  }
  // Between 0 and 3 bytes; a width of 105 gives 3.
  const std::size_t padding = layout.stride - width;
  // The test comes before the decrement, so the body sees height - 1 down to 0, and a height of 0
  // writes no rows.
  for (std::uint32_t row = height; row-- > 0;) {
    const auto first = indices.begin() + static_cast<std::ptrdiff_t>(PixelCount(width, row));
    out.append(first, first + width);
    out.append(padding, '\0');
  }
  return out;
}

std::string WriteBmp24(std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgb) {
  const Layout layout = PlanFile(width, height, 24, 0);
  const std::size_t pixels = PixelCount(width, height);
  // The division guards the product: a wrapped pixels * 3 could match a span that is far too
  // short.
  if (pixels > std::numeric_limits<std::size_t>::max() / 3 || rgb.size() != pixels * 3) {
    throw std::invalid_argument("BMP pixels do not match width x height");
  }
  std::string out;
  PutHeaders(out, width, height, 24, 0, layout);
  const std::size_t padding = layout.stride - std::size_t{width} * 3;
  for (std::uint32_t row = height; row-- > 0;) {
    // Index of the row's first red byte; at width 105, row 2 starts at 630.
    std::size_t at = PixelCount(width, row) * 3;
    for (std::uint32_t column = 0; column < width; ++column, at += 3) {
      // The file wants blue, green, red, so each triple is written back to front.
      out.push_back(static_cast<char>(rgb[at + 2]));
      out.push_back(static_cast<char>(rgb[at + 1]));
      out.push_back(static_cast<char>(rgb[at]));
    }
    out.append(padding, '\0');
  }
  return out;
}

}  // namespace pictorix
