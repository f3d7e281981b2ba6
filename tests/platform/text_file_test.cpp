#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pictorix::platform {
namespace {

std::vector<std::string> ReadAllLines(TextFileReader& file) {
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.push_back(file.ReadLine());
  return lines;
}

std::vector<std::string> LinesOf(const std::string& bytes) {
  testing::ScratchDir dir;
  dir.Write("text.txt", bytes);
  TextFileReader file;
  EXPECT_TRUE(file.Open(dir.DosText() + "text.txt"));
  std::vector<std::string> lines = ReadAllLines(file);
  EXPECT_FALSE(file.Failed());
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class TextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLines, AreReadAsDosText) { EXPECT_EQ(LinesOf(GetParam().bytes), GetParam().lines); }

const std::string k300(300, 'x');
const std::string k255(255, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, TextLines,
    ::testing::Values(LineCase{"Empty", "", {}}, LineCase{"NoLineEnd", "a", {"a"}},
                      LineCase{"CrLfEndsTheLastLine", "a\r\n", {"a"}},
                      LineCase{"EmptyLineAfterCrLf", "a\r\n\r\n", {"a", ""}},
                      LineCase{"LineFeedsOnly", "a\nb\n", {"a", "b"}},
                      LineCase{"CarriageReturnsOnly", "a\rb\r", {"a", "b"}},
                      LineCase{"CrThenCrLf", "a\r\r\nb", {"a", "", "b"}},
                      LineCase{"LfCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
                      LineCase{"EmptyLines", "\n\n", {"", ""}},
                      LineCase{"CtrlZEndsTheText",
                               "a\r\nb\x1A"
                               "c\r\nd\r\n",
                               {"a", "b"}},
                      LineCase{"CtrlZFirst",
                               "\x1A"
                               "a\r\n",
                               {}},
                      LineCase{"CtrlZAfterLineEnd", "a\r\n\x1A", {"a"}},
                      LineCase{"LongLineCutAt255", k300 + "\r\nb\r\n", {k255, "b"}},
                      LineCase{"CutLineSkipsItsCtrlZ",
                               k300 + "\x1A"
                                      "b",
                               {k255}},
                      LineCase{"ExactlyMaxLength", k255 + "\nb", {k255, "b"}},
                      LineCase{"OtherBytesKept",
                               std::string("a\0\tb\xFE", 5) + "\r\n",
                               {std::string("a\0\tb\xFE", 5)}}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// The reader fetches the file in blocks; a line end split across two of
// them must still count once, whatever the block size.
TEST(TextFileReader, LineEndsAcrossReadBlocks) {
  for (std::size_t block = 128; block <= 65536; block *= 2) {
    // The carriage return falls on the last byte of a block, or next to it.
    for (std::size_t lead = block - 3; lead <= block; ++lead) {
      std::vector<std::string> expected(lead, "");
      expected.push_back("a");
      expected.push_back("b");
      EXPECT_EQ(LinesOf(std::string(lead, '\n') + "a\r\nb\r\n"), expected) << lead;
    }
    // A line cut at 255 characters whose rest spans blocks.
    std::string text(block + 299, 'x');
    text += "\r\nend";
    EXPECT_EQ(LinesOf(text), (std::vector<std::string>{k255, "end"})) << block;
  }
}

TEST(TextFileReader, MissingFileDoesNotOpen) {
  testing::ScratchDir dir;
  TextFileReader file;
  EXPECT_FALSE(file.Open(dir.DosText() + "none.txt"));
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.ReadLine(), "");
}

TEST(TextFileReader, ReopeningStartsAfresh) {
  testing::ScratchDir dir;
  dir.Write("one.txt", "1\r\n\x1A");
  dir.Write("two.txt", "2\r\n3");
  TextFileReader file;
  ASSERT_TRUE(file.Open(dir.DosText() + "one.txt"));
  EXPECT_EQ(ReadAllLines(file), std::vector<std::string>{"1"});
  ASSERT_TRUE(file.Open(dir.DosText() + "two.txt"));
  EXPECT_EQ(ReadAllLines(file), (std::vector<std::string>{"2", "3"}));
}

#ifdef __linux__
// The process's own memory reads with an error at its first page.
TEST(TextFileReader, ReadErrorEndsTheTextAndIsReported) {
  TextFileReader file;
  if (!file.Open("/proc/self/mem")) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_TRUE(file.AtEnd());
  EXPECT_TRUE(file.Failed());
  EXPECT_EQ(file.ReadLine(), "");
}
#endif

}  // namespace
}  // namespace pictorix::platform
