// The prompt that takes a typed answer or the next command-line
// parameter, and the warning line.
#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "util/fatal.h"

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
      // a copied path: the quotes are taken off, then the answer is cut
      {"\"C:\\Games\\Korvath\"", "C:\\Games\\Korvath"},
      {"\"my pics\"", "my pics"},
      {"\"" + std::string(300, 'x') + "\"", std::string(255, 'x')},
      {"\"\"", ""},  // the empty answer, where an empty line keeps the default
      {"\"", "\""},
      {" \"a\"", " \"a\""},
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

TEST(Prompt, ParameterIsTakenAndEchoedWithoutItsQuotes) {
  struct Case {
    std::string parameter;
    std::string value;
    std::string echo;
  };
  const Case cases[] = {
      {"\"C:\\Games\\Korvath\"", "C:\\Games\\Korvath", "C:\\Games\\Korvath"},
      {"\"\"", "", ""},  // a parameter that answers with the empty text
      {"\"", "\"", "\""},
      {"pics\"", "pics\"", "pics\""},
      // the value as given; its control bytes shown as "?" in the echo
      {"\"\x1B[2Jpics\"", "\x1B[2Jpics", "?[2Jpics"},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    Dialogue dialogue(console, {c.parameter, "next"});
    std::string value = "default";
    dialogue.Prompt(" Label", value);
    EXPECT_EQ(value, c.value) << c.parameter;
    EXPECT_EQ(console.Output(), "\xFE Label [default]: " + c.echo + "\n") << c.parameter;
    EXPECT_TRUE(dialogue.ParametersLeft());
  }
}

TEST(Prompt, TooFewParametersAfterAnEmptyQuotedOne) {
  FakeConsole console;
  Dialogue dialogue(console, {"\"\""});
  std::string value = "default";
  dialogue.Prompt(" First", value);
  EXPECT_EQ(value, "");
  EXPECT_FALSE(dialogue.ParametersLeft());
  EXPECT_THROW(dialogue.Prompt(" Second", value), FatalError);
}

TEST(Prompt, WarningShowsControlBytesAsQuestionMarks) {
  FakeConsole console;
  Dialogue dialogue(console, {});
  dialogue.Warning("Hull `\x1B[2J\x7F' has invalid picture id 300 -- ignored");
  EXPECT_EQ(console.Output(),
            "PICTORIX: warning: Hull `?[2J?' has invalid picture id 300 -- ignored\n");
}

TEST(Prompt, WarningIsOneLine) {
  FakeConsole console;
  Dialogue dialogue(console, {});
  dialogue.Warning("Line 3 is ill-formed -- ignored");
  EXPECT_EQ(console.Output(), "PICTORIX: warning: Line 3 is ill-formed -- ignored\n");
}

}  // namespace
}  // namespace pictorix
