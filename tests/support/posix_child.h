// Child processes of the tests on POSIX, started with fork: a program run
// with exec, or a piece of the test itself. The POSIX counterpart of
// windows_child.h; RunProgram, RunInChild and InterruptProgram all start
// their children here.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pictorix::testing {

class PosixChild {
 public:
  // Runs `binary` with `args` in `workingDir`, its standard input and output
  // pipes to this process; standard error is the test's own.
  PosixChild(const std::string& binary, const std::vector<std::string>& args,
             const std::filesystem::path& workingDir);
  // Runs `body` in a forked copy of the test whose standard output is a
  // pipe to this process; the copy ends with exit code 0 when `body`
  // returns. Its standard input is the test's own.
  explicit PosixChild(const std::function<void()>& body);
  // Kills the child if it still runs.
  ~PosixChild();
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;

  bool started() const { return pid_ > 0; }

  // Sends bytes to the child's standard input; CloseInput lets it see the end.
  void WriteInput(std::string_view bytes);
  void CloseInput();
  // Reads the child's output until `enough` holds for it; false when the
  // output ended first.
  bool ReadOutputUntil(const std::function<bool(const std::string&)>& enough);
  void ReadOutputToEnd();
  const std::string& output() const { return output_; }

  void Signal(int signal);
  // Waits for the end of the child: its exit code, or 128 + the number of
  // the signal that ended it.
  int Wait();
  // After Wait: whether a signal ended the child rather than its exit.
  bool KilledBySignal() const { return killedBySignal_; }

 private:
  // Forks; the child runs `inChild` with its standard output (and, with
  // `pipeInput`, its standard input) on the pipes.
  void Start(const std::function<void()>& inChild, bool pipeInput);
  bool ReadSome();

  pid_t pid_ = -1;
  int input_ = -1;
  int outputPipe_ = -1;
  std::string output_;
  bool waited_ = false;
  int exitCode_ = -1;
  bool killedBySignal_ = false;
};

}  // namespace pictorix::testing
