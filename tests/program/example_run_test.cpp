// The real program on a copy of the example Korvath folder, as the README's
// quick start runs it.
#include <gtest/gtest.h>

#include <algorithm>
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

// What a terminal shows of the run: each line as it stands after its
// carriage returns and backspaces (the progress bar draws over itself and
// is wiped), without blanks at its end.
std::vector<std::string> ShownLines(const std::string& output) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t column = 0;
  for (const char c : output) {
    if (c == '\n') {
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
      line.clear();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      if (column >= line.size()) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  return lines;
}

// The lines a guide shows of the example's first conversion: from
// "- Scanning KV.RES..." to "All done.", less the block's indentation.
std::vector<std::string> LinesShownIn(const std::string& guideFile) {
  const std::string text =
      testing::ReadFileBytes(std::filesystem::path(PICTORIX_SOURCE_DIR) / guideFile);
  std::vector<std::string> shown;
  std::size_t indent = std::string::npos;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t at = line.find("- Scanning KV.RES...");
    if (indent == std::string::npos && at != std::string::npos &&
        line.find_first_not_of(' ') == at) {
      indent = at;
    }
    if (indent == std::string::npos) continue;
    shown.push_back(line.size() > indent ? line.substr(indent) : "");
    if (shown.back() == "All done.") break;
  }
  return shown;
}

// The README and the player's guide promise what the first conversion of
// the example folder shows; a change of the run's lines must reach them.
TEST(ExampleFolder, TheGuidesShowTheLinesOfTheFirstConversion) {
  ScratchDir dir;
  std::filesystem::copy(std::filesystem::path(PICTORIX_SOURCE_DIR) / "examples" / "korvath",
                        dir / "korvath", std::filesystem::copy_options::recursive);
  const testing::ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "S", "bmps.res"}, dir / "korvath");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> lines = ShownLines(run.output);
  const auto scan = std::find(lines.begin(), lines.end(), "- Scanning KV.RES...");
  ASSERT_NE(scan, lines.end()) << run.output;
  lines.erase(lines.begin(), scan);
  for (const char* guide : {"README.md", "docs/player/README.txt"}) {
    EXPECT_EQ(LinesShownIn(guide), lines) << guide;
  }
}

}  // namespace
}  // namespace pictorix
