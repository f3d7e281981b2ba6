// kvres as a program: its command line, usage text and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "kvres/kvres_fixtures.h"
#include "pictorix_version.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::RunProgram;
using pictorix::testing::ScratchDir;

// One table row: the arguments kvres is started with and what must come of it. The exit code has
// to match exactly, while the output text need only occur somewhere in what the program printed,
// so a row can quote just the telling part of a message.
struct CommandLine {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  const char* output;
};

// GoogleTest finds this through argument-dependent lookup and prints the row's name with a failing
// test; without it the struct would be shown as raw bytes.
void PrintTo(const CommandLine& c, std::ostream* out) { *out << c.name; }

class KvresProgram : public ::testing::TestWithParam<CommandLine> {};

// Every row gets a fresh folder holding good.res, so the out.bmp or sheet.bmp that one row writes
// can't change the result of another. The rows name files without a path, which works because the
// scratch folder is handed to the run.
TEST_P(KvresProgram, ExitCodeAndMessage) {
  ScratchDir dir;
  dir.Write("good.res", testing::GoodFile());
  const pictorix::testing::ProgramRun run =
      RunProgram(PICTORIX_KVRES_BINARY, GetParam().arguments, dir.path());
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
  // A substring search: npos would mean that the expected text is missing. The whole output is
  // printed on failure, since the row's text alone wouldn't show what came instead.
  EXPECT_NE(run.output.find(GetParam().output), std::string::npos) << run.output;
}

// Exit code 2 stands for a wrong command line, 1 for a file that can't be read or written, and 0
// for success, which includes --help and --version. NameTooLong passes 80 letters, one more than
// the 79 allowed. The lambda makes each row's name part of its test's name, so names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lines, KvresProgram,
    ::testing::Values(
        CommandLine{"NoCommand", {}, 2, "Usage: kvres COMMAND FILE"},
        CommandLine{"UnknownCommand", {"lsit", "good.res"}, 2, "unknown command `lsit'"},
        CommandLine{"ListWithoutFile", {"list"}, 2, "wrong number of arguments for list"},
        CommandLine{"CheckWithTwoFiles", {"check", "a", "b"}, 2, "Usage: kvres"},
        CommandLine{"ExtractWithoutOutput", {"extract", "good.res", "1001"}, 2, "Usage: kvres"},
        CommandLine{"SheetWithoutOutput", {"sheet", "good.res"}, 2, "Usage: kvres"},
        CommandLine{"Help", {"--help"}, 0, "kvres check FILE"},
        CommandLine{"Version", {"--version"}, 0, "kvres (Pictorix) " PICTORIX_VERSION "\n"},
        CommandLine{"MissingFile", {"list", "missing.res"}, 1, "kvres: `missing.res': cannot open"},
        CommandLine{"MissingFileCheck", {"check", "missing.res"}, 1, "cannot open"},
        CommandLine{"NameTooLong", {"list", std::string(80, 'a')}, 1, "longer than 79 characters"},
        CommandLine{"List", {"list", "good.res"}, 0, "21001"},
        CommandLine{"Check", {"check", "good.res"}, 0, "no problems"},
        CommandLine{"Extract", {"extract", "good.res", "1001", "out.bmp"}, 0, "out.bmp: 16-colour"},
        CommandLine{"ExtractIntoMissingFolder",
                    {"extract", "good.res", "1001", "no/such/out.bmp"},
                    1,
                    "cannot create `no/such/out.bmp'"},
        CommandLine{"Sheet", {"sheet", "good.res", "sheet.bmp"}, 0, "sheet.bmp: 2 picture ids"}),
    [](const ::testing::TestParamInfo<CommandLine>& param) { return param.param.name; });

// A wrong command line of a known command shows that command's usage line
// only; kvres alone or an unknown command shows every command.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  // Written without its newline, which the test adds; empty where the usage text must come with no
  // error line before it.
  const char* error;
  const char* usage;  // the command's usage line, or null for the whole text
};
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class KvresUsage : public ::testing::TestWithParam<UsageCase> {};

// Kvres is given no folder here, so the relative names in the rows depend on the scratch working
// folder, which has to live until the files have been counted. Unlike the table above, this one
// compares the complete output.
TEST_P(KvresUsage, ErrorLineThenTheCommandsUsage) {
  const UsageCase& c = GetParam();
  const pictorix::testing::ScratchWorkingDir here;
  here.dir().Write("good.res", testing::GoodFile());
  const testing::KvresRun run = testing::Kvres(c.arguments);
  EXPECT_EQ(run.exitCode, kExitUsage);
  // An empty error adds no newline either, so for NoCommand the output must be exactly kUsageText.
  // UnknownCommand expects its error, a newline and then that same text.
  const std::string error = c.error[0] == '\0' ? "" : std::string(c.error) + "\n";
  if (c.usage != nullptr) {
    EXPECT_EQ(run.output, error + "Usage: " + c.usage + "\nSee kvres --help for every command.\n");
  } else {
    EXPECT_EQ(run.output, error + kUsageText);
    // The comparison above takes its expected text from kUsageText itself, so a command missing
    // from that constant would pass it. These literals make sure that the listed commands are
    // really named there.
    for (const char* command : {"list FILE", "check FILE", "extract FILE ID OUT", "sheet FILE OUT",
                                "unregister KVH-DIR NAME"}) {
      EXPECT_NE(run.output.find(std::string("kvres ") + command), std::string::npos) << command;
    }
  }
  // A default-constructed directory_iterator is the end, so the distance is the number of entries
  // in the folder. One means just good.res: a refused command line must not leave an out.bmp, an
  // out.jpg or a file called sheet behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(here.dir().path()),
                          std::filesystem::directory_iterator()),
            1)
      << "nothing written beside good.res";
}

