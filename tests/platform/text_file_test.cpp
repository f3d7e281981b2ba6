#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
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
  EXPECT_EQ(file.Open(dir.DosText() + "text.txt"), TextOpen::Opened);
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
  EXPECT_EQ(file.Open(dir.DosText() + "none.txt"), TextOpen::Missing);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.ReadLine(), "");
}

TEST(TextFileReader, ReopeningStartsAfresh) {
  testing::ScratchDir dir;
  dir.Write("one.txt", "1\r\n\x1A");
  dir.Write("two.txt", "2\r\n3");
  TextFileReader file;
  ASSERT_EQ(file.Open(dir.DosText() + "one.txt"), TextOpen::Opened);
  EXPECT_EQ(ReadAllLines(file), std::vector<std::string>{"1"});
  ASSERT_EQ(file.Open(dir.DosText() + "two.txt"), TextOpen::Opened);
  EXPECT_EQ(ReadAllLines(file), (std::vector<std::string>{"2", "3"}));
}

// What a caller that writes the text back needs: every line whole, and
// everything from the Ctrl-Z that ended the text, wherever the read blocks
// fall.
TEST(TextFileReader, WholeLinesAndTheTextAfterCtrlZ) {
  for (const std::size_t lead : {std::size_t{0}, std::size_t{4095}, std::size_t{4096}}) {
    const std::string longLine(lead + 300, 'x');
    const std::string rest = std::string("\x1A") + "after\r\n" + std::string(9000, 'z') + "\x1A";
    testing::ScratchDir dir;
    dir.Write("text.txt", "a\r\n" + longLine + "\nb" + rest);
    TextFileReader file;
    ASSERT_EQ(file.Open(dir.DosText() + "text.txt"), TextOpen::Opened);
    std::vector<std::string> lines;
    while (!file.AtEnd()) lines.push_back(file.ReadWholeLine());
    EXPECT_EQ(lines, (std::vector<std::string>{"a", longLine, "b"})) << lead;
    EXPECT_EQ(file.ReadAfterEndOfText(), rest) << lead;
    EXPECT_EQ(file.ReadAfterEndOfText(), "") << "given once";
    EXPECT_FALSE(file.Failed());
  }
}

TEST(TextFileReader, NothingAfterTheTextWithoutCtrlZ) {
  testing::ScratchDir dir;
  dir.Write("text.txt", "a\r\nb");
  TextFileReader file;
  ASSERT_EQ(file.Open(dir.DosText() + "text.txt"), TextOpen::Opened);
  EXPECT_EQ(ReadAllLines(file), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(file.ReadAfterEndOfText(), "");
}

// Only a regular file is read: a device or FIFO may never end. Open alone
// is called, so a reader that took one would fail here, not hang.
struct UnreadableCase {
  const char* name;
  // The name to open; none where the host has no such thing.
  std::optional<std::string> (*prepare)(const testing::ScratchDir& dir);
};
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

std::optional<std::string> EndlessDevice() {
#ifdef _WIN32
  return std::nullopt;  // a Windows device name is no file of the folder tree
#else
  if (!std::filesystem::exists("/dev/zero")) return std::nullopt;
  return "/dev/zero";
#endif
}

class NotARegularFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(NotARegularFile, IsRefusedAtOpen) {
  testing::ScratchDir dir;
  const std::optional<std::string> name = GetParam().prepare(dir);
  if (!name) GTEST_SKIP() << "the host has none";
  TextFileReader file;
  EXPECT_EQ(file.Open(*name), TextOpen::Unreadable);
  EXPECT_EQ(file.SizeAtOpen(), 0);
  EXPECT_TRUE(file.AtEnd());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotARegularFile,
    ::testing::Values(UnreadableCase{"Folder",
                                     [](const testing::ScratchDir& dir) {
                                       dir.Write("folder/inside.txt", "a\r\n");
                                       return std::optional<std::string>(dir.DosText() + "folder");
                                     }},
                      UnreadableCase{"Pipe",
                                     [](const testing::ScratchDir& dir) {
                                       return testing::MakePipeToOpen(dir, "pipe");
                                     }},
                      UnreadableCase{"EndlessDevice",
                                     [](const testing::ScratchDir&) { return EndlessDevice(); }}),
    [](const auto& param) { return std::string(param.param.name); });

// Another program changes the file between the open and the reading: only
// the size it had at open is read, and the reader says that this was not
// the whole file.
TEST(TextFileReader, FileChangedWhileReadIsReadToItsSizeAtOpenAndFails) {
  struct Change {
    const char* name;
    std::string after;               // the file's content once changed
    std::vector<std::string> lines;  // what is read of it
  };
  for (const Change& change :
       {Change{"Grown", "a\r\nb\r\nc\r\n", {"a", "b"}}, Change{"Cut", "a\r", {"a"}}}) {
    testing::ScratchDir dir;
    dir.Write("text.txt", "a\r\nb\r\n");
    TextFileReader file;
    ASSERT_EQ(file.Open(dir.DosText() + "text.txt"), TextOpen::Opened);
    EXPECT_EQ(file.SizeAtOpen(), 6);
    if (change.after.size() > 6) {
      std::ofstream(dir / "text.txt", std::ios::binary | std::ios::app) << change.after.substr(6);
    } else {
      std::filesystem::resize_file(dir / "text.txt", change.after.size());
    }
    EXPECT_EQ(ReadAllLines(file), change.lines) << change.name;
    EXPECT_TRUE(file.Failed()) << change.name;
  }
}

#ifdef __linux__
// The process's own memory reads with an error at its first page.
TEST(TextFileReader, ReadErrorEndsTheTextAndIsReported) {
  TextFileReader file;
  if (file.Open("/proc/self/mem") != TextOpen::Opened)
    GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_TRUE(file.AtEnd());
  EXPECT_TRUE(file.Failed());
  EXPECT_EQ(file.ReadLine(), "");
}
#endif

}  // namespace
}  // namespace pictorix::platform
