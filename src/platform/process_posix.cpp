#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/process.h"

namespace pictorix {
namespace {

extern "C" void OnInterrupt(int) { _exit(kExitCancelled); }

void OutOfMemoryHandler() {
  static constexpr char kMessage[] = "PICTORIX: Out of memory.\n";
  WriteStandardOutputRaw(kMessage, sizeof kMessage - 1);
  _exit(kExitFatal);
}

}  // namespace

std::vector<std::string> CommandLineParameters(int argc, char** argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') parameters.emplace_back(argv[i]);
  }
  return parameters;
}

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);  // the POSIX Ctrl-Break (Ctrl-\)
}

void InstallOutOfMemoryHandler() { std::set_new_handler(OutOfMemoryHandler); }

void WriteStandardOutputRaw(const char* bytes, unsigned long count) {
  while (count > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    count -= static_cast<unsigned long>(written);
  }
}

void ExitImmediately(int code) { _exit(code); }

}  // namespace pictorix
