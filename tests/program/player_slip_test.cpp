// The real program given a player's ordinary slips: an output name that
// kv-res.cfg cannot hold, a picture folder without the listed pictures, a
// kv-res.cfg the run cannot register in. Each run says plainly how it
// ended, and the game folder, compared whole before and after, holds
// exactly what that ending promises.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kvres/kvres_fixtures.h"
#include "program/korvath_folder.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using kvres::testing::ResourceFileOf;
using testing::AddEarlierOutput;
using testing::EndsWith;
using testing::Entries;
using testing::FillWithThreeShips;
using testing::kNotRegistered;
using testing::kPlayerConfig;
using testing::kRegisteredLine;
using testing::kShipRun;
using testing::ProgramRun;
using testing::RunProgram;
using testing::ScratchDir;
using testing::Snapshot;

const std::string kErased = "\r" + std::string(71, ' ') + "\r";
const std::string kRegistering = "- Registering file with KVH...\n";

// The members of a resource file, in directory order.
std::vector<std::pair<std::uint16_t, std::string>> MembersOf(const std::string& file) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(file[at]) |
                                      static_cast<unsigned char>(file[at + 1]) << 8);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | std::uint32_t{u16(at + 2)} << 16; };
  std::vector<std::pair<std::uint16_t, std::string>> members;
  for (std::size_t i = 0, at = u32(2); i < u16(6); ++i, at += 10) {
    members.emplace_back(u16(at), file.substr(u32(at + 2), u32(at + 6)));
  }
  return members;
}

// The earlier output with something after each picture's closing zeros,
// as a member written again from its start keeps the tail of its first,
// longer version.
std::string EarlierOutputWithTails() {
  auto members = MembersOf(testing::EarlierRunOutput());
  for (auto& member : members) member.second += "tail of a longer picture";
  return ResourceFileOf(members);
}

// The earlier output with one picture's 16-bit size field spoiled, which
// `kvres check` reports.
std::string EarlierOutputDamaged() {
  std::string file = testing::EarlierRunOutput();
  file[8 + 4] = '\x7F';
  return file;
}

// A resource file of the game's sounds.
std::string SoundResourceFile() {
  return ResourceFileOf({{1, "RIFF\x24\x08\0\0WAVEfmt voice one"}, {2, "RIFF voice two"}});
}

void RemovePictures(const ScratchDir& korvath) {
  fs::remove_all(korvath / "bmp");
  fs::create_directory(korvath / "bmp");
}

// What a run leaves in the folder besides what it found there.
enum class Outcome {
  NothingChanged,
  OutputInPlace,            // bmps.res written, kv-res.cfg as it was
  OutputInPlaceRegistered,  // bmps.res written, its line added to kv-res.cfg
};

struct SlipCase {
  const char* name;
  void (*prepare)(const ScratchDir& korvath);  // after FillWithThreeShips
  std::vector<std::string> args;
  int exitCode;
  std::string lastLines;
  Outcome outcome;
  std::vector<int> members = {};  // of bmps.res when it is written
};
void PrintTo(const SlipCase& c, std::ostream* out) { *out << c.name; }

class PlayerSlip : public ::testing::TestWithParam<SlipCase> {};

TEST_P(PlayerSlip, EndsAsItSaysAndChangesOnlyWhatItSays) {
  const SlipCase& c = GetParam();
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  c.prepare(korvath);
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, c.args, korvath.path());
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_TRUE(EndsWith(run.output, c.lastLines)) << run.output;
  Entries after = Snapshot(korvath.path());
  Entries expected = before;
  if (c.outcome != Outcome::NothingChanged) {
    ASSERT_EQ(after.count("bmps.res"), 1u);
    EXPECT_EQ(after["bmps.res"].substr(0, 2), "RZ");
    EXPECT_EQ(testing::MemberIds(after["bmps.res"]), c.members);
    expected["bmps.res"] = after["bmps.res"];
  }
  if (c.outcome == Outcome::OutputInPlaceRegistered) {
    expected["kv-res.cfg"] = kPlayerConfig + kRegisteredLine;
  }
  EXPECT_EQ(after, expected);
}

std::string NameRefused(const std::string& name) {
  return "PICTORIX: Output file name `" + name +
         "' holds a blank, a tab, `;' or a control character -- kv-res.cfg cannot list it\n";
}
const std::string kConverting = "- Converting Images...\n";

void LeaveAsItIs(const ScratchDir&) {}

