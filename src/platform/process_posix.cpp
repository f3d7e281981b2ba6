// The process on POSIX. The console's interrupt keys arrive as SIGINT
// (Ctrl-C) and SIGQUIT (Ctrl-\, the Ctrl-Break of a terminal); the system
// asks the program to end with SIGTERM and, when the terminal goes away,
// SIGHUP. Each of them first removes the files that the run is still
// making (RemovedOnInterrupt), so the handler touches only what a signal
// handler may: fixed slots, unlink and _exit.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/process.h"

namespace pictorix {
namespace {

// One watched file. The path is written while the slot is Filling and
// read by the handler only once it is Watched, so a signal that falls into
// the middle of a watch's beginning or end never sees half a path.
enum SlotState : int { kFree, kFilling, kWatched };

struct WatchSlot {
  std::atomic<int> state{kFree};
  char path[4096 + 64];  // PATH_MAX and a temporary file's suffix
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads slot states");

constexpr std::size_t kWatchSlots = 8;
std::array<WatchSlot, kWatchSlots> watchSlots;

void RemoveWatchedFiles() {
  for (WatchSlot& slot : watchSlots) {
    if (slot.state.load(std::memory_order_acquire) == kWatched) ::unlink(slot.path);
  }
}

// The signals that end the run early; they are held together, and none of
// them interrupts the handler of another.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

extern "C" void OnEndingSignal(int signal) {
  RemoveWatchedFiles();
  if (signal == SIGINT || signal == SIGQUIT) _exit(kExitCancelled);
  // A request of the system: end the way the host expects of a program
  // that it asked to end, by that signal itself.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached
}

void OutOfMemoryHandler() {
  RemoveWatchedFiles();
  static constexpr char kMessage[] = "PICTORIX: Out of memory.\n";
  WriteStandardOutputRaw(kMessage, sizeof kMessage - 1);
  _exit(kExitFatal);
}

void Ignore(int signal) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal, &ignore, nullptr);
}

// Only the main thread takes holds; the count and the mask before the
// first hold belong to it.
int holdDepth = 0;
sigset_t maskBeforeHold;

}  // namespace

std::vector<std::string> CommandLineParameters(int argc, char** argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') parameters.emplace_back(argv[i]);
  }
  return parameters;
}

void EnsureStandardHandles() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is the one missing; anything else is
    // closed again at once.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) ::close(null);
  }
}

void KeepInterruptsOffThisThread() {
  const sigset_t ending = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_mask = EndingSignals();
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  // A program started to survive its terminal (nohup) keeps doing so.
  for (int signal : {SIGTERM, SIGHUP}) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    if (before.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
  // A console whose reader has gone: the writes fail and only the text is
  // lost. A file grown to the size limit: its write comes short, as on a
  // full disk, and the writer reports it.
  Ignore(SIGPIPE);
  Ignore(SIGXFSZ);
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

void ExitImmediately(int code) {
  RemoveWatchedFiles();
  _exit(code);
}

RemovedOnInterrupt::RemovedOnInterrupt(HostPathView hostPath, std::intptr_t /*openFile*/) {
  if (hostPath.empty() || hostPath.size() >= sizeof WatchSlot::path) return;
  if (hostPath.find('\0') != HostPathView::npos) return;
  for (std::size_t i = 0; i < watchSlots.size(); ++i) {
    int expected = kFree;
    WatchSlot& slot = watchSlots[i];
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slot.path, hostPath.data(), hostPath.size());
    slot.path[hostPath.size()] = '\0';
    slot.state.store(kWatched, std::memory_order_release);
    slot_ = static_cast<int>(i);
    return;
  }
}

RemovedOnInterrupt::~RemovedOnInterrupt() { Release(); }

void RemovedOnInterrupt::Release() {
  if (slot_ < 0) return;
  watchSlots[static_cast<std::size_t>(slot_)].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

InterruptHold::InterruptHold() {
  if (holdDepth++ > 0) return;
  const sigset_t ending = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, &maskBeforeHold);
}

InterruptHold::~InterruptHold() {
  if (--holdDepth > 0) return;
  // A signal that came meanwhile is delivered here, before this returns.
  pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

}  // namespace pictorix
