// Converting the example Korvath folder writes the same resource file on
// every system. Its size and a checksum of its bytes are pinned here, and
// the POSIX and the Windows suites both check them, so a build whose
// output differs in one byte fails on its own system. A change of the
// conversion that is meant shows here as well: the failure prints the new
// values for the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ios>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::RunProgram;
using testing::ScratchDir;

// FNV-1a over 64 bits: enough to tell two files apart, and short to pin.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3u;
  }
  return hash;
}

struct ExampleCase {
  const char* name;
  std::vector<std::string> args;  // run in the copied folder
  std::size_t size;               // of bmps.res
  std::uint64_t checksum;         // of bmps.res
};
void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }

class ExampleOutput : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleOutput, IsTheSameResourceFileOnEverySystem) {
  const ExampleCase& c = GetParam();
  ScratchDir dir;
  std::filesystem::copy(std::filesystem::path(PICTORIX_SOURCE_DIR) / "examples" / "korvath",
                        dir / "korvath", std::filesystem::copy_options::recursive);

  const testing::ProgramRun run = RunProgram(PICTORIX_BINARY, c.args, dir / "korvath");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("  . "), std::string::npos) << "no picture is skipped";

  const std::string output = testing::ReadFileBytes(dir / "korvath" / "bmps.res");
  EXPECT_EQ(output.size(), c.size);
  EXPECT_EQ(Checksum(output), c.checksum)
      << "bmps.res is now " << output.size() << " bytes with checksum 0x" << std::hex
      << std::uppercase << Checksum(output);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExampleOutput,
    ::testing::Values(
        // Every source of the to-do list and both forms of every picture.
        ExampleCase{"EverySource",
                    {".", "bmp", "AHC", "hullspec.dat", "pictorix.ctl", "bmps.res"},
                    248683,
                    0x243DFE7384881445u},
        // The 256-colour pictures alone.
        ExampleCase{"No16Colour", {".", "bmp", "AV", "bmps.res"}, 158825, 0xB55CCC7C8EC23C95u}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
