// The prompt that takes a typed answer or the next command-line
// parameter, and the warning line.
#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FakeConsole;

TEST(Prompt, InteractiveAnswerReplacesTheDefaultAsTyped) {
  struct Case {
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {"", "default"},     // an empty line keeps the default
      {"  two", "  two"},  // blanks are kept
      {" ", " "},          // even a lone blank
      {"MiXed", "MiXed"},  // case is kept
      {std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    FakeConsole console({c.typed});
    Dialogue dialogue(console, {});
    std::string value = "default";
    dialogue.Prompt(" Label", value);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(console.Output(), "\xFE Label [default]: ");
  }
}

TEST(Prompt, EmptyDefaultShowsEmptyBrackets) {
  FakeConsole console;
  Dialogue dialogue(console, {"answer"});
  std::string value;
  dialogue.Prompt(" Name of control file", value);
  EXPECT_EQ(console.Output(), "\xFE Name of control file []: answer\n");
  EXPECT_EQ(value, "answer");
}

TEST(Prompt, WarningIsOneLine) {
  FakeConsole console;
  Dialogue dialogue(console, {});
  dialogue.Warning("Line 3 is ill-formed -- ignored");
  EXPECT_EQ(console.Output(), "PICTORIX: warning: Line 3 is ill-formed -- ignored\n");
}

}  // namespace
}  // namespace pictorix
