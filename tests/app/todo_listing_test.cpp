// pictorix --list: the run's dialogue up to the to-do count, then what the
// run would find for each entry, with nothing on disk changed.
#include "app/todo_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/driver.h"
#include "program/korvath_folder.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FakeConsole;
using testing::FlatBmp24;
using testing::ScratchDir;
using testing::Snapshot;

// The number shown is the id less the base of its range: 211 - 200 is race 11, 1015 - 1000 is ship
// 15, 4011 - 4000 is race 11. The ids 212 and 4012 lie just past the eleven races and fall to
// "other".
TEST(PictureIdKind, NamesWhatTheGameShowsForTheId) {
  const std::pair<int, const char*> cases[] = {
      {100, "placeholder"},
      {201, "race member of race 1"},
      {211, "race member of race 11"},
      {212, "other"},
      {1000, "ship 0"},
      {1015, "ship 15"},
      {1200, "other"},
      {1999, "ship 999"},
      {4001, "fighter of race 1"},
      {4011, "fighter of race 11"},
      {4012, "other"},
      {3000, "other"},
  };
  for (const auto& [id, kind] : cases) {
    EXPECT_EQ(PictureIdKind(static_cast<std::int16_t>(id)), kind) << id;
  }
}

// A picture with its depth field set to a value no BMP has.
std::string BmpOfDepth7() {
  // Byte 28 is the low byte of the bit count: 14 bytes of file header, then 14 into the info
  // header. The high byte is already 0, so 24 becomes 7 and the rest of the file stays well
  // formed.
  std::string bmp = FlatBmp24(105, 93, 1, 2, 3);
  bmp[28] = 7;
  return bmp;
}

// A Korvath folder with one picture of every kind a run meets: the right
// size, larger, smaller in both and in one direction, missing, no picture,
// an unknown depth, and a folder where a file is expected.
class ListingFolder : public ::testing::Test {
 protected:
  // The eight ids in kv.res are found by the scan, and each leads to a fixed file name: 1001 to
  // vpl1.bmp, 4003 to vpl82.bmp, 201 to vpl22.bmp.
  ListingFolder() {
    dir.Write("kv.res", testing::ResourceFileWith({{1001, 8, 0},
                                                   {1002, 8, 0},
                                                   {1003, 8, 0},
                                                   {1004, 8, 0},
                                                   {1005, 8, 0},
                                                   {1006, 8, 0},
                                                   {4003, 8, 0},
                                                   {201, 8, 0}}));
    // 3000 is not among the ids in kv.res, so with option C the control file adds a ninth entry.
    dir.Write("list.ctl", "3000=other.bmp\r\n");
    std::filesystem::create_directory(dir / "bmp");
    // The frame is 105x93, and the sizes below are chosen around it. No vpl4.bmp is written, which
    // makes entry 1004 the missing one.
    dir.Write("bmp/vpl1.bmp", FlatBmp24(105, 93, 200, 10, 10));
    dir.Write("bmp/vpl2.bmp", FlatBmp24(200, 94, 10, 200, 10));
    dir.Write("bmp/vpl3.bmp", FlatBmp24(50, 40, 10, 10, 200));
    dir.Write("bmp/vpl5.bmp", "not a picture at all");
    // The path exists but cannot be read as a file, so it must be listed as unreadable and not as
    // missing.
    std::filesystem::create_directory(dir / "bmp" / "vpl6.bmp");
    dir.Write("bmp/vpl82.bmp", BmpOfDepth7());
    // Full width but too low: being short in one direction is enough for "placed top-left".
    dir.Write("bmp/vpl22.bmp", FlatBmp24(105, 50, 9, 9, 9));
    // One pixel too wide, the smallest excess that must be called cropped.
    dir.Write("bmp/other.bmp", FlatBmp24(106, 93, 9, 9, 9));
  }

  // DosText ends with a separator, so the folder name is appended directly. Path joins with a
  // backslash because that is how the listing prints its paths.
  std::string Source() const { return dir.DosText() + "bmp"; }
  std::string Path(const std::string& name) const { return Source() + "\\" + name; }

  ScratchDir dir;
};

