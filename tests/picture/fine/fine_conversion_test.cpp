// The fine conversion: members as the game reads them, with only the
// indices a form may store; the same bytes on every run and host; closer
// to the source than the classic conversion on pictures players convert.
#include "picture/fine/fine_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture/classic/classic_dither.h"
#include "picture/converter.h"
#include "picture/fine/fine_dither.h"
#include "picture/fine/fine_entries.h"
#include "picture/fine/fine_lanes.h"
#include "picture/fine/fine_palette.h"
#include "picture/input/picture_input.h"
#include "picture/member/picture_framing.h"
#include "picture/recording_sink.h"
#include "picture/rendering_error.h"
#include "stream/dos_stream.h"
#include "support/bmp_builder.h"
#include "support/memory_stream.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::RecordingSink;

// 105 x 93 pictures by ImageMagick (tools/make_fine_fixtures.sh).
constexpr const char* kFixtures[] = {"fine-rose.bmp", "fine-plasma.bmp", "fine-navy-gold.bmp",
                                     "fine-engine.bmp"};

PixelFrame8 LoadFixture(const std::string& name) {
  const testing::ScratchWorkingDir here;
  DosStream input(here.CopyOfSource("tests/picture/fixtures/" + name), kOpenReadOnly);
  PixelFrame8 frame;
  const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath());
  EXPECT_TRUE(outcome.Loaded()) << name << ": " << DescribeLoadOutcome(outcome);
  return frame;
}

PixelFrame8 FlatFrame(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  PixelFrame8 frame;
  for (std::size_t i = 0; i < kFrameBytes; i += 3) {
    frame.bytes[i] = red;
    frame.bytes[i + 1] = green;
    frame.bytes[i + 2] = blue;
  }
  return frame;
}

// Every channel drawn anew: the hardest picture for the palettes.
PixelFrame8 NoiseFrame() {
  PixelFrame8 frame;
  std::uint32_t state = 12345;
  for (auto& channel : frame.bytes) {
    state = state * 1664525u + 1013904223u;
    channel = static_cast<std::uint8_t>(state >> 24);
  }
  return frame;
}

// Blocks of fixed palette colours as the game shows them in 8 bits: the
// classic conversion matches them exactly (their channels are even or 63,
// so each is also the colour that stands for its histogram cell).
PixelFrame8 FixedColourBlocks() {
  const Palette256& fixed = FixedPalette();
  constexpr int kEntries[] = {2, 4, 9, 15, 5, 6, 8, 70, 72, 98};
  PixelFrame8 frame;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const Rgb& c = fixed[static_cast<std::size_t>(kEntries[(x / 11) % 10])];
      std::uint8_t* p = &frame.bytes[static_cast<std::size_t>((y * kFrameWidth + x) * 3)];
      p[0] = EightBitLevel(c.red);
      p[1] = EightBitLevel(c.green);
      p[2] = EightBitLevel(c.blue);
    }
  }
  return frame;
}

// A ramp from `from` to `to` along the diagonal: one of the pictures of few
// colours whose free colours bracket its colours.
PixelFrame8 RampFrame(const Rgb& from, const Rgb& to) {
  PixelFrame8 frame;
  constexpr int kSpan = kFrameWidth + kFrameHeight - 2;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      std::uint8_t* p = &frame.bytes[static_cast<std::size_t>((y * kFrameWidth + x) * 3)];
      const auto along = [&](int a, int b) {
        return static_cast<std::uint8_t>((a * (kSpan - x - y) + b * (x + y) + kSpan / 2) / kSpan);
      };
      p[0] = along(from.red, to.red);
      p[1] = along(from.green, to.green);
      p[2] = along(from.blue, to.blue);
    }
  }
  return frame;
}

std::vector<RecordingSink::Member> ConvertFine(const PixelFrame8& frame) {
  testing::MemoryStream input(testing::BmpOfFrame(frame));
  PictureConverter converter(ConversionQuality::Fine);
  RecordingSink sink;
  const PictureReport report =
      converter.ConvertPicture(input, 7, "fine-input.bmp", sink, PictureForms::Both);
  EXPECT_FALSE(report.skipMessage);
  EXPECT_EQ(report.stageLetters, "cadwvw");  // as in the classic conversion
  return sink.members;
}

