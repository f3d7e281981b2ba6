#include "platform/text_file.h"

#include <algorithm>

#include "platform/files.h"
#include "util/text.h"

namespace pictorix::platform {
namespace {

// Bytes fetched per read of the file; lines are cut from this buffer.
constexpr std::size_t kBlockSize = 4096;
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
// Ctrl-Z: DOS editors mark the end of a text with it and may leave
// anything behind it.
constexpr int kEndOfText = 26;

}  // namespace

TextFileReader::~TextFileReader() { Close(); }

bool TextFileReader::Open(std::string_view dosPath) {
  Close();
  failed_ = false;
  ended_ = false;
  // A DOS file service takes at most 79 characters of a name.
  const FileResult opened = OpenReadOnly(CutTo(dosPath, kPathStringCapacity));
  if (!opened.ok()) {
    ended_ = true;
    return false;
  }
  handle_ = static_cast<int>(opened.value);
  return true;
}

void TextFileReader::Close() {
  if (handle_ >= 0) CloseFile(handle_);
  handle_ = -1;
  ended_ = true;
  buffer_.clear();
  next_ = 0;
}

void TextFileReader::Fill() {
  buffer_.clear();
  next_ = 0;
  if (handle_ < 0) {
    ended_ = true;
    return;
  }
  buffer_.resize(kBlockSize);
  const FileResult read = ReadFile(handle_, buffer_.data(), buffer_.size());
  if (!read.ok()) {
    failed_ = true;
    ended_ = true;
    buffer_.clear();
    return;
  }
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(read.value, 0));
  buffer_.resize(std::min(count, kBlockSize));
  if (buffer_.empty()) ended_ = true;
}

int TextFileReader::PeekByte() {
  if (ended_) return -1;
  if (next_ >= buffer_.size()) {
    Fill();
    if (ended_) return -1;
  }
  const int byte = static_cast<unsigned char>(buffer_[next_]);
  if (byte == kEndOfText) {
    ended_ = true;
    return -1;
  }
  return byte;
}

bool TextFileReader::AtEnd() { return PeekByte() < 0; }

std::string TextFileReader::ReadLine() {
  std::string line;
  for (;;) {
    const int byte = PeekByte();
    if (byte < 0) break;
    ++next_;
    if (byte == kCarriageReturn) {
      if (PeekByte() == kLineFeed) ++next_;
      break;
    }
    // Files from POSIX editors end their lines with a bare line feed.
    if (byte == kLineFeed) break;
    if (line.size() < kShortStringCapacity) line.push_back(static_cast<char>(byte));
  }
  return line;
}

}  // namespace pictorix::platform
