// What the tests need of the host on POSIX: processes by fork and exec,
// FIFOs.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/posix_child.h"
#include "support/test_support.h"

namespace pictorix::testing {

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

std::optional<std::string> MakePipeToOpen(const ScratchDir& dir, std::string_view name) {
  const std::filesystem::path path = dir / name;
  if (::mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
  return path.string();
}

PosixChild::PosixChild(const std::string& binary, const std::vector<std::string>& args,
                       const std::filesystem::path& workingDir) {
  Start(
      [&] {
        if (::chdir(workingDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        _exit(127);
      },
      true);
}

PosixChild::PosixChild(const std::function<void()>& body) { Start(body, false); }

PosixChild::~PosixChild() {
  CloseInput();
  if (started() && !waited_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (outputPipe_ >= 0) ::close(outputPipe_);
}

void PosixChild::Start(const std::function<void()>& inChild, bool pipeInput) {
  int toChild[2] = {-1, -1};
  int fromChild[2];
  if (pipeInput && ::pipe(toChild) != 0) return;
  if (::pipe(fromChild) != 0) {
    if (pipeInput) {
      ::close(toChild[0]);
      ::close(toChild[1]);
    }
    return;
  }
  std::fflush(nullptr);  // the child must not write the parent's buffered output again
  pid_ = ::fork();
  if (pid_ == 0) {
    if (pipeInput) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::close(toChild[0]);
      ::close(toChild[1]);
    }
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::close(fromChild[0]);
    ::close(fromChild[1]);
    inChild();
    _exit(0);
  }
  if (pipeInput) {
    ::close(toChild[0]);
    input_ = toChild[1];
  }
  ::close(fromChild[1]);
  outputPipe_ = fromChild[0];
  if (pid_ < 0) {
    CloseInput();
    ::close(outputPipe_);
    outputPipe_ = -1;
  }
}

void PosixChild::WriteInput(std::string_view bytes) {
  // A child that ends without reading its input (a refused option) must not
  // end the test with SIGPIPE: the write fails instead. Only for the write,
  // so that every child starts with the signal as the system gives it.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  while (!bytes.empty() && input_ >= 0) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
}

void PosixChild::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool PosixChild::ReadSome() {
  char buffer[4096];
  if (outputPipe_ < 0) return false;
  const ssize_t n = ::read(outputPipe_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool PosixChild::ReadOutputUntil(const std::function<bool(const std::string&)>& enough) {
  while (!enough(output_)) {
    if (!ReadSome()) return enough(output_);
  }
  return true;
}

void PosixChild::ReadOutputToEnd() {
  while (ReadSome()) {
  }
}

void PosixChild::Signal(int signal) {
  if (started() && !waited_) ::kill(pid_, signal);
}

int PosixChild::Wait() {
  if (!started()) return -1;
  if (!waited_) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    killedBySignal_ = !WIFEXITED(status);
    exitCode_ = killedBySignal_ ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    waited_ = true;
  }
  return exitCode_;
}

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir, std::string_view input) {
  PosixChild child(binary, args, workingDir);
  if (!child.started()) throw std::runtime_error("cannot start " + binary);
  // The input is small; write it all, then close so the child sees its end.
  child.WriteInput(input);
  child.CloseInput();
  child.ReadOutputToEnd();
  ProgramRun run;
  run.exitCode = child.Wait();
  run.output = child.output();
  run.rawOutput = run.output;  // the console's line end is LF here
  return run;
}

}  // namespace pictorix::testing
