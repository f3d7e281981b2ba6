// Replays every saved fuzz finding (tests/fuzz_regressions/<target>/) and
// every seed (fuzz/corpus/<target>/) through its harness: each must run
// without a wrong answer, an unexpected exception or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "support/test_support.h"

namespace pictorix::fuzz {
// gtest names a harness by its target.
inline void PrintTo(const Harness& harness, std::ostream* out) { *out << harness.name; }
}  // namespace pictorix::fuzz

namespace pictorix {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(std::string_view target) {
  std::vector<fs::path> inputs;
  for (const fs::path& folder : {fs::path(PICTORIX_SOURCE_DIR) / "tests/fuzz_regressions" / target,
                                 fs::path(PICTORIX_SOURCE_DIR) / "fuzz/corpus" / target}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class SavedInputs : public ::testing::TestWithParam<fuzz::Harness> {};

TEST_P(SavedInputs, RunCleanThroughTheirHarness) {
  const std::vector<fs::path> inputs = InputsOf(GetParam().name);
  EXPECT_FALSE(inputs.empty()) << "every target has seeds";
  for (const fs::path& input : inputs) {
    const std::string bytes = testing::ReadFileBytes(input);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    try {
      GetParam().run({data, bytes.size()});
    } catch (const std::exception& error) {
      ADD_FAILURE() << input << ": " << error.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, SavedInputs,
                         ::testing::ValuesIn(fuzz::AllHarnesses().begin(),
                                             fuzz::AllHarnesses().end()),
                         [](const auto& target) { return std::string(target.param.name); });

}  // namespace
}  // namespace pictorix
