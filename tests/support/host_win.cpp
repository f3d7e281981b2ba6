// What the tests need of the host on Windows: processes by CreateProcess
// with pipes, a fresh run of the test program in place of fork, and named
// pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/code_page_win.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "support/windows_child.h"

namespace pictorix::testing {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;

std::wstring WithBackslashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// The standard input and output of a child that takes neither.
OwnedHandle OpenNulDevice(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return OwnedHandle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr));
}

// The test's standard error as a handle the child can inherit.
OwnedHandle InheritableStandardError() {
  HANDLE duplicate = nullptr;
  const HANDLE own = ::GetStdHandle(STD_ERROR_HANDLE);
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &duplicate, 0, TRUE,
                        DUPLICATE_SAME_ACCESS) == 0) {
    return OpenNulDevice(GENERIC_WRITE);
  }
  return OwnedHandle(duplicate);
}

struct StartedProcess {
  OwnedHandle process;
  DWORD id = 0;
};

StartedProcess Start(const std::wstring& application, const std::wstring& commandLine,
                     const std::wstring* workingDir, DWORD creationFlags, HANDLE input,
                     HANDLE output) {
  const OwnedHandle error = InheritableStandardError();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error.get();
  PROCESS_INFORMATION info{};
  std::wstring mutableLine = commandLine;
  StartedProcess started;
  if (::CreateProcessW(application.c_str(), mutableLine.data(), nullptr, nullptr, TRUE,
                       creationFlags, nullptr, workingDir ? workingDir->c_str() : nullptr, &startup,
                       &info) == 0) {
    return started;
  }
  ::CloseHandle(info.hThread);
  started.process.Reset(info.hProcess);
  started.id = info.dwProcessId;
  return started;
}

int WaitForExit(HANDLE process, DWORD milliseconds = INFINITE) {
  if (::WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  if (::GetExitCodeProcess(process, &code) == 0) return -1;
  return static_cast<int>(code);
}

void ReadAll(HANDLE pipe, std::string& into) {
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) == 0 || got == 0) return;
    into.append(buffer, got);
  }
}

// Every CR LF as LF: the console's line end here, LF on POSIX.
std::string WithPosixLineEnds(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  return text;
}

// --- a fresh run of the test program in place of fork ----------------------

// The variable that tells a child run which call it is to carry out, and
// where its output and its sign of arrival go.
constexpr wchar_t kChildVariable[] = L"PICTORIX_TEST_CHILD";

struct ChildOrder {
  std::string test;
  unsigned call = 0;
  HANDLE output = nullptr;
  HANDLE arrived = nullptr;
  unsigned depth = 1;  // how many runs of the test program stand above this one
};

// A child run on its way to call N starts children for the calls before N
// in turn, so the runs nest as deep as the calls in one test; deeper means
// that something has gone round in a circle.
constexpr unsigned kDeepestChild = 8;

std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return std::string();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// The number of this RunInChild call within the running test, from 1.
unsigned NextCallInTest() {
  static std::string test;
  static unsigned calls = 0;
  const std::string current = CurrentTestName();
  if (current != test) {
    test = current;
    calls = 0;
  }
  return ++calls;
}

std::wstring OrderText(const ChildOrder& order) {
  return Widen(order.test) + L"|" + std::to_wstring(order.call) + L"|" +
         std::to_wstring(reinterpret_cast<std::uintptr_t>(order.output)) + L"|" +
         std::to_wstring(reinterpret_cast<std::uintptr_t>(order.arrived)) + L"|" +
         std::to_wstring(order.depth);
}

