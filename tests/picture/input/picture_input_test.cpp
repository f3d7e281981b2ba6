// The kind of a picture file by its first bytes, the refusals that name
// what was found, PNG limits and damage, and what a listing learns from a
// header alone.
#include "picture/input/picture_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/bmp_fixtures.h"
#include "picture/input/stb_codecs.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FramePixel;
using testing::LoggedStream;

std::string FixturePath(const std::string& name) {
  return std::string(PICTORIX_SOURCE_DIR) + "/tests/picture/fixtures/" + name;
}

// A missing file is reported with EXPECT because ASSERT cannot be used in a function that returns
// a value; the caller then goes on with an empty string. Binary mode matters where text mode would
// translate line ends inside the picture data.
std::string ReadFixture(const std::string& name) {
  std::ifstream file(FixturePath(name), std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// For tests that look only at the outcome: the frame is dropped on return, so tests that check
// pixels call LoadPicture with a frame of their own.
LoadOutcome Load(const std::string& file) {
  LoggedStream input(file);
  PixelFrame8 frame;
  return LoadPicture(input, frame, BestKernelPath());
}

// ---- formats that are named in the refusal

struct FormatCase {
  // Becomes part of the generated test's name, so it has to be unique in its table and made of
  // letters and digits only.
  const char* name;
  // The contents of the file, not its name; InfoCase below holds a fixture's name instead.
  std::string file;
  const char* message;
};

class OtherFormat : public ::testing::TestWithParam<FormatCase> {};

// The name passed to SkipMessage ends in .bmp for each case, so a TIFF or WebP named in the
// message can only come from the bytes.
TEST_P(OtherFormat, IsNamedWithWhatToDo) {
  const FormatCase& c = GetParam();
  LoggedStream input(c.file);
  PixelFrame8 frame;
  const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath());
  EXPECT_FALSE(outcome.Loaded());
  EXPECT_EQ(SkipMessage("ship.bmp", outcome), c.message);
  // The count also holds for the empty file, where the one attempt to read is still logged.
  EXPECT_EQ(input.reads.size(), 1u);  // the first bytes only
}

// The RIFF case gives its length, 16, because the literal holds zero bytes: 4 for the mark, 4 for
// the size, 8 for "WAVEfmt ". Without the length the string would end at the first zero and no
// longer show that a RIFF file needs more than its mark to count as WebP.
INSTANTIATE_TEST_SUITE_P(
    Table, OtherFormat,
    ::testing::Values(FormatCase{"TiffLittleEndian", ReadFixture("other.tif"),
                                 "  . `ship.bmp' is a TIFF file; save it as PNG or BMP -- skipped"},
                      FormatCase{"TiffBigEndian", ReadFixture("other-msb.tif"),
                                 "  . `ship.bmp' is a TIFF file; save it as PNG or BMP -- skipped"},
                      FormatCase{"WebP", ReadFixture("other.webp"),
                                 "  . `ship.bmp' is a WebP file; save it as PNG or BMP -- skipped"},
                      // a RIFF file of another kind, and text, are no picture at all
                      FormatCase{"RiffWave", std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
                                 "  . `ship.bmp' is not a BMP file -- skipped"},
                      FormatCase{"Text", "1015=ship.bmp\r\n",
                                 "  . `ship.bmp' is not a BMP file -- skipped"},
                      FormatCase{"Empty", "", "  . `ship.bmp' is not a BMP file -- skipped"},
                      // a PNG signature cut short
                      FormatCase{"PngSignatureCut", "\x89PNG\r\n",
                                 "  . `ship.bmp' is not a BMP file -- skipped"}),
    [](const ::testing::TestParamInfo<FormatCase>& param) { return param.param.name; });

TEST(PictureKind, IsTakenFromTheFirstBytesWhateverTheName) {
  // A PNG saved under a BMP name, and a BMP under a PNG name: the name is
  // used in messages only, so both load.
  const std::string png = ReadFixture("many-rgb8.png");
  const std::string bmp = ReadFixture("many-24.bmp");
  PixelFrame8 fromPng;
  PixelFrame8 fromBmp;
  LoggedStream pngInput(png);
  LoggedStream bmpInput(bmp);
  EXPECT_EQ(LoadPicture(pngInput, fromPng, BestKernelPath()).info.format, PictureFormat::Png);
  EXPECT_EQ(LoadPicture(bmpInput, fromBmp, BestKernelPath()).info.format, PictureFormat::Bmp);
  // Both fixtures hold the same picture, so the two ways of reading must agree to the byte. A
  // failure here says only that the frames differ, not where.
  EXPECT_TRUE(fromPng.bytes == fromBmp.bytes);
}

// ---- PNG headers

// The signature and an IHDR chunk (its CRC is not checked by the reader).
std::string PngHeader(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                      std::uint8_t colourType, std::uint32_t length = 13) {
  std::string file = "\x89PNG\r\n\x1A\n";
  // PNG numbers stand high byte first: 4097 is written as 00 00 10 01.
  const auto big = [&file](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>(v >> shift & 0xFF);
  };
  // The length is only what the chunk claims: 13 is 4 + 4 for the sides, 1 + 1 for depth and
  // colour type, and 3 more. Passing 12 changes the claim while the 13 bytes still follow, which
  // is how the NoHeaderFirst case is made.
  big(length);
  file += "IHDR";
  big(width);
  big(height);
  file += static_cast<char>(depth);
  file += static_cast<char>(colourType);
  // Compression, filter and interlace method, all 0: the picture is not interlaced. With the CRC
  // below the result is 33 bytes long.
  file += std::string(3, '\0');
  big(0);  // CRC
  return file;
}

struct PngRefusal {
  const char* name;
  std::string file;
  const char* message;
};

class PngRefused : public ::testing::TestWithParam<PngRefusal> {};

TEST_P(PngRefused, FromItsHeaderBeforeAnythingIsDecoded) {
  const PngRefusal& c = GetParam();
  // The zeros keep the file from ending right behind its 33 header bytes, so a refusal has to come
  // from the values in the header and not from a short read.
  LoggedStream input(c.file + std::string(100, '\0'));
  PixelFrame8 frame;
  const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath());
  EXPECT_FALSE(outcome.Loaded());
  EXPECT_EQ(SkipMessage("ship.png", outcome), c.message);
  // One read and no seek show that the refusal came before the decoder touched the stream.
  EXPECT_EQ(input.reads.size(), 1u);
  EXPECT_TRUE(input.seeks.empty());
}

