// The real program on a copy of the example Korvath folder, as the README's
// quick start runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "resource/resource_reader.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::RunProgram;
using testing::ScratchDir;

// Ids come back in directory order with duplicates kept, so the caller can check order as well as
// content. When no reader can be created the list is empty, which then fails the caller's
// comparison.
std::vector<std::uint16_t> MemberIds(const std::string& path) {
  std::vector<std::uint16_t> ids;
  auto reader = ResourceReader::Create(std::make_unique<DosStream>(path, kOpenReadOnly));
  if (reader) {
    for (const DirectoryEntry& entry : reader->Directory()) ids.push_back(entry.id);
  }
  return ids;
}

TEST(ExampleFolder, DefaultRunConvertsEveryShipPictureAndRegistersTheFile) {
  ScratchDir dir;
  // The run writes into its working folder, so it gets a copy and the source tree stays unchanged.
  std::filesystem::copy(std::filesystem::path(PICTORIX_SOURCE_DIR) / "examples" / "korvath",
                        dir / "korvath", std::filesystem::copy_options::recursive);
  // Read before the run, which appends to this file.
  const std::string configBefore = testing::ReadFileBytes(dir / "korvath" / "kv-res.cfg");

  const testing::ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "S", "bmps.res"}, dir / "korvath");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("  To-do list contains 7 entries.\n"), std::string::npos);
  EXPECT_EQ(run.output.find("  . "), std::string::npos) << "no picture is skipped";
  // The expected ending is 42 characters long, counting the carriage return and both newlines.
  EXPECT_EQ(run.output.substr(run.output.size() - 42),
            "\r- Registering file with KVH...\nAll done.\n");

  // Every ship member of kv.res, in directory order: 1200 and 2000 are no
  // ship pictures.
  const std::vector<std::uint16_t> ships = {1001, 1002, 1003, 1005, 1015, 1020, 1042};
  std::vector<std::uint16_t> expected;
  for (const std::uint16_t id : ships) {
    // Each ship yields two members, the one numbered 20000 higher first: 1001 gives 21001, 1001.
    // The sum is an int, hence the cast; the largest, 21042, fits 16 bits.
    expected.push_back(static_cast<std::uint16_t>(id + 20000));
    expected.push_back(id);
  }
  EXPECT_EQ(MemberIds((dir / "korvath" / "bmps.res").string()), expected);
  // The old bytes must survive intact, with exactly one line added at the end.
  EXPECT_EQ(testing::ReadFileBytes(dir / "korvath" / "kv-res.cfg"),
            configBefore + "bmps.res        ; Pictures converted with PICTORIX.EXE\r\n");
}

}  // namespace
}  // namespace pictorix