bool ReadOrder(ChildOrder& order) {
  wchar_t text[2048];
  const DWORD length = ::GetEnvironmentVariableW(kChildVariable, text, 2048);
  if (length == 0 || length >= 2048) return false;
  // The test's name may hold anything; the four numbers after it do not.
  std::wstring value(text, length);
  unsigned long long numbers[4] = {};
  for (int i = 3; i >= 0; --i) {
    const std::size_t bar = value.rfind(L'|');
    if (bar == std::wstring::npos || bar == 0) return false;
    numbers[i] = std::stoull(value.substr(bar + 1));
    value.resize(bar);
  }
  order.test = platform::ProgramTextFromWide(value);
  order.call = static_cast<unsigned>(numbers[0]);
  order.output = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(numbers[1]));
  order.arrived = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(numbers[2]));
  order.depth = static_cast<unsigned>(numbers[3]);
  return true;
}

// In the child run, at the call it was started for: the body's standard
// output, for the handle and for the C library's descriptor 1, is the pipe
// to the parent.
[[noreturn]] void CarryOut(const ChildOrder& order, const std::function<void()>& body) {
  ::SetEvent(order.arrived);
  std::fflush(nullptr);
  ::SetStdHandle(STD_OUTPUT_HANDLE, order.output);
  const int descriptor =
      ::_open_osfhandle(reinterpret_cast<std::intptr_t>(order.output), _O_WRONLY | _O_BINARY);
  if (descriptor >= 0) ::_dup2(descriptor, 1);
  body();
  std::fflush(nullptr);
  ::ExitProcess(0);
}

}  // namespace

unsigned long CurrentProcessId() { return ::GetCurrentProcessId(); }

std::optional<std::string> MakePipeToOpen(const ScratchDir&, std::string_view name) {
  // The server ends live as long as the test program, so that a test can
  // open the name at any time.
  static std::vector<OwnedHandle> servers;
  static unsigned count = 0;
  const std::string pipeName = "\\\\.\\pipe\\pictorix-test-" + std::to_string(CurrentProcessId()) +
                               "-" + std::to_string(count++) + "-" + std::string(name);
  OwnedHandle server(::CreateNamedPipeW(Widen(pipeName).c_str(), PIPE_ACCESS_OUTBOUND,
                                        PIPE_TYPE_BYTE | PIPE_WAIT, 1, kPipeBuffer, kPipeBuffer, 0,
                                        nullptr));
  if (!server) return std::nullopt;
  servers.push_back(std::move(server));
  return pipeName;
}

Pipe MakePipe(ChildEnd childEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (::CreatePipe(&read, &write, &inherit, kPipeBuffer) == 0) throw std::runtime_error("pipe");
  Pipe pipe{OwnedHandle(read), OwnedHandle(write)};
  const HANDLE ours = childEnd == ChildEnd::Read ? write : read;
  ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

std::wstring Widen(std::string_view text) { return platform::WideFromProgramText(text); }

std::wstring CommandLineOf(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const std::wstring& word : words) {
    if (!line.empty()) line += L' ';
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes count only before a quote: doubled there, with one
      // more for the quote itself.
      line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, L'\\');  // before the closing quote
    line += L'"';
  }
  return line;
}

WindowsChild::WindowsChild(const std::string& binary, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDir, DWORD creationFlags) {
  Pipe toChild = MakePipe(ChildEnd::Read);
  Pipe fromChild = MakePipe(ChildEnd::Write);
  const std::wstring application = WithBackslashes(Widen(binary));
  std::vector<std::wstring> words{application};
  for (const std::string& arg : args) words.push_back(Widen(arg));
  const std::wstring directory = workingDir.wstring();
  StartedProcess started = Start(application, CommandLineOf(words), &directory, creationFlags,
                                 toChild.read.get(), fromChild.write.get());
  process_ = std::move(started.process);
  processId_ = started.id;
  input_ = std::move(toChild.write);
  outputPipe_ = std::move(fromChild.read);
  // The child's ends are closed here, so that the output ends with the child.
}

WindowsChild::~WindowsChild() {
  if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), INFINITE);
  }
}

