/*
 * Runs the extract command inside the test process on hand-built resource files and checks the
 * exit code, the message and the file it writes. Successful runs are read back through BmpView and
 * compared with pixels and colours that come from the fixtures or are worked out here. Refused
 * runs must name their reason and leave no output file. Where a BMP is parsed, the exit code is
 * asserted first, because there may be nothing to parse after a failed run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "kvres/kvres_fixtures.h"
#include "kvres/picture_image.h"
#include "picture/classic/palette_builder.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::ScratchDir;
using testing::BmpView;
using testing::Kvres;
using testing::KvresRun;

using Colour = std::array<std::uint8_t, 3>;

// 6-bit to 8-bit as the tests expect it, computed apart from the code.
std::uint8_t Wide(int v) {
  // The cast drops the fraction, so adding 0.5 first rounds to the nearest value: 8 gives 32.38
  // and becomes 32, 30 gives 121.43 and becomes 121, and 63 gives exactly 255.
  const double exact = v * 255.0 / 63.0;
  return static_cast<std::uint8_t>(exact + 0.5);
}
Colour Wide(int red, int green, int blue) { return {Wide(red), Wide(green), Wide(blue)}; }
Colour Wide(const Rgb& c) { return Wide(c.red, c.green, c.blue); }

// GoogleTest builds a new fixture object for each test, so dir_ and the in.res in it are set up
// anew every time. Output() has something to read only after Extract() has succeeded.
class ExtractedFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("in.res", testing::GoodFile()); }
  // The id stays text all the way, so that malformed ids such as "12x" or an empty one reach the
  // command's own argument parsing.
  KvresRun Extract(const std::string& id) {
    return Kvres({"extract", (dir_ / "in.res").string(), id, (dir_ / "out.bmp").string()});
  }
  BmpView Output() const { return BmpView(dir_.Read("out.bmp")); }
  ScratchDir dir_;
};

TEST_F(ExtractedFile, A256ColourPictureThroughTheFixedPaletteAndItsExtension) {
  const KvresRun run = Extract("21001");
  ASSERT_EQ(run.exitCode, kExitDone) << run.output;
  const BmpView bmp = Output();
  // Signature() also requires at least 54 bytes, so the header fields read below are known to
  // exist.
  ASSERT_TRUE(bmp.Signature());
  EXPECT_EQ(bmp.Width(), 105u);
  EXPECT_EQ(bmp.Height(), 93u);
  EXPECT_EQ(bmp.Bits(), 8u);
  EXPECT_EQ(bmp.ColoursUsed(), 256u);
  const Palette256& fixed = FixedPalette();
  // A 256-colour picture brings only the last 64 colours itself; entries 0 to 191 must come from
  // the fixed palette.
  for (std::size_t i = 0; i < 192; ++i) EXPECT_EQ(bmp.TableColour(i), Wide(fixed[i])) << i;
  // The fixture's extension entry 192 + i is (i, 63 - i, i / 2).
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(bmp.TableColour(192 + static_cast<std::size_t>(i)), Wide(i, 63 - i, i / 2)) << i;
  }
  // Known entries of the fixed colours, so that a wrong table shows too.
  EXPECT_EQ(bmp.TableColour(4), (Colour{255, 0, 0}));
  EXPECT_EQ(bmp.TableColour(47), (Colour{255, 255, 255}));
  // The 6-bit entry behind this is (8, 8, 30).
  EXPECT_EQ(bmp.TableColour(100), (Colour{32, 32, 121}));
  const testing::Bytes picture = testing::StandardPicture256();
  for (std::uint32_t y = 0; y < 93; ++y) {
    for (std::uint32_t x = 0; x < 105; ++x) {
      // Pixels start after 6 header bytes and 64 * 3 = 192 extension bytes, in rows of 105 from
      // the top down. Pixel (0, 1) is thus byte 303, with the value 2. Index() does the flip for
      // the bottom-up BMP rows.
      ASSERT_EQ(bmp.Index(x, y), picture[6 + 192 + y * 105 + x]) << x << "," << y;
    }
  }
}

TEST_F(ExtractedFile, A16ColourPictureThroughTheBaseColoursAndItsFiveEntries) {
  const KvresRun run = Extract("1001");
  ASSERT_EQ(run.exitCode, kExitDone) << run.output;
  const BmpView bmp = Output();
  // Even a 16-colour picture is written with one byte per pixel, which Index() relies on.
  EXPECT_EQ(bmp.Bits(), 8u);
  const Palette256& fixed = FixedPalette();
  for (std::size_t i = 0; i < 16; ++i) {
    // Entries 10 to 14 come from the picture's own extension and are checked in the next loop.
    if (i >= 10 && i < 15) continue;
    EXPECT_EQ(bmp.TableColour(i), Wide(fixed[i])) << i;
  }
  // The fixture's extension entry 10 + i is (10 i, 5 i, 63 - i).
  for (int i = 0; i < 5; ++i) {
    // For i = 4, table entry 14 is 6-bit (40, 20, 59), which widens to (162, 81, 239).
    EXPECT_EQ(bmp.TableColour(10 + static_cast<std::size_t>(i)), Wide(10 * i, 5 * i, 63 - i));
  }
  EXPECT_EQ(bmp.TableColour(15), (Colour{255, 255, 255}));
  // Nothing of the 256-colour palette leaks into a 16-colour picture.
  for (std::size_t i = 16; i < 256; ++i) EXPECT_EQ(bmp.TableColour(i), (Colour{0, 0, 0})) << i;
  // Even columns in the low half of each byte, odd ones in the high half.
  for (std::uint32_t y = 0; y < 93; ++y) {
    for (std::uint32_t x = 0; x < 105; ++x) {
      // This repeats the formula of StandardPicture16() instead of unpacking its bytes, so swapped
      // halves would show. At (7, 15) it gives (1 + 15) % 16 = 0.
      ASSERT_EQ(bmp.Index(x, y), (x / 7 + y) % 16) << x << "," << y;
    }
  }
}

// The message is only a part of the expected output, since the full text may hold the scratch
// folder's path.
struct RefusalCase {
  const char* id;
  int exitCode;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.id; }

// ExtractedFile already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ExtractRefusal : public ExtractedFile, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExtractRefusal, SaysWhyAndWritesNothing) {
  const KvresRun run = Extract(GetParam().id);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
  EXPECT_FALSE(dir_.Exists("out.bmp"));
}

// Well-formed ids that lead to no picture end with kExitProblem: 4711 is absent and 300 holds
// plain text. Text that is no 16-bit id ends with kExitUsage; 65536 is the first number past that
// range.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractRefusal,
                         ::testing::Values(RefusalCase{"4711", kExitProblem,
                                                       "holds no member 4711"},
                                           RefusalCase{"300", kExitProblem, "member 300 of"},
                                           RefusalCase{"65536", kExitUsage, "is not a member id"},
                                           RefusalCase{"12x", kExitUsage, "is not a member id"},
                                           RefusalCase{"-1", kExitUsage, "is not a member id"},
                                           RefusalCase{"", kExitUsage, "is not a member id"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and no duplicates. "-1" therefore becomes "IdMinus1", and the
                           // empty id gets a name of its own.
                           std::string id = param.param.id;
                           if (id.empty()) return std::string("NoId");
                           if (id.front() == '-') id.replace(0, 1, "Minus");
                           return "Id" + id;
                         });

// --colours=256|16 takes the picture's own id and selects its form; the
// member so chosen is written exactly as its own id would write it.
struct FormCase {
  // In cases that fail, memberId is empty and is never used, because the test returns before the
  // second run.
  const char* name;
  const char* option;
  const char* id;
  const char* memberId;  // the id that gives the same picture without the option
  int exitCode;
  const char* message;
};
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class ExtractForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ExtractForm, SelectsTheMemberOfThatForm) {
  const FormCase& c = GetParam();
  // The command runs in this process with bare file names, so the working directory must be the
  // scratch folder. The expected messages can then quote `in.res' without a path.
  const pictorix::testing::ScratchWorkingDir here;
  here.dir().Write("in.res", testing::GoodFile());
  const KvresRun run = Kvres({"extract", c.option, "in.res", c.id, "out.bmp"});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  if (c.exitCode != kExitDone) {
    EXPECT_FALSE(here.dir().Exists("out.bmp"));
    return;
  }
  // The second run names the stored member directly and gives no option; comparing the whole files
  // covers header, colour table and pixels at once.
  ASSERT_EQ(Kvres({"extract", "in.res", c.memberId, "plain.bmp"}).exitCode, kExitDone);
  EXPECT_EQ(here.dir().Read("out.bmp"), here.dir().Read("plain.bmp"));
}

// The 256-colour form of a picture is stored under its id plus 20000, so 1001 leads to 21001.
// Picture 1002 has no such member, hence the refusal that names 21002.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractForm,
    ::testing::Values(
        FormCase{"Colours256", "--colours=256", "1001", "21001", kExitDone,
                 "out.bmp: 256-colour picture of member 21001"},
        FormCase{"Colours16", "--colours=16", "1001", "1001", kExitDone,
                 "out.bmp: 16-colour picture of member 1001"},
        FormCase{"Colours16OnlyForm", "--colours=16", "1002", "1002", kExitDone,
                 "16-colour picture of member 1002"},
        FormCase{"MissingForm", "--colours=256", "1002", "", kExitProblem, "holds no member 21002"},
        FormCase{"StoredIdOfTheOtherForm", "--colours=16", "21001", "", kExitProblem,
                 "member 21001 of `in.res' is a 256-colour picture, not a 16-colour picture"},
        FormCase{"NoSuchForm", "--colours=8", "1001", "", kExitUsage,
                 "`--colours=8': use --colours=256 or --colours=16"},
        FormCase{"UnknownOption", "--colors=256", "1001", "", kExitUsage,
                 "unknown option `--colors=256'"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(KvresExtract, ADamagedPictureIsRefused) {
  std::string member = testing::Packed16();
  // Only the last of the two closing zeros changes. Size fields and packed data stay intact, so
  // the closing bytes are the one thing left to object to.
  member[member.size() - 1] = 7;
  ScratchDir dir;
  dir.Write("in.res", testing::ResourceFileOf({{5, member}}));
  const KvresRun run =
      Kvres({"extract", (dir / "in.res").string(), "5", (dir / "out.bmp").string()});
  EXPECT_EQ(run.exitCode, kExitProblem);
  EXPECT_NE(run.output.find("member 5 of"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("is damaged: closing bytes"), std::string::npos) << run.output;
  EXPECT_FALSE(dir.Exists("out.bmp"));
}

TEST(KvresExtract, TheFirstOfTwoEntriesWithOneId) {
  // The reader finds the first: here the 16-colour picture.
  ScratchDir dir;
  dir.Write("in.res",
            testing::ResourceFileOf({{9, testing::Packed16()}, {9, testing::Packed256()}}));
  const KvresRun run =
      Kvres({"extract", (dir / "in.res").string(), "9", (dir / "out.bmp").string()});
  ASSERT_EQ(run.exitCode, kExitDone) << run.output;
  // The two members differ in form, so the form named in the message tells which entry was taken.
  EXPECT_NE(run.output.find("16-colour picture of member 9"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace pictorix::kvres
