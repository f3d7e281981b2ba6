// The ways the system and the user end the process early on POSIX: each
// removes the files the run is still making first; a hold delays them to
// the end of its critical section; a broken console and a file-size limit
// do not end it at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/process.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::ChildRun;
using testing::RunInChild;
using testing::ScratchDir;

// Writes straight to the descriptor with no buffer of the process between, so the text is out
// before a signal or _exit ends the child and cannot be lost with it.
void Say(const char* text) { ::write(STDOUT_FILENO, text, std::char_traits<char>::length(text)); }

struct EndingCase {
  int signal;
  int exitCode;  // 128 + the signal where the host's own way ends the process
  const char* name;
};

class EndingSignal : public ::testing::TestWithParam<EndingCase> {};

// The signal ends the process, so it is raised in a child; the parent judges by the exit code, the
// output and the files left.
TEST_P(EndingSignal, RemovesTheWatchedFileAndLeavesTheOthers) {
  const ScratchDir dir;
  dir.Write("making.tmp", "half a file");
  dir.Write("released.tmp", "finished");
  dir.Write("player.res", "the player's");
  const std::string making = (dir / "making.tmp").native();
  const std::string released = (dir / "released.tmp").native();
  const ChildRun run = RunInChild([&] {
    ::signal(GetParam().signal, SIG_DFL);  // as a terminal starts the program, not nohup
    // Comes after the reset to the default action, which would otherwise take the handlers away
    // again.
    InstallInterruptHandlers();
    RemovedOnInterrupt watch(making);
    RemovedOnInterrupt done(released);
    if (!watch.Watching() || !done.Watching()) _exit(3);
    done.Release();
    ::raise(GetParam().signal);
    Say("went on");
  });
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.output, "");
  EXPECT_FALSE(dir.Exists("making.tmp"));
  EXPECT_TRUE(dir.Exists("released.tmp"));
  EXPECT_EQ(dir.Read("player.res"), "the player's");
}

// SIGINT and SIGQUIT are to end in the program's own code 255, the other two by the signal: 128 +
// 15 = 143 for SIGTERM, 128 + 1 = 129 for SIGHUP.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(EndingCase{SIGINT, 255, "CtrlC"},
                                           EndingCase{SIGQUIT, 255, "CtrlBreak"},
                                           EndingCase{SIGTERM, 128 + SIGTERM, "Terminate"},
                                           EndingCase{SIGHUP, 128 + SIGHUP, "HangUp"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Holds nest. The signal comes inside both, so the child still writes after raising it and again
// after the inner hold ends; it ends as the outer one goes, before "after" is written.
TEST(InterruptHold, DeliversAnInterruptWhenTheLastHoldEnds) {
  const ScratchDir dir;
  dir.Write("making.tmp", "half a file");
  const std::string making = (dir / "making.tmp").native();
  const ChildRun run = RunInChild([&] {
    InstallInterruptHandlers();
    RemovedOnInterrupt watch(making);
    {
      const InterruptHold outer;
      {
        const InterruptHold inner;
        ::raise(SIGINT);
        Say("inner;");
      }
      Say("outer;");
    }
    Say("after");
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.output, "inner;outer;");
  EXPECT_FALSE(dir.Exists("making.tmp"));
}

TEST(RemovedOnInterrupt, RefusesAPathLongerThanTheHostTakes) {
  const RemovedOnInterrupt watch(std::string(5000, 'a'));
  EXPECT_FALSE(watch.Watching());
}

// POSIX open gives the lowest free descriptor: with 0, 1 and 2 closed the file would get 0, and
// input or output meant for the console would reach it.
TEST(EnsureStandardHandles, AFileOpenedLaterNeverTakesAStandardDescriptor) {
  const ScratchDir dir;
  dir.Write("file", "x");
  const std::string file = (dir / "file").string();
  const ChildRun run = RunInChild([&] {
    // A copy of the way to the parent, made before standard output is closed, to carry the
    // verdict.
    const int output = ::dup(STDOUT_FILENO);
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    EnsureStandardHandles();
    const int opened = ::open(file.c_str(), O_RDONLY);
    char dummy = 0;
    const bool nullOutput = ::write(STDOUT_FILENO, "lost", 4) == 4;
    const bool nullInput = ::read(STDIN_FILENO, &dummy, 1) == 0;
    // Only two characters are sent, "ok" or "ta", so one length fits both verdicts.
    const char* verdict = opened > STDERR_FILENO && nullOutput && nullInput ? "ok" : "taken";
    ::write(output, verdict, 2);
  });
  EXPECT_EQ(run.output.substr(0, 2), "ok");
}

TEST(InstallInterruptHandlers, AConsoleWhoseReaderHasGoneLosesOnlyTheText) {
  const ChildRun run = RunInChild([] {
    InstallInterruptHandlers();
    int ends[2];
    if (::pipe(ends) != 0) _exit(3);
    ::close(ends[0]);
    // With no reader the write raises SIGPIPE, whose default action ends the process; only where
    // that is held off does the call return with EPIPE.
    const bool failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
    Say(failed ? "went on" : "wrote");
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "went on");
}

TEST(InstallInterruptHandlers, AFileAtTheSizeLimitFailsToGrowInsteadOfEndingTheRun) {
  const ScratchDir dir;
  const std::string file = (dir / "big").string();
  const ChildRun run = RunInChild([&] {
    InstallInterruptHandlers();
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0666);
    const std::string block(8192, 'x');
    // The limit falls in the middle of the block: of 8192 bytes 4096 are written. The next write
    // starts at the limit, which raises SIGXFSZ and, if the process survives that, fails with
    // EFBIG.
    const ssize_t first = ::write(fd, block.data(), block.size());
    const bool refused = ::write(fd, block.data(), block.size()) < 0 && errno == EFBIG;
    Say(first == 4096 && refused ? "short" : "other");
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "short");
}

}  // namespace
}  // namespace pictorix