void WindowsChild::WriteInput(std::string_view bytes) {
  while (!bytes.empty() && input_) {
    DWORD written = 0;
    if (::WriteFile(input_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                    nullptr) == 0 ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

bool WindowsChild::ReadSome() {
  char buffer[4096];
  DWORD got = 0;
  if (!outputPipe_ || ::ReadFile(outputPipe_.get(), buffer, sizeof buffer, &got, nullptr) == 0 ||
      got == 0) {
    return false;
  }
  output_.append(buffer, got);
  return true;
}

bool WindowsChild::ReadOutputUntil(std::string_view text) {
  while (output_.find(text) == std::string::npos) {
    if (!ReadSome()) return false;
  }
  return true;
}

void WindowsChild::ReadOutputToEnd() {
  while (ReadSome()) {
  }
}

int WindowsChild::Wait(DWORD milliseconds) {
  return process_ ? WaitForExit(process_.get(), milliseconds) : -1;
}

void EnsureConsoleForControlEvents() {
  static bool done = false;
  if (done || ::GetConsoleWindow() != nullptr) return;
  done = true;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  ::FreeConsole();
  ::AllocConsole();
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  ::SetStdHandle(STD_OUTPUT_HANDLE, output);
  ::SetStdHandle(STD_ERROR_HANDLE, error);
}

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir, std::string_view input) {
  WindowsChild child(binary, args, workingDir);
  if (!child.started()) throw std::runtime_error("cannot start " + binary);
  // The input is small; write it all, then close so the child sees its end.
  child.WriteInput(input);
  child.CloseInput();
  child.ReadOutputToEnd();
  ProgramRun run;
  run.exitCode = child.Wait();
  run.rawOutput = child.output();
  run.output = WithPosixLineEnds(run.rawOutput);
  return run;
}

ChildRun RunBodyInChild(const std::function<void()>& body) {
  // This run's own order, read once: the variable is set anew for every
  // child that this run starts in turn, on its way to its own call.
  static const std::optional<ChildOrder> ownOrder = [] {
    ChildOrder read;
    return ReadOrder(read) ? std::optional<ChildOrder>(read) : std::nullopt;
  }();
  const unsigned call = NextCallInTest();
  if (ownOrder && ownOrder->test == CurrentTestName() && ownOrder->call == call) {
    CarryOut(*ownOrder, body);
  }

  ChildRun run;
  const unsigned depth = ownOrder ? ownOrder->depth + 1 : 1;
  if (depth > kDeepestChild) {
    ADD_FAILURE() << "child runs nested " << depth << " deep";
    return run;
  }
  Pipe capture = MakePipe(ChildEnd::Write);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  OwnedHandle arrived(::CreateEventW(&inherit, TRUE, FALSE, nullptr));
  if (!arrived) return run;
  const ChildOrder order{CurrentTestName(), call, capture.write.get(), arrived.get(), depth};

  wchar_t self[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return run;
  const std::wstring program(self, length);
  const std::wstring commandLine = CommandLineOf(
      {program, L"--gtest_filter=" + Widen(order.test), L"--gtest_also_run_disabled_tests"});
  const OwnedHandle nulInput = OpenNulDevice(GENERIC_READ);
  const OwnedHandle nulOutput = OpenNulDevice(GENERIC_WRITE);

  std::fflush(nullptr);
  ::SetEnvironmentVariableW(kChildVariable, OrderText(order).c_str());
  StartedProcess child = Start(program, commandLine, nullptr, 0, nulInput.get(), nulOutput.get());
  ::SetEnvironmentVariableW(kChildVariable, nullptr);
  capture.write.Reset();
  if (!child.process) return run;

  ReadAll(capture.read.get(), run.output);
  run.exitCode = WaitForExit(child.process.get());
  if (::WaitForSingleObject(arrived.get(), 0) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the child run of " << order.test << " never came to call " << call
                  << " of RunInChild (exit code " << run.exitCode << ")";
    run.exitCode = -1;
  }
  return run;
}

}  // namespace pictorix::testing
