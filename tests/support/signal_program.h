// Running the real program and interrupting it, as a player's Ctrl-C or
// Ctrl-Break does, once its output shows that it has come far enough.
// POSIX only: the signals stand for the console's interrupt keys.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/posix_child.h"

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
  PosixChild child(binary, args, workingDir);
  if (!child.started()) return run;
  run.started = child.ReadOutputUntil(ready);
  child.Signal(signal);
  child.ReadOutputToEnd();
  run.exitCode = child.Wait();
  run.exited = !child.KilledBySignal();
  run.output = child.output();
  return run;
}

}  // namespace pictorix::testing
