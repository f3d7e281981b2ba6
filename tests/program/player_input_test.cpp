// What a player types or gives on the command line, and what the files of
// the run hold, as the real program shows them: option letters that mean
// nothing, quoted paths, and names and lines full of terminal escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/korvath_folder.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::RunProgram;
using testing::ScratchDir;

// A Korvath folder whose kv.res lists ships 1001 and 1002, with a picture
// for the first one in bmp/.
void MakeKorvathFolder(const ScratchDir& korvath) {
  korvath.Write("kv.res", testing::KvResWithShips(2));
  korvath.Write("bmp/vpl1.bmp", testing::GradientBmp24(40, 30));
}

TEST(PlayerInput, UnknownOptionLettersWarnAndTheKnownOnesStillCount) {
  ScratchDir plain;
  ScratchDir slip;
  MakeKorvathFolder(plain);
  MakeKorvathFolder(slip);
  const testing::ProgramRun expected =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "S", "out"}, plain.path());
  const testing::ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "SXx", "out"}, slip.path());
  ASSERT_EQ(expected.exitCode, 0) << expected.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;

  // The same run, with the warning right under the options' prompt.
  const std::string echo = "Choose options [S]: S\n";
  std::string output = expected.output;
  const std::size_t at = output.find(echo);
  ASSERT_NE(at, std::string::npos) << output;
  output.replace(at, echo.size(),
                 "Choose options [S]: SXx\n"
                 "PICTORIX: warning: Unknown option letters `Xx' -- ignored.\n");
  EXPECT_EQ(run.output, output);
  EXPECT_EQ(slip.Read("out.res"), plain.Read("out.res"));
}

}  // namespace
}  // namespace pictorix
