/*
 * Pins the exact characters the progress display sends to the console. Start draws 70 dots and
 * returns to the line's beginning, Advance then overwrites them with o from left to right, and
 * Message replaces the line with text and draws the bar again below it. The column reached is the
 * state these calls share, so the tests look at the output after a sequence of calls.
 */
#include "console/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FakeConsole;

// The closing carriage return puts the cursor on the first dot, so that the next o replaces it.
const std::string kEmptyBar = std::string(70, '.') + "\r";

// The columns drawn before each entry of a list of `entries` entries.
std::string BarBeforeEntries(int entries, int upTo) {
  FakeConsole console;
  ProgressDisplay progress(console);
  progress.Start();
  // The total is one more than the entries, so the last entry stops short of column 70.
  for (int i = 1; i <= upTo; ++i) progress.Advance(i, entries + 1);
  return console.Output();
}

TEST(ProgressBar, AdvancesToDoneTimes70OverTotal) {
  struct Case {
    int entries;
    int upTo;
    int columns;
  };
  // The edge for 5400 entries: 77 x 70 = 5390 is below 5401 and draws nothing, 78 x 70 = 5460 is
  // above it and draws the first column.
  const Case cases[] = {
      {1, 1, 35},                       // 1 x 70 / 2
      {69, 1, 1},                       // one column per entry
      {69, 69, 69},  {5400, 5400, 69},  // 5400 x 70 / 5401, cut toward zero
      {5400, 77, 0}, {5400, 78, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarBeforeEntries(c.entries, c.upTo), kEmptyBar + std::string(c.columns, 'o'))
        << c.entries << " entries, " << c.upTo << " advanced";
  }
}

TEST(ProgressBar, NeverMovesBack) {
  FakeConsole console;
  ProgressDisplay progress(console);
  progress.Start();
  progress.Advance(1, 2);
  // 1 x 70 / 10 would be column 7, behind the 35 already drawn, so nothing may be written.
  progress.Advance(1, 10);
  EXPECT_EQ(console.Output(), kEmptyBar + std::string(35, 'o'));
  EXPECT_EQ(progress.Column(), 35);
}

TEST(ProgressBar, MessageTakesTheLineAndTheBarIsRedrawnBelow) {
  struct Case {
    int column;
    std::string text;
    std::string padding;
  };
  const Case cases[] = {
      {0, "  . can't open file `a.bmp' for entry 1 -- skipped this entry",
       std::string(70 - 61, ' ')},     // 61 characters of text
      {12, std::string(80, 'm'), ""},  // long messages are written in full
      {70, std::string(70, 'm'), ""},
      {5, "", std::string(70, ' ')},  // an empty message blanks the old bar
  };
  for (const Case& c : cases) {
    FakeConsole console;
    ProgressDisplay progress(console);
    progress.Start();
    // With a total of 70 the column equals the first argument.
    progress.Advance(c.column, 70);
    console.ClearOutput();
    progress.Message(c.text);
    const std::string done(static_cast<std::size_t>(c.column), 'o');
    // The text is padded to 70 to cover the old bar. The new bar is drawn whole, then its done
    // part once more after the return, which leaves the cursor where the next o belongs.
    EXPECT_EQ(console.Output(), "\r" + c.text + c.padding + "\n" + done +
                                    std::string(static_cast<std::size_t>(70 - c.column), '.') +
                                    "\r" + done)
        << "column " << c.column;
  }
}

TEST(ProgressBar, MessageShowsControlBytesOfTheFileNameAsQuestionMarks) {
  FakeConsole console;
  ProgressDisplay progress(console);
  progress.Message("  . can't open file `\x1B[2J\r.bmp' for entry 1 -- skipped this entry");
  // Each control byte becomes one question mark, so the length and with it the padding stay right.
  // A raw carriage return would have sent the cursor back into the message.
  const std::string shown = "  . can't open file `?[2J?.bmp' for entry 1 -- skipped this entry";
  EXPECT_EQ(console.Output(), "\r" + shown + std::string(70 - shown.size(), ' ') + "\n" +
                                  std::string(70, '.') + "\r");
}

TEST(ProgressBar, StageLetterStepsBackAndEraseClearsTheLine) {
  FakeConsole console;
  ProgressDisplay progress(console);
  progress.StageLetter('c');
  progress.Erase();
  // 71 blanks, one more than the bar, also cover a stage letter standing behind a full bar.
  EXPECT_EQ(console.Output(), "c\b\r" + std::string(71, ' ') + "\r");
}

}  // namespace
}  // namespace pictorix
