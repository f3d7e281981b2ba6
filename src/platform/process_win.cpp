// The process on Windows: parameters in the console's code page, Ctrl-C
// and Ctrl-Break through the console's control handler, which also hears
// the console window being closed and the user logging off or the system
// shutting down. Each of them first removes the files that the run is
// still making (RemovedOnInterrupt).
#include <windows.h>

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "platform/code_page_win.h"
#include "platform/process.h"

namespace pictorix {
namespace {

// The status Windows gives a console program that it ends for the
// console's sake (STATUS_CONTROL_C_EXIT).
constexpr UINT kExitEndedBySystem = 0xC000013A;

// The console's control handler runs on a thread of its own, beside the
// main thread, so the watched files and the holds share one lock: the
// handler takes it before it removes the files and ends the process, and
// a hold keeps it until its critical section is over.
class EndLock {
 public:
  EndLock() { ::InitializeCriticalSection(&section_); }
  void Enter() { ::EnterCriticalSection(&section_); }
  void Leave() { ::LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

EndLock& TheEndLock() {
  static EndLock lock;
  return lock;
}

struct WatchSlot {
  bool watched = false;
  HANDLE openFile = INVALID_HANDLE_VALUE;  // marks the file when it cannot be deleted by name
  wchar_t path[32768];                     // the longest path Win32 takes
};

std::array<WatchSlot, 8>& WatchSlots() {
  static std::array<WatchSlot, 8> slots;
  return slots;
}

// A file still open here is removed once the process has ended and its
// handles are closed: one that the program holds without delete sharing
// (a pending file's temporary file) is marked for deletion through its
// own handle, any other is deleted by name, which its sharing allows.
void RemoveWatchedFiles() {
  for (const WatchSlot& slot : WatchSlots()) {
    if (!slot.watched) continue;
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    if (slot.openFile == INVALID_HANDLE_VALUE ||
        ::SetFileInformationByHandle(slot.openFile, FileDispositionInfo, &remove, sizeof remove) ==
            0) {
      ::DeleteFileW(slot.path);
    }
  }
}

[[noreturn]] void EndProcess(UINT code) {
  TheEndLock().Enter();  // waits for a hold to end; never left again
  RemoveWatchedFiles();
  // Not ExitProcess: it stops the conversion's worker threads wherever they
  // are, maybe holding the heap's or the thread library's lock, and then
  // runs the library's cleanup, which would wait for that lock forever.
  // Nothing is left to flush: the console text has gone out at once.
  ::TerminateProcess(::GetCurrentProcess(), code);
  ::ExitProcess(code);  // not reached
}

// Ending the process from the handler's thread stops the main thread
// wherever it is, even inside a console read.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      EndProcess(kExitCancelled);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      EndProcess(kExitEndedBySystem);
    default:
      return FALSE;
  }
}

void OutOfMemoryHandler() {
  static constexpr char kMessage[] = "PICTORIX: Out of memory.\r\n";
  WriteStandardOutputRaw(kMessage, sizeof kMessage - 1);
  EndProcess(kExitFatal);
}

// The text of an argument in the ANSI code page, in which the C library
// gives argv, as the program's text in the console's code page, like what
// the user types and what the screen shows.
std::string ProgramTextFromAnsi(const char* argument) {
  const int needed = ::MultiByteToWideChar(CP_ACP, 0, argument, -1, nullptr, 0);
  if (needed <= 1) return std::string();
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, argument, -1, wide.data(), needed);
  wide.pop_back();  // the NUL
  return platform::ProgramTextFromWide(wide);
}

}  // namespace

std::vector<std::string> CommandLineParameters(int argc, char** argv) {
  // Empty ones dropped, since a DOS command tail cannot hold an empty word.
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr || argv[i][0] == '\0') continue;
    std::string parameter = ProgramTextFromAnsi(argv[i]);
    if (!parameter.empty()) parameters.push_back(std::move(parameter));
  }
  return parameters;
}

void EnsureStandardHandles() {
  // The program's own file numbers never meet the standard handles, but a
  // missing one is given the null device all the same, so that the C
  // library and the console find something to write to.
  constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD which : kStandard) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE null =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null);
  }
}

// The console's control events run on a thread the system makes for them.
void KeepInterruptsOffThisThread() {}

void InstallInterruptHandlers() {
  TheEndLock();  // made before the handler can need it
  // A process started in a new process group begins with Ctrl-C ignored;
  // the program takes it in every case, as on DOS.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

void InstallOutOfMemoryHandler() { std::set_new_handler(OutOfMemoryHandler); }

void WriteStandardOutputRaw(const char* bytes, unsigned long count) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (count > 0) {
    DWORD written = 0;
    if (::WriteFile(output, bytes, count, &written, nullptr) == 0 || written == 0) return;
    bytes += written;
    count -= written;
  }
}

void ExitImmediately(int code) { EndProcess(static_cast<UINT>(code)); }

RemovedOnInterrupt::RemovedOnInterrupt(HostPathView hostPath, std::intptr_t openFile) {
  std::array<WatchSlot, 8>& slots = WatchSlots();
  if (hostPath.empty() || hostPath.size() >= std::size(slots[0].path)) return;
  if (hostPath.find(L'\0') != HostPathView::npos) return;
  TheEndLock().Enter();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].watched) continue;
    std::memcpy(slots[i].path, hostPath.data(), hostPath.size() * sizeof(wchar_t));
    slots[i].path[hostPath.size()] = L'\0';
    slots[i].openFile = reinterpret_cast<HANDLE>(openFile);
    slots[i].watched = true;
    slot_ = static_cast<int>(i);
    break;
  }
  TheEndLock().Leave();
}

RemovedOnInterrupt::~RemovedOnInterrupt() { Release(); }

void RemovedOnInterrupt::Release() {
  if (slot_ < 0) return;
  TheEndLock().Enter();
  WatchSlots()[static_cast<std::size_t>(slot_)].watched = false;
  TheEndLock().Leave();
  slot_ = -1;
}

// The lock is recursive for its owner, so holds nest.
InterruptHold::InterruptHold() { TheEndLock().Enter(); }

InterruptHold::~InterruptHold() { TheEndLock().Leave(); }

}  // namespace pictorix
