// The four fits: where each puts a picture of any size in the frame, that
// a direction which keeps its size is never resampled (so a 105 x 93
// picture gives the frame of none under every fit), that the scaling
// renders ImageMagick's linear-light scaling of the same picture nearly as
// well as that scaling's own conversion, and that the bytes are the same
// on every run and host.
#include "picture/fit/picture_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/converter.h"
#include "picture/fit/fit_into_frame.h"
#include "picture/input/picture_input.h"
#include "picture/recording_sink.h"
#include "picture/rendering_error.h"
#include "support/memory_stream.h"

namespace pictorix {
namespace {

using testing::FixtureFrame;

constexpr PictureFit kNone = PictureFit::None;
constexpr PictureFit kContain = PictureFit::Contain;
constexpr PictureFit kCover = PictureFit::Cover;
constexpr PictureFit kFill = PictureFit::Fill;
constexpr PictureFit kEveryFit[] = {kNone, kContain, kCover, kFill};

struct GeometryCase {
  PictureFit fit;
  std::uint32_t width, height;
  std::int64_t scaledWidth, scaledHeight, left, top;
  const char* listed;
};

TEST(FitInFrame, SizeAndPlaceOfEveryFit) {
  const GeometryCase cases[] = {
      // none: today's framing, the centre of a larger picture (the odd
      // column to the right), a smaller one top-left
      {kNone, 200, 150, 200, 150, -47, -28, " cropped"},
      {kNone, 106, 93, 106, 93, 0, 0, " cropped"},
      {kNone, 50, 40, 50, 40, 0, 0, " placed top-left"},
      {kNone, 105, 93, 105, 93, 0, 0, ""},
      // contain: the whole picture inside, centred, the offset rounded down
      {kContain, 420, 300, 105, 75, 0, 9, " scaled 420x300 to 105x75, centred"},
      {kContain, 70, 50, 105, 75, 0, 9, " scaled 70x50 to 105x75, centred"},
      {kContain, 400, 300, 105, 79, 0, 7, " scaled 400x300 to 105x79, centred"},  // 78.75
      {kContain, 300, 420, 66, 93, 19, 0, " scaled 300x420 to 66x93, centred"},   // 66.4, 19.5
      {kContain, 105, 50, 105, 50, 0, 21, " centred"},                            // fits as it is
      {kContain, 16384, 1, 105, 1, 0, 46, " scaled 16384x1 to 105x1, centred"},   // never 0
      {kContain, 210, 186, 105, 93, 0, 0, " scaled 210x186 to 105x93"},
      // cover: the frame covered, the centre shown
      {kCover, 420, 300, 130, 93, -12, 0, " scaled 420x300 to 130x93, cropped"},
      {kCover, 70, 50, 130, 93, -12, 0, " scaled 70x50 to 130x93, cropped"},
      {kCover, 105, 300, 105, 300, 0, -103, " cropped"},  // as none: no scaling
      {kCover, 1, 16384, 105, 1720320, 0, -860113, " scaled 1x16384 to 105x1720320, cropped"},
      // fill: stretched
      {kFill, 420, 300, 105, 93, 0, 0, " stretched 420x300 to 105x93"},
      {kFill, 105, 300, 105, 93, 0, 0, " stretched 105x300 to 105x93"},
      {kFill, 105, 93, 105, 93, 0, 0, ""},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(std::string(FitName(c.fit)) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const FitGeometry g = FitInFrame(c.fit, c.width, c.height);
    EXPECT_EQ(g.width, c.scaledWidth);
    EXPECT_EQ(g.height, c.scaledHeight);
    EXPECT_EQ(g.left, c.left);
    EXPECT_EQ(g.top, c.top);
    EXPECT_EQ(DescribeFit(c.fit, c.width, c.height), c.listed);
  }
}

TEST(FitOfName, TheFourNamesInAnyCaseAndNothingElse) {
  EXPECT_EQ(FitOfName("none"), kNone);
  EXPECT_EQ(FitOfName("CONTAIN"), kContain);
  EXPECT_EQ(FitOfName("Cover"), kCover);
  EXPECT_EQ(FitOfName("fill"), kFill);
  EXPECT_FALSE(FitOfName("wrong"));
  EXPECT_FALSE(FitOfName(""));
  EXPECT_FALSE(FitOfName("fil"));
}

PixelFrame8 Fitted(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                   std::uint32_t height, int channels, PictureFit fit) {
  PixelFrame8 frame;
  frame.bytes.fill(0xEE);  // nothing of it may stay
  FitIntoFrame({pixels.data(), width, height, channels}, fit, frame);
  return frame;
}

std::vector<std::uint8_t> Noise(std::size_t bytes, std::uint32_t seed) {
  std::vector<std::uint8_t> pixels(bytes);
  for (auto& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<std::uint8_t>(seed >> 24);
  }
  return pixels;
}

TEST(FitIntoFrame, APictureOfTheFramesSizeIsTheSameUnderEveryFit) {
  for (const int channels : {1, 2, 3, 4}) {
    const auto pixels = Noise(std::size_t{105} * 93 * static_cast<std::size_t>(channels), 7);
    const PixelFrame8 none = Fitted(pixels, 105, 93, channels, kNone);
    for (const PictureFit fit : kEveryFit) {
      EXPECT_EQ(Fitted(pixels, 105, 93, channels, fit).bytes, none.bytes)
          << FitName(fit) << " " << channels;
    }
  }
  // And through the whole reading, from a file.
  for (const PictureFit fit : {kContain, kCover, kFill}) {
    EXPECT_EQ(FixtureFrame("fine-rose.bmp", fit).bytes, FixtureFrame("fine-rose.bmp").bytes)
        << FitName(fit);
  }
}

TEST(FitIntoFrame, ADirectionThatKeepsItsSizeIsNotResampled) {
  // Columns of black and white, each the same all the way down: stretched
  // from 300 rows to 93, every column must stay exactly its own colour (a
  // resampled row would mix neighbouring columns into grey).
  std::vector<std::uint8_t> stripes(std::size_t{105} * 300 * 3);
  for (std::size_t y = 0; y < 300; ++y) {
    for (std::size_t x = 0; x < 105; ++x) {
      for (std::size_t c = 0; c < 3; ++c) stripes[(y * 105 + x) * 3 + c] = x % 2 ? 255 : 0;
    }
  }
  const PixelFrame8 frame = Fitted(stripes, 105, 300, 3, kFill);
  for (std::size_t y = 0; y < 93; ++y) {
    for (std::size_t x = 0; x < 105; ++x) {
      ASSERT_EQ(frame.bytes[(y * 105 + x) * 3], x % 2 ? 255 : 0) << x << "," << y;
    }
  }
  // Covered, a picture as wide as the frame keeps its size: the frame of
  // none, the centre rows.
  const auto tall = Noise(std::size_t{105} * 300 * 3, 11);
  EXPECT_EQ(Fitted(tall, 105, 300, 3, kCover).bytes, Fitted(tall, 105, 300, 3, kNone).bytes);
}

TEST(FitIntoFrame, AlphaIsPutOnBlackBeforeTheScaling) {
  // White at alpha 0 is black: an enlarged picture of white at alpha 0 and
  // grey at alpha 255 shows no trace of the white.
  std::vector<std::uint8_t> picture;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 14; ++x) {
      const bool hidden = x < 7;
      picture.insert(picture.end(), {static_cast<std::uint8_t>(hidden ? 255 : 90),
                                     static_cast<std::uint8_t>(hidden ? 0 : 255)});
    }
  }
  const PixelFrame8 frame = Fitted(picture, 14, 10, 2, kFill);
  for (std::size_t x = 0; x < 105; ++x) {
    const std::uint8_t v = frame.bytes[(40 * 105 + x) * 3];
    // At most the grey and the filter's small overshoot at its edge.
    EXPECT_LE(v, 100) << x;
  }
  EXPECT_EQ(frame.bytes[(40 * 105 + 10) * 3], 0);
  EXPECT_EQ(frame.bytes[(40 * 105 + 100) * 3], 90);
}

TEST(FitIntoFrame, ABmpTooLargeToHoldWholeIsRefusedOnlyWhereItIsScaled) {
  // 20000 x 2, 24 bits: the frame's part is read as ever; scaled, the
  // picture would be held whole, beyond the limits of such pictures.
  std::string bmp = "BM";
  const auto put32 = [&bmp](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bmp += static_cast<char>(v >> (8 * k));
  };
  put32(0);
  put32(0);
  put32(54);
  put32(40);
  put32(20000);
  put32(2);
  bmp += std::string("\x01\x00\x18\x00", 4);
  bmp.resize(54, '\0');  // no compression
  bmp.resize(54 + 2 * 60000, '\x40');
  for (const PictureFit fit : kEveryFit) {
    testing::MemoryStream input(bmp);
    PixelFrame8 frame;
    const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath(), fit);
    if (fit == kNone) {
      EXPECT_TRUE(outcome.Loaded());
    } else {
      EXPECT_EQ(SkipMessage("big.bmp", outcome),
                "  . `big.bmp' is a BMP file too large to read (20000 x 2 pixels; at most 16384 a "
                "side and 16777216 in all) -- skipped");
    }
  }
}

