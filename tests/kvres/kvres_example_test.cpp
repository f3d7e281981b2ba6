// kvres over what the converter writes: every picture of the example
// folder, and a flat colour that must come back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/writer_sink.h"
#include "console/progress.h"
#include "kvres/kvres_fixtures.h"
#include "kvres/picture_image.h"
#include "picture/bmp_fixtures.h"
#include "picture/classic/palette_builder.h"
#include "picture/converter.h"
#include "picture/output/bmp_writer.h"
#include "picture/reference/dither.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::FakeConsole;
using pictorix::testing::ScratchDir;
using testing::BmpView;
using testing::Kvres;
using testing::KvresRun;

using Colour = std::array<std::uint8_t, 3>;

// Scales 0..63 to 0..255 and rounds to the nearest value: 63 gives 255, and 40 gives 161.9, hence
// 162. A shift by two bits would give 160 and not match the colour table of an extracted file.
Colour Wide(const Rgb& c) {
  const auto scale = [](int v) { return static_cast<std::uint8_t>(v * 255.0 / 63.0 + 0.5); };
  return {scale(c.red), scale(c.green), scale(c.blue)};
}

// Uses `EXPECT_TRUE` because the `ASSERT_` macros return without a value and cannot stand in a
// function that returns one. A failed load is therefore reported, but the caller still goes on
// with the frame.
PixelFrame6 LoadFrame(const std::string& path) {
  DosStream input(path, kOpenReadOnly);
  PixelFrame6 frame{};
  const LoadOutcome outcome = pictorix::testing::LoadSixBitFrame(input, frame);
  EXPECT_TRUE(outcome.Loaded()) << SkipMessage(path, outcome);
  return frame;
}

// The conversion's own working results for one BMP file, computed here
// from the converter's stages.
struct Dithered {
  // One set of colours serves both pixel arrays. `pixels256` has a byte for each pixel, while
  // `pixels16` is packed and has to be read through `Index16At`.
  PictureColours colours;
  Pixels256 pixels256{};
  Pixels16 pixels16{};
};

// The order matters: the counts in `cube` are what `BuildPalettes` works from, and both dithers
// need the finished `colours`. `Dither256` takes the cube too, so it has to live until then. A
// cube of its own for each call keeps the counts of one picture out of the next.
Dithered DitherFile(const std::string& path) {
  const PixelFrame6 frame = LoadFrame(path);
  Dithered result;
  ColourCube cube;
  CountColours(frame, cube, BestKernelPath());
  BuildPalettes(cube, result.colours, BestKernelPath());
  Dither256(frame, result.colours, cube, result.pixels256);
  Dither16(frame, result.colours, result.pixels16);
  return result;
}