std::uint64_t Fingerprint(const std::vector<RecordingSink::Member>& members) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const auto& member : members) {
    for (const std::uint8_t byte : member.bytes) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

struct Picture {
  const char* name;
  PixelFrame8 frame;
};

std::vector<Picture> PicturesToCheck() {
  std::vector<Picture> pictures;
  for (const char* name : kFixtures) pictures.push_back({name, LoadFixture(name)});
  pictures.push_back({"black", FlatFrame(0, 0, 0)});
  pictures.push_back({"white", FlatFrame(255, 255, 255)});
  pictures.push_back({"flat brown", FlatFrame(160, 80, 40)});
  pictures.push_back({"noise", NoiseFrame()});
  pictures.push_back({"fixed colours", FixedColourBlocks()});
  return pictures;
}

bool Stores256(int index) { return index <= 9 || index == 15 || index >= 48; }

TEST(FineConversion, MembersAreWellFramedAndStoreOnlyTheIndicesOfTheirForm) {
  for (const Picture& picture : PicturesToCheck()) {
    SCOPED_TRACE(picture.name);
    const auto members = ConvertFine(picture.frame);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].id, 20007);
    EXPECT_EQ(members[1].id, 7);
    const UnpackedPicture colours256 = UnpackPictureMember(members[0].bytes);
    const UnpackedPicture colours16 = UnpackPictureMember(members[1].bytes);
    EXPECT_EQ(colours256.kind, PictureKind::Colours256);
    EXPECT_EQ(colours16.kind, PictureKind::Colours16);
    EXPECT_TRUE(colours256.problems.empty()) << colours256.problems.front();
    EXPECT_TRUE(colours16.problems.empty()) << colours16.problems.front();
    ASSERT_EQ(colours256.picture.size(), kPicture256Size);
    ASSERT_EQ(colours16.picture.size(), kPicture16Size);

    // Palette values are 6-bit.
    for (std::size_t i = 0; i < kPaletteExtension256Bytes; ++i) {
      ASSERT_LE(colours256.picture[kPictureHeaderSize + i], 63) << "byte " << i;
    }
    for (std::size_t i = 0; i < kPaletteExtension16Bytes; ++i) {
      ASSERT_LE(colours16.picture[kPictureHeaderSize + i], 63) << "byte " << i;
    }
    // 10..14 belong to the 16-colour picture, 16..47 repeat the base colours.
    const std::size_t pixels256 = kPictureHeaderSize + kPaletteExtension256Bytes;
    for (std::size_t i = 0; i < kPixels256Bytes; ++i) {
      ASSERT_TRUE(Stores256(colours256.picture[pixels256 + i])) << "pixel " << i;
    }
    // Column 104 is the low half of each row's last byte; the high half is 0.
    const std::size_t pixels16 = kPictureHeaderSize + kPaletteExtension16Bytes;
    for (int y = 0; y < kFrameHeight; ++y) {
      const std::size_t last = pixels16 + static_cast<std::size_t>(y) * kPixels16RowBytes + 52;
      ASSERT_EQ(colours16.picture[last] >> 4, 0) << "row " << y;
    }
  }
}

TEST(FineConversion, OneEntryPerFixedOrChosenColourAndNoneUnused) {
  // A picture of one colour that no fixed entry shows gets it as a free
  // colour in both forms, and every pixel takes it.
  const PixelFrame8 frame = FlatFrame(EightBitLevel(40), EightBitLevel(20), EightBitLevel(10));
  const PictureMeasure measure(frame);
  Palette256 palette = FixedPalette();
  Pixels256 pixels256{};
  Pixels16 pixels16{};
  FineConvert256(frame, measure, palette, pixels256);
  FineConvert16(frame, measure, palette, pixels16);
  const Rgb brown{40, 20, 10};
  EXPECT_EQ(palette[192], brown);
  EXPECT_EQ(palette[10], brown);
  EXPECT_EQ(palette[193], Rgb{});  // unused entries stay black
  EXPECT_EQ(palette[11], Rgb{});
  for (const std::uint8_t index : pixels256) ASSERT_EQ(index, 192);
  for (const std::uint8_t byte : pixels16) ASSERT_TRUE(byte == 0xAA || byte == 0x0A);
}

TEST(FineConversion, SameBytesOnEveryRunAndHost) {
  // The fingerprints hold on Linux and Windows and with every compiler: a
  // change in them is a change of the method, or of arithmetic that must
  // not differ between hosts.
  struct Case {
    const char* name;
    std::uint64_t fingerprint;
  };
  const Case cases[] = {
      {"fine-rose.bmp", 0x9dbb83d83df3dd49ull},
      {"fine-plasma.bmp", 0xb5c9b1d20044d94dull},
      {"fine-navy-gold.bmp", 0x9d092f17628758e5ull},
      {"fine-engine.bmp", 0x5f5ea83456d55975ull},
  };
  for (const Case& c : cases) {
    const PixelFrame8 frame = LoadFixture(c.name);
    const std::uint64_t first = Fingerprint(ConvertFine(frame));
    EXPECT_EQ(first, Fingerprint(ConvertFine(frame))) << c.name;
    EXPECT_EQ(first, c.fingerprint) << c.name << std::hex << ": 0x" << first;
  }
}

TEST(FineConversion, AConverterCarriesNothingFromOnePictureToTheNext) {
  // A converter keeps the fine method's planes and tables between
  // pictures; each picture still gets the bytes a fresh converter gives it,
  // whatever came before (here every picture after every other kind).
  const std::vector<Picture> pictures = PicturesToCheck();
  std::vector<std::uint64_t> fresh;
  for (const Picture& p : pictures) fresh.push_back(Fingerprint(ConvertFine(p.frame)));
  PictureConverter converter(ConversionQuality::Fine);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < pictures.size(); ++k) {
      const std::size_t at = round == 0 ? k : pictures.size() - 1 - k;
      testing::MemoryStream input(testing::BmpOfFrame(pictures[at].frame));
      RecordingSink sink;
      converter.ConvertPicture(input, 7, "fine-input.bmp", sink, PictureForms::Both);
      EXPECT_EQ(Fingerprint(sink.members), fresh[at]) << pictures[at].name << " round " << round;
    }
  }
}

// The classic conversion's two pictures, as the rendering tests make them.
using Classic = testing::ClassicPictures;
using testing::ConvertClassic;

