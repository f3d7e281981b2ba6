// Shared fixtures of the tests: a console that records what the program
// writes and answers its prompts, and a scratch directory per test.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "util/little_endian.h"

// Defined in the sanitizer build (the address and the undefined-behaviour
// sanitizers come together there), whose runtime has needs of its own: it
// reports huge allocations itself, and its checks open files.
#if defined(__SANITIZE_ADDRESS__)
#define PICTORIX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTORIX_UNDER_ASAN 1
#endif
#endif

namespace pictorix::testing {

class FakeConsole final : public Console {
 public:
  explicit FakeConsole(std::vector<std::string> input = {}) : input_(input.begin(), input.end()) {}
  void Write(std::string_view bytes) override { output_.append(bytes); }
  std::string ReadLine() override {
    if (input_.empty()) return "";
    std::string line = input_.front();
    input_.pop_front();
    return line;
  }
  std::string PromptSquare() const override { return "\xFE"; }
  std::string_view LineEnd() const override { return "\n"; }

  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }

 private:
  std::deque<std::string> input_;
  std::string output_;
};

// What ends a line on the real console of this system (see
// StandardConsole::LineEnd); FakeConsole ends lines in LF everywhere.
#ifdef _WIN32
inline constexpr std::string_view kConsoleLineEnd = "\r\n";
#else
inline constexpr std::string_view kConsoleLineEnd = "\n";
#endif

// A fresh, empty directory that is removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // The directory as a DOS-style text ending in a separator, as the driver forms it.
  std::string DosText() const { return path_.string() + "/"; }

  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// A fresh scratch folder that is the working folder while the object
// lives. The converter and kvres refuse paths over 79 characters, so a test
// that hands them a file of the source tree hands a copy made here, by its
// name relative to this folder: the test passes from a checkout at any path.
class ScratchWorkingDir {
 public:
  ScratchWorkingDir();
  ~ScratchWorkingDir();
  ScratchWorkingDir(const ScratchWorkingDir&) = delete;
  ScratchWorkingDir& operator=(const ScratchWorkingDir&) = delete;

  const ScratchDir& dir() const { return dir_; }
  // Copies a file of the checkout ("examples/korvath/kv.res") into the
  // folder; yields its name there.
  std::string CopyOfSource(const std::string& sourcePath) const;

 private:
  ScratchDir dir_;
  std::filesystem::path previous_;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Little-endian byte builders for hand-made fixtures.
inline void PutU16(std::string& out, std::uint16_t value) { AppendU16(out, value); }
inline void PutU32(std::string& out, std::uint32_t value) { AppendU32(out, value); }

// The result of running a program of this project in a child process.
struct ProgramRun {
  int exitCode = -1;
  // What the program wrote, with each console line end (CR LF on Windows)
  // given as LF, so that expected texts are the same on every system.
  std::string output;
  // Exactly the bytes that the program wrote.
  std::string rawOutput;
};

// Runs `binary` with `args` in `workingDir`, feeding `input` to its
// standard input; standard output is captured.
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir, std::string_view input = "");

// The number of this process, as the system knows it.
unsigned long CurrentProcessId();

// A name that opens as a pipe with no writer yet: a FIFO made in `dir` on
// POSIX, a named pipe on Windows whose other end stays open until the test
// program ends. None when the host cannot make one.
std::optional<std::string> MakePipeToOpen(const ScratchDir& dir, std::string_view name);

// False on hosts whose file names match without regard to case (Windows,
// and macOS as usually set up): there "kv.res" and "KV.RES" are one file.
bool HostNamesAreCaseSensitive();

}  // namespace pictorix::testing
