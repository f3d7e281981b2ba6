// Runs of the real program on Windows that meet at kv-res.cfg: two that
// register at the same moment, and Ctrl-C while the file is rewritten. The
// test holds the registration's lock until the runs have come to it, so
// that they reach the read, rewrite and replace together.
// resource_config_posix_test.cpp holds the POSIX counterparts.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/replace_lock.h"
#include "program/korvath_folder.h"
#include "support/windows_child.h"

namespace pictorix {
namespace {

using namespace std::chrono_literals;
using testing::kPlayerConfig;
using testing::RegisteredLine;
using testing::ScratchDir;

constexpr DWORD kPatience = 60 * 1000;  // milliseconds
const std::string kRegistering = "- Registering file with KVH...";

void FillKorvathFolder(const ScratchDir& korvath) {
  korvath.Write("kv.res", testing::KvResWithShips(1));
  korvath.Write("kv-res.cfg", kPlayerConfig);
  korvath.Write("bmp/vpl1.bmp", testing::FlatBmp24(20, 10, 200, 100, 50));
}

std::vector<std::string> Contents(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(RegistrationRace, TwoRunsAtOnceBothRegister) {
  ScratchDir korvath;
  FillKorvathFolder(korvath);
  platform::ReplaceLock held;
  ASSERT_EQ(held.Acquire(korvath.DosText() + "kv-res.cfg", 0ms), platform::LockOutcome::Locked);
  testing::WindowsChild one(PICTORIX_BINARY, {".", "bmp", "S", "one.res"}, korvath.path());
  testing::WindowsChild two(PICTORIX_BINARY, {".", "bmp", "S", "two.res"}, korvath.path());
  ASSERT_TRUE(one.started() && two.started());
  ASSERT_TRUE(one.ReadOutputUntil(kRegistering)) << one.output();
  ASSERT_TRUE(two.ReadOutputUntil(kRegistering)) << two.output();
  held.Release();  // both now wait for it, and race for it

  ASSERT_EQ(one.Wait(kPatience), 0);
  ASSERT_EQ(two.Wait(kPatience), 0);
  one.ReadOutputToEnd();
  two.ReadOutputToEnd();
  EXPECT_EQ(one.output().find("warning"), std::string::npos) << one.output();
  EXPECT_EQ(two.output().find("warning"), std::string::npos) << two.output();
  const std::string config = korvath.Read("kv-res.cfg");
  EXPECT_TRUE(config == kPlayerConfig + RegisteredLine("one.res") + RegisteredLine("two.res") ||
              config == kPlayerConfig + RegisteredLine("two.res") + RegisteredLine("one.res"))
      << config;
}

// Ctrl-C up to a few milliseconds after the lock comes free falls before,
// within or after the rewrite; the file is then the old one or the new
// one, whole, and no temporary file is left beside it.
TEST(RegistrationRace, CtrlCDuringTheRewriteLeavesNoTemporaryFile) {
  testing::EnsureConsoleForControlEvents();
  std::mt19937 random(20261222);
  std::uniform_int_distribution<DWORD> pause(0, 3);  // milliseconds
  for (int trial = 0; trial < 16; ++trial) {
    ScratchDir korvath;
    FillKorvathFolder(korvath);
    platform::ReplaceLock held;
    ASSERT_EQ(held.Acquire(korvath.DosText() + "kv-res.cfg", 0ms), platform::LockOutcome::Locked);
    testing::WindowsChild run(PICTORIX_BINARY, {".", "bmp", "S", "bmps.res"}, korvath.path(),
                              CREATE_NEW_PROCESS_GROUP);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.ReadOutputUntil(kRegistering)) << run.output();
    held.Release();
    ::Sleep(pause(random));
    ASSERT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, run.processId()), 0) << ::GetLastError();
    const int exitCode = run.Wait(kPatience);
    EXPECT_TRUE(exitCode == 255 || exitCode == 0) << "trial " << trial << ": " << exitCode;
    const std::string config = korvath.Read("kv-res.cfg");
    EXPECT_TRUE(config == kPlayerConfig || config == kPlayerConfig + RegisteredLine("bmps.res"))
        << "trial " << trial << ": " << config;
    // An interrupt before the output file was put in place leaves none.
    std::vector<std::string> expected = {"bmp", "bmps.res", "kv-res.cfg", "kv.res"};
    if (config == kPlayerConfig && !korvath.Exists("bmps.res"))
      expected.erase(expected.begin() + 1);
    EXPECT_EQ(Contents(korvath), expected) << "trial " << trial;
  }
}

}  // namespace
}  // namespace pictorix