TEST(FineConversion, CloserToTheSourceThanTheClassicConversion) {
  // The fine method on its own, without falling back to the classic
  // result: at most this share of the classic error (the figures
  // measured, with a little room).
  struct Case {
    const char* name;
    double most256;
    double most16;
  };
  const Case cases[] = {
      {"fine-rose.bmp", 0.40, 0.65},
      {"fine-plasma.bmp", 0.38, 0.80},
      {"fine-navy-gold.bmp", 0.22, 0.40},
      {"fine-engine.bmp", 0.18, 0.20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelFrame8 frame = LoadFixture(c.name);
    const PictureMeasure measure(frame);
    const Classic classic = ConvertClassic(frame);
    Palette256 palette = FixedPalette();
    Pixels256 pixels256{};
    Pixels16 pixels16{};
    FineConvert256(frame, measure, palette, pixels256);
    FineConvert16(frame, measure, palette, pixels16);
    const double ratio256 = measure.ErrorOf(palette, pixels256) /
                            measure.ErrorOf(classic.colours.palette, classic.pixels256);
    const double ratio16 = measure.ErrorOf(palette, pixels16) /
                           measure.ErrorOf(classic.colours.palette, classic.pixels16);
    EXPECT_LT(ratio256, c.most256);
    EXPECT_LT(ratio16, c.most16);
  }
}

TEST(FineConversion, AFormStaysClassicWhereTheFineOneIsNoCloser) {
  // Fixed colours in blocks: the classic conversion shows them exactly, so
  // the fine one cannot do better, and the classic pictures stay.
  const PixelFrame8 frame = FixedColourBlocks();
  Classic classic = ConvertClassic(frame);
  const PictureMeasure measure(frame);
  ASSERT_EQ(measure.ErrorOf(classic.colours.palette, classic.pixels256), 0.0);
  const Classic before = classic;
  const FineChoice choice = ImproveByFineConversion(frame, true, classic.colours.palette,
                                                    classic.pixels256, classic.pixels16);
  EXPECT_FALSE(choice.fine256);
  const auto& palette = classic.colours.palette;
  const auto& classicPalette = before.colours.palette;
  EXPECT_TRUE(std::equal(palette.begin() + 192, palette.end(), classicPalette.begin() + 192));
  EXPECT_EQ(classic.pixels256, before.pixels256);
  // The 16-colour form is the one or the other, each with its own entries.
  const double error16 = measure.ErrorOf(palette, classic.pixels16);
  const double classicError16 = measure.ErrorOf(classicPalette, before.pixels16);
  if (choice.fine16) {
    EXPECT_LT(error16, classicError16);
  } else {
    EXPECT_EQ(classic.pixels16, before.pixels16);
    EXPECT_TRUE(
        std::equal(palette.begin() + 10, palette.begin() + 15, classicPalette.begin() + 10));
  }
}

TEST(FineArithmetic, FourLanesGiveTheBitsOfOneColourAtATime) {
  // The cube root over the whole range the conversion meets, each lane in
  // turn, against the one-value function.
  for (std::uint32_t bits = 0; bits < 0x3F900000u; bits += 0x1357u) {
    float x = 0;
    std::memcpy(&x, &bits, sizeof x);
    for (int lane = 0; lane < 4; ++lane) {
      Float4 v = Float4{} + 0.5f;
      v[lane] = x;
      const float fromLanes = CubeRoot4(v)[lane];
      const float one = CubeRoot(x);
      ASSERT_EQ(std::memcmp(&fromLanes, &one, sizeof one), 0) << x << " lane " << lane;
    }
  }
  EXPECT_NEAR(CubeRoot(0.125f), 0.5f, 1e-6f);
  EXPECT_NEAR(CubeRoot(1.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(CubeRoot(0.001f), 0.1f, 1e-7f);
}

TEST(FineArithmetic, LaneSelectionsColoursAndSumsAreThoseOfThePlainCode) {
  // The clamps and the lesser of two, one instruction each on x86-64, pick
  // as the plain comparison does where the values are equal, of either
  // sign of zero, or a NaN.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values{nan,       -inf,     -1.0f, -0.0f, 0.0f,
                                  0x1p-140f, 0x1p-60f, 0.5f,  1.0f,  inf};
  const auto same = [](float p, float q) { return std::memcmp(&p, &q, sizeof p) == 0; };
  for (const float x : values) {
    for (const float y : values) {
      const Float4 xs{x, x, x, x};
      const Float4 ys{y, y, y, y};
      EXPECT_TRUE(same(AtLeast(xs, ys)[1], x < y ? y : x)) << x << " " << y;
      EXPECT_TRUE(same(Lesser(xs, ys)[2], x < y ? x : y)) << x << " " << y;
    }
  }
  // A colour's OKLab with its channels in lanes, over every other 6-bit
  // colour and over linear values between them.
  const auto expectSame = [&](const LinearRgb& linear) {
    const OkLab one = OkLabOf(linear);
    const OkLab lanes = OkLabOfInLanes(linear);
    ASSERT_TRUE(same(one.lightness, lanes.lightness) && same(one.a, lanes.a) &&
                same(one.b, lanes.b))
        << linear.red << " " << linear.green << " " << linear.blue;
  };
  for (int r = 0; r < 64; r += 2) {
    for (int g = 0; g < 64; g += 2) {
      for (int b = 0; b < 64; b += 2) {
        expectSame(LinearOf(Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                static_cast<std::uint8_t>(b)}));
      }
    }
  }
  for (float v = 0; v <= 1.0f; v += 1.0f / 1021) expectSame({v, v * v, 1.0f - v});
  // The measure's sum of square roots, four lanes at a time, against one
  // after the other in double.
  double lanes = 0, one = 0;
  for (std::uint32_t bits = 0; bits < 0x3F900000u; bits += 0x10203u) {
    Float4 squares{};
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint32_t laneBits = bits + static_cast<std::uint32_t>(lane) * 0x3001u;
      float value = 0;
      std::memcpy(&value, &laneBits, sizeof value);
      squares[lane] = value;
      one += std::sqrt(static_cast<double>(squares[lane]));
    }
    lanes = PlusSquareRoots(lanes, squares);
    ASSERT_EQ(std::memcmp(&lanes, &one, sizeof one), 0) << bits;
  }
}

