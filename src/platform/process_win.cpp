// The process on Windows: parameters in the console's code page, Ctrl-C
// and Ctrl-Break through the console's control handler.
#include <windows.h>

#include <new>
#include <string>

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
