// Ctrl-C and Ctrl-Break end the real program at once with exit code 255
// and no message of its own. On POSIX they arrive as SIGINT and SIGQUIT;
// interrupt_win_test.cpp sends the Windows console's events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

struct InterruptCase {
  int signal;
  const char* name;
};

class Interrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, AtAPromptEndsTheRunWith255) {
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::execl(PICTORIX_BINARY, PICTORIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // Wait until the first prompt stands on the screen: the program is then
  // blocked reading the answer.
  std::string output;
  char buffer[512];
  while (output.find("KVH Directory [.]: ") == std::string::npos) {
    const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0) << output;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_EQ(::kill(pid, GetParam().signal), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  for (ssize_t n; (n = ::read(fromChild[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(toChild[1]);
  ::close(fromChild[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  const std::string prompt = "KVH Directory [.]: ";
  EXPECT_EQ(output.substr(output.size() - prompt.size()), prompt) << "nothing after the prompt";
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt,
                         ::testing::Values(InterruptCase{SIGINT, "CtrlC"},
                                           InterruptCase{SIGQUIT, "CtrlBreak"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
