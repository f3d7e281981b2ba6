// The real program on input files far beyond their usual size, and on a
// kv.res whose header claims more than the file holds: each run ends with
// its proper answer, in bounded time and memory, and leaves the player's
// files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "program/korvath_folder.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::Entries;
using testing::kPlayerConfig;
using testing::kRegisteredLine;
using testing::Occurrences;
using testing::ProgramRun;
using testing::RunProgram;
using testing::ScratchDir;
using testing::Snapshot;

// An empty picture folder: every entry of the list is "can't open".
void MakeEmptyPictureFolder(const ScratchDir& korvath) { fs::create_directory(korvath / "bmp"); }

// After a run that converted nothing (no BMP files are there): kv-res.cfg
// has gained its line and the output file is complete and empty.
void ExpectEmptyOutputRegistered(const Entries& before, Entries after) {
  ASSERT_EQ(after.count("bmps.res"), 1u);
  EXPECT_EQ(testing::MemberIds(after["bmps.res"]), std::vector<int>{});
  EXPECT_EQ(after["bmps.res"].substr(0, 2), "RZ");
  EXPECT_EQ(after["kv-res.cfg"], kPlayerConfig + kRegisteredLine);
  after.erase("bmps.res");
  after.erase("kv-res.cfg");
  Entries unchanged = before;
  unchanged.erase("kv-res.cfg");
  EXPECT_EQ(after, unchanged);
}

TEST(LargeInput, HullFileOfAMillionRecords) {
  ScratchDir korvath;
  korvath.Write("kv.res", testing::ResourceFileWith({}));
  korvath.Write("kv-res.cfg", kPlayerConfig);
  MakeEmptyPictureFolder(korvath);
  // Every picture number 0 to 255 many times over; every 100,000th hull
  // has an invalid number; and a piece too short for a record at the end.
  {
    constexpr int kRecords = 1'000'000;
    std::string hulls;
    hulls.reserve(kRecords * 60 + 59);
    for (int i = 0; i < kRecords; ++i) {
      const bool invalid = i % 100'000 == 99'999;
      hulls += testing::HullRecord("Hull", static_cast<std::int16_t>(invalid ? 300 : i % 256));
    }
    hulls += std::string(59, '\x01');
    korvath.Write("hullspec.dat", hulls);
  }
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "H", "hullspec.dat", "bmps.res"}, korvath.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Occurrences(run.output,
                        "PICTORIX: warning: Hull `Hull' has invalid picture id 300 -- "
                        "ignored\n"),
            10u);
  EXPECT_NE(run.output.find("  To-do list contains 256 entries.\n"), std::string::npos);
  EXPECT_EQ(Occurrences(run.output, "can't open file `vpl"), 256u);
  EXPECT_TRUE(EndsWith(run.output, "All done.\n"));
  ExpectEmptyOutputRegistered(before, Snapshot(korvath.path()));
}

struct ControlCase {
  const char* name;
  std::string (*line)(int number);  // line `number`, from 1, without its end
  int exitCode;
  std::string expected;  // a line the output holds
  std::string lastLine;  // the output's last line
  bool completes;        // output file made and registered
};
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlFileOf100000Lines : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlFileOf100000Lines, EndsWithItsAnswer) {
  ScratchDir korvath;
  korvath.Write("kv.res", testing::ResourceFileWith({}));
  korvath.Write("kv-res.cfg", kPlayerConfig);
  MakeEmptyPictureFolder(korvath);
  std::string lines;
  for (int number = 1; number <= 100'000; ++number) lines += GetParam().line(number) + "\r\n";
  korvath.Write("pictorix.ctl", lines);
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "C", "pictorix.ctl", "bmps.res"}, korvath.path());
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_NE(run.output.find(GetParam().expected), std::string::npos)
      << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
  EXPECT_TRUE(EndsWith(run.output, GetParam().lastLine));
  if (GetParam().completes) {
    ExpectEmptyOutputRegistered(before, Snapshot(korvath.path()));
  } else {
    EXPECT_EQ(Snapshot(korvath.path()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlFileOf100000Lines,
    ::testing::Values(
        // A thousand ships, each named fifty times, between comments.
        ControlCase{"ThousandIdsRepeated",
                    [](int n) {
                      return n % 2 == 1 ? std::string("; ships")
                                        : std::to_string(1000 + n / 2 % 1000) + " = vpl" +
                                              std::to_string(n / 2 % 1000) + ".bmp";
                    },
                    0, "  To-do list contains 1000 entries.\n", "All done.\n", true},
        // Every line a new id: the list is full at the 5401st, before
        // anything is written.
        ControlCase{"EveryLineANewId", [](int n) { return std::to_string(n) + "=a.bmp"; }, 1,
                    "PICTORIX: warning: Picture id 5400 is out of range -- using anyway\n",
                    "PICTORIX: warning: Picture id 5401 is out of range -- using anyway\n"
                    "PICTORIX: Too many files to convert.\n",
                    false},
        // Lines the reader refuses, each reported with its number.
        ControlCase{"EveryLineIllFormed", [](int n) { return "picture " + std::to_string(n); }, 0,
                    "PICTORIX: warning: Line 100000 is ill-formed -- ignored\n",
                    "- Scanning KV.RES...\nNothing to do!\n", false}),
    [](const auto& control) { return std::string(control.param.name); });

// --- kv.res claiming 65535 entries --------------------------------------------

struct ClaimCase {
  const char* name;
  std::uint32_t directoryPosition;
  int entriesPresent;  // real ship entries after the header
};
void PrintTo(const ClaimCase& c, std::ostream* out) { *out << c.name; }

class KvResClaiming65535Entries : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(KvResClaiming65535Entries, GivesNothingToDo) {
  ScratchDir korvath;
  std::string kvres = "RZ";
  testing::PutU32(kvres, GetParam().directoryPosition);
  testing::PutU16(kvres, 0xFFFF);
  for (int i = 1; i <= GetParam().entriesPresent; ++i) {
    testing::PutU16(kvres, static_cast<std::uint16_t>(1000 + i));
    testing::PutU32(kvres, 8);
    testing::PutU32(kvres, 0);
  }
  korvath.Write("kv.res", kvres);
  korvath.Write("kv-res.cfg", kPlayerConfig);
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, {".", "bmp", "A", "bmps.res"}, korvath.path());
  EXPECT_EQ(run.exitCode, 0);
  // A directory that the file cannot hold whole reads as empty entries.
  EXPECT_TRUE(EndsWith(run.output, "- Scanning KV.RES...\nNothing to do!\n")) << run.output;
  EXPECT_EQ(Snapshot(korvath.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, KvResClaiming65535Entries,
                         ::testing::Values(ClaimCase{"OverTheHeaderAlone", 8, 0},
                                           ClaimCase{"OverAHundredRealEntries", 8, 100},
                                           ClaimCase{"AtTheLastPosition", 0xFFFFFFFF, 0},
                                           ClaimCase{"BeyondTheSignedRange", 0x80000000, 10}),
                         [](const auto& claim) { return std::string(claim.param.name); });

}  // namespace
}  // namespace pictorix