// Every third colour of the cube against a scan of all the entries in
// `list`, the lowest index winning a tie, and the least distance alone;
// `withHints` also starts the search from a near and from a far entry.
void ExpectNearestOfAPlainScan(const FineEntrySet& set,
                               const std::vector<FineEntrySet::PaletteEntry>& list,
                               bool withHints) {
  std::size_t carried = 0;
  for (int r = 0; r < 64; r += 3) {
    for (int g = 0; g < 64; g += 3) {
      for (int b = 0; b < 64; b += 3) {
        const OkLab lab =
            OkLabOf(LinearOf(Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b)}));
        int expected = -1;
        float best = 0;
        for (const auto& entry : list) {
          const float d = DistanceSquared(OkLabOf(LinearOf(entry.colour)), lab);
          if (expected < 0 || d < best || (d == best && entry.index < expected)) {
            expected = entry.index;
            best = d;
          }
        }
        ASSERT_EQ(set.Nearest(lab).index, expected) << r << " " << g << " " << b;
        // The distance alone, the same bits, from wherever its search starts:
        // no hint, the first group, the one the colour before left.
        for (std::size_t hint :
             {std::numeric_limits<std::size_t>::max(), std::size_t{0}, carried}) {
          ASSERT_EQ(set.LeastDistanceSquared(lab, hint), best) << r << " " << g << " " << b;
          carried = hint;
        }
        if (!withHints) continue;
        // A hint where to start, near or far, changes nothing.
        for (const FineEntry& near : {set.Entries().front(), set.Entries().back(),
                                      set.Entries()[static_cast<std::size_t>(r) % 150]}) {
          ASSERT_EQ(set.Nearest(lab, &near).index, expected) << r << " " << g << " " << b;
        }
      }
    }
  }
}

TEST(FineArithmetic, NearestEntryIsThatOfAPlainScanWithTheLowestIndexOnTies) {
  // The fixed entries of the 256-colour picture, which hold duplicates (the
  // blacks, the whites) and many near ties, against a scan of all of them.
  const Palette256& fixed = FixedPalette();
  std::vector<FineEntrySet::PaletteEntry> list;
  for (int i = 0; i < 192; ++i) {
    if (i >= 10 && i < 48 && i != 15) continue;
    list.push_back({static_cast<std::uint8_t>(i), fixed[static_cast<std::size_t>(i)]});
  }
  ExpectNearestOfAPlainScan(FineEntrySet(list), list, /*withHints=*/true);
}

TEST(FineArithmetic, NearestOfASmallSetIsThatOfAPlainScanWithTheLowestIndexOnTies) {
  // The 16-colour picture's entries, searched whole: with two colours
  // given twice (a chosen one equal to a fixed one), so ties must go to the
  // lower index.
  const Palette256& fixed = FixedPalette();
  std::vector<FineEntrySet::PaletteEntry> list;
  for (int i = 0; i < 10; ++i) list.push_back({static_cast<std::uint8_t>(i), fixed[i]});
  list.push_back({15, fixed[15]});
  const Rgb chosen[] = {{40, 20, 10}, fixed[3], {10, 30, 50}, fixed[7], {60, 60, 20}};
  for (int k = 0; k < 5; ++k) list.push_back({static_cast<std::uint8_t>(10 + k), chosen[k]});
  ExpectNearestOfAPlainScan(FineEntrySet(list), list, /*withHints=*/false);
}

// The entries of a form as the conversion gives them: the fixed ones and,
// for the free ones, `chosen` from `first` on.
std::vector<FineEntrySet::PaletteEntry> FormList(bool colours256, const std::vector<Rgb>& chosen) {
  const Palette256& fixed = FixedPalette();
  std::vector<FineEntrySet::PaletteEntry> list;
  for (int i = 0; i < (colours256 ? 192 : 16); ++i) {
    if (i >= 10 && i < (colours256 ? 48 : 15) && i != 15) continue;
    list.push_back({static_cast<std::uint8_t>(i), fixed[static_cast<std::size_t>(i)]});
  }
  const int first = colours256 ? 192 : 10;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    list.push_back({static_cast<std::uint8_t>(first + static_cast<int>(k)), chosen[k]});
  }
  return list;
}