// The limits are tried one at a time. 16385 x 1 breaks only the limit on a side; 4097 x 4096 keeps
// both sides in range but makes 16781312 pixels, 4096 too many. Sides of 4294967295 are reported
// as damage and not as size, since PNG allows at most 2147483647. The last three cases pair a
// depth with a colour type that does not allow it: 16 and 4 are valid depths, but not for types 3
// and 2.
INSTANTIATE_TEST_SUITE_P(
    Table, PngRefused,
    ::testing::Values(
        PngRefusal{"WiderThan16384", PngHeader(16385, 1, 8, 2),
                   "  . `ship.png' is a PNG file too large to read (16385 x 1 pixels; at most "
                   "16384 a side and 16777216 in all) -- skipped"},
        PngRefusal{"TallerThan16384", PngHeader(1, 16385, 8, 6),
                   "  . `ship.png' is a PNG file too large to read (1 x 16385 pixels; at most "
                   "16384 a side and 16777216 in all) -- skipped"},
        PngRefusal{"MoreThan2To24Pixels", PngHeader(4097, 4096, 1, 0),
                   "  . `ship.png' is a PNG file too large to read (4097 x 4096 pixels; at most "
                   "16384 a side and 16777216 in all) -- skipped"},
        PngRefusal{"Largest", PngHeader(0xFFFFFFFF, 0xFFFFFFFF, 8, 2),
                   "  . `ship.png' is a damaged PNG file (width 4294967295, height 4294967295) "
                   "-- skipped"},
        PngRefusal{"WidthZero", PngHeader(0, 5, 8, 2),
                   "  . `ship.png' is a damaged PNG file (width 0, height 5) -- skipped"},
        PngRefusal{"NoHeaderFirst", PngHeader(5, 5, 8, 2, 12),
                   "  . `ship.png' is a damaged PNG file (no header chunk first) -- skipped"},
        PngRefusal{"ColourType5", PngHeader(5, 5, 8, 5),
                   "  . `ship.png' is a damaged PNG file (colour type 5) -- skipped"},
        PngRefusal{"Depth3", PngHeader(5, 5, 3, 0),
                   "  . `ship.png' is a damaged PNG file (bit depth 3 for colour type 0) -- "
                   "skipped"},
        PngRefusal{"PaletteOf16Bits", PngHeader(5, 5, 16, 3),
                   "  . `ship.png' is a damaged PNG file (bit depth 16 for colour type 3) -- "
                   "skipped"},
        PngRefusal{"RgbOf4Bits", PngHeader(5, 5, 4, 2),
                   "  . `ship.png' is a damaged PNG file (bit depth 4 for colour type 2) -- "
                   "skipped"}),
    [](const ::testing::TestParamInfo<PngRefusal>& param) { return param.param.name; });

// A plain TEST may share the name PngRefused with the table above, because the table's cases run
// under "Table/PngRefused". The 20 bytes kept are the signature, the chunk's length and type, and
// the width; the height is gone.
TEST(PngRefused, HeaderCutShort) {
  LoggedStream input(PngHeader(5, 5, 8, 2).substr(0, 20));
  PixelFrame8 frame;
  EXPECT_EQ(SkipMessage("ship.png", LoadPicture(input, frame, BestKernelPath())),
            "  . `ship.png' is a damaged PNG file (the file ends inside its header) -- skipped");
}

