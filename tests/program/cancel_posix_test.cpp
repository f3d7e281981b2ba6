// Ctrl-C or Ctrl-Break in the middle of a long conversion ends the real
// program at once with exit code 255: the output file stays marked
// unfinished ("rz"), kv-res.cfg is not touched, and nothing else changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "program/korvath_folder.h"
#include "support/signal_program.h"

namespace pictorix {
namespace {

using testing::ScratchDir;
using testing::Snapshot;

struct CancelCase {
  int signal;
  const char* name;
};

class CancelledConversion : public ::testing::TestWithParam<CancelCase> {};

std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST_P(CancelledConversion, LeavesTheOutputUnfinishedAndKvResCfgAlone) {
  ScratchDir korvath;
  korvath.Write("kv.res", testing::ResourceFileWith({}));
  korvath.Write("kv-res.cfg", testing::kPlayerConfig);
  korvath.Write("bmp/ship.bmp", testing::GradientBmp24(105, 93));
  // The longest list there is: 5400 pictures, all from the one file.
  std::string lines;
  for (int id = 1; id <= 5400; ++id) lines += std::to_string(id) + "=ship.bmp\r\n";
  korvath.Write("pictorix.ctl", lines);
  std::map<std::string, std::string> expected = Snapshot(korvath.path());

  // Interrupted once the bar stands and ten pictures have been written (the
  // last stage letter of a picture is "w"): the run is then in the middle
  // of its list.
  const testing::InterruptedRun run = testing::InterruptProgram(
      PICTORIX_BINARY, {".", "bmp", "C", "pictorix.ctl", "bmps.res"}, korvath.path(),
      [](const std::string& output) { return Occurrences(output, "w\b") >= 10; },
      GetParam().signal);
  ASSERT_TRUE(run.started) << run.output.substr(run.output.size() > 500 ? run.output.size() - 500
                                                                        : 0);
  ASSERT_TRUE(run.exited) << "ended by the signal itself";
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.output.find("All done."), std::string::npos);
  EXPECT_EQ(run.output.find("Registering"), std::string::npos);
  std::map<std::string, std::string> after = Snapshot(korvath.path());
  ASSERT_EQ(after.count("bmps.res"), 1u);
  EXPECT_EQ(after["bmps.res"].substr(0, 2), "rz");
  EXPECT_GT(after["bmps.res"].size(), 8u) << "pictures were being written";
  after.erase("bmps.res");
  EXPECT_EQ(after, expected) << "kv-res.cfg and the player's files as they were";
}

INSTANTIATE_TEST_SUITE_P(Signals, CancelledConversion,
                         ::testing::Values(CancelCase{SIGINT, "CtrlC"},
                                           CancelCase{SIGQUIT, "CtrlBreak"}),
                         [](const auto& signal) { return std::string(signal.param.name); });

}  // namespace
}  // namespace pictorix
