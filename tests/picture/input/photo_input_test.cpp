// JPEG files as cameras, phones and editors write them: each reads like
// ImageMagick's own decoding of the same file saved as a 24-bit BMP, where
// decoders differ a little, so that its conversion renders that decoding
// nearly as well as the conversion of the decoding itself (GIFs, which
// decode exactly alike, are among the variants of picture_variants_test).
// Each kind of JPEG and GIF the program does not read is refused by name.
#include <gtest/gtest.h>

#include <string>

#include "picture/input/gif_input.h"
#include "picture/input/jpeg/jpeg_header.h"
#include "picture/input/jpeg/jpeg_input.h"
#include "picture/input/picture_input.h"
#include "picture/input/stb_codecs.h"
#include "picture/rendering_error.h"
#include "support/memory_stream.h"

namespace pictorix {
namespace {

using testing::ExpectRendersNearlyAsWell;
using testing::FixtureFrame;
using testing::PictureFixture;

class JpegReading : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegReading, RendersImageMagicksDecodingNearlyAsWellAsItsOwnConversion) {
  const std::string kind = GetParam();
  ExpectRendersNearlyAsWell(FixtureFrame("photo-" + kind + ".jpg"),
                            FixtureFrame("photo-" + kind + "-im.bmp"), 1.5);
}

// exif6 is Pillow's, stored turned and marked to be shown a quarter turned
// to the right; cmyk carries Adobe's marker.
INSTANTIATE_TEST_SUITE_P(Fixtures, JpegReading,
                         ::testing::Values("baseline", "progressive", "grey", "422", "444", "exif6",
                                           "cmyk"));

TEST(JpegReading, TheTurnIsTheOneTheCameraRecorded) {
  // Without the EXIF turn the picture would lie on its side: far from
  // ImageMagick's upright decoding.
  const PixelFrame8 upright = FixtureFrame("photo-exif6-im.bmp");
  const testing::FormErrors turned =
      testing::RenderingError(FixtureFrame("photo-exif6.jpg"), upright);
  const testing::FormErrors own = testing::RenderingError(upright, upright);
  EXPECT_LT(turned.colours256, 1.5 * own.colours256);
  std::string sideways = PictureFixture("photo-exif6.jpg");
  // Pillow writes high byte first: tag 0x0112, type 3, one value, 6.
  const std::size_t tag =
      sideways.find(std::string("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06", 10));
  ASSERT_NE(tag, std::string::npos);
  sideways[tag + 9] = 1;  // upright as stored
  testing::MemoryStream input(sideways);
  PixelFrame8 frame;
  ASSERT_TRUE(LoadPicture(input, frame, BestKernelPath()).Loaded());
  EXPECT_GT(testing::RenderingError(frame, upright).colours256, 3 * own.colours256);
}

TEST(DecodeMemory, TheClaimCoversWhatTheDecoderHolds) {
  // The claim on the shared decode budget against the decoder's own
  // largest holding, for every kind of JPEG and GIF among the fixtures.
  for (const char* name : {"photo-baseline.jpg", "photo-progressive.jpg", "photo-grey.jpg",
                           "photo-422.jpg", "photo-444.jpg", "photo-exif6.jpg", "photo-cmyk.jpg"}) {
    SCOPED_TRACE(name);
    testing::MemoryStream input(PictureFixture(name));
    const JpegHeader header = ReadJpegHeader(input);
    const DecodedImage decoded = DecodeJpeg(input);
    ASSERT_TRUE(decoded.pixels);
    EXPECT_LE(decoded.peakBytes, JpegDecodeMemory(header));
  }
  for (const char* name :
       {"colours-still.gif", "colours-animated.gif", "colours-transparent.gif"}) {
    SCOPED_TRACE(name);
    testing::MemoryStream input(PictureFixture(name));
    const DecodedImage decoded = DecodeGif(input);
    ASSERT_TRUE(decoded.pixels);
    EXPECT_LE(decoded.peakBytes, GifDecodeMemory(decoded.width, decoded.height));
  }
}

// ---- refusals

std::string Segment(std::uint8_t marker, const std::string& data) {
  const std::size_t length = data.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         data;
}

// A frame header: precision, height, width and the components, each
// sampled 1 x 1 with table 0.
std::string FrameData(int precision, int height, int width, int components) {
  std::string data{static_cast<char>(precision),     static_cast<char>(height >> 8),
                   static_cast<char>(height & 0xFF), static_cast<char>(width >> 8),
                   static_cast<char>(width & 0xFF),  static_cast<char>(components)};
  for (int c = 0; c < components; ++c) data += std::string{static_cast<char>(c + 1), 0x11, 0};
  return data;
}

// The start of a file, the segments, and a scan header that nothing
// follows: enough for the header check, which is all these cases reach.
std::string JpegOf(const std::string& segments) {
  return std::string("\xFF\xD8", 2) + segments +
         Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
}

struct Refusal {
  const char* name;
  std::string file;
  const char* message;
};

class PhotoRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PhotoRefusal, NamesWhatWasFound) {
  const Refusal& c = GetParam();
  testing::MemoryStream input(c.file);
  PixelFrame8 frame;
  const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath());
  EXPECT_FALSE(outcome.Loaded());
  EXPECT_EQ(SkipMessage("pic.jpg", outcome), c.message);
}

