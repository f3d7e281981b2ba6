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

// The file that a replace of a DOS path puts its new content in, resolved
// once: the case-insensitive lookup done, symbolic links followed to the
// file they end at, and the folder that holds it opened. Every later step
// (the checks of what is there, the temporary file, the rename that puts it
// in place) goes through this open folder and the final name, so a link or
// a file that another program swaps in at that name meanwhile is replaced
// itself, never followed to somewhere else.
class ReplaceTarget {
 public:
  // None when the path names no file in a folder that can be opened: a
  // path ending in a separator, a folder that does not exist, a chain of
  // links that goes round in circles.
  // `whyNot`, when given, then receives the DOS error number.
  static std::optional<ReplaceTarget> Resolve(std::string_view dosPath, int* whyNot = nullptr);
  ~ReplaceTarget();
  ReplaceTarget(ReplaceTarget&& other) noexcept;
  ReplaceTarget& operator=(ReplaceTarget&& other) noexcept;
  ReplaceTarget(const ReplaceTarget&) = delete;
  ReplaceTarget& operator=(const ReplaceTarget&) = delete;

  // Whether anything is there now under the final name, and whether it is
  // a folder.
  bool Exists() const;
  bool IsFolder() const;
  // True when the file at dosPath (looked up and its links followed as
  // here) is this one: the same file on disk, or a file of the same name
  // (ignoring case) in the same folder, whether either exists or not.
  bool IsSameFileAs(std::string_view dosPath) const;
  bool IsSameFileAs(const ReplaceTarget& other) const;
  // Opens what is there under the final name for reading, as OpenReadOnly
  // does, but never through a link that took its place since.
  FileResult OpenForReading() const;

  // The host's view, for the lock and the temporary files beside it: the
  // open folder (a descriptor on POSIX, a HANDLE on Windows), the final
  // name in it, and the folder's path as it was opened.
  std::intptr_t Folder() const { return folder_; }
  const std::basic_string<HostPathChar>& Name() const { return name_; }
  const std::basic_string<HostPathChar>& FolderPath() const { return folderPath_; }

 private:
  ReplaceTarget() = default;
  void Close();

  static constexpr std::intptr_t kNone = -1;
  std::intptr_t folder_ = kNone;
  std::basic_string<HostPathChar> name_;
  std::basic_string<HostPathChar> folderPath_;
};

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
// file in the target's folder, and Commit puts it in place with one rename
// relative to that folder. Until then every way the run can end removes
// the temporary file (the object's end, an interrupt, a termination), and
// the file it replaces stays byte for byte as it was. An existing file
// that is a symbolic link stays one: the file it names is replaced.
//
// While it exists the temporary file is locked (flock on POSIX; on
// Windows it is open without delete sharing), so that a later run can
// tell it from one that a killed run left behind
// (RemoveStaleTemporaryFiles).
class PendingFile {
 public:
  // Makes the temporary file for the target, open for reading and writing.
  // Null, with nothing changed, when the file could not be made on DOS
  // either: the name is a folder, a device or a file that may not be
  // written, or the folder takes no new file. `whyNot`, when given, then
  // receives the DOS error number DOS would have given (access denied for
  // a folder or a device).
  static std::unique_ptr<PendingFile> Create(ReplaceTarget target, int* whyNot = nullptr);
  static std::unique_ptr<PendingFile> Create(std::string_view dosPath, int* whyNot = nullptr);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const ReplaceTarget& Target() const;

  // The open temporary file's handle, for a stream that takes it over and
  // closes it before Commit.
  int TakeHandle();

  // Flushes the closed temporary file to disk and renames it over the file
  // it replaces, keeping that file's permissions. False when that failed:
  // the old file is then as it was, and the object's end removes the
  // temporary file; `whyNot`, when given, receives the DOS error number.
  // In two steps, for a caller that puts two files in place inside one
  // InterruptHold: Flush makes the closed temporary file whole on disk
  // with the replaced file's permissions; PutInPlace is the rename alone.
  bool Flush(int* whyNot = nullptr);
  bool PutInPlace(int* whyNot = nullptr);
  bool Commit(int* whyNot = nullptr) { return Flush(whyNot) && PutInPlace(whyNot); }

 private:
  struct Host;  // the host's names and state

  explicit PendingFile(std::unique_ptr<Host> host);
  std::unique_ptr<Host> host_;
};

// Replaces the file's whole content so that a failure halfway never loses
// the old text: a temporary file beside it is written, flushed and renamed
// over it, keeping the old file's permissions. On a failure `whyNot`, when
// given, receives the DOS error number of what failed.
enum class ReplaceResult { Ok, CannotCreate, WriteFailed };
ReplaceResult ReplaceFileContent(std::string_view dosPath, std::string_view content,
                                 int* whyNot = nullptr);
ReplaceResult ReplaceFileContent(ReplaceTarget target, std::string_view content,
                                 int* whyNot = nullptr);

// Writes `content` to a pending file for the target, flushed and ready to
// be put in place; null, with `result` (and `whyNot`) saying why, when it
// could not be made whole.
std::unique_ptr<PendingFile> PrepareFileContent(ReplaceTarget target, std::string_view content,
                                                ReplaceResult& result, int* whyNot = nullptr);

// Pending files are made as "<name>.pictorix-<process>-<n>.tmp": the
// part after the name, and the process number in a name of that pattern
// (none for any other name).
std::string TemporaryNameSuffix(std::uint32_t process, unsigned attempt);
std::optional<std::uint32_t> ProcessOfTemporaryName(std::string_view name);

// Removes, from the target's folder, the temporary files that a run killed
// without a chance to clean up (SIGKILL, an out-of-memory kill, a power
// cut) left there: names of the pattern "<name>.pictorix-<process>-<n>.tmp"
// whose process is gone, whose lock can be had at once and that has not
// been modified for 10 seconds (by the file system's clock, where the
// folder takes an unnamed file). A file that a live run holds, here or on
// another machine sharing the folder, is never touched, nor one made too
// recently to be locked yet; a folder that cannot be listed is left alone. The number of
// files removed.
int RemoveStaleTemporaryFiles(const ReplaceTarget& target);

}  // namespace pictorix::platform
