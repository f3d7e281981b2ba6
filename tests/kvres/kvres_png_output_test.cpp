// kvres extract and sheet write a PNG for a name ending in .png (in any
// case), with the very pixels the BMP holds: for extract the colours of
// the indices, for the sheet the 24-bit pixels.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kvres/kvres_fixtures.h"
#include "picture/input/stb_codecs.h"
#include "support/memory_stream.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::MemoryStream;
using pictorix::testing::ScratchDir;
using testing::BmpView;
using testing::Kvres;
using testing::KvresRun;

DecodedImage ReadPng(const std::string& bytes) {
  MemoryStream input(bytes);
  return DecodePng(input);
}

std::array<std::uint8_t, 3> PngColour(const DecodedImage& png, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = png.pixels.get() + (std::size_t{y} * png.width + x) * 3;
  return {p[0], p[1], p[2]};
}

struct OutputCase {
  const char* name;
  // Starts with the command word and must not be empty, as the input name is inserted right behind
  // that word.
  std::vector<std::string> command;  // before the output name
  const char* pngName;
};

class KvresPngOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(KvresPngOutput, HoldsThePixelsOfTheBmp) {
  ScratchDir dir;
  dir.Write("in.res", testing::GoodFile());
  std::vector<std::string> arguments = GetParam().command;
  arguments.insert(arguments.begin() + 1, (dir / "in.res").string());
  std::vector<std::string> asBmp = arguments;
  asBmp.push_back((dir / "out.bmp").string());
  arguments.push_back((dir / GetParam().pngName).string());
  const KvresRun bmpRun = Kvres(asBmp);
  const KvresRun pngRun = Kvres(arguments);
  ASSERT_EQ(bmpRun.exitCode, kExitDone) << bmpRun.output;
  ASSERT_EQ(pngRun.exitCode, kExitDone) << pngRun.output;

  const std::string pngBytes = dir.Read(GetParam().pngName);
  ASSERT_EQ(pngBytes.substr(0, 8), "\x89PNG\r\n\x1A\n");
  const DecodedImage png = ReadPng(pngBytes);
  ASSERT_TRUE(png.pixels) << png.failure;
  ASSERT_EQ(png.channels, 3);
  const BmpView bmp(dir.Read("out.bmp"));
  ASSERT_EQ(png.width, bmp.Width());
  ASSERT_EQ(png.height, bmp.Height());
  for (std::uint32_t y = 0; y < bmp.Height(); ++y) {
    for (std::uint32_t x = 0; x < bmp.Width(); ++x) {
      const auto expected = bmp.Bits() == 8 ? bmp.TableColour(bmp.Index(x, y)) : bmp.Colour(x, y);
      ASSERT_EQ(PngColour(png, x, y), expected) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KvresPngOutput,
    ::testing::Values(OutputCase{"Extract256", {"extract", "21001"}, "out.png"},
                      OutputCase{"Extract16", {"extract", "1001"}, "OUT.PNG"},
                      OutputCase{"Sheet", {"sheet"}, "sheet.Png"}),
    [](const ::testing::TestParamInfo<OutputCase>& param) { return param.param.name; });

TEST(KvresPngOutput, OtherNamesStillGetABmp) {
  // A sheet's name must end in .png or .bmp (a wrong command line
  // otherwise); an extracted picture of any other name is a BMP.
  ScratchDir dir;
  dir.Write("in.res", testing::GoodFile());
  for (const char* name : {"out.png.bmp", "OUT.BMP"}) {
    const KvresRun run = Kvres({"sheet", (dir / "in.res").string(), (dir / name).string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.output;
    EXPECT_TRUE(BmpView(dir.Read(name)).Signature()) << name;
  }
  for (const char* name : {"out.pn", "png", "out.dib"}) {
    const KvresRun run =
        Kvres({"extract", (dir / "in.res").string(), "1001", (dir / name).string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.output;
    EXPECT_TRUE(BmpView(dir.Read(name)).Signature()) << name;
  }
}

}  // namespace
}  // namespace pictorix::kvres
