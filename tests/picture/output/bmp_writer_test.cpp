/*
 * Checks the BMP writer by reading its output back byte by byte with small little-endian readers.
 * The parameterised test works out the expected file size, header fields, row order and padding
 * for each size and compares them with what WriteBmp8 or WriteBmp24 returned. Separate tests cover
 * the colour table and the input that must be refused with std::invalid_argument.
 */
#include "picture/output/bmp_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictorix {
namespace {

// Goes from the highest byte down, so the byte at the lowest address ends up in the low bits:
// 0x36, 0, 0, 0 gives 54. The cast to an unsigned byte comes first because a signed char of 0xFF
// would otherwise set all the upper bits. Reading past the end throws through at().
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}
std::uint16_t U16At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                    static_cast<std::uint8_t>(bytes.at(at + 1)) << 8);
}
std::uint8_t ByteAt(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes.at(at));
}

// Every pixel gets a value of its own position, so that a row or column
// written to the wrong place shows.
std::vector<std::uint8_t> Numbered(std::size_t count) {
  // The values repeat only after 256 entries, as 7 and 256 have no common factor. The widest rows
  // take 105 or 315 values, both odd, so the same column differs in all 93 rows.
  std::vector<std::uint8_t> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return values;
}

// The stride is the row length in bytes rounded up to a multiple of 4: 105 pixels of 24 bits take
// 315 bytes and are stored in 316.
struct SizeCase {
  std::uint32_t width;
  std::uint32_t height;
  std::uint16_t bits;
  std::uint32_t stride;
};

// Names the case in test listings.
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << "x" << c.bits;
}

class BmpLayout : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BmpLayout, HeaderStrideAndRowsBottomUp) {
  const SizeCase c = GetParam();
  const std::size_t pixels = std::size_t{c.width} * c.height;
  const std::vector<BmpColour> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  // In the 8-bit cases these values run far beyond the three palette entries, and they are still
  // expected back unchanged.
  const std::vector<std::uint8_t> values = Numbered(c.bits == 8 ? pixels : pixels * 3);
  const std::string bytes = c.bits == 8 ? WriteBmp8(c.width, c.height, values, palette)
                                        : WriteBmp24(c.width, c.height, values);
  // Each table entry takes four bytes, and 24-bit files have no table. For 105 by 93 at 8 bits the
  // file comes to 54 + 12 + 108 * 93 = 10110 bytes.
  const std::uint32_t table = c.bits == 8 ? 3 * 4 : 0;

  EXPECT_EQ(BmpStride(c.width, c.bits), c.stride);
  // Stops here on a wrong size, because the reads below rely on it and would throw on a short
  // file.
  ASSERT_EQ(bytes.size(), 54 + table + std::size_t{c.stride} * c.height);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(U32At(bytes, 2), bytes.size());
  EXPECT_EQ(U32At(bytes, 6), 0u);
  EXPECT_EQ(U32At(bytes, 10), 54 + table);
  EXPECT_EQ(U32At(bytes, 14), 40u);
  EXPECT_EQ(U32At(bytes, 18), c.width);
  // A positive height is what marks the rows as stored bottom-up; a negative one would mean
  // top-down.
  EXPECT_EQ(U32At(bytes, 22), c.height);
  EXPECT_EQ(U16At(bytes, 26), 1);
  EXPECT_EQ(U16At(bytes, 28), c.bits);
  EXPECT_EQ(U32At(bytes, 30), 0u);
  EXPECT_EQ(U32At(bytes, 34), c.stride * c.height);
  EXPECT_EQ(U32At(bytes, 46), c.bits == 8 ? 3u : 0u);