TEST(KvresExample, ExtractGivesTheDitheredIndicesInTheirColoursForEveryPicture) {
  ScratchDir dir;
  // The conversion runs inside a copy, so `bmps.res` and the control file do not land in the
  // source tree.
  std::filesystem::copy(PICTORIX_SOURCE_DIR "/examples/korvath", dir / "korvath",
                        std::filesystem::copy_options::recursive);
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(dir / "korvath" / "bmp")) {
    names.push_back(file.path().filename().string());
  }
  // A directory iterator gives no fixed order; sorting ties each picture to the same id on every
  // run.
  std::sort(names.begin(), names.end());
  // With an empty folder the loops below would check nothing and the test would pass.
  ASSERT_GE(names.size(), 20u);
  // Every picture of the folder under an id of its own, in a range the
  // control file takes without a warning.
  std::string control;
  // The first picture gets the line `4600=` and its name, the next 4601; the checking loop derives
  // its ids from the same index.
  for (std::size_t i = 0; i < names.size(); ++i) {
    control += std::to_string(4600 + i) + "=" + names[i] + "\r\n";
  }
  dir.Write("korvath/all.ctl", control);
  const pictorix::testing::ProgramRun conversion = pictorix::testing::RunProgram(
      PICTORIX_BINARY, {".", "bmp", "C", "all.ctl", "bmps.res"}, dir / "korvath");
  ASSERT_EQ(conversion.exitCode, 0) << conversion.output;

  const std::string file = (dir / "korvath" / "bmps.res").string();
  const KvresRun check = Kvres({"check", file});
  EXPECT_EQ(check.exitCode, kExitDone) << check.output;
  const std::string out = (dir / "out.bmp").string();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Dithered expected = DitherFile((dir / "korvath" / "bmp" / names[i]).string());
    const Palette256& palette = expected.colours.palette;
    const auto id = static_cast<std::uint16_t>(4600 + i);

    // The 256-colour form is stored 20000 above the picture's id, so picture 4600 is extracted
    // here as 24600 and further down, in 16 colours, as 4600.
    ASSERT_EQ(Kvres({"extract", file, std::to_string(id + 20000), out}).exitCode, kExitDone);
    const BmpView wide(dir.Read("out.bmp"));
    for (std::uint32_t y = 0; y < 93; ++y) {
      for (std::uint32_t x = 0; x < 105; ++x) {
        const std::uint8_t index = expected.pixels256[y * 105 + x];
        // The index and its colour are checked apart, since a wrong index could still show the
        // right colour if the table held it twice. `ASSERT_EQ` stops at the first bad pixel
        // instead of reporting up to 9765 of them.
        ASSERT_EQ(wide.Index(x, y), index) << x << "," << y;
        ASSERT_EQ(wide.TableColour(index), Wide(palette[index])) << x << "," << y;
      }
    }

    ASSERT_EQ(Kvres({"extract", file, std::to_string(id), out}).exitCode, kExitDone);
    const BmpView narrow(dir.Read("out.bmp"));
    for (std::uint32_t y = 0; y < 93; ++y) {
      for (std::uint32_t x = 0; x < 105; ++x) {
        // Rows are `kPixels16RowBytes` apart, not 105, and `Index16At` picks the pixel within its
        // row. Its index is looked up in the same palette as the 256-colour form.
        const std::uint8_t index =
            Index16At(expected.pixels16.data() + y * kPixels16RowBytes, static_cast<int>(x));
        ASSERT_EQ(narrow.Index(x, y), index) << x << "," << y;
        ASSERT_EQ(narrow.TableColour(index), Wide(palette[index])) << x << "," << y;
      }
    }
  }
}

TEST(KvresExample, AFlatColourComesBackThroughLoadBmp) {
  // (160, 80, 40) is (40, 20, 10) in 6 bits, a colour that both palettes
  // take as it is; extracted at 8 bits and loaded again it must be the same.
  ScratchDir dir;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 105 * 93; ++i) rgb.insert(rgb.end(), {160, 80, 40});
  dir.Write("flat.bmp", WriteBmp24(105, 93, rgb));
  const std::string file = (dir / "flat.res").string();
  {
    // The block destroys the writer, and with it the stream it was given, before `kvres` opens the
    // file.
    auto writer = ResourceWriter::Create(std::make_unique<DosStream>(file, kCreateOrTruncate));
    ASSERT_TRUE(writer);
    PictureConverter converter;
    WriterSink sink(*writer);
    DosStream input((dir / "flat.bmp").string(), kOpenReadOnly);
    converter.ConvertPicture(input, 77, "flat.bmp", sink, PictureForms::Both);
    ASSERT_TRUE(writer->Done());
  }
  // `PictureForms::Both` stored the picture twice, under 20077 and 77, and each form must give the
  // colour back.
  for (const char* id : {"20077", "77"}) {
    SCOPED_TRACE(id);
    const std::string out = (dir / "out.bmp").string();
    const KvresRun run = Kvres({"extract", file, id, out});
    ASSERT_EQ(run.exitCode, kExitDone) << run.output;
    // The comparison is made in 6 bits because the extracted file need not repeat the source
    // bytes: 40, 20 and 10 widen to 162, 81 and 40, where the source had 160, 80 and 40.
    const PixelFrame6 frame = LoadFrame(out);
    for (std::size_t at = 0; at < frame.size(); at += 3) {
      ASSERT_EQ(frame[at], 40) << at;
      ASSERT_EQ(frame[at + 1], 20) << at;
      ASSERT_EQ(frame[at + 2], 10) << at;
    }
  }
}

}  // namespace
}  // namespace pictorix::kvres