// Besides wrong argument counts, the rows cover arguments of the right number but a bad form, such
// as x1 for an id or .jpg for a sheet; these too are usage errors. CheckWithTwoFiles names a file
// that exists, so the number of arguments is the only thing wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, KvresUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "", nullptr},
        UsageCase{"UnknownCommand", {"lsit", "good.res"}, "kvres: unknown command `lsit'", nullptr},
        UsageCase{"ListWithoutFile",
                  {"list"},
                  "kvres: wrong number of arguments for list",
                  "kvres list FILE"},
        UsageCase{"CheckWithTwoFiles",
                  {"check", "good.res", "good.res"},
                  "kvres: wrong number of arguments for check",
                  "kvres check FILE"},
        UsageCase{"ExtractWithoutOutput",
                  {"extract", "good.res", "1001"},
                  "kvres: wrong number of arguments for extract",
                  "kvres extract [--colours=256|16] FILE ID OUT"},
        UsageCase{"ExtractOfABadId",
                  {"extract", "good.res", "x1", "out.bmp"},
                  "kvres: `x1' is not a member id (0 to 65535)",
                  "kvres extract [--colours=256|16] FILE ID OUT"},
        UsageCase{"SheetWithoutOutput",
                  {"sheet", "good.res"},
                  "kvres: wrong number of arguments for sheet",
                  "kvres sheet FILE OUT.png|OUT.bmp"},
        UsageCase{"SheetAsJpeg",
                  {"sheet", "good.res", "out.jpg"},
                  "kvres: `out.jpg' ends neither in .png nor in .bmp",
                  "kvres sheet FILE OUT.png|OUT.bmp"},
        UsageCase{"SheetWithoutExtension",
                  {"sheet", "good.res", "sheet"},
                  "kvres: `sheet' ends neither in .png nor in .bmp",
                  "kvres sheet FILE OUT.png|OUT.bmp"},
        UsageCase{"UnregisterWithoutName",
                  {"unregister", "."},
                  "kvres: wrong number of arguments for unregister",
                  "kvres unregister KVH-DIR NAME"}),
    [](const auto& c) { return std::string(c.param.name); });

// The game's files and the file being read are never an output, whatever
// the case or path that reaches them; nothing is written then. (A sheet
// refuses these names already for not ending in .png or .bmp.)
struct GameFileCase {
  const char* name;
  std::vector<std::string> arguments;
  // The complete output but for its final newline, so a refusal has to print this one line and
  // nothing more.
  const char* message;
};
void PrintTo(const GameFileCase& c, std::ostream* out) { *out << c.name; }

class KvresOutputOver : public ::testing::TestWithParam<GameFileCase> {};

TEST_P(KvresOutputOver, AGameFileOrItsInputIsRefused) {
  ScratchDir dir;
  dir.Write("good.res", testing::GoodFile());
  // The added text makes kv.res differ from good.res, so the checks below can tell the two apart.
  dir.Write("kv.res", testing::GoodFile() + "the game's");
  dir.Write("kv-res.cfg", "; the player's list\r\n");
  // Writing this file also makes the game folder, which the row reading game/../good.res needs for
  // its path to resolve.
  dir.Write("game/kv.res", "the game's, elsewhere");
  const pictorix::testing::ProgramRun run =
      RunProgram(PICTORIX_KVRES_BINARY, GetParam().arguments, dir.path());
  // The command line itself is well formed, so a refused output counts as a problem (1) and not as
  // a usage error (2).
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, std::string(GetParam().message) + "\n");
  // The four files are compared in every row, whichever of them it aims at, so damage to a file
  // that the row doesn't name shows up as well.
  EXPECT_EQ(dir.Read("good.res"), testing::GoodFile());
  EXPECT_EQ(dir.Read("kv.res"), testing::GoodFile() + "the game's");
  EXPECT_EQ(dir.Read("kv-res.cfg"), "; the player's list\r\n");
  EXPECT_EQ(dir.Read("game/kv.res"), "the game's, elsewhere");
}

// Messages quote the output as it was typed but give the game's file in lower case. The last row
// spells its input and output differently though both lead to one file, so comparing the two
// arguments as text wouldn't be enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, KvresOutputOver,
    ::testing::Values(
        GameFileCase{"KvResInCapitals",
                     {"extract", "good.res", "1001", "KV.RES"},
                     "kvres: `KV.RES' would replace Korvath's kv.res -- not written"},
        GameFileCase{"KvResCfgThroughTheFolder",
                     {"extract", "good.res", "1001", "./Kv-Res.Cfg"},
                     "kvres: `./Kv-Res.Cfg' would replace Korvath's kv-res.cfg -- not written"},
        GameFileCase{"KvResOfAnotherFolder",
                     {"extract", "good.res", "1001", "game/KV.res"},
                     "kvres: `game/KV.res' would replace Korvath's kv.res -- not written"},
        GameFileCase{"TheFileItReads",
                     {"extract", "good.res", "1001", "GOOD.RES"},
                     "kvres: `GOOD.RES' would replace the file it is made from -- not written"},
        GameFileCase{"TheFileItReadsUnderAnotherPath",
                     {"extract", "game/../good.res", "1001", "good.res"},
                     "kvres: `good.res' would replace the file it is made from -- not written"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace pictorix::kvres
