// Ctrl-C and Ctrl-Break end the real program at once with exit code 255
// and no message of its own. On Windows they are console events; the
// program runs in a process group of its own on the test's console, so
// that only it gets them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/test_support.h"
#include "support/windows_child.h"

namespace pictorix {
namespace {

struct InterruptCase {
  DWORD event;
  const char* name;
};

class Interrupt : public ::testing::TestWithParam<InterruptCase> {};

constexpr DWORD kPatience = 60 * 1000;  // milliseconds

TEST_P(Interrupt, AtAPromptEndsTheRunWith255) {
  testing::EnsureConsoleForControlEvents();
  const testing::ScratchDir dir;
  testing::WindowsChild child(PICTORIX_BINARY, {}, dir.path(), CREATE_NEW_PROCESS_GROUP);
  ASSERT_TRUE(child.started());
  // Wait until the first prompt stands on the screen: the program is then
  // blocked reading the answer.
  const std::string prompt = "KVH Directory [.]: ";
  ASSERT_TRUE(child.ReadOutputUntil(prompt)) << child.output();

  if (::GenerateConsoleCtrlEvent(GetParam().event, child.processId()) == 0) {
    // wine's console carries Ctrl-C only.
    if (GetParam().event == CTRL_BREAK_EVENT) GTEST_SKIP() << "this console cannot send Ctrl-Break";
    FAIL() << "GenerateConsoleCtrlEvent failed with error " << ::GetLastError();
  }
  // A program that let the event pass would wait for its answer forever.
  ASSERT_EQ(child.Wait(kPatience), 255);
  child.ReadOutputToEnd();
  const std::string& output = child.output();
  ASSERT_GE(output.size(), prompt.size());
  EXPECT_EQ(output.substr(output.size() - prompt.size()), prompt) << "nothing after the prompt";
}

INSTANTIATE_TEST_SUITE_P(Events, Interrupt,
                         ::testing::Values(InterruptCase{CTRL_C_EVENT, "CtrlC"},
                                           InterruptCase{CTRL_BREAK_EVENT, "CtrlBreak"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace pictorix