TEST(PngRefused, TheLargestAllowedPassesTheHeaderCheck) {
  // Each of the three sizes is exactly 16777216 pixels, and two have a side of exactly 16384, so
  // both limits are shown to include their last value.
  for (const auto& [width, height] : {std::pair{16384u, 1024u}, {1024u, 16384u}, {4096u, 4096u}}) {
    LoggedStream input(PngHeader(width, height, 16, 6));
    // InspectPicture, not LoadPicture: there is no image data behind this header, so decoding it
    // would fail.
    const LoadOutcome outcome = InspectPicture(input);
    EXPECT_TRUE(outcome.Loaded()) << width << " x " << height;
  }
}

TEST(PngDamaged, DataThatDoesNotDecodeIsSkippedWithTheReason) {
  const std::string whole = ReadFixture("many-rgb8.png");
  // cut in the middle of the pixel data, and the data overwritten
  std::string garbled = whole;
  // Starting at 100 leaves the signature and the header chunk, the first 33 bytes, intact, so the
  // file passes the header check and fails in decoding. The fixture has to be at least 400 bytes
  // long for these writes to stay inside the string.
  for (std::size_t i = 100; i < 400; ++i) garbled[i] = static_cast<char>(i * 7);
  for (const std::string& file : {whole.substr(0, whole.size() / 2), garbled}) {
    const LoadOutcome outcome = Load(file);
    EXPECT_EQ(outcome.status, LoadStatus::Damaged);
    // Only the start of the message is compared, as the reason in brackets may differ between the
    // two files.
    EXPECT_TRUE(
        SkipMessage("ship.png", outcome).starts_with("  . `ship.png' is a damaged PNG file ("))
        << SkipMessage("ship.png", outcome);
  }
  EXPECT_EQ(DescribeLoadOutcome(Load(whole.substr(0, 200))),
            "is a damaged PNG file (it ends early)");
}

// A palette PNG of 8-bit indices, its pixel data as one stored (not
// compressed) deflate block; the reader checks no CRC or Adler sum.
std::string PalettePng(std::uint32_t width, std::uint32_t height, const std::string& palette,
                       const std::string& indices) {
  std::string file = PngHeader(width, height, 8, 3);
  // The length counts the data alone, not the type or the four zero bytes that stand for the CRC.
  const auto chunk = [&file](const char* type, const std::string& data) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      file += static_cast<char>(data.size() >> shift & 0xFF);
    }
    file += type;
    file += data;
    file += std::string(4, '\0');
  };
  chunk("PLTE", palette);
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    // The indices run row by row without gaps, so the caller has to pass width * height of them;
    // substr throws if a row starts beyond their end.
    raw += indices.substr(y * width, width);
  }
  // Two bytes of zlib header, then the byte that opens a deflate block: the last one, stored.
  std::string zlib = "\x78\x01\x01";
  // A stored block gives its length low byte first and then the same 16 bits inverted. A 4 x 1
  // picture has 5 raw bytes, the filter byte and four indices, which gives 05 00 FA FF. One block
  // holds at most 65535 bytes, so this helper suits small pictures only.
  zlib += static_cast<char>(raw.size() & 0xFF);
  zlib += static_cast<char>(raw.size() >> 8);
  zlib += static_cast<char>(~raw.size() & 0xFF);
  zlib += static_cast<char>(~raw.size() >> 8 & 0xFF);
  zlib += raw + std::string(4, '\0');
  chunk("IDAT", zlib);
  chunk("IEND", "");
  return file;
}

