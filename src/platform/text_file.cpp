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

TextOpen TextFileReader::Open(std::string_view dosPath) {
  // A DOS file service takes at most 79 characters of a name.
  return Opened(OpenReadOnly(CutTo(dosPath, kPathStringCapacity)));
}

TextOpen TextFileReader::Open(const ReplaceTarget& target) {
  return Opened(target.OpenForReading());
}

TextOpen TextFileReader::Opened(const FileResult& opened) {
  Close();
  failed_ = false;
  sizeAtOpen_ = 0;
  left_ = 0;
  if (!opened.ok()) {
    const bool missing = opened.dosError == kDosFileNotFound || opened.dosError == kDosPathNotFound;
    return missing ? TextOpen::Missing : TextOpen::Unreadable;
  }
  const int handle = static_cast<int>(opened.value);
  const std::optional<std::int64_t> size = RegularFileSize(handle);
  if (!size) {
    CloseFile(handle);
    return TextOpen::Unreadable;
  }
  handle_ = handle;
  sizeAtOpen_ = *size;
  left_ = *size;
  ended_ = false;
  return TextOpen::Opened;
}

void TextFileReader::Close() {
  if (handle_ >= 0) CloseFile(handle_);
  handle_ = -1;
  ended_ = true;
  endedAtCtrlZ_ = false;
  buffer_.clear();
  next_ = 0;
}

bool TextFileReader::ReadBlock(std::vector<char>& block) {
  block.clear();
  if (handle_ < 0 || failed_ || left_ < 0) return false;
  if (left_ == 0) {
    // The size at open is reached. One byte more means that the file grew
    // while it was read, so what was read is not the whole of it.
    char extra = 0;
    const FileResult probe = ReadFile(handle_, &extra, 1);
    if (!probe.ok() || probe.value > 0) failed_ = true;
    left_ = -1;
    return false;
  }
  const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left_, kBlockSize));
  block.resize(wanted);
  const FileResult read = ReadFile(handle_, block.data(), wanted);
  if (!read.ok()) {
    failed_ = true;
    block.clear();
    return false;
  }
  const auto count =
      std::min(static_cast<std::size_t>(std::max<std::int64_t>(read.value, 0)), wanted);
  block.resize(count);
  left_ -= static_cast<std::int64_t>(count);
  // Fewer bytes than the file had when opened: it was cut while read.
  if (count < wanted) failed_ = true;
  return count > 0;
}

void TextFileReader::Fill() {
  next_ = 0;
  if (!ReadBlock(buffer_)) ended_ = true;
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
    endedAtCtrlZ_ = true;
    return -1;
  }
  return byte;
}

bool TextFileReader::AtEnd() { return PeekByte() < 0; }

std::string TextFileReader::ReadLineUpTo(std::size_t capacity) {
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
    if (line.size() < capacity) line.push_back(static_cast<char>(byte));
  }
  return line;
}

std::string TextFileReader::ReadLine() { return ReadLineUpTo(kShortStringCapacity); }

std::string TextFileReader::ReadWholeLine() { return ReadLineUpTo(std::string::npos); }

std::string TextFileReader::ReadAfterEndOfText() {
  if (!endedAtCtrlZ_) return {};
  endedAtCtrlZ_ = false;
  // The Ctrl-Z stands at the reading position: it was looked at, not taken.
  std::string rest(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), buffer_.end());
  buffer_.clear();
  next_ = 0;
  std::vector<char> block;
  while (ReadBlock(block)) rest.append(block.data(), block.size());
  return rest;
}

}  // namespace pictorix::platform
