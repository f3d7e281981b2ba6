// Every variant of BMP and PNG that the converter reads, as real tools
// write them (tools/make_picture_fixtures.sh), and ImageMagick's GIFs
// (tools/make_photo_fixtures.sh), against the same pixels in an
// uncompressed 24-bit BMP: the decoded frames, under every fit, and the
// members made from them must be the same, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "picture/bmp_fixtures.h"
#include "picture/converter.h"
#include "picture/input/picture_input.h"
#include "picture/recording_sink.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

struct VariantCase {
  const char* name;
  const char* file;       // in tests/picture/fixtures
  const char* reference;  // the same pixels, 24 bits uncompressed
  PictureFormat format;
  std::uint16_t bitsPerPixel;
  std::uint32_t width = 107;
  std::uint32_t height = 95;
};

std::string FixtureCopy(const testing::ScratchWorkingDir& here, const char* name) {
  return here.CopyOfSource(std::string("tests/picture/fixtures/") + name);
}

LoadOutcome Decode(const char* name, PixelFrame8& frame, PictureFit fit = PictureFit::None) {
  const testing::ScratchWorkingDir here;
  DosStream input(FixtureCopy(here, name), kOpenReadOnly);
  EXPECT_EQ(input.Status(), StatusOk) << name;
  return LoadPicture(input, frame, BestKernelPath(), fit);
}

std::vector<testing::RecordingSink::Member> Convert(const char* name) {
  const testing::ScratchWorkingDir here;
  DosStream input(FixtureCopy(here, name), kOpenReadOnly);
  PictureConverter converter;
  testing::RecordingSink sink;
  const PictureReport report =
      converter.ConvertPicture(input, 1015, name, sink, PictureForms::Both);
  EXPECT_FALSE(report.skipMessage) << *report.skipMessage;
  return sink.members;
}

class PictureVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(PictureVariant, DecodesToThePixelsOfThe24BitPicture) {
  const VariantCase& c = GetParam();
  PixelFrame8 expected;
  const LoadOutcome reference = Decode(c.reference, expected);
  ASSERT_TRUE(reference.Loaded()) << DescribeLoadOutcome(reference);
  ASSERT_EQ(reference.info.bitsPerPixel, 24);

  PixelFrame8 frame;
  frame.bytes.fill(0x5A);  // whatever the picture before left
  const LoadOutcome outcome = Decode(c.file, frame);
  ASSERT_TRUE(outcome.Loaded()) << DescribeLoadOutcome(outcome);
  EXPECT_EQ(outcome.info.format, c.format);
  EXPECT_EQ(outcome.info.width, c.width);
  EXPECT_EQ(outcome.info.height, c.height);
  EXPECT_EQ(outcome.info.bitsPerPixel, c.bitsPerPixel);
  for (std::size_t i = 0; i < kFrameBytes; i += 3) {
    const std::size_t row = i / kFrameRowBytes;
    const std::size_t column = i % kFrameRowBytes / 3;
    ASSERT_TRUE(frame.bytes[i] == expected.bytes[i] &&
                frame.bytes[i + 1] == expected.bytes[i + 1] &&
                frame.bytes[i + 2] == expected.bytes[i + 2])
        << "row " << row << " column " << column << ": " << int{frame.bytes[i]} << ","
        << int{frame.bytes[i + 1]} << "," << int{frame.bytes[i + 2]} << " instead of "
        << int{expected.bytes[i]} << "," << int{expected.bytes[i + 1]} << ","
        << int{expected.bytes[i + 2]};
  }
}

TEST_P(PictureVariant, ScalesToTheFrameOfThe24BitPictureUnderEveryFit) {
  // Read whole and scaled, each kind as the 24-bit picture: the reading of
  // the whole picture is the reading of the frame's part.
  const VariantCase& c = GetParam();
  for (const PictureFit fit : {PictureFit::Contain, PictureFit::Cover, PictureFit::Fill}) {
    SCOPED_TRACE(FitName(fit));
    PixelFrame8 expected;
    ASSERT_TRUE(Decode(c.reference, expected, fit).Loaded());
    PixelFrame8 frame;
    frame.bytes.fill(0x5A);
    ASSERT_TRUE(Decode(c.file, frame, fit).Loaded());
    EXPECT_TRUE(frame.bytes == expected.bytes);
  }
}

TEST_P(PictureVariant, GivesTheMembersOfThe24BitPicture) {
  const VariantCase& c = GetParam();
  const auto expected = Convert(c.reference);
  const auto members = Convert(c.file);
  ASSERT_EQ(members.size(), 2u);
  ASSERT_EQ(expected.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(members[k].id, expected[k].id);
    EXPECT_TRUE(members[k].bytes == expected[k].bytes) << "member " << members[k].id;
  }
}

constexpr auto kBmp = PictureFormat::Bmp;
constexpr auto kPng = PictureFormat::Png;
constexpr auto kGif = PictureFormat::Gif;

