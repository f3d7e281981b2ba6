// The process on Windows: parameters from the UTF-16 command line, Ctrl-C
// and Ctrl-Break through the console's control handler.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <memory>
#include <new>

#include "platform/code_page_win.h"
#include "platform/process.h"

namespace pictorix {
namespace {

// The console calls this on a thread of its own; ending the process from
// there stops the main thread wherever it is, even inside a console read.
BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ::ExitProcess(kExitCancelled);
  return FALSE;  // closing the window, logging off: the system's own way
}

void OutOfMemoryHandler() {
  static constexpr char kMessage[] = "PICTORIX: Out of memory.\r\n";
  WriteStandardOutputRaw(kMessage, sizeof kMessage - 1);
  ::ExitProcess(kExitFatal);
}

struct LocalFreer {
  void operator()(LPWSTR* block) const { ::LocalFree(block); }
};

}  // namespace

std::vector<std::string> CommandLineParameters(int argc, char** argv) {
  // The C library's argv is in the ANSI code page; the program's texts are
  // in the console's, like what the user types and what the screen shows,
  // so the words are taken from the UTF-16 command line instead.
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreer> words(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> parameters;
  if (!words) {
    for (int i = 1; i < argc; ++i) {
      if (argv[i] != nullptr && argv[i][0] != '\0') parameters.emplace_back(argv[i]);
    }
    return parameters;
  }
  // Empty words dropped, since a DOS command tail cannot hold an empty word.
  for (int i = 1; i < count; ++i) {
    std::string word = platform::ProgramTextFromWide(words.get()[i]);
    if (!word.empty()) parameters.push_back(std::move(word));
  }
  return parameters;
}

void InstallInterruptHandlers() {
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

void ExitImmediately(int code) { ::ExitProcess(static_cast<UINT>(code)); }

}  // namespace pictorix