  const std::size_t bytesPerPixel = c.bits / 8;
  // With a height of 0 nothing is compared here, and the file is just the header and, at 8 bits,
  // the table.
  for (std::uint32_t y = 0; y < c.height; ++y) {
    // Picture row y is stored as file row height - 1 - y.
    const std::size_t row = 54 + table + std::size_t{c.height - 1 - y} * c.stride;
    for (std::uint32_t x = 0; x < c.width; ++x) {
      const std::size_t at = row + x * bytesPerPixel;
      const std::size_t pixel = std::size_t{y} * c.width + x;
      if (c.bits == 8) {
        ASSERT_EQ(ByteAt(bytes, at), values[pixel]) << x << "," << y;
      } else {
        // Stored blue, green, red.
        ASSERT_EQ(ByteAt(bytes, at), values[pixel * 3 + 2]) << x << "," << y;
        ASSERT_EQ(ByteAt(bytes, at + 1), values[pixel * 3 + 1]);
        ASSERT_EQ(ByteAt(bytes, at + 2), values[pixel * 3]);
      }
    }
    // Covers the three bytes after 105 pixels of 8 bits, or the single one after 315 bytes of
    // 24-bit data.
    for (std::size_t pad = c.width * bytesPerPixel; pad < c.stride; ++pad) {
      ASSERT_EQ(ByteAt(bytes, row + pad), 0) << "padding of row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpLayout,
                         ::testing::Values(SizeCase{105, 93, 8, 108}, SizeCase{105, 93, 24, 316},
                                           SizeCase{5, 3, 24, 16}, SizeCase{4, 3, 24, 12},
                                           SizeCase{5, 2, 8, 8}, SizeCase{4, 2, 8, 4},
                                           SizeCase{1, 1, 8, 4}, SizeCase{1, 1, 24, 4},
                                           SizeCase{0, 0, 24, 0}, SizeCase{3, 0, 8, 4}),
                         [](const ::testing::TestParamInfo<SizeCase>& param) {
                           const SizeCase& c = param.param;
                           // GoogleTest allows only letters, digits and underscores here and wants
                           // unique names, so the bit depth has to be part of it: 105 by 93 occurs
                           // twice.
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                                  std::to_string(c.bits) + "bit";
                         });

TEST(BmpWriter, ColourTableIsBlueGreenRedReserved) {
  const std::vector<BmpColour> palette = {{1, 2, 3}, {255, 128, 0}};
  const std::vector<std::uint8_t> pixels = {0, 1};
  const std::string bytes = WriteBmp8(2, 1, pixels, palette);
  // The length is given because the string contains zero bytes. The colour {1, 2, 3} is stored as
  // 3, 2, 1, 0.
  const std::string expected("\x03\x02\x01\x00\x00\x80\xFF\x00", 8);
  EXPECT_EQ(bytes.substr(54, 8), expected);
}

TEST(BmpWriter, FullTableOf256Entries) {
  const std::vector<BmpColour> palette(256, BmpColour{9, 9, 9});
  const std::vector<std::uint8_t> pixels = {255};
  const std::string bytes = WriteBmp8(1, 1, pixels, palette);
  // 256 entries of four bytes take 1024, so the only pixel is the byte at 1078. Its index 255 is
  // the last one the table can serve.
  EXPECT_EQ(U32At(bytes, 10), 54u + 1024u);
  EXPECT_EQ(U32At(bytes, 46), 256u);
  EXPECT_EQ(ByteAt(bytes, 54 + 1024), 255);
}

TEST(BmpWriter, RefusesPixelsThatDoNotMatchTheSize) {
  const std::vector<BmpColour> palette(2);
  const std::vector<std::uint8_t> five(5);
  // Five bytes fit neither the 4 pixels of an 8-bit picture nor the 12 bytes of a 24-bit one. In
  // the last check the pixel count is right, so the 257th colour, out of reach for an 8-bit index,
  // is the sole reason to refuse.
  EXPECT_THROW(WriteBmp8(2, 2, five, palette), std::invalid_argument);
  EXPECT_THROW(WriteBmp24(2, 2, five), std::invalid_argument);
  EXPECT_THROW(WriteBmp8(1, 1, std::vector<std::uint8_t>(1), std::vector<BmpColour>(257)),
               std::invalid_argument);
}

TEST(BmpWriter, RefusesSizesBeyondTheHeaderFields) {
  // Refused before any pixel is looked at, so no huge buffer is needed.
  EXPECT_THROW(WriteBmp24(0x80000000u, 1, {}), std::invalid_argument);
  // This width still fits the signed header field, but a row would take 3 * 2147483647 bytes, more
  // than 32 bits can hold.
  EXPECT_THROW(WriteBmp24(0x7FFFFFFFu, 1, {}), std::invalid_argument);
  // 70000 * 70000 is 4900000000, above 2^32; a 32-bit product would wrap to 605032704 and look
  // acceptable.
  EXPECT_THROW(WriteBmp8(70000, 70000, {}, {}), std::invalid_argument);
}

}  // namespace
}  // namespace pictorix
