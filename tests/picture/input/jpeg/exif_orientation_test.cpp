// The EXIF block's orientation as cameras and phones record it, and every
// way the block can be short, odd or wrong: the answer is then "upright",
// and nothing outside the block is read (the sanitizer build sees to it).
#include "picture/input/jpeg/exif_orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/fit/fit_into_frame.h"
#include "picture/input/jpeg/upright.h"

namespace pictorix {
namespace {

std::string U16(std::uint16_t v, bool motorola) {
  return motorola ? std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}
                  : std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string U32(std::uint32_t v, bool motorola) {
  return motorola ? U16(static_cast<std::uint16_t>(v >> 16), true) + U16(v & 0xFFFF, true)
                  : U16(v & 0xFFFF, false) + U16(static_cast<std::uint16_t>(v >> 16), false);
}

struct Entry {
  std::uint16_t tag = 0x0112;
  std::uint16_t type = 3;
  std::uint32_t count = 1;
  std::uint32_t value = 6;
};

// An APP1 block: the mark, the byte order, 42, the first directory at
// `directory` (8 is right behind the header) with the entries.
std::string Exif(bool motorola, const std::vector<Entry>& entries, std::uint32_t directory = 8) {
  std::string block = std::string("Exif\0\0", 6) + (motorola ? "MM" : "II") + U16(42, motorola) +
                      U32(directory, motorola);
  block += std::string(directory > 8 ? directory - 8 : 0, '\0');
  block += U16(static_cast<std::uint16_t>(entries.size()), motorola);
  for (const Entry& e : entries) {
    block += U16(e.tag, motorola) + U16(e.type, motorola) + U32(e.count, motorola);
    // A 16-bit value stands in the first two bytes of the value field.
    block += e.type == 3 ? U16(static_cast<std::uint16_t>(e.value), motorola) + U16(0, motorola)
                         : U32(e.value, motorola);
  }
  return block + U32(0, motorola);  // no next directory
}

ExifOrientation Read(const std::string& block) {
  // The block alone in a buffer of its own size, so that a read beyond it
  // is one the sanitizer sees.
  const std::vector<std::uint8_t> bytes(block.begin(), block.end());
  return ReadExifOrientation(bytes);
}

struct Case {
  const char* name;
  std::string block;
  ExifOrientation expected;
};

class ExifOrientationOf : public ::testing::TestWithParam<Case> {};

TEST_P(ExifOrientationOf, Block) { EXPECT_EQ(Read(GetParam().block), GetParam().expected); }

const Entry kWidth{0x0100, 4, 1, 4000};
const Entry kMake{0x010F, 2, 6, 40};

INSTANTIATE_TEST_SUITE_P(
    Table, ExifOrientationOf,
    ::testing::Values(
        Case{"Intel", Exif(false, {{0x0112, 3, 1, 6}}), 6},
        Case{"Motorola", Exif(true, {{0x0112, 3, 1, 8}}), 8},
        Case{"AmongOtherEntries", Exif(true, {kWidth, kMake, {0x0112, 3, 1, 3}}), 3},
        Case{"DirectoryFurtherOn", Exif(false, {kMake, {0x0112, 3, 1, 5}}, 30), 5},
        Case{"LongValue", Exif(false, {{0x0112, 4, 1, 7}}), 7},
        Case{"EveryValue", Exif(false, {{0x0112, 3, 1, 2}}), 2},
        Case{"NoOrientation", Exif(false, {kWidth, kMake}), kUpright},
        Case{"NoEntries", Exif(true, {}), kUpright},
        Case{"ValueZero", Exif(false, {{0x0112, 3, 1, 0}}), kUpright},
        Case{"ValueNine", Exif(false, {{0x0112, 3, 1, 9}}), kUpright},
        Case{"CountZero", Exif(false, {{0x0112, 3, 0, 6}}), kUpright},
        Case{"TextType", Exif(false, {{0x0112, 2, 1, 6}}), kUpright},
        Case{"NotExif", "JFIF" + Exif(false, {{0x0112, 3, 1, 6}}).substr(4), kUpright},
        Case{"OtherByteOrder", "Exif\0\0IM" + Exif(false, {{0x0112, 3, 1, 6}}).substr(8), kUpright},
        Case{"Not42", Exif(false, {{0x0112, 3, 1, 6}}).replace(8, 1, "\x2B"), kUpright},
        Case{"DirectoryBeyondTheEnd",
             Exif(false, {{0x0112, 3, 1, 6}}, 8).replace(10, 4, U32(4000, false)), kUpright},
        Case{"DirectoryAtTheLastByte", Exif(false, {}).replace(10, 4, U32(7, false)), kUpright},
        // The count claims more entries than the block holds: the one that
        // is there is still read, none beyond the end.
        Case{"CountBeyondTheEnd", Exif(false, {{0x0112, 3, 1, 6}}).replace(14, 2, "\xFF\xFF"), 6},
        Case{"EntryCut", Exif(false, {kWidth, {0x0112, 3, 1, 6}}).substr(0, 6 + 8 + 2 + 12 + 9),
             kUpright},
        Case{"HeaderCut", std::string("Exif\0\0II*", 9), kUpright}, Case{"Empty", "", kUpright}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// Where the stored picture's first pixel and its right-hand neighbour end
// up once the picture is turned upright, for a 3 x 2 picture: by the
// standard's words "row 0 is at the ... side, column 0 at the ... side".
TEST(TurnUpright, EveryOrientationPutsTheFirstRowWhereTheStandardSays) {
  struct Where {
    ExifOrientation orientation;
    std::uint32_t width, height;  // upright
    std::uint32_t firstX, firstY, nextX, nextY;
  };
  const Where cases[] = {
      {1, 3, 2, 0, 0, 1, 0},  // row 0 top, column 0 left
      {2, 3, 2, 2, 0, 1, 0},  // row 0 top, column 0 right
      {3, 3, 2, 2, 1, 1, 1},  // row 0 bottom, column 0 right
      {4, 3, 2, 0, 1, 1, 1},  // row 0 bottom, column 0 left
      {5, 2, 3, 0, 0, 0, 1},  // row 0 left, column 0 top
      {6, 2, 3, 1, 0, 1, 1},  // row 0 right, column 0 top
      {7, 2, 3, 1, 2, 1, 1},  // row 0 right, column 0 bottom
      {8, 2, 3, 0, 2, 0, 1},  // row 0 left, column 0 bottom
  };
  // Grey pixels numbered in stored order.
  const std::vector<std::uint8_t> stored = {10, 11, 12, 20, 21, 22};
  for (const Where& c : cases) {
    SCOPED_TRACE(int{c.orientation});
    std::vector<std::uint8_t> held;
    const ImageView upright = TurnUpright({stored.data(), 3, 2, 1}, c.orientation, held);
    ASSERT_EQ(upright.width, c.width);
    ASSERT_EQ(upright.height, c.height);
    EXPECT_EQ(upright.pixels[c.firstY * c.width + c.firstX], 10);
    EXPECT_EQ(upright.pixels[c.nextY * c.width + c.nextX], 11);
  }
}

}  // namespace
}  // namespace pictorix