TEST(FineArithmetic, HistogramCellsAreThoseOfAPlainCount) {
  const PixelFrame8 frame = LoadFixture("fine-rose.bmp");
  const std::vector<LinearRgb> linear = LinearFrame(frame);
  for (const int bits : {5, 6}) {
    SCOPED_TRACE(bits);
    FineHistogram histogram(bits);
    // Counted twice: the second count starts afresh.
    histogram.Count(NoiseFrame(), LinearFrame(NoiseFrame()));
    histogram.Count(frame, linear);
    // Cell by cell in the order first met: the count and the summed colour.
    std::vector<std::size_t> order;
    std::map<std::size_t, std::pair<int, LinearRgb>> plain;
    for (std::size_t i = 0; i < linear.size(); ++i) {
      const std::uint8_t* rgb = &frame.bytes[i * 3];
      const std::size_t number = static_cast<std::size_t>(rgb[0] >> (8 - bits)) << (2 * bits) |
                                 static_cast<std::size_t>(rgb[1] >> (8 - bits)) << bits |
                                 static_cast<std::size_t>(rgb[2] >> (8 - bits));
      auto [at, fresh] = plain.try_emplace(number);
      if (fresh) order.push_back(number);
      at->second.first += 1;
      at->second.second.red += linear[i].red;
      at->second.second.green += linear[i].green;
      at->second.second.blue += linear[i].blue;
    }
    const auto cells = histogram.Cells();
    ASSERT_EQ(cells.size(), order.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const auto& [count, sum] = plain[order[k]];
      const float share = 1.0f / static_cast<float>(count);
      ASSERT_EQ(cells[k].number, order[k]);
      ASSERT_EQ(cells[k].count, count);
      ASSERT_EQ(cells[k].mean.red, sum.red * share);
      ASSERT_EQ(cells[k].mean.green, sum.green * share);
      ASSERT_EQ(cells[k].mean.blue, sum.blue * share);
    }
  }
}

// The greedy choice as plainly as it can be put: every round a scan of all
// cells for the heaviest (the first on a tie), each cell's distance to its
// nearest entry worked out from all the entries so far.
std::vector<Rgb> PlainFreeColours(const FineHistogram& histogram, const FineEntrySet& fixed,
                                  int count, float grain) {
  const auto cells = histogram.Cells();
  std::vector<float> served;
  for (const auto& cell : cells) {
    float best = 3.0e38f;
    for (const FineEntry& e : fixed.Entries())
      best = std::min(best, DistanceSquared(cell.lab, e.lab));
    served.push_back(best);
  }
  std::vector<Rgb> chosen;
  while (static_cast<int>(chosen.size()) < count) {
    int heaviest = -1;
    float weight = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const float w = static_cast<float>(cells[k].count) * served[k];
      if (w > weight) {
        weight = w;
        heaviest = static_cast<int>(k);
      }
    }
    if (heaviest < 0) break;
    const auto at = static_cast<std::size_t>(heaviest);
    served[at] = 0;
    const Rgb colour = RoundToSixBit(cells[at].mean);
    if (fixed.Holds(colour) || std::find(chosen.begin(), chosen.end(), colour) != chosen.end()) {
      continue;
    }
    chosen.push_back(colour);
    const OkLab lab = OkLabOf(LinearOf(colour));
    // Mixed with every entry before it.
    std::vector<OkLab> before;
    for (const FineEntry& e : fixed.Entries()) before.push_back(e.lab);
    for (std::size_t c = 0; c + 1 < chosen.size(); ++c) {
      before.push_back(OkLabOf(LinearOf(chosen[c])));
    }
    for (std::size_t k = 0; k < cells.size(); ++k) {
      served[k] = std::min(served[k], DistanceSquared(cells[k].lab, lab));
      if (grain == 0) continue;
      for (const OkLab& other : before) {
        served[k] = std::min(served[k], MixDistanceSquared(cells[k].lab, lab, other, grain));
      }
    }
  }
  return chosen;
}

TEST(FineArithmetic, FreeColoursAreThoseOfAPlainGreedyChoice) {
  // Pictures of many colours, of few, of one (which the fixed entries may
  // already show) and of fixed colours only (no free colour needed).
  std::vector<Picture> pictures = PicturesToCheck();
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    const std::vector<LinearRgb> linear = LinearFrame(picture.frame);
    for (const bool colours256 : {true, false}) {
      FineHistogram histogram(colours256 ? 6 : 5);
      histogram.Count(picture.frame, linear);
      const FineEntrySet fixed(FormList(colours256, {}));
      const int count = colours256 ? 64 : 5;
      // Mixes only where the conversion uses them: with the 256-colour
      // picture's entries they would cost this test minutes.
      const std::vector<float> grains =
          colours256 ? std::vector<float>{0.0f} : std::vector<float>{0.0f, 0.15f, 0.5f};
      for (const float grain : grains) {
        EXPECT_EQ(ChooseFreeColours(histogram, fixed, count, grain),
                  PlainFreeColours(histogram, fixed, count, grain))
            << (colours256 ? "256" : "16") << " grain " << grain;
      }
    }
  }
}

