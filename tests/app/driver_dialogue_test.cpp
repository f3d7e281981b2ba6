// The run's dialogue as the user sees it: banner, prompts, options menu,
// the parameter count, and the end of a run with nothing to convert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogue.h"
#include "app/driver.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FakeConsole;
using testing::ScratchDir;

const std::string kHead =
    "Pictorix 0.21 - Convert BMP to KV.RES Format\n"
    "\n"
    "Confirm all input with [Enter]. To cancel, hit [Ctrl-C].\n"
    "\n";

const std::string kMenu =
    ",--- Options Menu ------------------------------------\n"
    "| Which pictures do you want to replace?\n"
    "|  S - Ships                        V - Do not create 16-color pictures\n"
    "|  F - Fighters\n"
    "|  P - Race members (\"people\")\n"
    "|  M - Pictures missing in KV.RES   H - Read hullspec file\n"
    "|  A - All of the above             C - Read Pictorix control file\n"
    "`-----------------------------------------------------\n";

// A Korvath folder whose kv.res lists nothing, so every run that gets past
// the dialogue ends with "Nothing to do!".
class KorvathFolder : public ::testing::Test {
 protected:
  KorvathFolder() { dir.Write("kv.res", std::string("RZ\x08\0\0\0\0\0", 8)); }
  ScratchDir dir;
};

TEST(OptionsMenu, FrameIs54CharactersAndLettersStandInColumns4And37) {
  std::vector<std::string> lines;
  std::string rest = kMenu;
  for (std::size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1)) {
    lines.push_back(rest.substr(0, end));
  }
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.front().size(), 54u);
  EXPECT_EQ(lines.back().size(), 54u);
  const std::string firstLetters = "SFPMA";
  for (std::size_t i = 2; i <= 6; ++i) {
    EXPECT_EQ(lines[i][3], firstLetters[i - 2]) << lines[i];
  }
  EXPECT_EQ(lines[2][36], 'V');
  EXPECT_EQ(lines[5][36], 'H');
  EXPECT_EQ(lines[6][36], 'C');
}

TEST_F(KorvathFolder, CommandLineRunShowsEveryPromptWithItsParameter) {
  FakeConsole console;
  const std::string host = dir.DosText();
  const int code = RunPictorix(console, {host, "pics", "S", "out"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(console.Output(), kHead + "\xFE KVH Directory [.]: " + host + "\n" +
                                  "\xFE Source Directory [bmp]: pics\n" + kMenu +
                                  "\xFE Choose options [S]: S\n"
                                  "\xFE Output file name (without path) [bmps.res]: out\n"
                                  "\n"
                                  "- Scanning KV.RES...\n"
                                  "Nothing to do!\n");
}

TEST_F(KorvathFolder, InteractiveRunReadsAnswersAndEchoesNothing) {
  FakeConsole console({dir.DosText(), "", "", ""});
  EXPECT_EQ(RunPictorix(console, {}), 0);
  EXPECT_EQ(console.Output(), kHead +
                                  "\xFE KVH Directory [.]: \xFE Source Directory [bmp]: " + kMenu +
                                  "\xFE Choose options [S]: "
                                  "\xFE Output file name (without path) [bmps.res]: \n"
                                  "- Scanning KV.RES...\n"
                                  "Nothing to do!\n");
}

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

struct ParameterCountCase {
  const char* name;
  std::vector<std::string> parameters;  // "$" stands for the Korvath folder
  int exitCode;
  std::string tail;  // the end of the output
};

class ParameterCount : public KorvathFolder,
                       public ::testing::WithParamInterface<ParameterCountCase> {};

TEST_P(ParameterCount, DecidesHowTheRunEnds) {
  std::vector<std::string> parameters = GetParam().parameters;
  for (std::string& p : parameters) {
    if (p == "$") p = dir.DosText();
    if (p == "$hull") p = (dir / "hullspec.dat").string();
    if (p == "$ctl") p = (dir / "control.txt").string();
  }
  dir.Write("hullspec.dat", "");
  dir.Write("control.txt", "; nothing\r\n");
  FakeConsole console;
  EXPECT_EQ(RunPictorix(console, parameters), GetParam().exitCode);
  const std::string& out = console.Output();
  ASSERT_GE(out.size(), GetParam().tail.size()) << out;
  EXPECT_EQ(out.substr(out.size() - GetParam().tail.size()), GetParam().tail) << out;
}

const std::string kTooFew = "PICTORIX: Too few parameters specified on command line.\n";
const std::string kTooMany = "PICTORIX: Too many parameters on command line.\n";
const std::string kNothing = "\n- Scanning KV.RES...\nNothing to do!\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ParameterCount,
    ::testing::Values(
        ParameterCountCase{"One", {"$"}, 1, "\xFE Source Directory [bmp]: " + kTooFew},
        ParameterCountCase{"Three", {"$", "b", "S"}, 1, "[bmps.res]: " + kTooFew},
        ParameterCountCase{"Four", {"$", "b", "S", "o"}, 0, kNothing},
        ParameterCountCase{"Five", {"$", "b", "S", "o", "x"}, 1, "[bmps.res]: o\n" + kTooMany},
        ParameterCountCase{"FourWithHull", {"$", "b", "H", "$hull"}, 1, "[bmps.res]: " + kTooFew},
        ParameterCountCase{"FiveWithHull", {"$", "b", "H", "$hull", "o"}, 0, kNothing},
        ParameterCountCase{"FiveWithControl", {"$", "b", "c", "$ctl", "o"}, 0, kNothing},
        ParameterCountCase{"SixWithBoth", {"$", "b", "HC", "$hull", "$ctl", "o"}, 0, kNothing},
        ParameterCountCase{
            "SevenWithBoth", {"$", "b", "HC", "$hull", "$ctl", "o", "x"}, 1, kTooMany}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace pictorix
