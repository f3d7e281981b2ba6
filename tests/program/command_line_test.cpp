// The conventions a command-line user expects, on the real binary.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pictorix_version.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::RunProgram;
using testing::ScratchDir;

TEST(CommandLine, HelpAndVersionAsTheOnlyParameter) {
  ScratchDir dir;
  for (const char* flag : {"--help", "-h", "/?"}) {
    const testing::ProgramRun run = RunProgram(PICTORIX_BINARY, {flag}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << flag;
    EXPECT_EQ(run.output.rfind("Usage: pictorix", 0), 0u) << flag;
    EXPECT_NE(run.output.find("Exit codes"), std::string::npos);
  }
  const testing::ProgramRun version = RunProgram(PICTORIX_BINARY, {"--version"}, dir.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "Pictorix 0.21 - Convert BMP to KV.RES Format\n");
}

// A player who shares the programs, or a mod pack with them, learns from
// the help text under which terms; the version stays the bare banner.
TEST(CommandLine, HelpOfBothProgramsEndsWithTheLicenceLine) {
  ScratchDir dir;
  const std::string licence = "\n\n" PICTORIX_LICENCE_LINE "\n";
  for (const char* program : {PICTORIX_BINARY, PICTORIX_KVRES_BINARY}) {
    const testing::ProgramRun run = RunProgram(program, {"--help"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << program;
    ASSERT_GE(run.output.size(), licence.size()) << program;
    EXPECT_EQ(run.output.substr(run.output.size() - licence.size()), licence) << program;
  }
}

TEST(CommandLine, EmptyParametersAreDropped) {
  ScratchDir dir;
  // Three real parameters and two empty ones: too few, at the output prompt.
  const testing::ProgramRun run =
      RunProgram(PICTORIX_BINARY, {"", ".", "bmp", "", "S"}, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  const std::string tail =
      "\xFE Output file name (without path) [bmps.res]: PICTORIX: Too few parameters specified on "
      "command line.\n";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file has been touched";
}

TEST(CommandLine, BadLeadingOptionIsOneLineBeforeAnythingIsReadOrWritten) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--lisst", ".", "bmp", "S", "out"},
       "PICTORIX: Unknown option `--lisst'; the options are --list, --quality=classic|fine and "
       "--fit=none|contain|cover|fill.\n"},
      {{"--quality=best"},
       "PICTORIX: Unknown quality `best': use --quality=classic or --quality=fine.\n"},
      {{"--fit=wrong", ".", "bmp", "S", "out"},
       "PICTORIX: Unknown fit `wrong': use --fit=none, contain, cover or fill.\n"},
      // --help and --version stand alone; beside other words they were
      // taken as the Korvath folder's name before.
      {{"--help", "x"}, "PICTORIX: Option `--help' must be the only parameter.\n"},
      // A word with one hyphen was taken as the Korvath folder before, and
      // the run failed later for too few or too many parameters.
      {{"-v"},
       "PICTORIX: Unknown option `-v'; the options are --list, --quality=classic|fine and "
       "--fit=none|contain|cover|fill.\n"},
      {{"-q", "fine", ".", "bmp", "S", "out"},
       "PICTORIX: Unknown option `-q'; the options are --list, --quality=classic|fine and "
       "--fit=none|contain|cover|fill.\n"},
  };
  for (const auto& [args, line] : cases) {
    ScratchDir dir;
    // Answers waiting on the input would show up in the echo if a prompt
    // had been asked.
    const testing::ProgramRun run = RunProgram(PICTORIX_BINARY, args, dir.path(), ".\nbmp\nS\n\n");
    EXPECT_EQ(run.exitCode, 1) << line;
    EXPECT_EQ(run.output, line);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << line;
  }
}

}  // namespace
}  // namespace pictorix
