/*
 * Registers a name in a `kv-res.cfg` inside a scratch folder and compares the whole file, the
 * outcome and the console output with what is expected. A table of rows drives one parameterised
 * test: a row's old text is written first, the registration runs, and the file is read back. Since
 * the comparison is byte for byte, the rows also fix line ends, the order of lines and the text
 * behind a Ctrl-Z. A separate test registers the same name twice in one folder, where the second
 * call works on what the first one wrote.
 */
#include "hostcfg/resource_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "hostcfg/registration_texts.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::kComment;
using testing::kEntry;
// Expected at the top only where the file is absent or holds no line before its Ctrl-Z; a file
// with lines of its own does not get it.
const std::string kFirstLine = "; Korvath Resource Configuration File\r\n";

// Lines "file1.res" to "fileN.res", each with CR LF.
std::string NumberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "file" + std::to_string(i) + ".res\r\n";
  return text;
}

// In `before`, `std::nullopt` and `""` are different cases: the first creates no file, the second
// a file of zero bytes. `registered` comes last with a default, so that a row names it only when
// the spelling of the name matters.
struct ConfigCase {
  const char* name;
  std::optional<std::string> before;  // no file at all when empty
  std::string after;
  std::string warnings;
  const char* registered = "bmps.res";
};

// GoogleTest finds this overload by its argument type and prints the row's name in messages;
// without it, it would dump the bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class Registration : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(Registration, LeavesTheFileAsExpected) {
  testing::ScratchDir korvath;
  if (GetParam().before) korvath.Write("kv-res.cfg", *GetParam().before);
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  // The expected outcome is not in the table but follows from it: a row whose text does not change
  // must report `AlreadyListed`. An empty optional never equals a string, so the row without a
  // file expects `Added`.
  const RegistrationOutcome outcome =
      RegisterResourceFile(korvath.DosText(), GetParam().registered, kComment, dialogue);
  EXPECT_EQ(korvath.Read("kv-res.cfg"), GetParam().after);
  // A file that lists the name already is left as it was.
  EXPECT_EQ(outcome, GetParam().before == GetParam().after ? RegistrationOutcome::AlreadyListed
                                                           : RegistrationOutcome::Added);
  EXPECT_EQ(console.Output(), GetParam().warnings);
  // Nothing but the configuration file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(korvath.path()), {}), 1);
}

// These name the long texts because their rows need them twice, once in `before` and once at the
// start of `after`.
const std::string k200 = NumberedLines(1, 200);
const std::string k250 = NumberedLines(1, 250);

