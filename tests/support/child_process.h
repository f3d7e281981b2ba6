// Running a piece of a test in a forked child: for code that ends the
// process, and for code that must run without root's privileges.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace pictorix::testing {

struct ChildRun {
  int exitCode = -1;   // 128 + signal number when a signal ended the child
  std::string output;  // what the child wrote to file descriptor 1
};

// Runs `body` in a child process whose file descriptor 1 is a pipe; the
// child ends with exit code 0 when `body` returns.
template <typename Body>
ChildRun RunInChild(Body body) {
  ChildRun run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  std::fflush(nullptr);  // the child must not write the parent's buffered output again
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return run;
  }
  if (pid == 0) {
    ::close(pipeEnds[0]);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[1]);
    body();
    _exit(0);
  }
  ::close(pipeEnds[1]);
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The user and group that an unprivileged child runs as when the tests run
// as root ("nobody" on most systems).
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// In a child: gives up root's right to ignore file permissions. False when
// that fails; a process that is not root keeps its own identity.
inline bool DropPrivileges() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedGroup) == 0 &&
         ::setuid(kUnprivilegedUser) == 0;
}

}  // namespace pictorix::testing