// ---- against ImageMagick

struct SceneCase {
  const char* size;
  PictureFit fit;
};

class SceneFit : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneFit, RendersImageMagicksScalingNearlyAsWellAsItsOwnConversion) {
  // ImageMagick's -colorspace RGB -resize ... -colorspace sRGB -background
  // black -gravity center -extent 105x93 (tools/make_photo_fixtures.sh).
  const std::string scene = std::string("scene-") + GetParam().size;
  const std::string fit(FitName(GetParam().fit));
  testing::ExpectRendersNearlyAsWell(FixtureFrame(scene + ".png", GetParam().fit),
                                     FixtureFrame(scene + "-" + fit + ".bmp"), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SceneFit,
                         ::testing::Values(SceneCase{"420x300", kContain},
                                           SceneCase{"420x300", kCover},
                                           SceneCase{"420x300", kFill},
                                           SceneCase{"70x50", kContain}, SceneCase{"70x50", kCover},
                                           SceneCase{"70x50", kFill}),
                         [](const ::testing::TestParamInfo<SceneCase>& param) {
                           return std::string("Scene") +
                                  (param.param.size[0] == '4' ? "420" : "70") +
                                  std::string(FitName(param.param.fit));
                         });

// ---- the same bytes everywhere

std::uint64_t Fingerprint(const std::vector<testing::RecordingSink::Member>& members) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const auto& member : members) {
    for (const std::uint8_t byte : member.bytes) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

std::uint64_t ConvertedFingerprint(const std::string& fixture, PictureFit fit) {
  testing::MemoryStream input(testing::PictureFixture(fixture));
  PictureConverter converter(ConversionQuality::Classic, fit);
  testing::RecordingSink sink;
  const PictureReport report =
      converter.ConvertPicture(input, 7, fixture, sink, PictureForms::Both);
  EXPECT_FALSE(report.skipMessage) << *report.skipMessage;
  return Fingerprint(sink.members);
}

TEST(FitConversion, SameBytesOnEveryRunAndHost) {
  // The fingerprints hold on Linux and Windows and with every compiler: a
  // change in them is a change of the scaling or the decoders, or of
  // arithmetic that must not differ between hosts. The classic conversion
  // only, so that they follow the scaling and not the fine method, which
  // has fingerprints of its own.
  struct Case {
    const char* fixture;
    PictureFit fit;
    std::uint64_t fingerprint;
  };
  const Case cases[] = {
      {"scene-420x300.png", kContain, 0x887f3224205b76d7ull},
      {"scene-420x300.png", kCover, 0x342bb9099251c40ull},
      {"scene-420x300.png", kFill, 0x15298dd5353668caull},
      {"scene-70x50.png", kContain, 0x17535c8ff7f2004aull},
      {"scene-70x50.png", kCover, 0x56b90c8afed7e110ull},
      {"photo-baseline.jpg", kFill, 0x7666d59f387f96ffull},
      {"photo-exif6.jpg", kNone, 0x1f794c5a018003faull},
      {"photo-cmyk.jpg", kContain, 0x80046269b2cd77b6ull},
      {"colours-transparent.gif", kCover, 0xbd0bc625c96ace9dull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + std::string(FitName(c.fit)));
    const std::uint64_t first = ConvertedFingerprint(c.fixture, c.fit);
    EXPECT_EQ(first, ConvertedFingerprint(c.fixture, c.fit));
    EXPECT_EQ(first, c.fingerprint) << std::hex << "0x" << first;
  }
}

}  // namespace
}  // namespace pictorix