std::string NotReplaced(const std::string& path) {
  return "PICTORIX: `" + path + "' is not a picture file made by this program -- not replaced.\n";
}
const std::vector<int> kShipMembers = {21001, 1001, 21002, 1002, 21003, 1003};

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerSlip,
    ::testing::Values(
        // --- an output name that holds another file ------------------------
        SlipCase{"GameSoundFileIsKept",
                 [](const ScratchDir& korvath) {
                   korvath.Write("voices.res", SoundResourceFile());
                   korvath.Write("kv-res.cfg", kPlayerConfig + "voices.res\r\n");
                 },
                 {".", "bmp", "S", "voices"},
                 1,
                 kConverting + NotReplaced(".\\voices.res"),
                 Outcome::NothingChanged},
        SlipCase{"HullFileIsKept",
                 [](const ScratchDir& korvath) {
                   korvath.Write("hullspec.dat", testing::HullRecord("Scout", 1));
                 },
                 {".", "bmp", "S", "hullspec.dat"},
                 1,
                 kConverting + NotReplaced(".\\hullspec.dat"),
                 Outcome::NothingChanged},
        SlipCase{"GameProgramIsKept",
                 [](const ScratchDir& korvath) {
                   korvath.Write("korvath.exe", "MZ\x90\0\x03\0\0\0 the game");
                 },
                 {".", "bmp", "S", "korvath.exe"},
                 1,
                 kConverting + NotReplaced(".\\korvath.exe"),
                 Outcome::NothingChanged},
        SlipCase{"NotesAreKept",
                 [](const ScratchDir& korvath) { korvath.Write("notes.txt", "my notes\r\n"); },
                 {".", "bmp", "S", "notes.txt"},
                 1,
                 kConverting + NotReplaced(".\\notes.txt"),
                 Outcome::NothingChanged},
        SlipCase{"EmptyFileIsKept",
                 [](const ScratchDir& korvath) { korvath.Write("bmps.res", ""); }, kShipRun, 1,
                 kConverting + NotReplaced(".\\bmps.res"), Outcome::NothingChanged},
        SlipCase{
            "DamagedPictureFileIsKept",
            [](const ScratchDir& korvath) { korvath.Write("bmps.res", EarlierOutputDamaged()); },
            kShipRun, 1, kConverting + NotReplaced(".\\bmps.res"), Outcome::NothingChanged},
        SlipCase{"PictureFileCutShortIsKept",
                 [](const ScratchDir& korvath) {
                   const std::string earlier = testing::EarlierRunOutput();
                   korvath.Write("bmps.res", earlier.substr(0, earlier.size() - 5));
                 },
                 kShipRun, 1, kConverting + NotReplaced(".\\bmps.res"), Outcome::NothingChanged},
        SlipCase{"PicturesWithASoundAmongThemAreKept",
                 [](const ScratchDir& korvath) {
                   auto members = MembersOf(testing::EarlierRunOutput());
                   members.emplace_back(7, "RIFF voice");
                   korvath.Write("bmps.res", ResourceFileOf(members));
                 },
                 kShipRun, 1, kConverting + NotReplaced(".\\bmps.res"), Outcome::NothingChanged},
        // A listing checks the output as the run would.
        SlipCase{
            "ListingOfAnOutputNameThatHoldsAnotherFile",
            [](const ScratchDir& korvath) { korvath.Write("voices.res", SoundResourceFile()); },
            {"--list", ".", "bmp", "S", "voices"},
            1,
            "  To-do list contains 3 entries.\n" + NotReplaced(".\\voices.res"),
            Outcome::NothingChanged},

        // --- what a run could have written is replaced ----------------------
        SlipCase{"EarlierOutputIsReplaced", AddEarlierOutput, kShipRun, 0,
                 kRegistering + "All done.\n", Outcome::OutputInPlace, kShipMembers},
        SlipCase{
            "PicturesWithBytesAfterTheirEndAreReplaced",
            [](const ScratchDir& korvath) { korvath.Write("bmps.res", EarlierOutputWithTails()); },
            kShipRun, 0, kRegistering + "All done.\n", Outcome::OutputInPlaceRegistered,
            kShipMembers},
        SlipCase{"EmptyResourceFileIsReplaced",
                 [](const ScratchDir& korvath) { korvath.Write("bmps.res", ResourceFileOf({})); },
                 kShipRun, 0, kRegistering + "All done.\n", Outcome::OutputInPlaceRegistered,
                 kShipMembers},
        // What an interrupted run of the DOS program leaves.
        SlipCase{"UnfinishedFileIsReplaced",
                 [](const ScratchDir& korvath) {
                   korvath.Write("bmps.res", std::string("rz\0\0\0\0\0\0", 8) + "half a picture");
                 },
                 kShipRun, 0, kRegistering + "All done.\n", Outcome::OutputInPlaceRegistered,
                 kShipMembers},

        // --- a run that converts nothing --------------------------------
        SlipCase{"NoListedPictureKeepsTheEarlierOutput",
                 [](const ScratchDir& korvath) {
                   AddEarlierOutput(korvath);
                   RemovePictures(korvath);
                 },
                 kShipRun, 1,
                 kErased + "PICTORIX: No picture was converted; `.\\bmps.res' was not changed.\n",
                 Outcome::NothingChanged},
        SlipCase{"OnlyRefusedPicturesKeepTheEarlierOutput",
                 [](const ScratchDir& korvath) {
                   AddEarlierOutput(korvath);
                   RemovePictures(korvath);
                   korvath.Write("bmp/vpl1.bmp", "BM but no picture");
                   korvath.Write("bmp/vpl2.bmp", std::string(3000, '\0'));
                 },
                 kShipRun, 1,
                 kErased + "PICTORIX: No picture was converted; `.\\bmps.res' was not changed.\n",
                 Outcome::NothingChanged},
        // Without an earlier file there is nothing to keep: an empty one
        // is made and registered, as ever.
        SlipCase{"NoListedPictureWithoutAnEarlierOutput", RemovePictures, kShipRun, 0,
                 kErased + kRegistering +
                     "  0 of 3 pictures converted, 3 skipped (see above).\nAll done.\n",
                 Outcome::OutputInPlaceRegistered},

        // --- names kv-res.cfg cannot hold ----------------------------------
        SlipCase{"NameWithABlank",
                 LeaveAsItIs,
                 {".", "bmp", "S", "my ships"},
                 1,
                 kConverting + NameRefused("my ships.res"),
                 Outcome::NothingChanged},
        SlipCase{"NameWithATab",
                 LeaveAsItIs,
                 {".", "bmp", "S", "my\tships.res"},
                 1,
                 // the tab shows as "?", as every control byte of a name
                 kConverting + NameRefused("my?ships.res"),
                 Outcome::NothingChanged},
        SlipCase{"NameWithASemicolon",
                 LeaveAsItIs,
                 {".", "bmp", "S", "a;b.res"},
                 1,
                 kConverting + NameRefused("a;b.res"),
                 Outcome::NothingChanged},
        // Shown as every text from the player is: control bytes as "?".
        SlipCase{"NameWithAnEscapeSequence",
                 LeaveAsItIs,
                 {".", "bmp", "S", "pics\x1B[2J"},
                 1,
                 kConverting + NameRefused("pics?[2J.res"),
                 Outcome::NothingChanged},
        // An earlier file of that name is no reason to go on.
        SlipCase{"NameWithABlankOfAnExistingFile",
                 [](const ScratchDir& korvath) {
                   korvath.Write("my ships.res", testing::EarlierRunOutput());
                 },
                 {".", "bmp", "S", "my ships.res"},
                 1,
                 kConverting + NameRefused("my ships.res"),
                 Outcome::NothingChanged},
        SlipCase{"ListingOfANameWithABlank",
                 LeaveAsItIs,
                 {"--list", ".", "bmp", "S", "my ships"},
                 1,
                 "  To-do list contains 3 entries.\n" + NameRefused("my ships.res"),
                 Outcome::NothingChanged},

        // --- how a run with skipped pictures ends ----------------------------
        SlipCase{"SkippedPicturesAreCountedBeforeAllDone",
                 [](const ScratchDir& korvath) {
                   korvath.Write("kv.res", testing::KvResWithShips(7));
                   korvath.Write("bmp/vpl5.bmp", testing::FlatBmp24(8, 8, 1, 2, 3));
                   korvath.Write("bmp/vpl7.bmp", testing::FlatBmp24(8, 8, 3, 2, 1));
                 },
                 kShipRun,
                 0,
                 kErased + kRegistering +
                     "  5 of 7 pictures converted, 2 skipped (see above).\nAll done.\n",
                 Outcome::OutputInPlaceRegistered,
                 {21001, 1001, 21002, 1002, 21003, 1003, 21005, 1005, 21007, 1007}},
        // A failed registration is the run's last word: no count.
        SlipCase{"SkippedPicturesAndAFailedRegistration",
                 [](const ScratchDir& korvath) {
                   fs::remove(korvath / "bmp/vpl2.bmp");
                   fs::remove(korvath / "kv-res.cfg");
                   korvath.Write("kv-res.cfg/keep.txt", "the player's");
                 },
                 kShipRun,
                 1,
                 kErased + kRegistering +
                     "PICTORIX: warning: Can't read file `kv-res.cfg' -- not changed.\n" +
                     kNotRegistered,
                 Outcome::OutputInPlace,
                 {21001, 1001, 21003, 1003}}),
    [](const auto& slip) { return std::string(slip.param.name); });

// `kvres check` and the converter judge a file of pictures alike: what
// check accepts a run replaces, what it reports a run keeps.
TEST(PictureFileCheck, KvresCheckAndTheConverterAgree) {
  struct File {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  for (const File& file : {File{"EarlierOutput", testing::EarlierRunOutput(), true},
                           File{"BytesAfterTheEnd", EarlierOutputWithTails(), true},
                           File{"Damaged", EarlierOutputDamaged(), false}}) {
    ScratchDir korvath;
    FillWithThreeShips(korvath);
    korvath.Write("bmps.res", file.bytes);
    const ProgramRun check =
        RunProgram(PICTORIX_KVRES_BINARY, {"check", "bmps.res"}, korvath.path());
    EXPECT_EQ(check.exitCode, file.accepted ? 0 : 1) << file.name << "\n" << check.output;
    const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
    EXPECT_EQ(run.exitCode, file.accepted ? 0 : 1) << file.name << "\n" << run.output;
  }
}

}  // namespace
}  // namespace pictorix