// Compares the whole listing as one text, so column widths, the order of entries and the totals
// are fixed together.
TEST_F(ListingFolder, EveryEntryWithWhatTheRunWouldFindAndTheCounts) {
  const auto before = Snapshot(dir.path());
  FakeConsole console;
  const int code =
      RunPictorix(console, {"--list", dir.DosText(), Source(), "SFPC", dir.DosText() + "list.ctl"});
  // Missing and unreadable entries are findings, not failures, so the exit code stays 0.
  EXPECT_EQ(code, 0);
  const std::string& out = console.Output();
  const std::string head = "- Scanning KV.RES...\n  To-do list contains 9 entries.\n";
  ASSERT_NE(out.find(head), std::string::npos) << out;
  EXPECT_EQ(out.find("Output file name"), std::string::npos) << "a listing needs no output name";

  // The path column is as wide as the longest path listed. other.bmp has 9 characters, so vpl1.bmp
  // with 8 gets one blank more.
  const std::size_t width = Path("other.bmp").size();
  // Builds one expected line: the id right-aligned in 5 columns, the kind padded to 22, the path
  // padded to width. "201" gets two blanks in front, and "ship 1" gets 16 behind. 22 is also the
  // length of "race member of race 11". A kind longer than that would make the subtraction wrap
  // around.
  const auto line = [&](const std::string& id, const std::string& kind, const std::string& name,
                        const std::string& state) {
    std::string path = Path(name);
    path.resize(width, ' ');
    return "  " + std::string(5 - id.size(), ' ') + id + "  " + kind +
           std::string(22 - kind.size(), ' ') + "  " + path + "  " + state + "\n";
  };
  // The control file's entry comes first, then those of the scan. The totals must add up: 5 + 1 +
  // 3 = 9.
  const std::string listing =
      line("3000", "other", "other.bmp", "ok 106x93 BMP 24-bit cropped") +
      line("1001", "ship 1", "vpl1.bmp", "ok 105x93 BMP 24-bit") +
      line("1002", "ship 2", "vpl2.bmp", "ok 200x94 BMP 24-bit cropped") +
      line("1003", "ship 3", "vpl3.bmp", "ok 50x40 BMP 24-bit placed top-left") +
      line("1004", "ship 4", "vpl4.bmp", "missing") +
      line("1005", "ship 5", "vpl5.bmp", "unreadable: is not a BMP file") +
      line("1006", "ship 6", "vpl6.bmp", "unreadable: can't open file (access denied)") +
      line("4003", "fighter of race 3", "vpl82.bmp", "unreadable: has an unsupported bit depth") +
      line("201", "race member of race 1", "vpl22.bmp", "ok 105x50 BMP 24-bit placed top-left") +
      "9 entries: 5 ready, 1 missing, 3 unreadable.\n";
  // Takes everything behind the head up to the end of the output, so a stray line after the totals
  // would fail as well.
  EXPECT_EQ(out.substr(out.find(head) + head.size()), listing);
  EXPECT_EQ(Snapshot(dir.path()), before) << "a listing creates, changes and registers nothing";
}

// The answers are typed lines here, not parameters. A lone "c" selects the control file without
// the scan, hence one entry and not nine. Four answers must be enough, because no output name is
// asked for.
TEST_F(ListingFolder, WithoutParametersAsksThePromptsUpToTheControlFile) {
  FakeConsole console({dir.DosText(), Source(), "c", dir.DosText() + "list.ctl"});
  EXPECT_EQ(RunPictorix(console, {"--list"}), 0);
  const std::string& out = console.Output();
  EXPECT_NE(out.find("\xFE Name of control file []: "), std::string::npos) << out;
  EXPECT_EQ(out.find("Output file name"), std::string::npos);
  EXPECT_TRUE(testing::EndsWith(out, "1 entries: 1 ready, 0 missing, 0 unreadable.\n")) << out;
}

// Two cases of option H: without hullspec.dat the listing fails with 1, while an empty
// hullspec.dat gives a valid list of no entries and exit code 0.
TEST_F(ListingFolder, AnEmptyListEndsAsARunDoesAndCountsNothing) {
  FakeConsole console;
  EXPECT_EQ(RunPictorix(console, {"--list", dir.DosText(), Source(), "H", dir.DosText(), "out"}), 1)
      << "no hullspec.dat here";
  dir.Write("hullspec.dat", "");
  // The fake console keeps collecting, so the failed run's text is dropped before the second run.
  console.ClearOutput();
  EXPECT_EQ(RunPictorix(console, {"--list", dir.DosText(), Source(), "H", dir.DosText()}), 0);
  EXPECT_TRUE(testing::EndsWith(console.Output(),
                                "- Scanning KV.RES...\nNothing to do!\n"
                                "0 entries: 0 ready, 0 missing, 0 unreadable.\n"))
      << console.Output();
}

