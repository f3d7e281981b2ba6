// Host file services behind the DOS file stream and the text files.
//
// "Host" here, and in the rest of platform/, is the operating system the
// program runs on. Elsewhere the word keeps the game's meaning: the host is
// the Korvath client, so HostDirectory is the Korvath folder and
// ScanHostResources reads its kv.res.
//
// The program forms DOS-style path texts ("c:\games\kv.res", ".\bmps.res");
// only here are they mapped to host paths: every backslash becomes "/", and
// when the exact name does not exist each component is matched without
// regard to case, as DOS names are. Failures carry DOS error numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pictorix::platform {

// DOS error numbers as recorded in a stream's ErrorInfo.
inline constexpr int kDosInvalidFunction = 1;  // an open mode DOS does not know
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosInsufficientMemory = 8;
inline constexpr int kDosInvalidAccess = 12;
inline constexpr int kDosSeekError = 25;  // a move of the file pointer the host refuses
inline constexpr int kDosWriteFault = 29;
inline constexpr int kDosReadFault = 30;
inline constexpr int kDosGeneralFailure = 31;
inline constexpr int kDosDiskFull = 39;  // also a write of 0 bytes on a full device

// The host path a DOS path text names. For reading, an existing
// case-insensitive match of each component is used; for creating, the last
// component reuses an existing case-insensitive match, else stays as given.
std::string HostPathForOpen(std::string_view dosPath);
std::string HostPathForCreate(std::string_view dosPath);

struct FileResult {
  std::int64_t value = 0;  // a handle, a byte count or a position
  int dosError = 0;        // 0 on success
  bool ok() const { return dosError == 0; }
};

enum class SeekOrigin { Start, Current, End };

FileResult OpenReadOnly(std::string_view dosPath);      // DOS 3Dh, access 0
FileResult CreateOrTruncate(std::string_view dosPath);  // DOS 3Ch, attributes 0
FileResult ReadFile(int handle, void* buffer, std::size_t count);
FileResult WriteFile(int handle, const void* buffer, std::size_t count);
FileResult SeekFile(int handle, std::int64_t offset, SeekOrigin origin);
FileResult TruncateAtPosition(int handle);  // DOS's write of 0 bytes
void CloseFile(int handle);

// The size of an open file when it is a regular file on disk; none for a
// device, a FIFO, a pipe, a directory or anything else that may never end
// (a link to /dev/zero reads forever).
std::optional<std::int64_t> RegularFileSize(int handle);

// Replaces the file's whole content so that a failure halfway never loses
// the old text: a temporary file beside it is written, flushed and renamed
// over it, keeping the old file's permissions.
enum class ReplaceResult { Ok, CannotCreate, WriteFailed };
ReplaceResult ReplaceFileContent(std::string_view dosPath, std::string_view content);

}  // namespace pictorix::platform
