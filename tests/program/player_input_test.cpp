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

// Hull names and control-file lines full of escapes: an ANSI clear screen,
// a window title ended by the bell, colours and blinking.
void MakeEscapeLadenFolder(const ScratchDir& korvath) {
  MakeKorvathFolder(korvath);
  korvath.Write("hullspec.dat", testing::HullRecord("\x1B[2J\x1B]0;Evil\x07Hull", 300) +
                                    testing::HullRecord("Scout", 1));
  korvath.Write("ctl.txt",
                "\x1B[31m\r\n"
                "1010=\x1B]0;owned\x07.bmp\r\n"
                "1011 = \x1B[5mblink\x1B[0m\x7F.bmp\r\n");
}

TEST(PlayerInput, NoControlByteOfAHullNameOrAControlFileLineReachesTheScreen) {
  ScratchDir korvath;
  MakeEscapeLadenFolder(korvath);
  const testing::ProgramRun run = RunProgram(
      PICTORIX_BINARY, {".", "bmp", "HC", "hullspec.dat", "ctl.txt", "out"}, korvath.path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(testing::HoldsTerminalControls(run.rawOutput)) << run.output;
  for (const std::string line : {
           "PICTORIX: warning: Hull `?[2J?]0;Evil?Hull' has invalid picture id 300 -- ignored\n",
           "PICTORIX: warning: Line 1 is ill-formed -- ignored\n",
           "\r  . can't open file `?]0;owned?.bmp' for entry 1010 -- skipped this entry",
           "\r  . can't open file `?[5mblink?[0m?.bmp' for entry 1011 -- skipped this entry",
       }) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\nin\n" << run.output;
  }
  // The names stay as the file gives them: only the screen sees "?".
  EXPECT_EQ(testing::MemberIds(korvath.Read("out.res")), (std::vector<int>{21001, 1001}));

  const testing::ProgramRun listing = RunProgram(
      PICTORIX_BINARY, {"--list", ".", "bmp", "HC", "hullspec.dat", "ctl.txt"}, korvath.path());
  ASSERT_EQ(listing.exitCode, 0) << listing.output;
  EXPECT_FALSE(testing::HoldsTerminalControls(listing.rawOutput)) << listing.output;
  EXPECT_NE(listing.output.find("bmp\\?]0;owned?.bmp"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("bmp\\?[5mblink?[0m?.bmp"), std::string::npos) << listing.output;
}

TEST(PlayerInput, NoControlByteOfAKvResCfgLineReachesTheScreenFromKvres) {
  ScratchDir korvath;
  korvath.Write("kv-res.cfg", "bmps.res\x1B[2J\x1B]0;x\x07 ; mine\r\nbmps.res\r\n");
  const testing::ProgramRun run =
      RunProgram(PICTORIX_KVRES_BINARY, {"unregister", ".", "bmps.res"}, korvath.path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(testing::HoldsTerminalControls(run.rawOutput)) << run.output;
  EXPECT_EQ(run.output,
            "Removed bmps.res from kv-res.cfg.\n"
            "Note: line 1 `bmps.res?[2J?]0;x? ; mine' begins with bmps.res: a run takes it as "
            "registering bmps.res.\n");
}

// "Copy as path" and drag-and-drop put quotes around a path; on the
// command line and typed at the prompts they are taken off.
TEST(PlayerInput, QuotedPathsAreTakenWithoutTheirQuotes) {
  const std::string echoes =
      "\xFE KVH Directory [.]: .\n"
      "\xFE Source Directory [bmp]: my pics\n";
  ScratchDir given;
  given.Write("kv.res", testing::KvResWithShips(1));
  given.Write("my pics/vpl1.bmp", testing::GradientBmp24(40, 30));
  const testing::ProgramRun run =
      RunProgram(PICTORIX_BINARY, {"\".\"", "\"my pics\"", "\"S\"", "\"out\""}, given.path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(echoes), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Choose options [S]: S\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(without path) [bmps.res]: out\n"), std::string::npos);
  EXPECT_EQ(testing::MemberIds(given.Read("out.res")), (std::vector<int>{21001, 1001}));
  EXPECT_NE(given.Read("kv-res.cfg").find("\r\nout.res "), std::string::npos);

  ScratchDir typed;
  typed.Write("kv.res", testing::KvResWithShips(1));
  typed.Write("my pics/vpl1.bmp", testing::GradientBmp24(40, 30));
  const testing::ProgramRun dialogue =
      RunProgram(PICTORIX_BINARY, {}, typed.path(), "\".\"\n\"my pics\"\n\"S\"\n\"out\"\n");
  ASSERT_EQ(dialogue.exitCode, 0) << dialogue.output;
  EXPECT_EQ(typed.Read("out.res"), given.Read("out.res"));
  EXPECT_EQ(typed.Read("kv-res.cfg"), given.Read("kv-res.cfg"));
}

}  // namespace
}  // namespace pictorix
