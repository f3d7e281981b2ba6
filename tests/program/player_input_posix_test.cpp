// Terminal escapes in the names of files and folders themselves, which
// only POSIX file names can hold: the real programs show each control byte
// as "?".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/korvath_folder.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::RunProgram;
using testing::ScratchDir;

// ESC [2J clears a terminal's screen, and ESC ]0; up to BEL sets its title. Only the control bytes
// are replaced, so the first is shown as `?[2J' and the second, which has two of them, as
// `?]0;owned?'.
const std::string kClear = "\x1B[2J";
const std::string kTitle = "\x1B]0;owned\x07";

TEST(PlayerInputPosix, APictureFileNamedWithEscapesIsShownWithQuestionMarks) {
  ScratchDir korvath;
  korvath.Write("kv.res", testing::KvResWithShips(1));
  korvath.Write("bmp/vpl1.bmp", testing::GradientBmp24(40, 30));
  korvath.Write("bmp/" + kClear + "bad.bmp", "not a picture");
  // The name reaches the program from inside a file here, not as a parameter. Ship 1001 has a good
  // picture, and the skipped entry leaves the exit code at 0.
  korvath.Write("ctl.txt", "1002=" + kClear + "bad.bmp\r\n");
  const testing::ProgramRun run =
      RunProgram(PICTORIX_BINARY, {".", "bmp", "SC", "ctl.txt", "out"}, korvath.path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(testing::HoldsTerminalControls(run.rawOutput)) << run.output;
  EXPECT_NE(run.output.find("\r  . `?[2Jbad.bmp' is not a BMP file -- skipped"), std::string::npos)
      << run.output;
}

TEST(PlayerInputPosix, ParametersWithEscapesAreEchoedAndNamedWithQuestionMarks) {
  struct Case {
    std::vector<std::string> parameters;
    std::string lastLine;
  };
  // Each case spoils one parameter: control file, picture folder, game folder. The others are
  // good, so the run gets as far as that parameter and its message is the last line.
  const Case cases[] = {
      {{".", "bmp", "C", "ctl" + kTitle + ".txt", "out"},
       "PICTORIX: Can't open file `ctl?]0;owned?.txt'\n"},
      {{".", kClear + "pics", "S", "out"},
       "PICTORIX: Source directory `?[2Jpics' does not exist\n"},
      {{kClear, "bmp", "S", "out"}, "PICTORIX: Unable to open KV.RES in `?[2J\\'\n"},
  };
  for (const Case& c : cases) {
    ScratchDir korvath;
    korvath.Write("kv.res", testing::KvResWithShips(1));
    korvath.Write("bmp/vpl1.bmp", testing::GradientBmp24(40, 30));
    const testing::ProgramRun run = RunProgram(PICTORIX_BINARY, c.parameters, korvath.path());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_FALSE(testing::HoldsTerminalControls(run.rawOutput)) << run.output;
    EXPECT_TRUE(testing::EndsWith(run.output, c.lastLine)) << run.output;
  }
}

TEST(PlayerInputPosix, KvresShowsAPathWithEscapesWithQuestionMarks) {
  ScratchDir dir;
  dir.Write(kClear + "pics.res", std::string("RZ\x08\0\0\0\0\0", 8));
  const testing::ProgramRun list =
      RunProgram(PICTORIX_KVRES_BINARY, {"list", kClear + "pics.res"}, dir.path());
  EXPECT_EQ(list.exitCode, 0) << list.output;
  EXPECT_EQ(list.output,
            "?[2Jpics.res: complete resource file (signature \"RZ\"), 8 bytes, directory at 8, 0 "
            "entries\n");
  const testing::ProgramRun missing =
      RunProgram(PICTORIX_KVRES_BINARY, {"check", kTitle + ".res"}, dir.path());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(testing::HoldsTerminalControls(missing.rawOutput)) << missing.output;
  // rfind from position 0 tests the beginning only; what follows the path in the message is left
  // open.
  EXPECT_EQ(missing.output.rfind("kvres: `?]0;owned?.res'", 0), 0u) << missing.output;
}

// Returned by RunAtTerminal in place of output, so that its caller can skip the test and not fail
// it.
constexpr char kNoTerminal[] = "no pseudo-terminal on this system";

// What the program writes to a terminal (a pseudo-terminal here) whose
// locale is `locale`, in `workingDir`.
std::string RunAtTerminal(const std::vector<std::string>& args, const std::string& locale,
                          const std::filesystem::path& workingDir) {
  // O_NOCTTY keeps the new terminal from becoming the test process's own controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return kNoTerminal;
  const std::string slave = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // Opened in the child alone: if the parent held it open too, its read loop below would never
    // see the end.
    const int terminal = ::open(slave.c_str(), O_RDWR);
    // _exit leaves without running the exit handlers or flushing the buffers that fork copied from
    // the test process.
    if (terminal < 0) ::_exit(127);
    ::dup2(terminal, STDIN_FILENO);
    ::dup2(terminal, STDOUT_FILENO);
    ::close(master);
    ::setenv("LC_ALL", locale.c_str(), 1);
    if (::chdir(workingDir.c_str()) != 0) ::_exit(127);
    // execv takes pointers to char but doesn't change the strings; they belong to `args`, which
    // outlives the call, and the list must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(PICTORIX_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(PICTORIX_BINARY, argv.data());
    ::_exit(127);
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    // Everything is read before the wait: a program that filled the terminal's buffer would
    // otherwise block on its write and never exit.
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the program and its terminal are gone
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return output;
}

// The prompt square is U+25A0 on a terminal that speaks UTF-8 and the DOS
// byte 0xFE everywhere else; the names around it show their escapes as
// "?" either way.
TEST(PlayerInputPosix, PromptSquareKeepsItsTerminalRuleBesideEscapedNames) {
  ScratchDir korvath;
  // 300 lies outside the picture numbers 0 to 255, which brings the hull's name to the screen in
  // the warning.
  korvath.Write("hullspec.dat", testing::HullRecord(kClear + "Hull", 300));
  const std::vector<std::string> args = {".", "bmp", "H", "hullspec.dat", kTitle};
  const std::string warning = "Hull `?[2JHull' has invalid picture id 300 -- ignored";
  const std::string utf8 = RunAtTerminal(args, "C.UTF-8", korvath.path());
  if (utf8 == kNoTerminal) GTEST_SKIP() << kNoTerminal;
  EXPECT_NE(utf8.find("\xE2\x96\xA0 KVH Directory [.]: ."), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("\xE2\x96\xA0 Output file name (without path) [bmps.res]: ?]0;owned?"),
            std::string::npos)
      << utf8;
  // 0xFE never occurs in UTF-8 text, so one such byte would be the DOS square.
  EXPECT_EQ(utf8.find('\xFE'), std::string::npos) << utf8;
  EXPECT_NE(utf8.find(warning), std::string::npos) << utf8;
  // Bytes from 0x80 up are not counted as controls, so either form of the square passes this
  // check.
  EXPECT_FALSE(testing::HoldsTerminalControls(utf8)) << utf8;

  const std::string plain = RunAtTerminal(args, "C", korvath.path());
  EXPECT_NE(plain.find("\xFE KVH Directory [.]: ."), std::string::npos) << plain;
  EXPECT_EQ(plain.find("\xE2\x96\xA0"), std::string::npos) << plain;
  EXPECT_NE(plain.find(warning), std::string::npos) << plain;
  EXPECT_FALSE(testing::HoldsTerminalControls(plain)) << plain;
}

}  // namespace
}  // namespace pictorix
