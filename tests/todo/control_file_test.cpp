/*
 * Checks how the lines of a control file, each an id, an equals sign and a file name, become to-do
 * entries and warnings. The table and the id borders go through ReadControlBytes, which writes the
 * bytes to a file in a scratch folder, has ReadControlFile read it and returns the list's contents
 * with the console output. Both are compared whole, so one extra or missing warning fails a case.
 * Where the run ends instead, FatalText supplies the message.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/dialogue.h"
#include "support/fatal_text.h"
#include "support/test_support.h"
#include "todo/sources.h"
#include "todo/todo_fixtures.h"

namespace pictorix {
namespace {

using testing::Contents;
using testing::FatalText;
using testing::Listing;

// What reading a control file of these bytes gives: the to-do list and the
// warnings.
struct ControlRun {
  Listing entries;
  std::string output;
};

// Takes the list by value: entries put in by the caller count as listed earlier, but what the file
// adds shows only in the returned ControlRun, not in the caller's own list.
ControlRun ReadControlBytes(const std::string& bytes, TodoList todo = {}) {
  testing::ScratchDir dir;
  dir.Write("pictorix.ctl", bytes);
  testing::FakeConsole console;
  Dialogue warnings(console, {});
  ReadControlFile(dir.DosText() + "pictorix.ctl", warnings, todo);
  return ControlRun{Contents(todo), console.Output()};
}

std::string IllFormed(int line) {
  return "PICTORIX: warning: Line " + std::to_string(line) + " is ill-formed -- ignored\n";
}
// Unlike an ill-formed line, an id warned about here still enters the list, so a case that expects
// this text expects the entry too.
std::string OutOfRange(int id) {
  return "PICTORIX: warning: Picture id " + std::to_string(id) +
         " is out of range -- using anyway\n";
}

struct ControlCase {
  const char* name;
  // The raw file with its line ends. A case with NUL bytes has to give the length as well, because
  // a plain literal would stop at the first NUL.
  std::string bytes;
  Listing entries;
  std::string output;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ControlCase. Failures then show the name of the case instead of the struct's raw bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlLines : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlLines, GiveEntriesAndWarnings) {
  const ControlRun run = ReadControlBytes(GetParam().bytes);
  EXPECT_EQ(run.entries, GetParam().entries);
  EXPECT_EQ(run.output, GetParam().output);
}

const std::string kLongName(295, 'n');

INSTANTIATE_TEST_SUITE_P(
    Table, ControlLines,
    ::testing::Values(
        ControlCase{
            "OnlyCommentsAndBlanks", "; a\r\n# b\r\n\r\n  \t \r\n\t;c\r\n   #d\r\n", {}, ""},
        ControlCase{"BlanksAroundBothParts", "  1000 = ship.bmp \r\n", {{1000, "ship.bmp"}}, ""},
        ControlCase{"TabsAndNulsAreBlanks",
                    std::string("\t1000\t=\0my ship.bmp\t\0\r\n", 22),
                    {{1000, "my ship.bmp"}},
                    ""},
        ControlCase{"SplitAtTheFirstEquals", "1000=a=b.bmp\r\n", {{1000, "a=b.bmp"}}, ""},
        ControlCase{"EmptyFileName", "1000=\r\n", {{1000, ""}}, ""},
        ControlCase{"NoEquals", "1000 a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"SemicolonInsideIsNoComment", "x;1=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"EmptyId", "=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"OnlyEquals", "=\r\n", {}, IllFormed(1)},
        ControlCase{"Letters", "abc=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"Zero", "0=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"MinusZero", "-0=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"Negative", "-5=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"Above32767", "32768=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"TrailingLetter", "12x=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"BlankInsideTheNumber", "1 000=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"BlankAfterTheSign", "+ 1000=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"SignAlone", "+=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"DollarAlone", "$=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"DollarAfterDigits", "1$3E8=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"CStyleHex", "0x3E8=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"NotAHexDigit", "$3G8=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"HexAbove32767", "$8000=a.bmp\r\n", {}, IllFormed(1)},
        // 2^32 + 1000 and 2^16 + 1000 must not wrap around to 1000.
        ControlCase{"WouldWrapAt32Bits", "4294968296=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"WouldWrapAt16Bits", "66536=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"HexWouldWrapAt32Bits", "$1000003E8=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{"HundredDigits", "1" + std::string(99, '0') + "=a.bmp\r\n", {}, IllFormed(1)},
        ControlCase{
            "LeadingZeros", std::string(100, '0') + "1000=a.bmp\r\n", {{1000, "a.bmp"}}, ""},
        ControlCase{"Hex", "$3E8=a.bmp\r\n", {{1000, "a.bmp"}}, ""},
        ControlCase{"LowerCaseHex", "$3e8=a.bmp\r\n", {{1000, "a.bmp"}}, ""},
        ControlCase{"PlusSign", "+1000=a.bmp\r\n", {{1000, "a.bmp"}}, ""},
        ControlCase{"PlusSignAndHex", "+$3E8=a.bmp\r\n", {{1000, "a.bmp"}}, ""},
        ControlCase{"HighestId", "32767=a.bmp\r\n", {{32767, "a.bmp"}}, OutOfRange(32767)},
        ControlCase{"LowestId", "1=a.bmp\r\n", {{1, "a.bmp"}}, OutOfRange(1)},
        ControlCase{"LineNumbersCountEveryLine",
                    "; one\r\n\r\nabc=a.bmp\r\n1000=a.bmp\r\n  \r\nx\r\n",
                    {{1000, "a.bmp"}},
                    IllFormed(3) + IllFormed(6)},
        ControlCase{"SecondLineOfAnIdHasNoEffect",
                    "1000=first.bmp\r\n1001=b.bmp\r\n1000=second.bmp\r\n",
                    {{1000, "first.bmp"}, {1001, "b.bmp"}},
                    ""},
        ControlCase{"NothingAfterCtrlZ",
                    "1000=a.bmp\r\n1001=b\x1A.bmp\r\n1002=c.bmp\r\n",
                    {{1000, "a.bmp"}, {1001, "b"}},
                    ""},
        ControlCase{"LongLineReadAsItsFirst255Characters",
                    "1000=" + kLongName + "\r\nabc\r\n1001=b.bmp",
                    {{1000, std::string(250, 'n')}, {1001, "b.bmp"}},
                    IllFormed(2)},
        ControlCase{"LineFeedsOnly",
                    "x\n1000=a.bmp\ny\n1001=b.bmp\n",
                    {{1000, "a.bmp"}, {1001, "b.bmp"}},
                    IllFormed(1) + IllFormed(3)},
        ControlCase{"CarriageReturnsOnly",
                    "x\r1000=a.bmp\ry\r1001=b.bmp\r",
                    {{1000, "a.bmp"}, {1001, "b.bmp"}},
                    IllFormed(1) + IllFormed(3)},
        ControlCase{"LastLineWithoutLineEnd", "1000=a.bmp", {{1000, "a.bmp"}}, ""}),
    [](const ::testing::TestParamInfo<ControlCase>& param) {
      return std::string(param.param.name);
    });

// The ids Korvath's pictures use are taken silently; any other id from 1 to
// 32767 after a warning.
struct RangeCase {
  int id;
  // Whether the id passes without a warning; the entry is listed in both cases.
  bool accepted;
};

class AcceptedIds : public ::testing::TestWithParam<RangeCase> {};

TEST_P(AcceptedIds, WarnOutsideTheTable) {
  const int id = GetParam().id;
  const ControlRun run = ReadControlBytes(std::to_string(id) + "=a.bmp\r\n");
  EXPECT_EQ(run.entries, (Listing{{id, "a.bmp"}}));
  EXPECT_EQ(run.output, GetParam().accepted ? "" : OutOfRange(id));
}

// Each range is tested at its ends and just outside them. Silent are 100, 201 to 211, 303, 306,
// 1000 to 1999, 3000 to 3100, 4001 to 4011 and 4600 to 4899; 304 and 305 show that 303 and 306 are
// single ids, not the ends of one range.
INSTANTIATE_TEST_SUITE_P(
    Borders, AcceptedIds,
    ::testing::Values(RangeCase{99, false}, RangeCase{100, true}, RangeCase{101, false},
                      RangeCase{200, false}, RangeCase{201, true}, RangeCase{211, true},
                      RangeCase{212, false}, RangeCase{302, false}, RangeCase{303, true},
                      RangeCase{304, false}, RangeCase{305, false}, RangeCase{306, true},
                      RangeCase{307, false}, RangeCase{999, false}, RangeCase{1000, true},
                      RangeCase{1999, true}, RangeCase{2000, false}, RangeCase{2999, false},
                      RangeCase{3000, true}, RangeCase{3100, true}, RangeCase{3101, false},
                      RangeCase{4000, false}, RangeCase{4001, true}, RangeCase{4011, true},
                      RangeCase{4012, false}, RangeCase{4599, false}, RangeCase{4600, true},
                      RangeCase{4899, true}, RangeCase{4900, false}),
    [](const ::testing::TestParamInfo<RangeCase>& param) {
      return std::to_string(param.param.id);
    });

TEST(ReadControlFile, FileThatCannotBeOpenedEndsTheRun) {
  testing::ScratchDir dir;
  const std::string name = dir.DosText() + "none.ctl";
  testing::FakeConsole console;
  Dialogue warnings(console, {});
  TodoList todo;
  EXPECT_EQ(FatalText([&] { ReadControlFile(name, warnings, todo); }),
            "Can't open file `" + name + "'");
}

// A name that DOS would cut to 79 characters names another file.
TEST(ReadControlFile, NameLongerThan79CharactersEndsTheRun) {
  testing::ScratchDir dir;
  const std::string folder = dir.DosText();
  // Leaves at least 10 letters for the file name and keeps the unsigned subtractions below from
  // wrapping to a huge length.
  if (folder.size() > 70) GTEST_SKIP() << "the scratch folder's name is too long already";
  const std::string name = folder + std::string(80 - folder.size(), 'c');
  // Both the full name of 80 characters and the one cut to 79 exist, so the error cannot come from
  // a missing file, and reading either would leave 1001 or 1002 in the list.
  dir.Write(std::string(80 - folder.size(), 'c'), "1001=a.bmp\r\n");
  dir.Write(std::string(79 - folder.size(), 'c'), "1002=b.bmp\r\n");
  testing::FakeConsole console;
  Dialogue warnings(console, {});
  TodoList todo;
  EXPECT_EQ(FatalText([&] { ReadControlFile(name, warnings, todo); }),
            "Path `" + name +
                "' is longer than 79 characters -- run in that folder and give \".\" "
                "instead");
  EXPECT_TRUE(todo.Empty());
}

TEST(ReadControlFile, IdListedBeforeKeepsItsFileName) {
  TodoList todo;
  todo.Add(1015, "vpl15.bmp");
  const ControlRun run = ReadControlBytes("1015=mine.bmp\r\n1016=b.bmp\r\n", todo);
  EXPECT_EQ(run.entries, (Listing{{1015, "vpl15.bmp"}, {1016, "b.bmp"}}));
}

TEST(ReadControlFile, MoreThan5400IdsEndTheRun) {
  std::string bytes;
  // The ids have to differ, since a repeated id adds no entry. Ids that draw the range warning
  // take a place in the list like the others.
  for (int id = 1; id <= 5401; ++id) bytes += std::to_string(id) + "=a.bmp\r\n";
  EXPECT_EQ(FatalText([&] { ReadControlBytes(bytes); }), "Too many files to convert.");
}

}  // namespace
}  // namespace pictorix
