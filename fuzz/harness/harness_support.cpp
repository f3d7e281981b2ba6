/*
 * Gives the harnesses their files on disk, a stream over shared bytes, the checks that raise a
 * Finding, and a model of how DOS text splits into lines. A harness calls Fresh first, writes its
 * input into the emptied folder and then runs the parser on it. Wrong answers leave through Expect
 * or Mismatch as a Finding, while trouble with the harness's own files throws a plain
 * runtime_error, so the two stay distinguishable.
 */
#include "harness_support.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pictorix::fuzz {
namespace {

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return ::getpid();
#endif
}

}  // namespace

ScratchFolder& ScratchFolder::Instance() {
  static ScratchFolder folder;
  return folder;
}

ScratchFolder::ScratchFolder() {
  std::error_code error;
  std::filesystem::path root = "/dev/shm";
  // The error-code overload turns a missing /dev/shm into false instead of an exception, which
  // leads to the system's temporary folder.
  if (!std::filesystem::is_directory(root, error)) root = std::filesystem::temp_directory_path();
  // The process id keeps fuzzers that run side by side from emptying each other's folder.
  path_ = root / ("pictorix-fuzz-" + std::to_string(ProcessId()));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Removes the entries but keeps the folder itself, so files from an earlier call are gone once the
// next run starts.
std::string ScratchFolder::Fresh() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return path_.string() + "/";
}

std::uint16_t SharedBytesStream::Read(void* buffer, std::uint16_t count) {
  // Seek accepts positions past the end, so this test must come first: the unsigned subtraction
  // below would otherwise wrap.
  if (Status() != StatusOk || position_ >= bytes_->size()) return 0;
  const std::size_t n = std::min<std::size_t>(count, bytes_->size() - position_);
  std::memcpy(buffer, bytes_->data() + position_, n);
  position_ += n;
  return static_cast<std::uint16_t>(n);
}

std::uint16_t SharedBytesStream::Write(const void* buffer, std::uint16_t count) {
  if (Status() != StatusOk) return 0;
  // A write past the end fills the gap with zero bytes: with 10 bytes, position 20 and count 4,
  // the size becomes 24 and bytes 10 to 19 are zero.
  if (bytes_->size() < position_ + count) bytes_->resize(position_ + count);
  std::memcpy(bytes_->data() + position_, buffer, count);
  position_ += count;
  return count;
}

void SharedBytesStream::Seek(std::int32_t position) {
  if (Status() == StatusOk) position_ = position < 0 ? 0 : static_cast<std::size_t>(position);
}

std::int32_t SharedBytesStream::GetPos() {
  return Status() == StatusOk ? static_cast<std::int32_t>(position_) : -1;
}

std::int32_t SharedBytesStream::GetSize() {
  return Status() == StatusOk ? static_cast<std::int32_t>(bytes_->size()) : -1;
}

std::string AsText(Bytes data) { return std::string(data.begin(), data.end()); }

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("harness cannot write " + path.string());
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("harness cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Mismatch(std::string_view what, std::string_view expected, std::string_view actual) {
  throw Finding(std::string(what) + "\n  expected: " + std::string(expected) +
                "\n  actual:   " + std::string(actual));
}

void Expect(bool condition, std::string_view what) {
  if (!condition) throw Finding(std::string(what));
}

constexpr char kEndOfText = '\x1A';  // Ctrl-Z

std::string_view AfterEndOfText(std::string_view text) {
  const std::size_t end = text.find(kEndOfText);
  return end == std::string_view::npos ? std::string_view() : text.substr(end);
}

std::vector<std::string> DosTextLines(std::string_view text, std::size_t capacity) {
  constexpr char kCarriageReturn = '\r';
  constexpr char kLineFeed = '\n';
  // Without a Ctrl-Z, find gives npos and substr takes the whole text.
  const std::string_view body = text.substr(0, text.find(kEndOfText));
  std::vector<std::string> lines;
  std::size_t next = 0;
  while (next < body.size()) {
    std::string line;
    while (next < body.size() && body[next] != kCarriageReturn && body[next] != kLineFeed) {
      // Characters beyond the capacity are dropped but still consumed, so a long line is cut, not
      // split in two.
      if (line.size() < capacity) line.push_back(body[next]);
      ++next;
    }
    if (next < body.size()) {
      const bool carriageReturn = body[next] == kCarriageReturn;
      ++next;
      // Only a LF directly after a CR belongs to it: "a\r\n\nb" gives "a", "" and "b".
      if (carriageReturn && next < body.size() && body[next] == kLineFeed) ++next;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pictorix::fuzz
