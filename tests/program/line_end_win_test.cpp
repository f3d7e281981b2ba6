// On Windows the console's line end is CR LF. Every line the program writes
// ends so, whether standard output is the screen or a redirected file; the
// program's other bytes pass unchanged.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::RunProgram;
using testing::ScratchDir;

struct LineEndCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  const char* line;  // one line of the output, without its end
};
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class ConsoleLineEnd : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ConsoleLineEnd, EveryLineEndsInCrLf) {
  const LineEndCase& c = GetParam();
  ScratchDir dir;
  const testing::ProgramRun run = RunProgram(PICTORIX_BINARY, c.args, dir.path(), c.input);
  for (std::size_t at = run.rawOutput.find('\n'); at != std::string::npos;
       at = run.rawOutput.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && run.rawOutput[at - 1] == '\r')
        << "a line end without CR at byte " << at << " of:\n"
        << run.rawOutput;
  }
  EXPECT_NE(run.rawOutput.find(std::string(c.line) + "\r\n"), std::string::npos) << run.rawOutput;
  EXPECT_EQ(run.rawOutput.substr(run.rawOutput.size() - 2), "\r\n") << "the last line too";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleLineEnd,
    ::testing::Values(
        LineEndCase{"Version", {"--version"}, "", "Pictorix 0.21 - Convert BMP to KV.RES Format"},
        LineEndCase{
            "Help",
            {"/?"},
            "",
            "Exit codes: 0 done (or nothing to do), 1 fatal error, 255 cancelled (Ctrl-C)."},
        // Typed answers end in CR LF as well; every default is kept.
        LineEndCase{"Dialogue", {}, "\r\n\r\n\r\n\r\n", "- Scanning KV.RES..."},
        LineEndCase{"CommandLine",
                    {".", "bmp", "S"},
                    "",
                    "\xFE Output file name (without path) [bmps.res]: PICTORIX: Too few parameters "
                    "specified on command line."}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