// The choice between cells as plainly as it can be put: every round each
// candidate's gain summed from scratch over the cells next to it, each
// cell's service worked out from all its entries so far.
std::vector<Rgb> PlainColoursBetween(const FineHistogram& histogram, const FineEntrySet& fixed,
                                     int count, float grain) {
  const auto cells = histogram.Cells();
  // Each cell's entries: its kNearFixed nearest fixed ones (the first of
  // equally near ones first), then the chosen colours next to it.
  std::vector<std::vector<OkLab>> entries(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    std::vector<std::pair<float, std::size_t>> all;
    for (std::size_t e = 0; e < fixed.Entries().size(); ++e) {
      all.push_back({DistanceSquared(cells[k].lab, fixed.Entries()[e].lab), e});
    }
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i < kNearFixed; ++i)
      entries[k].push_back(fixed.Entries()[all[i].second].lab);
  }
  // Each pair of entries mixed with the later one first.
  const auto served = [&](std::size_t k, const std::vector<OkLab>& list) {
    float best = 3.0e38f;
    for (std::size_t i = 0; i < list.size(); ++i) {
      best = std::min(best, DistanceSquared(cells[k].lab, list[i]));
      for (std::size_t j = 0; j < i; ++j)
        best = std::min(best, MixDistanceSquared(cells[k].lab, list[i], list[j], grain));
    }
    return best;
  };
  // The candidates in the order red, green, blue, with the cells next to
  // them in rising order.
  std::map<std::uint32_t, std::vector<std::size_t>> candidates;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Rgb centre = RoundToSixBit(cells[k].mean);
    for (int r = centre.red - 1; r <= centre.red + 1; ++r) {
      for (int g = centre.green - 1; g <= centre.green + 1; ++g) {
        for (int b = centre.blue - 1; b <= centre.blue + 1; ++b) {
          if (r < 0 || g < 0 || b < 0 || r > 63 || g > 63 || b > 63) continue;
          const Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                      static_cast<std::uint8_t>(b)};
          if (!fixed.Holds(c))
            candidates[static_cast<std::uint32_t>(r << 12 | g << 6 | b)].push_back(k);
        }
      }
    }
  }
  const auto colourOf = [](std::uint32_t n) {
    return Rgb{static_cast<std::uint8_t>(n >> 12), static_cast<std::uint8_t>(n >> 6 & 63),
               static_cast<std::uint8_t>(n & 63)};
  };
  std::vector<Rgb> chosen;
  while (static_cast<int>(chosen.size()) < count) {
    std::uint32_t best = 0;
    float bestGain = 0;
    for (const auto& [number, next] : candidates) {
      const Rgb colour = colourOf(number);
      if (std::find(chosen.begin(), chosen.end(), colour) != chosen.end()) continue;
      const OkLab lab = OkLabOf(LinearOf(colour));
      float gain = 0;
      for (const std::size_t k : next) {
        float with = DistanceSquared(cells[k].lab, lab);
        for (const OkLab& e : entries[k])
          with = std::min(with, MixDistanceSquared(cells[k].lab, lab, e, grain));
        gain += static_cast<float>(cells[k].count) *
                std::max(0.0f, served(k, entries[k]) - std::max(with, kServedExactly));
      }
      if (gain > bestGain) {
        bestGain = gain;
        best = number;
      }
    }
    if (!(bestGain > 0)) break;
    chosen.push_back(colourOf(best));
    for (const std::size_t k : candidates[best])
      entries[k].push_back(OkLabOf(LinearOf(chosen.back())));
  }
  return chosen;
}

TEST(FineArithmetic, ColoursBetweenAreThoseOfAPlainChoice) {
  // Ramps, a gradient of a fixture, pictures of one colour (which the fixed
  // entries may already show) and of fixed colours only.
  std::vector<Picture> pictures;
  pictures.push_back({"grey ramp", RampFrame({0, 0, 0}, {255, 255, 255})});
  pictures.push_back({"red to teal", RampFrame({224, 48, 64}, {32, 160, 176})});
  pictures.push_back({"fine-navy-gold.bmp", LoadFixture("fine-navy-gold.bmp")});
  pictures.push_back({"black", FlatFrame(0, 0, 0)});
  pictures.push_back({"flat brown", FlatFrame(160, 80, 40)});
  pictures.push_back({"fixed colours", FixedColourBlocks()});
  const FineEntrySet fixed(FormList(true, {}));
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    FineHistogram histogram(6);
    histogram.Count(picture.frame, LinearFrame(picture.frame));
    for (const int count : {64, 7}) {
      for (const float grain : {0.0f, 0.1f, 0.5f}) {
        const std::vector<Rgb> chosen = ChooseColoursBetween(histogram, fixed, count, grain);
        EXPECT_EQ(chosen, PlainColoursBetween(histogram, fixed, count, grain))
            << count << " grain " << grain;
        EXPECT_LE(chosen.size(), static_cast<std::size_t>(count));
      }
    }
  }
}

