// The real program where its console is not what it expects, and beside
// another run of itself: started with standard output closed, or with a
// pipe whose reader has gone, it still converts, registers and ends
// normally, with only the text lost; two runs that make the same output
// file at once each leave a complete one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program/korvath_folder.h"

namespace pictorix {
namespace {

using testing::Entries;
using testing::kPlayerConfig;
using testing::kRegisteredLine;
using testing::kShipRun;
using testing::ScratchDir;
using testing::Snapshot;

void FillKorvathFolder(const ScratchDir& korvath) {
  korvath.Write("kv.res", testing::KvResWithShips(3));
  korvath.Write("kv-res.cfg", kPlayerConfig);
  korvath.Write("bmp/vpl1.bmp", testing::GradientBmp24(105, 93));
  korvath.Write("bmp/vpl2.bmp", testing::FlatBmp24(20, 10, 200, 100, 50));
  korvath.Write("bmp/vpl3.bmp", testing::GradientBmp24(60, 40));
}

// The output file of an ordinary run over the same folder.
std::string OrdinaryOutput() {
  ScratchDir korvath;
  FillKorvathFolder(korvath);
  const testing::ProgramRun run = testing::RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return korvath.Read("bmps.res");
}

enum class Console { Closed, ReaderGone, Discarded };

// Starts the program in `dir` with standard input on the null device and
// standard output as `console` says; yields its process id.
pid_t StartProgram(const std::filesystem::path& dir, Console console) {
  int ends[2] = {-1, -1};
  if (console == Console::ReaderGone) {
    if (::pipe(ends) != 0) return -1;
    ::close(ends[0]);  // no reader at all, before the program writes a byte
  }
  const pid_t pid = ::fork();
  if (pid != 0) {
    if (ends[1] >= 0) ::close(ends[1]);
    return pid;
  }
  ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  switch (console) {
    case Console::Closed:
      ::close(STDOUT_FILENO);
      break;
    case Console::ReaderGone:
      ::dup2(ends[1], STDOUT_FILENO);
      ::close(ends[1]);
      break;
    case Console::Discarded:
      ::dup2(null, STDOUT_FILENO);
      break;
  }
  ::close(null);
  if (::chdir(dir.c_str()) != 0) _exit(127);
  std::vector<std::string> args = kShipRun;
  std::vector<char*> argv{const_cast<char*>(PICTORIX_BINARY)};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(PICTORIX_BINARY, argv.data());
  _exit(127);
}

// The exit code, or 128 + the signal that ended the program.
int WaitFor(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The folder after a complete run: the output file as an ordinary run
// makes it, registered once, and nothing else added or changed.
void ExpectCompleteRun(const Entries& before, Entries after, const std::string& expectedOutput) {
  ASSERT_EQ(after.count("bmps.res"), 1u);
  EXPECT_TRUE(after["bmps.res"] == expectedOutput) << "the output file as an ordinary run makes it";
  Entries expected = before;
  expected["bmps.res"] = after["bmps.res"];
  expected["kv-res.cfg"] = kPlayerConfig + kRegisteredLine;
  EXPECT_EQ(after, expected);
}

struct ConsoleCase {
  const char* name;
  Console console;
};

class BrokenConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(BrokenConsole, LosesOnlyTheText) {
  const std::string expectedOutput = OrdinaryOutput();
  ScratchDir korvath;
  FillKorvathFolder(korvath);
  const Entries before = Snapshot(korvath.path());
  EXPECT_EQ(WaitFor(StartProgram(korvath.path(), GetParam().console)), 0);
  ExpectCompleteRun(before, Snapshot(korvath.path()), expectedOutput);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenConsole,
                         ::testing::Values(ConsoleCase{"StandardOutputClosed", Console::Closed},
                                           ConsoleCase{"ReaderGone", Console::ReaderGone}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(SimultaneousRuns, OfOneOutputFileEachLeaveItComplete) {
  const std::string expectedOutput = OrdinaryOutput();
  ScratchDir korvath;
  FillKorvathFolder(korvath);
  const Entries before = Snapshot(korvath.path());
  std::vector<pid_t> runs;
  for (int i = 0; i < 4; ++i) runs.push_back(StartProgram(korvath.path(), Console::Discarded));
  for (const pid_t run : runs) EXPECT_EQ(WaitFor(run), 0);
  ExpectCompleteRun(before, Snapshot(korvath.path()), expectedOutput);
}

}  // namespace
}  // namespace pictorix
