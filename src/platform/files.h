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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/process.h"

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
inline constexpr int kDosWriteProtected = 19;  // a disk that takes no writes
inline constexpr int kDosSeekError = 25;       // a move of the file pointer the host refuses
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
  int hostError = 0;       // the host's own number for the failure (errno,
                           // GetLastError), 0 where the host gave none
  bool ok() const { return dosError == 0; }
};

// A failure of the system itself rather than of the file asked for: too
// many open files (in the process or the whole system), too little memory,
// a device's input/output error. Another try of the same file may well
// succeed, so a run that meets one must not take the file for missing.
bool IsSystemFault(int hostError);

enum class SeekOrigin { Start, Current, End };

FileResult OpenReadOnly(std::string_view dosPath);      // DOS 3Dh, access 0
FileResult CreateOrTruncate(std::string_view dosPath);  // DOS 3Ch, attributes 0
FileResult ReadFile(int handle, void* buffer, std::size_t count);
FileResult WriteFile(int handle, const void* buffer, std::size_t count);
FileResult SeekFile(int handle, std::int64_t offset, SeekOrigin origin);
FileResult TruncateAtPosition(int handle);  // DOS's write of 0 bytes
void CloseFile(int handle);

// Asks the system to begin writing what the open file holds to the disk,
// without waiting for it. A large file that is written step by step then
// needs only a short wait when it is flushed at the end. Nothing happens
// where the system has no such request, or when it refuses.
void StartWritingToDisk(int handle);

// The size of an open file when it is a regular file on disk; none for a
// device, a FIFO, a pipe, a directory or anything else that may never end
// (a link to /dev/zero reads forever).
std::optional<std::int64_t> RegularFileSize(int handle);

// The whole of an open regular file that holds at most buffer.size()
// bytes, read from its start into `buffer` with one read: its length.
// None for a larger file or one that is not regular, and when the read
// fails; then the file position is back at the start.
std::optional<std::size_t> ReadWholeSmallFile(int handle, std::span<std::uint8_t> buffer);

// Replaces the file's whole content so that a failure halfway never loses
// the old text: a temporary file beside it is written, flushed and renamed
// over it, keeping the old file's permissions. On a failure `whyNot`, when
// given, receives the DOS error number of what failed.
enum class ReplaceResult { Ok, CannotCreate, WriteFailed };
ReplaceResult ReplaceFileContent(std::string_view dosPath, std::string_view content,
                                 int* whyNot = nullptr);

// True when the DOS path names an existing folder (the empty path is the
// current one).
bool FolderExists(std::string_view dosPath);

// True when the DOS path names, after links, something that is neither a
// file on disk nor a folder: a device, a FIFO or pipe, a socket. Such a
// name takes no file beside it, so it can only be written in place.
bool NamesDeviceOrPipe(std::string_view dosPath);

// True when the two DOS paths name one file: after the case-insensitive
// lookup and symbolic links, the same file on disk, or a file of the same
// name (ignoring case) in the same folder, whether it exists or not.
bool NameSameFile(std::string_view dosPathA, std::string_view dosPathB);

// A file made anew in place of another, so that the old one stays whole
// until the new one is complete: the content is written to a temporary
// file in the same folder, and Commit puts it in place with one rename.
// Until then every way the run can end removes the temporary file (the
// object's end, an interrupt, a termination), and the file it replaces
// stays byte for byte as it was. An existing file that is a symbolic link
// stays one: the file it names is replaced.
class PendingFile {
 public:
  // Makes the temporary file for `dosPath`, open for reading and writing.
  // Null, with nothing changed, when the file could not be made on DOS
  // either: the name is a folder, a device or a file that may not be
  // written, or the folder takes no new file. `whyNot`, when given, then
  // receives the DOS error number DOS would have given (access denied for
  // a folder or a device).
  static std::unique_ptr<PendingFile> Create(std::string_view dosPath, int* whyNot = nullptr);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The open temporary file's handle, for a stream that takes it over and
  // closes it before Commit.
  int TakeHandle();

  // Flushes the closed temporary file to disk and renames it over the file
  // it replaces, keeping that file's permissions. False when that failed:
  // the old file is then as it was, and the object's end removes the
  // temporary file; `whyNot`, when given, receives the DOS error number.
  bool Commit(int* whyNot = nullptr);

 private:
  struct Host;  // the host's names and state

  explicit PendingFile(std::unique_ptr<Host> host);
  std::unique_ptr<Host> host_;
};

}  // namespace pictorix::platform
