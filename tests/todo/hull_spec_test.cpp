/*
 * Checks how hull records become ship pictures on the to-do list, and how the name given for the
 * file is resolved. ReadHullSpecNamed reads one name into an empty list with a fake console. The
 * table passes it record bytes through a scratch file; later tests vary the name, some from inside
 * a scratch directory because their names are relative. The last test runs all three sources on
 * one list to fix which of them wins an id.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "support/fatal_text.h"
#include "support/test_support.h"
#include "todo/sources.h"
#include "todo/todo_fixtures.h"

namespace pictorix {
namespace {

using testing::Contents;
using testing::FatalText;
using testing::HullRecord;
using testing::Listing;

struct HullRun {
  Listing entries;
  std::string output;  // the warnings
};

// Takes a name and not bytes, so that a test decides what lies there: a file, a directory or
// nothing. If nothing is found, the fatal error leaves before there is a result.
HullRun ReadHullSpecNamed(const std::string& name) {
  testing::FakeConsole console;
  Dialogue warnings(console, {});
  TodoList todo;
  ReadHullSpecification(name, warnings, todo);
  return HullRun{Contents(todo), console.Output()};
}

// The hull's name is given as the console shows it, trimmed and with "?" for control bytes inside;
// the number keeps its sign, as in -32768.
std::string Invalid(const std::string& hull, int number) {
  return "PICTORIX: warning: Hull `" + hull + "' has invalid picture id " + std::to_string(number) +
         " -- ignored\n";
}

struct HullCase {
  const char* name;
  // Records back to back, with no header; an incomplete one at the end is ignored without a
  // warning.
  std::string bytes;
  Listing entries;
  std::string output;
};

void PrintTo(const HullCase& c, std::ostream* out) { *out << c.name; }

class HullFiles : public ::testing::TestWithParam<HullCase> {};

TEST_P(HullFiles, GiveShipPictures) {
  testing::ScratchDir dir;
  dir.Write("hullspec.dat", GetParam().bytes);
  const HullRun run = ReadHullSpecNamed(dir.DosText() + "hullspec.dat");
  EXPECT_EQ(run.entries, GetParam().entries);
  EXPECT_EQ(run.output, GetParam().output);
}

// The names differ and the picture does not, so 1000 hulls of picture 7 must give the single entry
// 1007.
std::string ManyHullsOfPicture(int count, std::int16_t picture) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += HullRecord("Hull " + std::to_string(i), picture);
  return bytes;
}

// Picture numbers 0 to 255 are valid and become the id 1000 plus the number: 255 gives 1255 and
// vpl255.bmp, while 256 and -1 give a warning and no entry. Picture 0 counts here, although the
// scan of kv.res leaves out id 1000. A bad record does not stop the reading, so D is still listed
// after B, and a repeated picture is passed over silently. The byte E9 has to survive the
// trimming, though it is negative where char is signed.
INSTANTIATE_TEST_SUITE_P(
    Table, HullFiles,
    ::testing::Values(
        HullCase{"Empty", "", {}, ""},
        HullCase{"ShorterThanARecord", HullRecord("Scout", 5).substr(0, 59), {}, ""},
        HullCase{"TrailingPieceIgnored",
                 HullRecord("A", 5) + HullRecord("B", 6) + "0123456789",
                 {{1005, "vpl5.bmp"}, {1006, "vpl6.bmp"}},
                 ""},
        HullCase{"PictureZero", HullRecord("Scout", 0), {{1000, "vpl0.bmp"}}, ""},
        HullCase{"Picture255", HullRecord("Scout", 255), {{1255, "vpl255.bmp"}}, ""},
        HullCase{"Picture256", HullRecord("Scout", 256), {}, Invalid("Scout", 256)},
        HullCase{"PictureMinusOne", HullRecord("Scout", -1), {}, Invalid("Scout", -1)},
        HullCase{"LowestNumber", HullRecord("Scout", -32768), {}, Invalid("Scout", -32768)},
        HullCase{"HighestNumber", HullRecord("Scout", 32767), {}, Invalid("Scout", 32767)},
        HullCase{"LeadingBlanksKeptTrailingNulsDropped",
                 HullRecord("  Big Ship", 300, '\0'),
                 {},
                 Invalid("  Big Ship", 300)},
        HullCase{"TrailingControlCharactersDropped",
                 HullRecord(std::string("Ship \0\x01\x1F\t \0", 11), 300, ' '),
                 {},
                 Invalid("Ship", 300)},
        HullCase{"LetterAbove127EndsTheName",
                 HullRecord("Schiff\xE9", 300),
                 {},
                 Invalid("Schiff\xE9", 300)},
        // Control bytes inside the name stay in it, and show as "?"; only
        // those at its end are trimmed.
        HullCase{"NulInsideTheNameShownAsQuestionMark",
                 HullRecord(std::string("Sh\0ip", 5), 300),
                 {},
                 Invalid("Sh?ip", 300)},
        HullCase{"EscapesInsideTheNameShownAsQuestionMarks",
                 HullRecord("\x1B[2J\x1B]0;Hi\x07Sh\x7Fip\x1B", 300),
                 {},
                 Invalid("?[2J?]0;Hi?Sh?ip", 300)},
        HullCase{"FullLengthName",
                 HullRecord(std::string(30, 'N'), -1),
                 {},
                 Invalid(std::string(30, 'N'), -1)},
        HullCase{"BlankName", HullRecord("", -1), {}, Invalid("", -1)},
        HullCase{
            "RecordsInFileOrder",
            HullRecord("A", 20) + HullRecord("B", 999) + HullRecord("C", 20) + HullRecord("D", 3),
            {{1020, "vpl20.bmp"}, {1003, "vpl3.bmp"}},
            Invalid("B", 999)},
        HullCase{
            "ManyHullsShareOnePicture", ManyHullsOfPicture(1000, 7), {{1007, "vpl7.bmp"}}, ""}),
    [](const ::testing::TestParamInfo<HullCase>& param) { return std::string(param.param.name); });

// The user may name the directory that holds "hullspec.dat".
TEST(ReadHullSpecification, NameOfTheDirectory) {
  testing::ScratchDir dir;
  dir.Write("hullspec.dat", HullRecord("Scout", 12));
  const std::string directory = dir.path().string();
  // With no separator, "/" or "\" at the end, the name has to lead to the same file. It is added
  // to each check, since a failure would not tell otherwise which spelling it belongs to.
  for (const std::string& name : {directory, directory + "/", directory + "\\"}) {
    const HullRun run = ReadHullSpecNamed(name);
    EXPECT_EQ(run.entries, (Listing{{1012, "vpl12.bmp"}})) << name;
    EXPECT_EQ(run.output, "") << name;
  }
}

TEST(ReadHullSpecification, NameOfAnyFile) {
  testing::ScratchDir dir;
  dir.Write("ships.dat", HullRecord("Scout", 12));
  EXPECT_EQ(ReadHullSpecNamed(dir.DosText() + "ships.dat").entries, (Listing{{1012, "vpl12.bmp"}}));
}

TEST(ReadHullSpecification, FatalErrorNamesTheSecondAttempt) {
  testing::ScratchDir dir;
  // Neither this name nor the joined one exists, so both attempts fail and the message shows the
  // later path.
  const std::string name = dir.DosText() + "none.dat";
  EXPECT_EQ(FatalText([&] { ReadHullSpecNamed(name); }),
            "Can't open file `" + name + "\\hullspec.dat'");
}

// The default name is a name in the current directory.
class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current directory belongs to the whole process, so the old one is noted before the
    // change and TearDown can go back.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // googletest calls this before it destroys the fixture, so the process has left the scratch
  // folder before dir_ goes.
  void TearDown() override { std::filesystem::current_path(previous_); }

  testing::ScratchDir dir_;
  std::filesystem::path previous_;
};

TEST_F(InScratchDirectory, DefaultNameReadsTheCurrentDirectory) {
  dir_.Write("hullspec.dat", HullRecord("Scout", 40));
  EXPECT_EQ(ReadHullSpecNamed(kHullSpecName).entries, (Listing{{1040, "vpl40.bmp"}}));
}

TEST_F(InScratchDirectory, DefaultNameMissingNamesTheJoinedPath) {
  // The directory is empty. Even the default name is tried as a folder, which gives the doubled
  // name in the message.
  EXPECT_EQ(FatalText([&] { ReadHullSpecNamed(kHullSpecName); }),
            "Can't open file `hullspec.dat\\hullspec.dat'");
}

TEST_F(InScratchDirectory, SecondAttemptFindsTheFileInADirectoryOfThatName) {
  // Here hullspec.dat is itself a directory, so opening it as a file has to fail before the inner
  // file is found.
  dir_.Write("hullspec.dat/hullspec.dat", HullRecord("Scout", 41));
  EXPECT_EQ(ReadHullSpecNamed(kHullSpecName).entries, (Listing{{1041, "vpl41.bmp"}}));
}

// A name that DOS would cut to 79 characters names another file: it is
// refused rather than read.
TEST_F(InScratchDirectory, NameLongerThan79CharactersEndsTheRun) {
  const std::string name(80, 'h');
  dir_.Write(name, HullRecord("Scout", 40));
  // Reading a name cut to 79 characters would find this file and list 1041 with no error.
  dir_.Write(name.substr(0, 79), HullRecord("Other", 41));
  EXPECT_EQ(FatalText([&] { ReadHullSpecNamed(name); }),
            "Path `" + name +
                "' is longer than 79 characters -- run in that folder and give \".\" "
                "instead");
}

TEST_F(InScratchDirectory, FolderWhoseJoinedPathIsLongerThan79CharactersEndsTheRun) {
  // 70 letters keep within the limit; only the joined path, 70 + 1 + 12 = 83 characters, exceeds
  // it. The file exists, so the run cannot end for want of it.
  const std::string folder(70, 'f');
  dir_.Write(folder + "/hullspec.dat", HullRecord("Scout", 40));
  EXPECT_EQ(FatalText([&] { ReadHullSpecNamed(folder); }),
            "Path `" + folder +
                "\\hullspec.dat' is longer than 79 characters -- run in that folder and give \".\" "
                "instead");
}

// hullspec.dat before the control file before the scan of kv.res: an id
// keeps the file name of the source that listed it first.
TEST(TodoSources, EarlierSourcesTakePrecedence) {
  testing::ScratchDir dir;
  dir.Write("hullspec.dat", HullRecord("A", 15) + HullRecord("B", 18));
  dir.Write("pictorix.ctl", "1015=ctl15.bmp\r\n1017=ctl17.bmp\r\n4003=ctlf.bmp\r\n");
  dir.Write("kv.res", testing::ResourceFileWith({{1015, 8, 1},
                                                 {1016, 9, 1},
                                                 {1017, 10, 1},
                                                 {1018, 11, 1},
                                                 {4003, 12, 1},
                                                 {4004, 13, 1}}));
  testing::FakeConsole console;
  Dialogue warnings(console, {});
  // One list passes through all three readers, and each adds only the ids it does not hold yet.
  TodoList todo;
  ReadHullSpecification(dir.DosText() + "hullspec.dat", warnings, todo);
  ReadControlFile(dir.DosText() + "pictorix.ctl", warnings, todo);
  ScanSelection selection;
  selection.ships = true;
  selection.fighters = true;
  ScanHostResources(dir.DosText(), selection, todo);
  // Entries stand in the order they were added: 1015 and 1018 from the hulls, 1017 and 4003 from
  // the control file, whose line for 1015 comes too late, then 1016 and 4004 from the scan, which
  // finds its other four ids taken.
  EXPECT_EQ(Contents(todo), (Listing{{1015, "vpl15.bmp"},
                                     {1018, "vpl18.bmp"},
                                     {1017, "ctl17.bmp"},
                                     {4003, "ctlf.bmp"},
                                     {1016, "vpl16.bmp"},
                                     {4004, "vpl82.bmp"}}));
}

}  // namespace
}  // namespace pictorix
