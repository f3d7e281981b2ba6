// Running a piece of a test in a child process: for code that ends the
// process, and (on POSIX) for code that must run without root's privileges.
#pragma once

#include <functional>
#include <string>
#include <utility>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>

#include "support/posix_child.h"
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
  PosixChild child{std::function<void()>(std::move(body))};
  ChildRun run;
  if (!child.started()) return run;
  child.ReadOutputToEnd();
  run.exitCode = child.Wait();
  run.output = child.output();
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