TEST_F(ListingFolder, APathLongerThanDosTakesIsNotOpenedUnderACutName) {
  // The name alone has 84 characters, past the limit of 79 whatever the scratch folder is called.
  // The file does exist, so "missing" would be a wrong answer, and a cut name could have reached
  // some other file.
  const std::string name = std::string(80, 'p') + ".bmp";
  dir.Write("bmp/" + name, FlatBmp24(105, 93, 1, 1, 1));
  dir.Write("long.ctl", "3001=" + name + "\r\n");
  FakeConsole console;
  EXPECT_EQ(
      RunPictorix(console, {"--list", dir.DosText(), Source(), "C", dir.DosText() + "long.ctl"}),
      0);
  // The path must be printed in full even though it could not be opened, and the run still ends
  // with 0.
  EXPECT_TRUE(testing::EndsWith(
      console.Output(), Path(name) + "  unreadable: can't open file (the path is longer than 79 "
                                     "characters)\n1 entries: 0 ready, 0 missing, 1 unreadable.\n"))
      << console.Output();
}

// kv-res.cfg's path is checked whether or not an output name is given: a
// folder whose kv.res path fits but whose kv-res.cfg path does not.
TEST_F(ListingFolder, AKorvathFolderTooDeepForKvResCfgEndsTheListing) {
  const std::size_t length = dir.DosText().size();
  // Keeps the subtraction below from wrapping around and leaves a folder name of at least 3
  // characters.
  if (length >= 70) GTEST_SKIP() << "the scratch folder's path is too long for this case";
  // With the closing slash the folder's path is 72 + 1 = 73 characters. Adding kv.res gives 79,
  // which just fits; adding kv-res.cfg gives 83, which does not.
  const std::string deep(72 - length, 'd');
  std::filesystem::create_directory(dir / deep);
  const std::string host = dir.DosText() + deep + "/";
  dir.Write(deep + "/kv.res", testing::ResourceFileWith({{1001, 8, 0}}));
  FakeConsole console;
  // The scan succeeds first, so the to-do count is printed before the error ends the listing with
  // 1.
  EXPECT_EQ(RunPictorix(console, {"--list", host, Source(), "S"}), 1);
  EXPECT_TRUE(testing::EndsWith(
      console.Output(),
      "  To-do list contains 1 entries.\nPICTORIX: Path `" + host +
          "kv-res.cfg' is longer than 79 characters -- run in that folder and give \".\" "
          "instead\n"))
      << console.Output();
}

