// Ctrl-C and Ctrl-Break end the real program at once with exit code 255
// and no message of its own. On POSIX they arrive as SIGINT and SIGQUIT;
// interrupt_win_test.cpp sends the Windows console's events.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/signal_program.h"

namespace {

struct InterruptCase {
  int signal;
  const char* name;
};

class Interrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, AtAPromptEndsTheRunWith255) {
  // Once the first prompt stands on the screen the program is blocked
  // reading the answer.
  const std::string prompt = "KVH Directory [.]: ";
  const pictorix::testing::InterruptedRun run = pictorix::testing::InterruptProgram(
      PICTORIX_BINARY, {}, std::filesystem::current_path(),
      [&](const std::string& output) { return output.find(prompt) != std::string::npos; },
      GetParam().signal);
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_TRUE(run.exited) << "ended by the signal itself";
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.output.substr(run.output.size() - prompt.size()), prompt)
      << "nothing after the prompt";
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt,
                         ::testing::Values(InterruptCase{SIGINT, "CtrlC"},
                                           InterruptCase{SIGQUIT, "CtrlBreak"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
