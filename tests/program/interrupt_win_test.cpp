// Ctrl-C and Ctrl-Break end the real program at once with exit code 255
// and no message of its own. On Windows they are console events; the
// program runs in a process group of its own on the test's console, so
// that only it gets them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "program/korvath_folder.h"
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

// Ctrl-C in the middle of a long conversion: the output file being made
// is removed, the earlier one and kv-res.cfg stay as they were.
TEST(InterruptedConversion, LeavesEveryFileAsItWas) {
  testing::EnsureConsoleForControlEvents();
  const testing::ScratchDir korvath;
  korvath.Write("kv.res", testing::ResourceFileWith({}));
  korvath.Write("kv-res.cfg", testing::kPlayerConfig + testing::kRegisteredLine);
  korvath.Write("bmps.res", testing::EarlierRunOutput());
  korvath.Write("bmp/ship.bmp", testing::GradientBmp24(105, 93));
  std::string lines;
  for (int id = 1; id <= 5400; ++id) lines += std::to_string(id) + "=ship.bmp\r\n";
  korvath.Write("pictorix.ctl", lines);
  const auto before = testing::Snapshot(korvath.path());

  testing::WindowsChild child(PICTORIX_BINARY, {".", "bmp", "C", "pictorix.ctl", "bmps.res"},
                              korvath.path(), CREATE_NEW_PROCESS_GROUP);
  ASSERT_TRUE(child.started());
  // The first picture written: the output file is being made.
  ASSERT_TRUE(child.ReadOutputUntil("w\b")) << child.output();
  ASSERT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, child.processId()), 0);
  ASSERT_EQ(child.Wait(kPatience), 255);
  child.ReadOutputToEnd();
  EXPECT_EQ(child.output().find("Registering"), std::string::npos);
  EXPECT_EQ(testing::Snapshot(korvath.path()), before) << "no file left, none changed";
}

INSTANTIATE_TEST_SUITE_P(Events, Interrupt,
                         ::testing::Values(InterruptCase{CTRL_C_EVENT, "CtrlC"},
                                           InterruptCase{CTRL_BREAK_EVENT, "CtrlBreak"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace pictorix
