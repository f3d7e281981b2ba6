// The real program and the registration of its output: which kv-res.cfg
// it rewrites, what it never rewrites whatever the links in the folder
// say, and how nothing of another registration is lost. Each case compares
// the whole game folder before and after the run.
#include <gtest/gtest.h>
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

}  // namespace
}  // namespace pictorix
