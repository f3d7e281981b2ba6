// What the harnesses share: a console that keeps what the program writes,
// a scratch folder for the parsers that read named files, and small byte
// helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_harness.h"
#include "platform/console.h"
#include "stream/stream.h"

namespace pictorix::fuzz {

// Keeps the program's output; answers every read with an empty line.
class RecordingConsole final : public Console {
 public:
  void Write(std::string_view bytes) override { output_.append(bytes); }
  std::string ReadLine() override { return ""; }
  std::string PromptSquare() const override { return "\xFE"; }
  std::string_view LineEnd() const override { return "\n"; }

  const std::string& Output() const { return output_; }
  void Clear() { output_.clear(); }

 private:
  std::string output_;
};

// One folder per process, on a memory file system where there is one, so
// that the file-reading targets stay fast. Paths in it stay well below the
// 79 characters that a DOS file name may have. It is emptied by each Fresh
// and removed when the process ends normally.
class ScratchFolder {
 public:
  static ScratchFolder& Instance();

  // The folder, emptied; as a text ending in a separator.
  std::string Fresh();
  const std::filesystem::path& path() const { return path_; }

  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  ScratchFolder();
  std::filesystem::path path_;
};

// A stream over bytes in memory that outlive it: the resource writer
// destroys the stream it writes to, and the harness reads the file after.
class SharedBytesStream final : public Stream {
 public:
  explicit SharedBytesStream(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}

  std::uint16_t Read(void* buffer, std::uint16_t count) override;
  std::uint16_t Write(const void* buffer, std::uint16_t count) override;
  void Seek(std::int32_t position) override;
  std::int32_t GetPos() override;
  std::int32_t GetSize() override;

 private:
  std::shared_ptr<std::string> bytes_;
  std::size_t position_ = 0;
};

std::string AsText(Bytes data);
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadWholeFile(const std::filesystem::path& path);

// Throws Finding with `what` and, to make reports readable, the two values.
[[noreturn]] void Mismatch(std::string_view what, std::string_view expected,
                           std::string_view actual);
void Expect(bool condition, std::string_view what);

// The lines of a DOS text as the program reads its text files: a line ends
// at CR (a LF right after it is skipped) or at a bare LF, Ctrl-Z ends the
// text, only the first `capacity` characters of a line count (255, or all
// of it for a reader that writes the text back), and a text that ends in a
// line end has no empty last line.
std::vector<std::string> DosTextLines(std::string_view text, std::size_t capacity = 255);
// The Ctrl-Z that ends a DOS text and everything after it; empty without one.
std::string_view AfterEndOfText(std::string_view text);

}  // namespace pictorix::fuzz
