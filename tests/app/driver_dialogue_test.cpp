// The run's dialogue as the user sees it: banner, prompts, options menu,
// the parameter count, and the end of a run with nothing to convert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "support/test_support.h"
#include "todo/todo_fixtures.h"

namespace pictorix {
namespace {

using testing::FakeConsole;
using testing::ScratchDir;

// The greeting ends in a blank line, and the first prompt follows it directly. The exact-output
// tests below join the two with no newline of their own.
const std::string kHead =
    "Pictorix 0.21 - Convert BMP to KV.RES Format\n"
    "\n"
    "Confirm all input with [Enter]. To cancel, hit [Ctrl-C].\n"
    "\n";

// The menu is printed between the answer for the source directory and the options prompt, and it
// ends in a newline so that the prompt starts a fresh line. The layout test below splits this same
// constant, so a change to the text has to keep its columns.
const std::string kMenu =
    ",--- Options Menu ------------------------------------\n"
    "| Which pictures do you want to replace?\n"
    "|  S - Ships                        V - Do not create 16-color pictures\n"
    "|  F - Fighters\n"
    "|  P - Race members (\"people\")\n"
    "|  M - Pictures missing in KV.RES   H - Read hullspec file\n"
    "|  A - All of the above             C - Read Pictorix control file\n"
    "`-----------------------------------------------------\n";

// There is no leading newline: the message stands on the same line as the prompt that found no
// parameter left.
const std::string kTooFew = "PICTORIX: Too few parameters specified on command line.\n";
const std::string kTooMany = "PICTORIX: Too many parameters on command line.\n";
// The leading newline gives a blank line after the echoed output name, since the echo has already
// ended its own line.
const std::string kNothing = "\n- Scanning KV.RES...\nNothing to do!\n";

// A Korvath folder whose kv.res lists nothing, so every run that gets past
// the dialogue ends with "Nothing to do!".
class KorvathFolder : public ::testing::Test {
 protected:
  // The length 8 has to be given. Built from the bare literal, the string would end at the first
  // zero byte and hold only three bytes.
  KorvathFolder() { dir.Write("kv.res", std::string("RZ\x08\0\0\0\0\0", 8)); }
  ScratchDir dir;
};

// The columns in the test's name count from 1, so they are the indexes 3 and 36 below.
TEST(OptionsMenu, FrameIs54CharactersAndLettersStandInColumns4And37) {
  std::vector<std::string> lines;
  std::string rest = kMenu;
  // Each pass takes the text before the first newline and then erases it together with that
  // newline. Text after the last newline would not be collected, so a menu without its final
  // newline gives seven lines and fails the count.
  for (std::size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1)) {
    lines.push_back(rest.substr(0, end));
  }
  // This has to be an ASSERT: the checks below index up to lines[6] and would read past the end of
  // a shorter list.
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
  // Four parameters answer the four prompts in order: Korvath folder, source directory, options,
  // output name. Each is echoed after its prompt with a newline, as if it had been typed.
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
  // The typed answers do not appear in the output, so the prompts run together in the expected
  // text. The three empty answers keep the defaults bmp, S and bmps.res.
  FakeConsole console({dir.DosText(), "", "", ""});
  EXPECT_EQ(RunPictorix(console, {}), 0);
  EXPECT_EQ(console.Output(), kHead +
                                  "\xFE KVH Directory [.]: \xFE Source Directory [bmp]: " + kMenu +
                                  "\xFE Choose options [S]: "
                                  "\xFE Output file name (without path) [bmps.res]: \n"
                                  "- Scanning KV.RES...\n"
                                  "Nothing to do!\n");
}

// Each source of the to-do list is read right after its prompt, so that its
// warnings stand under it; an empty control-file answer reads nothing.
TEST_F(KorvathFolder, SourcesAreReadRightAfterTheirPrompts) {
  // Picture id 300 is refused and the control file's only line is ill-formed. Both files therefore
  // warn without adding an entry, and the run still ends with nothing to do and exit code 0.
  dir.Write("hullspec.dat", testing::HullRecord("Wreck", 300));
  dir.Write("control.txt", "oops\r\n");
  const std::string hull = dir.DosText() + "hullspec.dat";
  const std::string control = dir.DosText() + "control.txt";
  FakeConsole console;
  // The hullspec file comes before the control file in the parameters, because the prompts are
  // asked in that order.
  EXPECT_EQ(RunPictorix(console, {dir.DosText(), "b", "HC", hull, control, "o"}), 0);
  const std::string& out = console.Output();
  const std::string expected =
      "\xFE Choose options [S]: HC\n"
      "\xFE Name of hullspec file [hullspec.dat]: " +
      hull +
      "\n"
      "PICTORIX: warning: Hull `Wreck' has invalid picture id 300 -- ignored\n"
      "\xFE Name of control file []: " +
      control +
      "\n"
      "PICTORIX: warning: Line 1 is ill-formed -- ignored\n"
      "\xFE Output file name (without path) [bmps.res]: o\n" +
      kNothing;
  // The sizes are unsigned: with an output shorter than the expected tail, the subtraction below
  // would wrap around and substr would throw instead of showing the output.
  ASSERT_GE(out.size(), expected.size()) << out;
  EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
}

TEST_F(KorvathFolder, EmptyControlFileAnswerMeansNoControlFile) {
  // The answers go to folder, source, options, control file and output name. The fourth is empty
  // and so is that prompt's default, so no file name results and the note follows on the prompt's
  // line.
  FakeConsole console({dir.DosText(), "", "c", "", ""});
  EXPECT_EQ(RunPictorix(console, {}), 0);
  const std::string& out = console.Output();
  const std::string expected =
      "\xFE Choose options [S]: \xFE Name of control file []:   Control file not used.\n"
      "\xFE Output file name (without path) [bmps.res]: \n"
      "- Scanning KV.RES...\nNothing to do!\n";
  ASSERT_GE(out.size(), expected.size()) << out;
  EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
}

// One row of the table. The name becomes part of the gtest name, so it must be unique and made of
// letters and digits.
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
  // The placeholders are filled in here because the scratch folder exists only once the fixture is
  // built, while the table is shared by the whole suite. "$hull" and "$ctl" stand for the two
  // files written below.
  for (std::string& p : parameters) {
    if (p == "$") p = dir.DosText();
    if (p == "$hull") p = (dir / "hullspec.dat").string();
    if (p == "$ctl") p = (dir / "control.txt").string();
  }
  // An empty hullspec file and a control file holding only a comment add no entries and no
  // warnings, so the number of parameters alone decides how the run ends.
  dir.Write("hullspec.dat", "");
  dir.Write("control.txt", "; nothing\r\n");
  FakeConsole console;
  EXPECT_EQ(RunPictorix(console, parameters), GetParam().exitCode);
  const std::string& out = console.Output();
  ASSERT_GE(out.size(), GetParam().tail.size()) << out;
  EXPECT_EQ(out.substr(out.size() - GetParam().tail.size()), GetParam().tail) << out;
}

// A run needs four parameters, and H and C each add one for their file: five are too many with S,
// exact with H, and one short with HC. Too few is reported at the first prompt left without a
// parameter, so "One" stops at the source directory. Too many is reported only after the last
// prompt has been answered and echoed.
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