TEST(PngPalette, IndicesBeyondThePaletteAreBlackOnEveryRun) {
  // Two entries; indices 2 and 255 lie beyond them.
  const std::string png =
      PalettePng(4, 1, "\x10\x20\x30\x40\x50\x60", std::string("\x00\x01\x02\xFF", 4));
  // The frame is filled beforehand with each value in turn: with 0x00 alone, a pixel the load
  // never wrote would pass for black.
  for (const int junk : {0x00, 0xFF}) {
    LoggedStream input(png);
    PixelFrame8 frame;
    frame.bytes.fill(static_cast<std::uint8_t>(junk));
    ASSERT_TRUE(LoadPicture(input, frame, BestKernelPath()).Loaded());
    EXPECT_EQ(FramePixel(frame.bytes, 0, 0), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(FramePixel(frame.bytes, 0, 1), (Rgb{0x40, 0x50, 0x60}));
    EXPECT_EQ(FramePixel(frame.bytes, 0, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(FramePixel(frame.bytes, 0, 3), (Rgb{0, 0, 0}));
  }
}

TEST(PngPlacement, ASmallPictureLiesInTheTopLeftCornerOnBlack) {
  const std::vector<std::uint8_t> rgb = {10,  20,  30,  40,  50,  60,  70,  80,  90,
                                         100, 110, 120, 130, 140, 150, 160, 170, 180};
  // Three wide, two high, three channels: 18 bytes in rows from the top. FramePixel takes the row
  // first, so (1, 1) is the fifth pixel, 130 140 150.
  const std::string png = EncodePng(3, 2, 3, rgb);
  ASSERT_FALSE(png.empty());
  LoggedStream input(png);
  PixelFrame8 frame;
  // Neither black nor a colour of the picture, so the black expected around it must have been
  // written by the load.
  frame.bytes.fill(0x5A);
  ASSERT_TRUE(LoadPicture(input, frame, BestKernelPath()).Loaded());
  EXPECT_EQ(FramePixel(frame.bytes, 0, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(FramePixel(frame.bytes, 0, 2), (Rgb{70, 80, 90}));
  EXPECT_EQ(FramePixel(frame.bytes, 1, 1), (Rgb{130, 140, 150}));
  // Just right of the picture, just below it, and far from it.
  EXPECT_EQ(FramePixel(frame.bytes, 0, 3), (Rgb{0, 0, 0}));
  EXPECT_EQ(FramePixel(frame.bytes, 2, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(FramePixel(frame.bytes, 92, 104), (Rgb{0, 0, 0}));
}

// ---- what a listing learns without decoding

struct InfoCase {
  const char* name;
  const char* file;
  const char* description;
  // The first bytes; a JPEG is read once more to its end, through a buffer
  // of 4 KB, for the segments between its scans.
  std::size_t reads = 1;
};

class PictureInfoOf : public ::testing::TestWithParam<InfoCase> {};

TEST_P(PictureInfoOf, HeaderAloneGivesFormatSizeAndDepth) {
  LoggedStream input(ReadFixture(GetParam().file));
  const LoadOutcome outcome = InspectPicture(input);
  EXPECT_TRUE(outcome.Loaded());
  EXPECT_EQ(DescribePictureInfo(outcome.info), GetParam().description);
  // The count depends on the length of a JPEG fixture: the CMYK file takes two reads through the
  // buffer after the first, the others one. Saving a fixture anew or changing the buffer can
  // change it.
  EXPECT_EQ(input.reads.size(), GetParam().reads);
}

// The depth is that of a whole stored pixel: 4 channels of 16 bits make 64, four CMYK components
// of 8 bits make 32, and a palette picture counts its index, 1 bit.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureInfoOf,
    ::testing::Values(InfoCase{"Bmp1", "colours2-1.bmp", "BMP, 107 x 95, 1 bit"},
                      InfoCase{"Bmp4Os2", "colours16-4-os2.bmp", "BMP, 107 x 95, 4 bits"},
                      InfoCase{"Rle8", "colours200-rle8.bmp", "BMP, 107 x 95, 8 bits"},
                      InfoCase{"Bmp16", "levels-565.bmp", "BMP, 107 x 95, 16 bits"},
                      InfoCase{"Bmp32", "alpha-32-v5.bmp", "BMP, 107 x 95, 32 bits"},
                      InfoCase{"PngRgba16", "alpha-rgba16.png", "PNG, 107 x 95, 64 bits"},
                      InfoCase{"PngPalette1", "colours2-palette1.png", "PNG, 107 x 95, 1 bit"},
                      InfoCase{"JpegGrey", "photo-grey.jpg", "JPEG, 107 x 95, 8 bits", 2},
                      InfoCase{"JpegCmyk", "photo-cmyk.jpg", "JPEG, 107 x 95, 32 bits", 3},
                      // stored 95 x 107, shown upright
                      InfoCase{"JpegTurned", "photo-exif6.jpg", "JPEG, 107 x 95, 24 bits", 2},
                      InfoCase{"Gif", "colours-still.gif", "GIF, 107 x 95, 3 bits"}),
    [](const ::testing::TestParamInfo<InfoCase>& param) { return param.param.name; });

// The format is filled in even when the status is a refusal, but without size or depth, so the
// description is the bare name. Bytes that match no known kind give "unknown".
TEST(PictureInfoOf, ARefusedFileStillNamesWhatWasFound) {
  LoggedStream input(ReadFixture("other.tif"));
  const LoadOutcome outcome = InspectPicture(input);
  EXPECT_EQ(outcome.status, LoadStatus::OtherFormat);
  EXPECT_EQ(DescribePictureInfo(outcome.info), "TIFF");
  LoggedStream noPicture("hello");
  EXPECT_EQ(DescribePictureInfo(InspectPicture(noPicture).info), "unknown");
}

}  // namespace
}  // namespace pictorix
