// The DOS file stream: one host file handle, no buffer, and the sticky
// error of every stream. Once Status is not 0 no further service call is
// made, except the close, so Status and ErrorInfo keep the first failure.
#include "stream/dos_stream.h"

#include <cstdint>
#include <limits>

#include "platform/files.h"

namespace pictorix {
namespace {

// DOS takes the name in an 80-byte buffer: at most 79 characters and a NUL.
constexpr std::size_t kDosNameLimit = 79;

std::int16_t Info(int dosError) { return static_cast<std::int16_t>(dosError); }

// DOS file positions are 32-bit; a host file beyond 2 GiB has no position
// that a DOS program could hold.
bool FitsDosPosition(std::int64_t position) {
  return position >= 0 && position <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

DosStream::DosStream(std::string_view name, std::uint16_t mode) { Open(name, mode); }

DosStream::DosStream(int openHandle) : handle_(openHandle) {}

DosStream::~DosStream() { Close(); }

void DosStream::Reopen(std::string_view name, std::uint16_t mode) {
  Close();
  Open(name, mode);
}

void DosStream::Open(std::string_view name, std::uint16_t mode) {
  ClearError();
  hostError_ = 0;
  handle_ = -1;
  writtenSinceDiskStart_ = 0;
  const std::string_view dosName = name.substr(0, kDosNameLimit);
  platform::FileResult opened;
  switch (mode >> 8) {
    case 0x3D:
      // Only access code 0 (read only) is used by the program.
      opened = (mode & 0xFF) == 0 ? platform::OpenReadOnly(dosName)
                                  : platform::FileResult{0, platform::kDosInvalidAccess};
      break;
    case 0x3C:
      // The low byte holds the attributes; the host has none to give.
      opened = platform::CreateOrTruncate(dosName);
      break;
    default:
      opened = platform::FileResult{0, platform::kDosInvalidFunction};
      break;
  }
  if (!opened.ok()) {
    Fail(OpenError, opened.dosError, opened.hostError);
    return;
  }
  handle_ = static_cast<int>(opened.value);
}

void DosStream::Fail(std::int16_t code, int dosError, int hostError) {
  hostError_ = hostError;
  Error(code, Info(dosError));
}

void DosStream::Close() {
  if (handle_ == -1) return;
  platform::CloseFile(handle_);
  handle_ = -1;
}

std::uint16_t DosStream::Read(void* buffer, std::uint16_t count) {
  if (Status() != StatusOk) return 0;
  const platform::FileResult read = platform::ReadFile(handle_, buffer, count);
  if (!read.ok()) {
    Fail(ReadError, read.dosError, read.hostError);
    return 0;
  }
  return static_cast<std::uint16_t>(read.value);
}

std::uint16_t DosStream::Write(const void* buffer, std::uint16_t count) {
  if (Status() != StatusOk) return 0;
  const platform::FileResult written = platform::WriteFile(handle_, buffer, count);
  if (!written.ok()) {
    Fail(WriteError, written.dosError, written.hostError);
    return 0;
  }
  // A long file (the output of thousands of pictures) goes to the disk
  // while the run goes on, not all of it while the run waits at its end.
  constexpr std::uint32_t kDiskStartEvery = 1U << 20;
  writtenSinceDiskStart_ += static_cast<std::uint32_t>(written.value);
  if (writtenSinceDiskStart_ >= kDiskStartEvery) {
    platform::StartWritingToDisk(handle_);
    writtenSinceDiskStart_ = 0;
  }
  return static_cast<std::uint16_t>(written.value);
}

void DosStream::Seek(std::int32_t position) {
  if (Status() != StatusOk) return;
  // A position before the start means the start.
  const platform::FileResult moved =
      platform::SeekFile(handle_, position < 0 ? 0 : position, platform::SeekOrigin::Start);
  if (!moved.ok()) Fail(SeekError, moved.dosError, moved.hostError);
}

std::optional<std::size_t> DosStream::ReadWholeSmallFile(std::span<std::uint8_t> buffer) {
  if (Status() != StatusOk) return std::nullopt;
  return platform::ReadWholeSmallFile(handle_, buffer);
}

void DosStream::Truncate() {
  if (Status() != StatusOk) return;
  const platform::FileResult cut = platform::TruncateAtPosition(handle_);
  if (!cut.ok()) Fail(FileError, cut.dosError, cut.hostError);
}

std::int32_t DosStream::GetPos() {
  if (Status() != StatusOk) return -1;
  const platform::FileResult here = platform::SeekFile(handle_, 0, platform::SeekOrigin::Current);
  if (!here.ok()) {
    Fail(FileError, here.dosError, here.hostError);
    return -1;
  }
  if (!FitsDosPosition(here.value)) {
    Error(FileError, Info(platform::kDosSeekError));
    return -1;
  }
  return static_cast<std::int32_t>(here.value);
}

std::int32_t DosStream::GetSize() {
  if (Status() != StatusOk) return -1;
  // Three moves: where we are, the end, and back, so that a writer can ask
  // for the size in the middle of its work.
  const platform::FileResult here = platform::SeekFile(handle_, 0, platform::SeekOrigin::Current);
  if (!here.ok()) {
    Fail(FileError, here.dosError, here.hostError);
    return -1;
  }
  const platform::FileResult end = platform::SeekFile(handle_, 0, platform::SeekOrigin::End);
  const platform::FileResult back =
      platform::SeekFile(handle_, here.value, platform::SeekOrigin::Start);
  if (!end.ok() || !back.ok()) {
    const platform::FileResult& failed = !end.ok() ? end : back;
    Fail(FileError, failed.dosError, failed.hostError);
    return -1;
  }
  if (!FitsDosPosition(end.value)) {
    Error(FileError, Info(platform::kDosSeekError));
    return -1;
  }
  return static_cast<std::int32_t>(end.value);
}

}  // namespace pictorix