// The trades as plainly as they can be put: every round each cell's
// nearest entry and the one after it found among all entries (the first
// on a tie), each chosen colour's loss and the change of a trade summed
// from scratch.
std::vector<Rgb> PlainTrades(const FineHistogram& histogram, const FineEntrySet& fixed,
                             std::vector<Rgb> chosen, int rounds) {
  const auto cells = histogram.Cells();
  const std::size_t fixedCount = fixed.Entries().size();
  for (int round = 0; round < rounds && !chosen.empty(); ++round) {
    std::vector<OkLab> entries;
    for (const FineEntry& e : fixed.Entries()) entries.push_back(e.lab);
    for (const Rgb& c : chosen) entries.push_back(OkLabOf(LinearOf(c)));
    std::vector<std::size_t> at(cells.size());
    std::vector<float> first(cells.size()), second(cells.size());
    std::vector<float> loss(chosen.size());
    std::size_t worst = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      std::vector<std::pair<float, std::size_t>> all;
      for (std::size_t e = 0; e < entries.size(); ++e)
        all.push_back({DistanceSquared(cells[k].lab, entries[e]), e});
      std::sort(all.begin(), all.end());
      at[k] = all[0].second;
      first[k] = all[0].first;
      second[k] = all[1].first;
      const auto count = static_cast<float>(cells[k].count);
      if (at[k] >= fixedCount) loss[at[k] - fixedCount] += count * (second[k] - first[k]);
      if (count * first[k] > static_cast<float>(cells[worst].count) * first[worst]) worst = k;
    }
    const auto drop =
        static_cast<std::size_t>(std::min_element(loss.begin(), loss.end()) - loss.begin());
    const Rgb colour = RoundToSixBit(cells[worst].mean);
    if (fixed.Holds(colour) || std::find(chosen.begin(), chosen.end(), colour) != chosen.end())
      break;
    const OkLab lab = OkLabOf(LinearOf(colour));
    float change = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const float without = at[k] == fixedCount + drop ? second[k] : first[k];
      change += static_cast<float>(cells[k].count) *
                (std::min(DistanceSquared(cells[k].lab, lab), without) - first[k]);
    }
    if (!(change < 0)) break;
    chosen[drop] = colour;
  }
  return chosen;
}

TEST(FineArithmetic, TradedColoursAreThoseOfPlainTrades) {
  const FineEntrySet fixed(FormList(true, {}));
  int tradedOnce = 0;
  for (const Picture& picture : PicturesToCheck()) {
    SCOPED_TRACE(picture.name);
    FineHistogram histogram(6);
    histogram.Count(picture.frame, LinearFrame(picture.frame));
    // After the greedy choice, and after a choice of a few colours that
    // trades can improve much.
    for (const int count : {64, 7}) {
      const std::vector<Rgb> greedy = ChooseFreeColours(histogram, fixed, count);
      for (const int rounds : {0, 1, 16}) {
        std::vector<Rgb> traded = greedy;
        TradeFreeColours(histogram, fixed, traded, rounds);
        EXPECT_EQ(traded, PlainTrades(histogram, fixed, greedy, rounds))
            << count << " colours, " << rounds << " rounds";
        EXPECT_EQ(traded.size(), greedy.size());
        if (traded != greedy) ++tradedOnce;
      }
    }
  }
  // Trades were made, not only refused.
  EXPECT_GT(tradedOnce, 0);
}

TEST(FineArithmetic, MixDistanceIsTheLeastOverTheMixes) {
  // Against a fine scan over t: the least is found, never undercut, and
  // the ends are the plain distances.
  const OkLab p{0.3f, 0.05f, -0.02f}, q{0.8f, -0.1f, 0.12f};
  const OkLab colours[] = {
      p, q, {0.55f, -0.02f, 0.05f}, {0.1f, 0.2f, 0.2f}, {0.95f, -0.2f, 0.3f}, {0.5f, 0.3f, -0.3f}};
  for (const float grain : {0.0f, 0.15f, 0.5f, 0.9f}) {
    for (const OkLab& c : colours) {
      float least = 3.0e38f;
      for (int k = 0; k <= 10000; ++k) {
        const float t = static_cast<float>(k) / 10000;
        const OkLab mix{p.lightness + t * (q.lightness - p.lightness), p.a + t * (q.a - p.a),
                        p.b + t * (q.b - p.b)};
        least =
            std::min(least, DistanceSquared(c, mix) + grain * t * (1 - t) * DistanceSquared(p, q));
      }
      const float found = MixDistanceSquared(c, p, q, grain);
      EXPECT_NEAR(found, least, 1e-5f) << grain;
      EXPECT_GE(found, least - 1e-6f) << grain;
      EXPECT_LE(found, std::min(DistanceSquared(c, p), DistanceSquared(c, q)) + 1e-7f);
    }
  }
  EXPECT_EQ(MixDistanceSquared({0.2f, 0, 0}, p, p, 0.15f), DistanceSquared({0.2f, 0, 0}, p));
}

TEST(FineArithmetic, CachedNearestIsTheNearestToTheCellsCentre) {
  // Colours all over the gamut and its corners, each asked for twice (the
  // second time from the cache), in both forms' entries.
  for (const bool colours256 : {true, false}) {
    const FineEntrySet set(FormList(colours256, {{40, 20, 10}, {10, 30, 50}, {60, 60, 20}}));
    FineNearestCache cache(set);
    std::uint32_t state = 99;
    const auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    };
    std::vector<Float4> colours = {Float4{0, 0, 0, 0}, Float4{1, 1, 1, 0}, Float4{1, 0, 0, 0}};
    for (int k = 0; k < 20000; ++k) {
      const float r = next(), g = next(), b = next();
      colours.push_back(Float4{r * r, g * g, b * b, 0});
    }
    for (int round = 0; round < 2; ++round) {
      for (const Float4 wanted : colours) {
        const std::uint32_t cell = FineNearestCache::CellOf(wanted);
        const LinearRgb centre = FineNearestCache::CentreOf(cell);
        const float roots[] = {std::sqrt(centre.red), std::sqrt(centre.green),
                               std::sqrt(centre.blue)};
        for (int c = 0; c < 3; ++c) {
          ASSERT_NEAR(roots[c], std::sqrt(wanted[c]), 0.5f / 127 + 1e-6f);
        }
        ASSERT_EQ(cache.Nearest(wanted).index, set.Nearest(OkLabOf(centre)).index)
            << wanted[0] << " " << wanted[1] << " " << wanted[2];
      }
    }
  }
}

