// Child processes of the tests on Windows, started with CreateProcess.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pictorix::testing {

// One Win32 handle, closed with the object.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void Reset(HANDLE handle = nullptr) {
    if (*this) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// An anonymous pipe; only the end meant for the child is inheritable, so
// that the child never holds the test's own end open.
struct Pipe {
  OwnedHandle read;
  OwnedHandle write;
};
enum class ChildEnd { Read, Write };
Pipe MakePipe(ChildEnd childEnd);

// Text of the tests as the programs take it: bytes in the console's code
// page, the program's own texts on Windows.
std::wstring Widen(std::string_view text);

// The command line that gives these words to CommandLineToArgvW and the C
// library's argv unchanged: each in quotes, with backslashes before a quote
// doubled.
std::wstring CommandLineOf(const std::vector<std::wstring>& words);

// A program run with pipes as its standard input and output; its standard
// error is the test's own. Ended when the object goes, if still running.
class WindowsChild {
 public:
  WindowsChild(const std::string& binary, const std::vector<std::string>& args,
               const std::filesystem::path& workingDir, DWORD creationFlags = 0);
  ~WindowsChild();
  WindowsChild(const WindowsChild&) = delete;
  WindowsChild& operator=(const WindowsChild&) = delete;

  bool started() const { return static_cast<bool>(process_); }
  DWORD processId() const { return processId_; }

  // Sends bytes to the child's standard input; CloseInput lets it see the end.
  void WriteInput(std::string_view bytes);
  void CloseInput() { input_.Reset(); }
  // Reads the child's output until `text` is in it; false when the output
  // ended first.
  bool ReadOutputUntil(std::string_view text);
  void ReadOutputToEnd();
  const std::string& output() const { return output_; }
  // Waits for the end of the child; its exit code, or -1 when it has not
  // ended in that time.
  int Wait(DWORD milliseconds = INFINITE);

 private:
  bool ReadSome();

  OwnedHandle process_;
  DWORD processId_ = 0;
  OwnedHandle input_;
  OwnedHandle outputPipe_;
  std::string output_;
};

// Gives this process a console of its own where it has none that can carry
// Ctrl-C (wine gives a process started from a script a console without
// one); children started afterwards share it. The standard handles stay
// as they were.
void EnsureConsoleForControlEvents();

}  // namespace pictorix::testing
