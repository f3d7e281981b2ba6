// The real program given text files that never end: a control file,
// hullspec.dat or kv-res.cfg that is a link to /dev/zero or a FIFO. Each is
// refused as a file that cannot be read is, and the run ends as for that
// file (for kv-res.cfg: the output in place, but not registered). A
// program that read one would never end, so every run is killed after a
// while by `timeout`: a fault then fails the test instead of hanging the
// suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "program/korvath_folder.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::ProgramRun;
using testing::ScratchDir;
using testing::Snapshot;

// Well beyond a normal run; `timeout` exits with 128 + 9 when it kills.
const std::vector<std::string> kGuard = {"-s", "KILL", "60", PICTORIX_BINARY};

enum class Endless { LinkToDevZero, Fifo };

struct EndlessCase {
  const char* name;
  Endless kind;
  const char* file;  // the name in the Korvath folder that never ends
  std::vector<std::string> args;
  int exitCode;
  std::string lastLines;
};
void PrintTo(const EndlessCase& c, std::ostream* out) { *out << c.name; }

class EndlessTextFile : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessTextFile, IsRefusedWithoutWaitingForItsEnd) {
  const EndlessCase& c = GetParam();
  ScratchDir korvath;
  korvath.Write("kv.res", testing::KvResWithShips(2));
  korvath.Write("kv-res.cfg", testing::kPlayerConfig);
  korvath.Write("bmp/vpl1.bmp", testing::FlatBmp24(20, 10, 200, 100, 50));
  korvath.Write("bmp/vpl2.bmp", testing::FlatBmp24(20, 10, 50, 100, 200));
  // The FIFO lives outside the folder, behind a link, so that a snapshot of
  // the folder never opens it.
  ScratchDir elsewhere;
  fs::path target = "/dev/zero";
  if (c.kind == Endless::Fifo) {
    target = elsewhere / "fifo";
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  } else if (!fs::exists(target)) {
    GTEST_SKIP() << "no /dev/zero";
  }
  fs::remove(korvath / c.file);
  fs::create_symlink(target, korvath / c.file);
  const std::map<std::string, std::string> before = Snapshot(korvath.path());

  std::vector<std::string> args = kGuard;
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramRun run = testing::RunProgram("/usr/bin/timeout", args, korvath.path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_TRUE(EndsWith(run.output, c.lastLines)) << run.output;
  std::map<std::string, std::string> after = Snapshot(korvath.path());
  if (std::string_view(c.file) == "kv-res.cfg") {
    EXPECT_EQ(after["bmps.res"].substr(0, 2), "RZ") << "the conversion went on";
    after.erase("bmps.res");
  }
  EXPECT_EQ(after, before) << "the endless file is still the link it was";
}

const std::string kCantRead =
    "- Registering file with KVH...\n"
    "PICTORIX: warning: Can't read file `kv-res.cfg' -- not changed.\n" +
    testing::kNotRegistered;

INSTANTIATE_TEST_SUITE_P(
    Table, EndlessTextFile,
    ::testing::Values(EndlessCase{"ControlFileLinkToDevZero",
                                  Endless::LinkToDevZero,
                                  "ships.ctl",
                                  {".", "bmp", "C", "ships.ctl", "bmps.res"},
                                  1,
                                  "PICTORIX: Can't open file `ships.ctl'\n"},
                      EndlessCase{"ControlFileFifo",
                                  Endless::Fifo,
                                  "ships.ctl",
                                  {".", "bmp", "C", "ships.ctl", "bmps.res"},
                                  1,
                                  "PICTORIX: Can't open file `ships.ctl'\n"},
                      // The answer does not open as the file, so it is taken as the
                      // folder that holds hullspec.dat, which is not there either.
                      EndlessCase{"HullSpecNamedLinkToDevZero",
                                  Endless::LinkToDevZero,
                                  "hulls.dat",
                                  {".", "bmp", "H", "hulls.dat", "bmps.res"},
                                  1,
                                  "PICTORIX: Can't open file `hulls.dat\\hullspec.dat'\n"},
                      EndlessCase{"HullSpecInAFolderFifo",
                                  Endless::Fifo,
                                  "hullspec.dat",
                                  {".", "bmp", "H", ".", "bmps.res"},
                                  1,
                                  "PICTORIX: Can't open file `.\\hullspec.dat'\n"},
                      EndlessCase{"ConfigLinkToDevZero",
                                  Endless::LinkToDevZero,
                                  "kv-res.cfg",
                                  {".", "bmp", "S", "bmps.res"},
                                  1,
                                  kCantRead},
                      EndlessCase{"ConfigFifo",
                                  Endless::Fifo,
                                  "kv-res.cfg",
                                  {".", "bmp", "S", "bmps.res"},
                                  1,
                                  kCantRead}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