// A form's entries and the diffused picture of a fixture, as the fine
// conversion makes them before it refines.
struct Diffused {
  Palette256 palette{};
  std::unique_ptr<FineEntrySet> entries;
  PixelIndices indices{};
};

Diffused DiffusedFixture(const PictureMeasure& measure, const PixelFrame8& frame, bool colours256) {
  FineHistogram histogram(colours256 ? 6 : 5);
  histogram.Count(frame, measure.SourceLinear());
  const std::vector<Rgb> chosen =
      ChooseFreeColours(histogram, FineEntrySet(FormList(colours256, {})), colours256 ? 64 : 5);
  const auto list = FormList(colours256, chosen);
  Diffused d;
  d.entries = std::make_unique<FineEntrySet>(list);
  for (const auto& e : list) d.palette[e.index] = e.colour;
  DiffuseFine(measure.SourceLinear(), *d.entries, d.indices);
  return d;
}

TEST(FineRefinement, EveryChangeLowersTheMeasure) {
  for (const char* name : kFixtures) {
    const PixelFrame8 frame = LoadFixture(name);
    const PictureMeasure measure(frame);
    for (const bool colours256 : {true, false}) {
      double errorWithoutTrades = 0;
      for (const bool swaps : {false, true}) {
        SCOPED_TRACE(std::string(name) + (colours256 ? " 256" : " 16") +
                     (swaps ? " with trades" : ""));
        Diffused d = DiffusedFixture(measure, frame, colours256);
        PixelIndices moved = d.indices;
        double error = measure.ErrorOf(d.palette, moved);
        int changes = 0, trades = 0;
        const FineRefiner::MoveWatcher watcher = [&](std::span<const FineRefiner::Move> move) {
          ASSERT_TRUE(move.size() == 1 || move.size() == 2);
          if (move.size() == 2) {
            // Two neighbours, each taking the other's index.
            const std::size_t apart = move[1].pixel - move[0].pixel;
            ASSERT_TRUE(apart == 1 || apart == static_cast<std::size_t>(kFrameWidth));
            ASSERT_EQ(move[0].index, moved[move[1].pixel]);
            ASSERT_EQ(move[1].index, moved[move[0].pixel]);
            ++trades;
          }
          for (const FineRefiner::Move& m : move) {
            ASSERT_NE(moved[m.pixel], m.index);
            moved[m.pixel] = m.index;
          }
          const double after = measure.ErrorOf(d.palette, moved);
          ASSERT_LT(after, error) << "pixel " << move[0].pixel;
          error = after;
          ++changes;
        };
        FineRefiner refiner;
        refiner.SetSource(measure.SourceLinear(), measure.BlurredSource());
        const double told = refiner.Refine(*d.entries, {0.6f, 2, swaps}, d.indices, &watcher);
        EXPECT_GT(changes, 100);
        // Trades of places reach what single changes cannot.
        if (swaps) {
          EXPECT_GT(trades, 20);
          EXPECT_LT(error, errorWithoutTrades);
        }
        errorWithoutTrades = error;
        // The error it gives is the measure's, to the rounding of its box
        // sums, which the changes add up in floats.
        EXPECT_NEAR(told, error, error * 1e-4);
        EXPECT_EQ(d.indices, moved);  // every change was told
      }
    }
  }
}

TEST(FineArithmetic, PicturesDiffusedSideBySideAreThoseDiffusedAlone) {
  const PixelFrame8 frame = LoadFixture("fine-rose.bmp");
  const PictureMeasure measure(frame);
  const Palette256& fixed = FixedPalette();
  std::vector<FineEntrySet::PaletteEntry> few, many;
  for (int i = 0; i < 192; ++i) {
    if (i >= 10 && i < 48 && i != 15) continue;
    many.push_back({static_cast<std::uint8_t>(i), fixed[i]});
    if (i < 16) few.push_back({static_cast<std::uint8_t>(i), fixed[i]});
  }
  const FineEntrySet entriesFew(few), entriesMany(many);
  PixelIndices aloneFew{}, aloneMany{}, togetherFew{}, togetherMany{};
  DiffuseFine(measure.SourceLinear(), entriesFew, aloneFew);
  DiffuseFine(measure.SourceLinear(), entriesMany, aloneMany);
  const FineForm forms[] = {{&entriesMany, &togetherMany}, {&entriesFew, &togetherFew}};
  DiffuseFine(measure.SourceLinear(), forms);
  EXPECT_EQ(togetherFew, aloneFew);
  EXPECT_EQ(togetherMany, aloneMany);
}

}  // namespace
}  // namespace pictorix
