// What the tests need of the host on POSIX: processes by fork and exec,
// FIFOs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pictorix::testing {

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

std::optional<std::string> MakePipeToOpen(const ScratchDir& dir, std::string_view name) {
  const std::filesystem::path path = dir / name;
  if (::mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
  return path.string();
}

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir, std::string_view input) {
  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::close(toChild[0]);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::close(fromChild[1]);
    if (::chdir(workingDir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    _exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // The input is small; write it all, then close so the child sees its end.
  std::size_t sent = 0;
  while (sent < input.size()) {
    const ssize_t n = ::write(toChild[1], input.data() + sent, input.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(toChild[1]);
  ProgramRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fromChild[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.rawOutput = run.output;  // the console's line end is LF here
  return run;
}

}  // namespace pictorix::testing
