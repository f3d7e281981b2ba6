// The leading options: what they set, what is left for the prompts, and the
// one line that refuses a command line the run cannot take.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/fatal.h"

namespace pictorix {
namespace {

using Words = std::vector<std::string>;

struct Accepted {
  const char* name;
  Words words;
  bool list;
  ConversionQuality quality;
  Words parameters;
  PictureFit fit = PictureFit::None;
};

TEST(LeadingOptions, SetTheirValueAndLeaveTheAnswersAsGiven) {
  const ConversionQuality classic = ConversionQuality::Classic;
  const ConversionQuality fine = ConversionQuality::Fine;
  const Accepted cases[] = {
      {"no options", {".", "bmp", "S", "out"}, false, classic, {".", "bmp", "S", "out"}},
      {"nothing at all", {}, false, classic, {}},
      {"list alone asks every prompt", {"--list"}, true, classic, {}},
      {"list before a run", {"--list", ".", "bmp", "S"}, true, classic, {".", "bmp", "S"}},
      {"quality fine", {"--quality=fine", "."}, false, fine, {"."}},
      {"quality classic", {"--quality=classic"}, false, classic, {}},
      {"both, either order",
       {"--quality=fine", "--list", ".", "bmp", "S"},
       true,
       fine,
       {".", "bmp", "S"}},
      {"names and values in any case", {"--LIST", "--Quality=FINE"}, true, fine, {}},
      {"fit", {"--fit=contain", "."}, false, classic, {"."}, PictureFit::Contain},
      {"fit none", {"--fit=none"}, false, classic, {}, PictureFit::None},
      {"all three, any order, any case",
       {"--FIT=Cover", "--list", "--quality=fine", "."},
       true,
       fine,
       {"."},
       PictureFit::Cover},
      {"fit fill", {"--quality=fine", "--fit=fill"}, false, fine, {}, PictureFit::Fill},
      // From the first answer on, every word is an answer: an output file
      // may be called --list.
      {"options after the first answer",
       {".", "--list", "--x"},
       false,
       classic,
       {".", "--list", "--x"}},
      {"a hyphen inside the first answer",
       {"my-korvath", "-v"},
       false,
       classic,
       {"my-korvath", "-v"}},
  };
  for (const Accepted& c : cases) {
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.list, c.list) << c.name;
    EXPECT_EQ(line.quality, c.quality) << c.name;
    EXPECT_EQ(line.parameters, c.parameters) << c.name;
    EXPECT_EQ(line.fit, c.fit) << c.name;
  }
}

// The refusal of a word that is no option names it and lists the options.
std::string UnknownOption(const std::string& word) {
  return "Unknown option `" + word +
         "'; the options are --list, --quality=classic|fine and --fit=none|contain|cover|fill.";
}

TEST(LeadingOptions, RefuseWithOneLineThatNamesTheWord) {
  const std::pair<Words, std::string> cases[] = {
      {{"--lisst", "."}, UnknownOption("--lisst")},
      {{"--"}, UnknownOption("--")},
      {{"--list", "--list"}, "Option `--list' is given twice."},
      {{"--quality=fine", "--list", "--quality=classic"}, "Option `--quality' is given twice."},
      {{"--list=yes"}, "Option `--list' takes no value."},
      {{"--quality"}, "Option `--quality' needs a value: --quality=classic or --quality=fine."},
      {{"--quality="}, "Unknown quality `': use --quality=classic or --quality=fine."},
      {{"--quality=best", "."}, "Unknown quality `best': use --quality=classic or --quality=fine."},
      {{"--quality=fine=yes"},
       "Unknown quality `fine=yes': use --quality=classic or --quality=fine."},
      {{"--fit=wrong", "."}, "Unknown fit `wrong': use --fit=none, contain, cover or fill."},
      {{"--fit"}, "Option `--fit' needs a value: --fit=none, contain, cover or fill."},
      {{"--fit="}, "Unknown fit `': use --fit=none, contain, cover or fill."},
      {{"--fit=cover", "--FIT=fill"}, "Option `--FIT' is given twice."},
      {{"--help", "x"}, "Option `--help' must be the only parameter."},
      {{"--list", "--version"}, "Option `--version' must be the only parameter."},
      // A single hyphen before the first answer opens an option too: a
      // slip such as -v, -help or -q must not become the Korvath folder.
      {{"-v"}, UnknownOption("-v")},
      {{"-V", "."}, UnknownOption("-V")},
      {{"-help"}, UnknownOption("-help")},
      {{"-q", "fine"}, UnknownOption("-q")},
      {{"-"}, UnknownOption("-")},
      {{"--list", "-x", "."}, UnknownOption("-x")},
      {{"-h", "bmp"}, "Option `-h' must be the only parameter."},
  };
  for (const auto& [words, message] : cases) {
    try {
      ParseCommandLine(words);
      ADD_FAILURE() << message << ": accepted";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

}  // namespace
}  // namespace pictorix
