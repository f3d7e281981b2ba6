// The control file through the real program, from the command line.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "todo/todo_fixtures.h"

namespace pictorix {
namespace {

using testing::ProgramRun;
using testing::RunProgram;
using testing::ScratchDir;

// The expected text runs from the scan line straight into the count, so nothing may be printed
// between them. Id 4600 brings no range warning, and the empty kv.res gives the scan a file to
// open.
TEST(ControlFileRun, CountLineSaysEntriesAlsoForOne) {
  ScratchDir korvath;
  korvath.Write("kv.res", testing::ResourceFileWith({}));
  korvath.Write("pictorix.ctl", "; one picture\r\n4600=station.bmp\r\n");
  const ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "C", "pictorix.ctl", "bmps.res"}, korvath.path());
  EXPECT_NE(run.output.find("\n- Scanning KV.RES...\n  To-do list contains 1 entries.\n"),
            std::string::npos)
      << run.output;
}

// No kv.res is written here: the run has to end on the control file before it looks for one.
TEST(ControlFileRun, MoreThan5400IdsEndTheRunBeforeTheScan) {
  ScratchDir korvath;
  std::string lines;
  for (int id = 1; id <= 5401; ++id) lines += std::to_string(id) + "=a.bmp\r\n";
  korvath.Write("pictorix.ctl", lines);
  const ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "C", "pictorix.ctl", "bmps.res"}, korvath.path());
  EXPECT_EQ(run.exitCode, 1);
  const std::string tail = "PICTORIX: Too many files to convert.\n";
  // Guards the subtraction below, which would wrap around for an output shorter than the tail.
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
  EXPECT_EQ(run.output.find("Scanning"), std::string::npos);
}

}  // namespace
}  // namespace pictorix