const std::string kGifHeader = std::string("GIF89a\x6B\x00\x5F\x00\x80\x00\x00", 13);

INSTANTIATE_TEST_SUITE_P(
    Table, PhotoRefusal,
    ::testing::Values(
        Refusal{"Arithmetic", PictureFixture("photo-arithmetic.jpg"),
                "  . `pic.jpg' is a JPEG file of a kind not read (arithmetic coding); save it as "
                "PNG or as a baseline JPEG -- skipped"},
        Refusal{"ArithmeticConditions",
                JpegOf(Segment(0xC0, FrameData(8, 8, 8, 1)) + Segment(0xCC, std::string(2, '\0'))),
                "  . `pic.jpg' is a JPEG file of a kind not read (arithmetic coding); save it as "
                "PNG or as a baseline JPEG -- skipped"},
        Refusal{"Lossless", JpegOf(Segment(0xC3, FrameData(16, 8, 8, 1))),
                "  . `pic.jpg' is a JPEG file of a kind not read (lossless); save it as PNG or as "
                "a baseline JPEG -- skipped"},
        Refusal{"Hierarchical", JpegOf(Segment(0xC5, FrameData(8, 8, 8, 3))),
                "  . `pic.jpg' is a JPEG file of a kind not read (hierarchical); save it as PNG "
                "or as a baseline JPEG -- skipped"},
        Refusal{"TwelveBit", JpegOf(Segment(0xC1, FrameData(12, 8, 8, 3))),
                "  . `pic.jpg' is a JPEG file of a kind not read (12-bit samples); save it as PNG "
                "or as a baseline JPEG -- skipped"},
        Refusal{"CmykWithoutAdobe", JpegOf(Segment(0xC0, FrameData(8, 8, 8, 4))),
                "  . `pic.jpg' is a JPEG file of a kind not read (4 colour components not marked "
                "as CMYK or YCCK); save it as PNG or as a baseline JPEG -- skipped"},
        Refusal{"HeightAfterTheScan", JpegOf(Segment(0xC0, FrameData(8, 0, 8, 3))),
                "  . `pic.jpg' is a JPEG file of a kind not read (height given after the first "
                "scan); save it as PNG or as a baseline JPEG -- skipped"},
        Refusal{"TwoComponents", JpegOf(Segment(0xC0, FrameData(8, 8, 8, 2))),
                "  . `pic.jpg' is a damaged JPEG file (2 colour components) -- skipped"},
        Refusal{"NoFrame", JpegOf(Segment(0xE0, "JFIF")),
                "  . `pic.jpg' is a damaged JPEG file (no frame header before its first scan) -- "
                "skipped"},
        Refusal{"TooLarge", JpegOf(Segment(0xC0, FrameData(8, 10, 20000, 3))),
                "  . `pic.jpg' is a JPEG file too large to read (20000 x 10 pixels; at most 16384 "
                "a side and 16777216 in all) -- skipped"},
        Refusal{"ScanCut", PictureFixture("photo-baseline.jpg").substr(0, 700),
                "  . `pic.jpg' is a damaged JPEG file (expected marker) -- skipped"},
        Refusal{"GifVersion", std::string("GIF88a\x01\x00\x01\x00\x00\x00\x00", 13),
                "  . `pic.jpg' is a damaged GIF file (no version 87a or 89a) -- skipped"},
        Refusal{"GifHeaderCut", "GIF89a\x01",
                "  . `pic.jpg' is a damaged GIF file (the file ends inside its header) -- skipped"},
        Refusal{"GifNoPixels", std::string("GIF89a\x00\x00\x05\x00\x00\x00\x00", 13),
                "  . `pic.jpg' is a damaged GIF file (width 0, height 5) -- skipped"},
        Refusal{"GifTooLarge", std::string("GIF89a\x20\x4E\x0A\x00\x00\x00\x00", 13),
                "  . `pic.jpg' is a GIF file too large to read (20000 x 10 pixels; at most 16384 "
                "a side and 16777216 in all) -- skipped"},
        Refusal{"GifCut", PictureFixture("colours-still.gif").substr(0, 40),
                "  . `pic.jpg' is a damaged GIF file (unknown code) -- skipped"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return param.param.name; });

}  // namespace
}  // namespace pictorix
