// The console: standard input and standard output of the process, as bytes.
// Output is passed on at once, so prompts, stage letters and the progress
// bar show while the program works.
#pragma once

#include <string>
#include <string_view>

namespace pictorix {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes as they are.
  virtual void Write(std::string_view bytes) = 0;
  // One line of input without its line end (LF or CR LF); the end of the
  // input reads as an empty line.
  virtual std::string ReadLine() = 0;
  // The small filled square that opens every prompt label.
  virtual std::string PromptSquare() const = 0;
  // What ends a line on this console.
  virtual std::string_view LineEnd() const = 0;

  void WriteLine(std::string_view text) {
    Write(text);
    Write(LineEnd());
  }
  // Writes a text whose lines end in LF, each line with this console's
  // line end instead.
  void WriteText(std::string_view text) {
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
      WriteLine(text.substr(0, end));
      text.remove_prefix(end + 1);
    }
    if (!text.empty()) Write(text);
  }
};

// The process's own standard input and output.
class StandardConsole final : public Console {
 public:
  StandardConsole();
  void Write(std::string_view bytes) override;
  std::string ReadLine() override;
  std::string PromptSquare() const override { return prompt_square_; }
  // LF on POSIX, CR LF on Windows, whether the output is the screen or not.
  std::string_view LineEnd() const override;

 private:
  std::string prompt_square_;  // chosen once, for the console the run started on
};

}  // namespace pictorix