// A line lists the name if it begins with it after blanks, so `bmps.resource` counts as listed
// here, though unregistering would not take it out. A rewrite ends each line before the Ctrl-Z
// with CR LF: `b`, Ctrl-Z, `c` becomes `b` with CR LF, then the new entry, then the Ctrl-Z and `c`
// untouched. In the row with 255 blanks the name starts at character 256, just past the part that
// is read, so an entry is added.
INSTANTIATE_TEST_SUITE_P(
    Table, Registration,
    ::testing::Values(
        ConfigCase{"NoFile", std::nullopt, kFirstLine + kEntry, ""},
        ConfigCase{"EmptyFile", "", kFirstLine + kEntry, ""},
        // The end-of-text mark stays where it was: behind every line.
        ConfigCase{"OnlyCtrlZ", "\x1A", kFirstLine + kEntry + "\x1A", ""},
        ConfigCase{"ListedInCapitals", "BMPS.RES\r\n", "BMPS.RES\r\n", ""},
        ConfigCase{"ListedInMixedCase", "kv2.res\r\nBmPs.ReS\r\n", "kv2.res\r\nBmPs.ReS\r\n", ""},
        ConfigCase{"ListedAfterBlanks", " \t bmps.res\r\n", " \t bmps.res\r\n", ""},
        ConfigCase{"ListedWithAComment", "bmps.res ; mine\r\n", "bmps.res ; mine\r\n", ""},
        ConfigCase{"OnlyTheBeginningCounts", "bmps.resource\r\n", "bmps.resource\r\n", ""},
        ConfigCase{"NameTypedInAnotherCase", "  pics.RES ; x\r\n", "  pics.RES ; x\r\n", "",
                   "PICS.res"},
        ConfigCase{"CommentedLineDoesNotCount", "; bmps.res\r\n", "; bmps.res\r\n" + kEntry, ""},
        ConfigCase{"ShorterLineDoesNotCount", "bmps.re\r\n", "bmps.re\r\n" + kEntry, ""},
        ConfigCase{"AppendedLineKeepsTheNameAsTyped", "a.res\r\n",
                   "a.res\r\nPics.Res        ; Pictures converted with PICTORIX.EXE\r\n", "",
                   "Pics.Res"},
        ConfigCase{"EveryLineKeptInOrder", "; my files\r\n\r\nextra.res\r\n  \t\r\n# x\r\n",
                   "; my files\r\n\r\nextra.res\r\n  \t\r\n# x\r\n" + kEntry, ""},
        ConfigCase{"LastLineWithoutLineEnd", "a.res", "a.res\r\n" + kEntry, ""},
        ConfigCase{"LineFeedsOnlyWrittenBackWithCrLf", "a.res\nb.res\n",
                   "a.res\r\nb.res\r\n" + kEntry, ""},
        ConfigCase{"CarriageReturnsOnly", "a.res\rb.res", "a.res\r\nb.res\r\n" + kEntry, ""},
        ConfigCase{"TextAfterCtrlZIsKept",
                   "a.res\r\n\x1A"
                   "junk\rmore\n\x1A",
                   "a.res\r\n" + kEntry +
                       "\x1A"
                       "junk\rmore\n\x1A",
                   ""},
        ConfigCase{"CtrlZWithinALine",
                   "a.res\r\nb\x1A"
                   "c\r\n",
                   "a.res\r\nb\r\n" + kEntry +
                       "\x1A"
                       "c\r\n",
                   ""},
        ConfigCase{"LongLineKeptWhole", std::string(300, 'x') + "\r\n" + std::string(70000, 'y'),
                   std::string(300, 'x') + "\r\n" + std::string(70000, 'y') + "\r\n" + kEntry, ""},
        ConfigCase{"ListedOnALongLine", "bmps.res" + std::string(300, ' ') + "; x\r\n",
                   "bmps.res" + std::string(300, ' ') + "; x\r\n", ""},
        // The client reads 255 characters of a line: a name beyond them is
        // not listed there.
        ConfigCase{"NameBeyondTheReadPartIsNotListed", std::string(255, ' ') + "bmps.res\r\n",
                   std::string(255, ' ') + "bmps.res\r\n" + kEntry, ""},
        // A long list loses none of its lines: each may be another file's
        // registration.
        ConfigCase{"Exactly200Lines", k200, k200 + kEntry, ""},
        ConfigCase{"250LinesAllKept", k250, k250 + kEntry, ""},
        ConfigCase{"ListedOnLine230", NumberedLines(1, 229) + "bmps.res\r\n",
                   NumberedLines(1, 229) + "bmps.res\r\n", ""},
        ConfigCase{"250LinesKeepTheTextAfterCtrlZ",
                   k250 + "\x1A"
                          "notes",
                   k250 + kEntry +
                       "\x1A"
                       "notes",
                   ""}),
    [](const ::testing::TestParamInfo<ConfigCase>& param) {
      // GoogleTest takes only letters, digits and underscores in these names and needs them to be
      // unique, so a new row's `name` must keep to that.
      return std::string(param.param.name);
    });

// One console serves both calls, so the last check shows that neither of them printed a warning.
TEST(RegisterResourceFile, SecondRegistrationChangesNothing) {
  testing::ScratchDir korvath;
  korvath.Write("kv-res.cfg", "a.res\n");
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  EXPECT_EQ(RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue),
            RegistrationOutcome::Added);
  // The entry now in the file starts with the name and has blanks and a comment behind it, the
  // form a later run has to recognise.
  EXPECT_EQ(RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue),
            RegistrationOutcome::AlreadyListed);
  // The line feed of `a.res` became CR LF in the first call, and the entry stands there once.
  EXPECT_EQ(korvath.Read("kv-res.cfg"), "a.res\r\n" + kEntry);
  EXPECT_EQ(console.Output(), "");
}

}  // namespace
}  // namespace pictorix