// The fatal errors a run has before its first picture end a listing the
// same way, with the same line, and leave the folder as it was.
TEST_F(ListingFolder, FatalErrorsOfTheRunEndItWithTheSameLine) {
  // One snapshot serves the whole table: a change made by any of the cases would show in the
  // comparison at the end.
  const auto before = Snapshot(dir.path());
  const std::string host = dir.DosText();
  struct Case {
    std::vector<std::string> parameters;
    std::string lastLine;
  };
  // An output name is optional for a listing but is checked when given, so kv.res and the name of
  // 80 characters are refused. With the options missing, the error lands on the prompt's own line,
  // which is why the expected text holds the prompt. A folder given without a closing separator is
  // shown with a backslash added.
  const Case cases[] = {
      {{"--list", host, Source(), "S", "kv.res"},
       "PICTORIX: Output file `" + host + "kv.res' would replace a file of Korvath\n"},
      {{"--list", host, Source(), "S", "out", "more"},
       "PICTORIX: Too many parameters on command line.\n"},
      {{"--list", host, Source()},
       "\xFE Choose options [S]: PICTORIX: Too few parameters specified on command line.\n"},
      {{"--list", host, host + "nobmp", "S"},
       "PICTORIX: Source directory `" + host + "nobmp' does not exist\n"},
      {{"--list", host, Source(), "S", std::string(80, 'o')},
       "PICTORIX: Path `" + host + std::string(80, 'o') +
           ".res' is longer than 79 characters -- run in that folder and give \".\" "
           "instead\n"},
      {{"--list", host + "nowhere", Source(), "S"},
       "PICTORIX: Unable to open KV.RES in `" + host + "nowhere\\'\n"},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    EXPECT_EQ(RunPictorix(console, c.parameters), 1) << c.lastLine;
    EXPECT_TRUE(testing::EndsWith(console.Output(), c.lastLine)) << console.Output();
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace pictorix

namespace pictorix {
namespace {

// The scan's entries take the PNG or JPEG a player saved, and each fit
// says what it does to every picture.
TEST(SavedPicturesListing, NamesTheFileTakenAndWhatTheFitDoesToIt) {
  ScratchDir dir;
  // Five ships without a control file, so each file name looked for comes from the scan alone.
  dir.Write("kv.res", testing::ResourceFileWith(
                          {{1001, 8, 0}, {1002, 8, 0}, {1003, 8, 0}, {1004, 8, 0}, {1005, 8, 0}}));
  std::filesystem::create_directory(dir / "bmp");
  const auto fixture = [](const char* name) {
    return testing::ReadFileBytes(std::string(PICTORIX_SOURCE_DIR) + "/tests/picture/fixtures/" +
                                  name);
  };
  // Written in capitals but looked up below as vpl1.png: the scan must find it whatever the case,
  // also on file systems that tell cases apart.
  dir.Write("bmp/VPL1.PNG", fixture("scene-420x300.png"));
  dir.Write("bmp/vpl2.jpeg", fixture("photo-exif6.jpg"));
  dir.Write("bmp/vpl3.bmp", FlatBmp24(105, 93, 1, 2, 3));
  dir.Write("bmp/vpl3.png", fixture("scene-70x50.png"));    // the BMP wins
  dir.Write("bmp/vpl5.gif", fixture("colours-still.gif"));  // not a name the scan takes
  const std::string source = dir.DosText() + "bmp";
  struct Case {
    const char* fit;
    const char* first;
    const char* second;
  };
  // For 420x300 the frame allows factors of 105/420 = 0.25 and 93/300 = 0.31. Contain takes the
  // smaller and gives 105x75; cover takes the larger and gives 130.2, rounded to 130, by 93. For
  // 107x95 both factors are near 0.98, so contain and cover round to the same 105x93 and nothing
  // is left to centre or crop. No fit and none must read alike.
  const Case cases[] = {
      {nullptr, "ok 420x300 PNG 24-bit cropped", "ok 107x95 JPEG 24-bit (turned upright) cropped"},
      {"--fit=none", "ok 420x300 PNG 24-bit cropped",
       "ok 107x95 JPEG 24-bit (turned upright) cropped"},
      {"--fit=contain", "ok 420x300 PNG 24-bit scaled 420x300 to 105x75, centred",
       "ok 107x95 JPEG 24-bit (turned upright) scaled 107x95 to 105x93"},
      {"--fit=cover", "ok 420x300 PNG 24-bit scaled 420x300 to 130x93, cropped",
       "ok 107x95 JPEG 24-bit (turned upright) scaled 107x95 to 105x93"},
      {"--fit=fill", "ok 420x300 PNG 24-bit stretched 420x300 to 105x93",
       "ok 107x95 JPEG 24-bit (turned upright) stretched 107x95 to 105x93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fit ? c.fit : "no fit");
    std::vector<std::string> parameters = {"--list", dir.DosText(), source, "S"};
    // Puts the fit in front of --list, so the switches are also tried with --list not being the
    // first.
    if (c.fit) parameters.insert(parameters.begin(), c.fit);
    FakeConsole console;
    ASSERT_EQ(RunPictorix(console, parameters), 0) << console.Output();
    const std::string& out = console.Output();
    // What the listing found at a path, behind the padding of its column.
    const auto finding = [&](const std::string& name) {
      // The blank behind the name makes sure that the whole name matched and not just the start of
      // a longer one.
      const std::size_t at = out.find(source + "\\" + name + " ");
      if (at == std::string::npos) return std::string("(not listed)");
      // The 1 counts the backslash between folder and name; the search then skips the padding, and
      // the finding runs to the end of the line.
      const std::size_t start = out.find_first_not_of(' ', at + source.size() + 1 + name.size());
      return out.substr(start, out.find('\n', start) - start);
    };
    EXPECT_EQ(finding("vpl1.png"), c.first);
    EXPECT_EQ(finding("vpl2.jpeg"), c.second);
    // A picture that already has the frame's size must read the same under each fit, with no word
    // about scaling.
    EXPECT_EQ(finding("vpl3.bmp"), "ok 105x93 BMP 24-bit");
    EXPECT_EQ(finding("vpl4.bmp"), "missing");
    // The GIF is passed over, so the entry keeps its .bmp name and is as missing as vpl4, which
    // has no file at all.
    EXPECT_EQ(finding("vpl5.bmp"), "missing");
  }
}

}  // namespace
}  // namespace pictorix
