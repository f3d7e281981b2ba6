// Running a piece of a test in a child process: for code that ends the
// process, and (on POSIX) for code that must run without root's privileges.
#pragma once

#include <string>

#ifdef _WIN32
#include <functional>
#else
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace pictorix::testing {

struct ChildRun {
  int exitCode = -1;   // on POSIX 128 + signal number when a signal ended the child
  std::string output;  // what the child wrote to its standard output
};

#ifdef _WIN32

// Windows has no fork. The child is a new run of the test program that
// runs only the current test, with the same fixtures made afresh; when it
// comes to the same call of RunInChild (by count within the test), it runs
// the body with its standard output sent to the parent, and ends with exit
// code 0 when the body returns. So the body sees the state the test built
// before the call, as after a fork, but the parent does not see what the
// body changes on disk in directories the child made for itself (each
// ScratchDir is new). A child that never reaches the call is a failure of
// the test.
ChildRun RunBodyInChild(const std::function<void()>& body);

template <typename Body>
ChildRun RunInChild(Body body) {
  return RunBodyInChild(std::function<void()>(std::move(body)));
}

#else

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

#endif

}  // namespace pictorix::testing