INSTANTIATE_TEST_SUITE_P(
    Table, PictureVariant,
    ::testing::Values(
        // BMP, netpbm's ppmtobmp: Windows and OS/2 headers
        VariantCase{"Bmp1", "colours2-1.bmp", "colours2-24.bmp", kBmp, 1},
        VariantCase{"Bmp1Os2", "colours2-1-os2.bmp", "colours2-24.bmp", kBmp, 1},
        VariantCase{"Bmp4", "colours16-4.bmp", "colours16-24.bmp", kBmp, 4},
        VariantCase{"Bmp4Os2", "colours16-4-os2.bmp", "colours16-24.bmp", kBmp, 4},
        VariantCase{"Bmp8", "colours200-8.bmp", "colours200-24.bmp", kBmp, 8},
        VariantCase{"Bmp8Os2", "colours200-8-os2.bmp", "colours200-24.bmp", kBmp, 8},
        VariantCase{"Bmp24Os2", "many-24-os2.bmp", "many-24.bmp", kBmp, 24},
        // BMP, ImageMagick: 4 bits with colours-used 16, RLE8, 16-bit bit
        // fields, 32 bits with an alpha mask (all opaque, and real alpha)
        VariantCase{"Bmp4ImageMagick", "colours16-im.bmp", "colours16-24.bmp", kBmp, 4},
        VariantCase{"Rle8", "colours200-rle8.bmp", "colours200-24.bmp", kBmp, 8},
        VariantCase{"Rle8FewColours", "colours16-rle8.bmp", "colours16-24.bmp", kBmp, 8},
        VariantCase{"Bmp16Rgb565", "levels-565.bmp", "levels-24.bmp", kBmp, 16},
        VariantCase{"Bmp16Rgb555", "levels-555.bmp", "levels-24.bmp", kBmp, 16},
        VariantCase{"Bmp32V5Opaque", "many-32-v5.bmp", "many-24.bmp", kBmp, 32},
        VariantCase{"Bmp32V5Alpha", "alpha-32-v5.bmp", "alpha-on-black-24.bmp", kBmp, 32},
        // BMP, Pillow: 32 bits without masks, the fourth byte unused
        VariantCase{"Bmp32Rgb", "many-32-pillow.bmp", "many-24.bmp", kBmp, 32},
        // 8 bits whose table holds only the colours used, in files that end
        // before 256 entries would: Pillow's 4 colours, GIMP's 20 in RLE8
        VariantCase{"Bmp8FourColourTable", "colours4-8-pillow.bmp", "colours4-24.bmp", kBmp, 8, 40,
                    20},
        VariantCase{"Rle8TwentyColourTable", "stripes20-rle8-gimp.bmp", "stripes20-24.bmp", kBmp, 8,
                    105, 93},
        // PNG: every colour type, 1 to 16 bits, interlaced, tRNS
        VariantCase{"PngRgb8", "many-rgb8.png", "many-24.bmp", kPng, 24},
        VariantCase{"PngRgb8Interlaced", "many-rgb8-interlaced.png", "many-24.bmp", kPng, 24},
        VariantCase{"PngRgb16", "many-rgb16.png", "many-24.bmp", kPng, 48},
        VariantCase{"PngRgb16Interlaced", "many-rgb16-interlaced.png", "many-24.bmp", kPng, 48},
        VariantCase{"PngRgbTrns", "binary-rgb8-trns.png", "binary-on-black-24.bmp", kPng, 24},
        VariantCase{"PngPalette1", "colours2-palette1.png", "colours2-24.bmp", kPng, 1},
        VariantCase{"PngPalette8", "colours200-palette8.png", "colours200-24.bmp", kPng, 8},
        VariantCase{"PngPalette8FewColours", "colours16-palette.png", "colours16-24.bmp", kPng, 8},
        VariantCase{"PngPalette4Trns", "binary-palette4-trns.png", "binary-on-black-24.bmp", kPng,
                    4},
        VariantCase{"PngPalette8Trns", "binary-palette-trns.png", "binary-on-black-24.bmp", kPng,
                    8},
        VariantCase{"PngGrey1", "grey2-grey1.png", "grey2-24.bmp", kPng, 1},
        VariantCase{"PngGrey2", "grey4-grey2.png", "grey4-24.bmp", kPng, 2},
        VariantCase{"PngGrey4", "grey16-grey4.png", "grey16-24.bmp", kPng, 4},
        VariantCase{"PngGrey8", "grey256-grey8.png", "grey256-24.bmp", kPng, 8},
        VariantCase{"PngGrey16", "grey256-grey16.png", "grey256-24.bmp", kPng, 16},
        VariantCase{"PngGreyAlpha8", "greyalpha-grey8-alpha.png", "greyalpha-on-black-24.bmp", kPng,
                    16},
        VariantCase{"PngRgba8", "alpha-rgba8.png", "alpha-on-black-24.bmp", kPng, 32},
        VariantCase{"PngRgba16", "alpha-rgba16.png", "alpha-on-black-24.bmp", kPng, 64},
        // GIF, ImageMagick, against its own decoding on black: the first
        // frame; a transparent colour with magenta in its slot
        VariantCase{"GifStill", "colours-still.gif", "colours-still-im.bmp", kGif, 3},
        VariantCase{"GifAnimated", "colours-animated.gif", "colours-animated-im.bmp", kGif, 3},
        VariantCase{"GifTransparent", "colours-transparent.gif", "colours-transparent-im.bmp", kGif,
                    3}),
    [](const ::testing::TestParamInfo<VariantCase>& param) { return param.param.name; });

}  // namespace
}  // namespace pictorix
