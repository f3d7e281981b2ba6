// Ctrl-C or Ctrl-Break in the middle of a long conversion ends the real
// program at once with exit code 255, and a request of the system to end
// it (SIGTERM, SIGHUP) ends it the host's way: the output file being made
// is removed, the earlier one and kv-res.cfg are as they were, and
// nothing else changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "program/korvath_folder.h"
#include "support/signal_program.h"

namespace pictorix {
namespace {

using testing::Occurrences;
using testing::ScratchDir;
using testing::Snapshot;

struct CancelCase {
  int signal;
  const char* name;
  bool exits;    // through exit with code 255, not killed by the signal
  bool earlier;  // an earlier run's output file is there
};

class CancelledConversion : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelledConversion, LeavesEveryFileAsItWas) {
  ScratchDir korvath;
  korvath.Write("kv.res", testing::ResourceFileWith({}));
  korvath.Write("kv-res.cfg", testing::kPlayerConfig);
  if (GetParam().earlier) {
    korvath.Write("bmps.res", testing::EarlierRunOutput());
    korvath.Write("kv-res.cfg", testing::kPlayerConfig + testing::kRegisteredLine);
  }
  korvath.Write("bmp/ship.bmp", testing::GradientBmp24(105, 93));
  // The longest list there is: 5400 pictures, all from the one file.
  std::string lines;
  for (int id = 1; id <= 5400; ++id) lines += std::to_string(id) + "=ship.bmp\r\n";
  korvath.Write("pictorix.ctl", lines);
  const std::map<std::string, std::string> expected = Snapshot(korvath.path());

  // Interrupted once the bar stands and ten pictures have been written (the
  // last stage letter of a picture is "w"): the run is then in the middle
  // of its list.
  const testing::InterruptedRun run = testing::InterruptProgram(
      PICTORIX_BINARY, {".", "bmp", "C", "pictorix.ctl", "bmps.res"}, korvath.path(),
      [](const std::string& output) { return Occurrences(output, "w\b") >= 10; },
      GetParam().signal);
  ASSERT_TRUE(run.started) << run.output.substr(run.output.size() > 500 ? run.output.size() - 500
                                                                        : 0);
  if (GetParam().exits) {
    ASSERT_TRUE(run.exited) << "ended by the signal itself";
    EXPECT_EQ(run.exitCode, 255);
  } else {
    EXPECT_EQ(run.exitCode, 128 + GetParam().signal) << "ended by the signal";
  }
  EXPECT_EQ(run.output.find("All done."), std::string::npos);
  EXPECT_EQ(run.output.find("Registering"), std::string::npos);
  EXPECT_EQ(Snapshot(korvath.path()), expected) << "no file left, none changed";
}

INSTANTIATE_TEST_SUITE_P(Signals, CancelledConversion,
                         ::testing::Values(CancelCase{SIGINT, "CtrlC", true, false},
                                           CancelCase{SIGQUIT, "CtrlBreak", true, false},
                                           CancelCase{SIGINT, "CtrlCWithEarlierOutput", true, true},
                                           CancelCase{SIGTERM, "Terminate", false, true},
                                           CancelCase{SIGHUP, "HangUp", false, true}),
                         [](const auto& signal) { return std::string(signal.param.name); });

}  // namespace
}  // namespace pictorix
