// The process: its parameters, its end, and the ways the user, the system
// or the heap can end it early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictorix {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitCancelled = 255;

// The command-line parameters after the program name; empty ones dropped,
// since a DOS command tail cannot hold an empty word.
std::vector<std::string> CommandLineParameters(int argc, char** argv);

// Standard input, output and error each refer to something, the null
// device where the program was started without one: a file opened later
// must never take their place, or the console text would go into it.
// Called first, before any file is opened.
void EnsureStandardHandles();

// Ctrl-C and Ctrl-Break end the run at once with exit code 255, no message;
// a request of the system to end the program (SIGTERM, SIGHUP; closing the
// console window, logging off) ends it too, with the host's usual status.
// Either way the files watched by RemovedOnInterrupt are removed first. A
// console whose reader has gone loses only the text, and a file that would
// grow past the host's size limit fails to be written, as on a full disk.
void InstallInterruptHandlers();

// Keeps Ctrl-C, Ctrl-Break and the termination requests off the calling
// thread, a worker of the conversion: they are taken on the main thread,
// which alone removes the files the run is still making. On Windows they
// arrive on a thread of their own anyway.
void KeepInterruptsOffThisThread();

// Every allocation the heap cannot satisfy ends the run with
// "PICTORIX: Out of memory." and exit code 1.
void InstallOutOfMemoryHandler();

// Writes bytes straight to standard output, bypassing any console object;
// safe to call from a signal handler or a failed allocation.
void WriteStandardOutputRaw(const char* bytes, unsigned long count);

[[noreturn]] void ExitImmediately(int code);

// A host path as the host's file services take it: bytes on POSIX, UTF-16
// on Windows.
#ifdef _WIN32
using HostPathChar = wchar_t;
#else
using HostPathChar = char;
#endif
using HostPathView = std::basic_string_view<HostPathChar>;

// Watches a file that the run is still making under a temporary name: an
// interrupt or a termination while it is watched removes it before the
// process ends, so that an early end leaves nothing behind. The watch ends
// with the object (or Release); the file itself is left alone then, as it
// has been renamed into place or removed by its owner.
//
// Make the file and begin its watch inside one InterruptHold, so that no
// interrupt falls between the two; likewise the rename into place and the
// Release. Watches are few (a handful at once) and live on the thread that
// takes the interrupts, the program's main thread.
class RemovedOnInterrupt {
 public:
  // `openFile` is the run's own handle on a file that Windows cannot
  // delete by name while it is open without delete sharing: the file is
  // then marked through it, and goes when the process ends. Unused on
  // POSIX, where an open file can always be removed.
  explicit RemovedOnInterrupt(HostPathView hostPath, std::intptr_t openFile = -1);
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

  // False when the path could not be watched (every place taken, or a path
  // longer than the host's limit): then the file must not be made.
  bool Watching() const { return slot_ >= 0; }
  void Release();

 private:
  int slot_ = -1;
};

// Holds Ctrl-C, Ctrl-Break and the termination requests for a short
// critical section, such as the rename that puts a finished file in place:
// one that comes meanwhile takes effect when the last hold ends. Holds
// nest. Keep them to a few milliseconds; never wait for the user or for
// another process inside one.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};

}  // namespace pictorix
