// The real program and the registration of its output: which kv-res.cfg
// it rewrites, what it never rewrites whatever the links in the folder
// say, and how nothing of another registration is lost. Each case compares
// the whole game folder before and after the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program/korvath_folder.h"
#include "support/child_process.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::FlatBmp24;
using testing::kPlayerConfig;
using testing::kRegisteredLine;
using testing::KvResWithShips;
using testing::ProgramRun;
using testing::RunProgram;
using testing::ScratchDir;
using testing::Snapshot;

using Entries = std::map<std::string, std::string>;

const std::vector<std::string> kShipRun = {".", "bmp", "S", "bmps.res"};

void FillKorvathFolder(const ScratchDir& korvath) {
  korvath.Write("kv.res", KvResWithShips(3));
  korvath.Write("kv-res.cfg", kPlayerConfig);
  for (const char* name : {"bmp/vpl1.bmp", "bmp/vpl2.bmp", "bmp/vpl3.bmp"}) {
    korvath.Write(name, FlatBmp24(20, 10, 200, 100, 50));
  }
}

// A long list of other files' registrations keeps every one of them.
TEST(RegistrationSafety, LongConfigKeepsEveryLine) {
  ScratchDir korvath;
  FillKorvathFolder(korvath);
  std::string config = kPlayerConfig;
  for (int i = 3; i <= 250; ++i) config += "mod" + std::to_string(i) + ".res\r\n";
  korvath.Write("kv-res.cfg", config);
  Entries expected = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(EndsWith(run.output, "- Registering file with KVH...\nAll done.\n")) << run.output;
  const Entries after = Snapshot(korvath.path());
  expected["kv-res.cfg"] = config + kRegisteredLine;
  expected["bmps.res"] = after.at("bmps.res");
  EXPECT_EQ(after, expected);
}

// A run killed with SIGKILL leaves its temporary file; the next run in
// that folder removes it, and leaves the one of a run still going.
TEST(RegistrationSafety, TemporaryFileOfAKilledRunIsRemovedByTheNextRun) {
  ScratchDir korvath;
  FillKorvathFolder(korvath);
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) _exit(0);
  ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
  const std::string stale = "bmps.res.pictorix-" + std::to_string(killed) + "-0.tmp";
  const std::string live = "bmps.res.pictorix-" + std::to_string(::getpid()) + "-0.tmp";
  korvath.Write(stale, std::string(5000, 'k'));
  korvath.Write(live, std::string(5000, 'l'));
  Entries expected = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const Entries after = Snapshot(korvath.path());
  expected.erase(stale);
  expected["bmps.res"] = after.at("bmps.res");
  expected["kv-res.cfg"] = kPlayerConfig + kRegisteredLine;
  EXPECT_EQ(after, expected);
}

// Another program keeps swapping a link to kv.res and a plain file in at
// the output's name while runs go on: whichever a run finds when it
// resolves the name, it never writes through the link.
TEST(RegistrationSafety, OutputNameSwappedBetweenCheckAndUseNeverReachesKvRes) {
  constexpr int kRuns = 200;
  ScratchDir korvath;
  FillKorvathFolder(korvath);
  const std::string game = korvath.Read("kv.res");
  const std::string earlier = KvResWithShips(0);  // an empty resource file of an earlier run
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    ::alarm(120);
    const fs::path link = korvath / "swap.lnk";
    const fs::path plain = korvath / "swap.res";
    const fs::path output = korvath / "bmps.res";
    for (;;) {
      ::unlink(link.c_str());
      if (::symlink("kv.res", link.c_str()) == 0) ::rename(link.c_str(), output.c_str());
      testing::WriteFileBytes(plain, earlier);
      ::rename(plain.c_str(), output.c_str());
    }
  }
  int converted = 0;
  for (int i = 0; i < kRuns; ++i) {
    const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
    if (run.exitCode == 0) ++converted;
    if (korvath.Read("kv.res") != game) {
      ADD_FAILURE() << "run " << i << " changed kv.res:\n" << run.output;
      break;
    }
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_EQ(korvath.Read("kv.res"), game);
  EXPECT_GT(converted, 0) << "some runs found the plain file and replaced it";
}

}  // namespace
}  // namespace pictorix
