// Running the real program and interrupting it, as a player's Ctrl-C or
// Ctrl-Break does, once its output shows that it has come far enough.
// POSIX only: the signals stand for the console's interrupt keys.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pictorix::testing {

struct InterruptedRun {
  bool started = false;  // the output came far enough before the program ended
  bool exited = false;   // the program ended through exit, not killed by the signal
  int exitCode = -1;
  std::string output;  // everything it wrote, also after the signal
};

// Starts `binary` with `args` in `workingDir`, its standard input a pipe
// that stays open (so a prompt waits), reads its standard output until
// `ready` holds for what it has written, then sends `signal`.
inline InterruptedRun InterruptProgram(const std::string& binary,
                                       const std::vector<std::string>& args,
                                       const std::filesystem::path& workingDir,
                                       const std::function<bool(const std::string&)>& ready,
                                       int signal) {
  InterruptedRun run;
  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0) return run;
  if (::pipe(fromChild) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::close(toChild[1]);
    ::close(fromChild[0]);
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
  char buffer[4096];
  while (!ready(run.output)) {
    const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  run.started = ready(run.output);
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (ssize_t n; (n = ::read(fromChild[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(toChild[1]);
  ::close(fromChild[0]);
  run.exited = WIFEXITED(status);
  run.exitCode = run.exited ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace pictorix::testing
