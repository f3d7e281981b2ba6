/*
 * Checks which pictures the scan of kv.res puts on the to-do list, and in what order. The Walk
 * table hands made-up directories straight to WalkDirectory, so selection and file names are
 * tested without a file. The ScanHostResources tests write a kv.res into a scratch folder and
 * cover what comes before the walk: opening the file, a header cut short, the path limit and
 * memory. Where the run would end, FatalText supplies the message.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fatal_text.h"
#include "support/test_support.h"
#include "todo/sources.h"
#include "todo/todo_fixtures.h"
#include "util/memory.h"

namespace pictorix {
namespace {

using testing::Contents;
using testing::FatalText;
using testing::Listing;
using testing::ResourceFileWith;

// A directory entry at a data position; the scan never looks at lengths.
DirectoryEntry At(std::uint16_t id, std::uint32_t position, std::uint32_t length = 4000) {
  return DirectoryEntry{id, position, length};
}

// The selection of the option letters among S, F, P and M.
ScanSelection Select(std::string_view letters) {
  ScanSelection selection;
  // A missing letter sets its option to false, so Select("") turns all four off; the order of the
  // letters has no effect.
  selection.ships = letters.find('S') != std::string_view::npos;
  selection.fighters = letters.find('F') != std::string_view::npos;
  selection.raceMembers = letters.find('P') != std::string_view::npos;
  selection.placeholders = letters.find('M') != std::string_view::npos;
  return selection;
}

struct WalkCase {
  const char* name;
  ScanSelection selection;
  // In file order, which decides both the order of the list and which member 100 an entry is
  // compared with.
  std::vector<DirectoryEntry> directory;
  Listing expected;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, ListsWhatTheOptionsSelect) {
  TodoList todo;
  WalkDirectory(GetParam().directory, GetParam().selection, todo);
  EXPECT_EQ(Contents(todo), GetParam().expected);
}

// The letters do not all match the field names: P sets raceMembers and M sets placeholders.
const ScanSelection S = Select("S");
const ScanSelection F = Select("F");
const ScanSelection P = Select("P");
const ScanSelection M = Select("M");

// Eleven consecutive ids at positions 8, 1008 and so on up to 10008, so that no two entries share
// a position. From 201 it gives 201 to 211.
std::vector<DirectoryEntry> AllRaces(std::uint16_t firstId) {
  std::vector<DirectoryEntry> directory;
  for (std::uint16_t race = 0; race < 11; ++race) {
    directory.push_back(At(static_cast<std::uint16_t>(firstId + race), 1000u * race + 8));
  }
  return directory;
}

// A ship's file number is its id less 1000, so 1015 gives vpl15.bmp; 1000 and 1200 are left out.
// Race members and fighters have a fixed number for each race. The placeholder option lists known
// ids at the same position as the last member 100 before them: where 100 comes first at 5000 and
// again at 6000, 1015 at 5000 is listed, 1016 at 5000 after the second one is not, and 1017 at
// 6000 is. Options add up: under "SM" 1016 is listed as a ship although its position differs.
INSTANTIATE_TEST_SUITE_P(
    Table, Walk,
    ::testing::Values(
        WalkCase{"ShipsSkip1200AndIdsBeyond1999",
                 S,
                 {At(1001, 8), At(1015, 9), At(1200, 10), At(2000, 11)},
                 {{1001, "vpl1.bmp"}, {1015, "vpl15.bmp"}}},
        WalkCase{"ShipPictureZeroIsNothing", S, {At(1000, 8), At(1999, 9)}, {{1999, "vpl999.bmp"}}},
        WalkCase{"RaceMembersOnly201To211",
                 P,
                 {At(200, 8), At(201, 9), At(211, 10), At(212, 11), At(1015, 12)},
                 {{201, "vpl22.bmp"}, {211, "vpl150.bmp"}}},
        WalkCase{"EveryRaceMemberPicture",
                 P,
                 AllRaces(201),
                 {{201, "vpl22.bmp"},
                  {202, "vpl44.bmp"},
                  {203, "vpl53.bmp"},
                  {204, "vpl70.bmp"},
                  {205, "vpl75.bmp"},
                  {206, "vpl91.bmp"},
                  {207, "vpl95.bmp"},
                  {208, "vpl116.bmp"},
                  {209, "vpl127.bmp"},
                  {210, "vpl139.bmp"},
                  {211, "vpl150.bmp"}}},
        WalkCase{"EveryFighterPictureRaces3And4Share82",
                 F,
                 AllRaces(4001),
                 {{4001, "vpl34.bmp"},
                  {4002, "vpl81.bmp"},
                  {4003, "vpl82.bmp"},
                  {4004, "vpl82.bmp"},
                  {4005, "vpl80.bmp"},
                  {4006, "vpl92.bmp"},
                  {4007, "vpl96.bmp"},
                  {4008, "vpl111.bmp"},
                  {4009, "vpl125.bmp"},
                  {4010, "vpl130.bmp"},
                  {4011, "vpl145.bmp"}}},
        WalkCase{"FightersOnly4001To4011",
                 F,
                 {At(4000, 8), At(4012, 9), At(201, 10), At(4011, 11)},
                 {{4011, "vpl145.bmp"}}},
        WalkCase{"PlaceholdersAfterMember100",
                 M,
                 {At(100, 5000), At(1015, 5000), At(1016, 6000), At(201, 5000)},
                 {{1015, "vpl15.bmp"}, {201, "vpl22.bmp"}}},
        WalkCase{"NothingBeforeMember100", M, {At(1015, 5000), At(100, 5000)}, {}},
        WalkCase{"WithoutMember100MSelectsNothing",
                 M,
                 {At(1015, 5000), At(201, 5000), At(4003, 5000)},
                 {}},
        WalkCase{"LengthsPlayNoPart",
                 M,
                 {At(100, 5000, 900), At(4003, 5000, 1), At(1017, 5000, 0)},
                 {{4003, "vpl82.bmp"}, {1017, "vpl17.bmp"}}},
        WalkCase{"EachEntryComparedWithTheNearestMember100Before",
                 M,
                 {At(100, 5000), At(1015, 5000), At(100, 6000), At(1016, 5000), At(1017, 6000)},
                 {{1015, "vpl15.bmp"}, {1017, "vpl17.bmp"}}},
        WalkCase{"PlaceholdersNeverList1000Or1200OrUnknownIds",
                 M,
                 {At(100, 5000), At(1000, 5000), At(1200, 5000), At(2000, 5000), At(212, 5000),
                  At(4012, 5000), At(100, 5000)},
                 {}},
        WalkCase{
            "ShipsAndPlaceholders",
            Select("SM"),
            {At(100, 5000), At(1015, 5000), At(1016, 6000), At(4003, 5000), At(4004, 7000),
             At(201, 5000), At(202, 6000)},
            {{1015, "vpl15.bmp"}, {1016, "vpl16.bmp"}, {4003, "vpl82.bmp"}, {201, "vpl22.bmp"}}},
        WalkCase{"FightersAndRaceMembers",
                 Select("FP"),
                 {At(1015, 8), At(4002, 9), At(203, 10)},
                 {{4002, "vpl81.bmp"}, {203, "vpl53.bmp"}}},
        WalkCase{
            "AllInDirectoryOrder",
            Select("SFPM"),
            {At(4005, 8), At(1017, 9), At(1000, 10), At(1200, 11), At(209, 12), At(1003, 13)},
            {{4005, "vpl80.bmp"}, {1017, "vpl17.bmp"}, {209, "vpl127.bmp"}, {1003, "vpl3.bmp"}}},
        WalkCase{"NoPictureOptionsAddNothing",
                 Select(""),
                 {At(100, 8), At(1015, 8), At(201, 8), At(4001, 8)},
                 {}},
        WalkCase{"RepeatedMemberListedOnce",
                 Select("S"),
                 {At(1015, 8), At(1015, 9)},
                 {{1015, "vpl15.bmp"}}},
        WalkCase{"EmptyDirectory", Select("SFPM"), {}, {}}),
    [](const ::testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.name); });

TEST(ScanHostResources, ListsFromTheDirectoryOfKvRes) {
  testing::ScratchDir korvath;
  // 1200 shares the position of member 100 and must still be left out; 1016 is a ship, but lies at
  // another position.
  korvath.Write("kv.res", ResourceFileWith({At(100, 5000), At(1015, 5000), At(1016, 6000),
                                            At(4003, 5000), At(1200, 5000)}));
  TodoList todo;
  ScanHostResources(korvath.DosText(), M, todo);
  EXPECT_EQ(Contents(todo), (Listing{{1015, "vpl15.bmp"}, {4003, "vpl82.bmp"}}));
}

TEST(ScanHostResources, FileTooShortForAHeaderAddsNothing) {
  testing::ScratchDir korvath;
  // Three bytes are less than a header. Such a file counts as one without entries and does not end
  // the run.
  korvath.Write("kv.res", "RZ\x08");
  TodoList todo;
  // All four options are on, so the empty list is due to the file and not to the selection.
  ScanHostResources(korvath.DosText(), Select("SFPM"), todo);
  EXPECT_TRUE(todo.Empty());
}

TEST(ScanHostResources, MissingKvResEndsTheRunEvenWithoutPictureOptions) {
  // The folder stays empty. Even a selection that asks for nothing opens the file, so a wrong
  // folder is always reported.
  testing::ScratchDir korvath;
  TodoList todo;
  EXPECT_EQ(FatalText([&] { ScanHostResources(korvath.DosText(), Select(""), todo); }),
            "Unable to open KV.RES in `" + korvath.DosText() + "'");
}

// A folder text that DOS would cut names another kv.res, or none.
TEST(ScanHostResources, PathLongerThan79CharactersEndsTheRun) {
  testing::ScratchDir korvath;
  // Leaves at least 4 letters for the subfolder and keeps the unsigned subtraction from wrapping.
  if (korvath.DosText().size() > 70) GTEST_SKIP() << "the scratch folder's name is too long";
  // 74 characters, to which the scan adds "\kv.res": 81 in all, two over the limit.
  const std::string folder = korvath.DosText() + std::string(74 - korvath.DosText().size(), 'k');
  // The file does exist, so the length alone ends the run.
  korvath.Write(std::string(74 - korvath.DosText().size(), 'k') + "/kv.res",
                testing::ResourceFileWith({}));
  TodoList todo;
  EXPECT_EQ(FatalText([&] { ScanHostResources(folder + "\\", Select("S"), todo); }),
            "Path `" + folder +
                "\\kv.res' is longer than 79 characters -- run in that folder and give \".\" "
                "instead");
}

TEST(ScanHostResources, DirectoryThatDoesNotFitIntoMemoryEndsTheRun) {
  testing::ScratchDir korvath;
  korvath.Write("kv.res", ResourceFileWith({At(1015, 8), At(1016, 9), At(1017, 10)}));
  TodoList todo;
  SetFreeMemoryLimitForTesting(10);  // room for one directory entry, not three
  const std::string fatal = FatalText([&] { ScanHostResources(korvath.DosText(), S, todo); });
  // Lifted before the checks, because the limit is set for the process and not for one scan: tests
  // that run later would meet it too.
  SetFreeMemoryLimitForTesting(std::nullopt);
  EXPECT_EQ(fatal, "Out of memory.");
  // Not even the first entry, for which there was room, may reach the list.
  EXPECT_TRUE(todo.Empty());
}

}  // namespace
}  // namespace pictorix
