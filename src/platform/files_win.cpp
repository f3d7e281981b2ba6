// Host file services on Windows.
//
// Windows kept the DOS way of naming files: backslashes, drive letters, and
// names that match without regard to case, so a DOS path text is a host
// path as it stands. Its error codes are the DOS error numbers extended, so
// most pass through under their own number:
//   2 file not found, 3 path not found, 4 too many open files,
//   5 access denied, 6 invalid handle, 8 insufficient memory (also 14),
//   19 write-protected disk, 29 write fault, 30 read fault, 31 general
//   failure
// and the rest are folded onto the number a DOS program would have seen:
//   invalid, too long or bad path names (123, 161, 206, 267)  3 path not found
//   sharing and lock violations, a file that exists
//   (32, 33, 80, 183)                                       5 access denied
//   a move before the start, a seek on a device or pipe
//   (131, 132), or an invalid parameter of a move (87)     25 seek error
//   a full disk (39, 112)                                  39 disk full (where
//                                                             it is an error at
//                                                             all; a write on a
//                                                             full disk is a
//                                                             short count)
//   a device error or a drive not ready (21, 23, 1117)     29 / 30 / 31 by
//                                                             the transfer
//   anything else                                          31 general failure
#include <windows.h>

#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page_win.h"
#include "platform/files.h"
#include "platform/process.h"

namespace pictorix::platform {
namespace {

enum class Transfer { Other, Read, Write, Move };

int DosErrorFor(DWORD error, Transfer transfer) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kDosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return kDosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kDosTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kDosAccessDenied;
    case ERROR_INVALID_HANDLE:
      return kDosInvalidHandle;
    case ERROR_WRITE_PROTECT:
      return kDosWriteProtected;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kDosInsufficientMemory;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return kDosSeekError;
    case ERROR_INVALID_PARAMETER:
      return transfer == Transfer::Move ? kDosSeekError : kDosGeneralFailure;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return kDosDiskFull;
    case ERROR_WRITE_FAULT:
      return kDosWriteFault;
    case ERROR_READ_FAULT:
      return kDosReadFault;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
      if (transfer == Transfer::Read) return kDosReadFault;
      if (transfer == Transfer::Write) return kDosWriteFault;
      return kDosGeneralFailure;
    default:
      return kDosGeneralFailure;
  }
}

FileResult Failure(int dosError, DWORD hostError = 0) {
  return FileResult{0, dosError, static_cast<int>(hostError)};
}
FileResult Success(std::int64_t value) { return FileResult{value, 0}; }
FileResult LastFailure(Transfer transfer) {
  const DWORD error = ::GetLastError();
  return Failure(DosErrorFor(error, transfer), error);
}

// One Win32 handle, closed with the object.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  bool Close() {
    if (!valid()) return true;
    return ::CloseHandle(release()) != 0;
  }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

// One open file as the program holds it.
struct OpenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool writable = false;  // opened for writing as well as reading
};

// The program holds files by small numbers, as DOS handed them out; each
// stands for one Win32 handle. Numbers start at 5 since DOS kept 0 to 4
// for its standard devices. The program runs on one thread, so the table
// needs no lock.
class HandleTable {
 public:
  static constexpr int kFirst = 5;

  // The number for a newly opened file; -1 when no number is left.
  int Add(OpenFile file) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].handle == INVALID_HANDLE_VALUE) {
        slots_[i] = file;
        return kFirst + static_cast<int>(i);
      }
    }
    if (slots_.size() >= static_cast<std::size_t>(INT_MAX - kFirst)) return -1;
    slots_.push_back(file);
    return kFirst + static_cast<int>(slots_.size() - 1);
  }
  // The file of a number; its handle is INVALID_HANDLE_VALUE when the
  // number is not open.
  OpenFile Find(int number) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return FindLocked(number);
  }
  OpenFile Remove(int number) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const OpenFile file = FindLocked(number);
    if (file.handle != INVALID_HANDLE_VALUE) {
      slots_[static_cast<std::size_t>(number - kFirst)] = OpenFile{};
    }
    return file;
  }

 private:
  OpenFile FindLocked(int number) const {
    if (number < kFirst) return OpenFile{};
    const auto index = static_cast<std::size_t>(number - kFirst);
    return index < slots_.size() ? slots_[index] : OpenFile{};
  }

  // The conversion's workers open and read picture files while the main
  // thread writes the output file.
  mutable std::mutex mutex_;
  std::vector<OpenFile> slots_;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// The host's view of a DOS path: the text up to a NUL, which ends the name
// buffer that DOS is given.
std::string HostPath(std::string_view dosPath) {
  return std::string(dosPath.substr(0, dosPath.find('\0')));
}

// Every file is shared for reading, writing and deleting, as files were
// under DOS without SHARE and are on the other systems: a second open of
// the same file never fails for the first one's sake.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenShared(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// Asks for the attributes alone. The whole record of the file
// (GetFileInformationByHandle) holds the volume's serial number too, which
// wine fetches from its mount manager, another process; each picture is
// opened on a worker thread, and under wine a Ctrl-C that ends the process
// while such a question is still out may leave the end waiting for ever.
bool IsDirectory(HANDLE handle) {
  FILE_BASIC_INFO info{};
  return ::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) != 0 &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The read-only attribute refuses every write, as on DOS; Windows itself
// lets a process with backup rights (or wine run by root) past it.
bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opens without ever giving a directory as a file, which DOS refuses too.
FileResult OpenHostFile(std::string_view dosPath, DWORD access, DWORD disposition) {
  const std::string path = HostPath(dosPath);
  // An empty name names no file in a directory that exists.
  if (path.empty()) return Failure(kDosFileNotFound);
  const std::wstring wide = WideFromProgramText(path);
  const bool writable = (access & GENERIC_WRITE) != 0;
  if (writable && IsReadOnlyFile(wide)) return Failure(kDosAccessDenied);
  OwnedHandle file(OpenShared(wide, access, disposition));
  if (!file.valid()) return LastFailure(Transfer::Other);
  if (::GetFileType(file.get()) == FILE_TYPE_DISK && IsDirectory(file.get())) {
    return Failure(kDosAccessDenied);
  }
  const int number = Handles().Add(OpenFile{file.get(), writable});
  if (number < 0) return Failure(kDosTooManyOpenFiles, ERROR_TOO_MANY_OPEN_FILES);
  file.release();
  return Success(number);
}

// A single transfer of Win32 is limited to a DWORD of bytes.
DWORD ChunkOf(std::size_t remaining) {
  return remaining > MAXDWORD ? MAXDWORD : static_cast<DWORD>(remaining);
}

std::wstring TemporaryNameBeside(const std::wstring& target, unsigned attempt) {
  return target + L".pictorix-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(attempt) + L".tmp";
}

// The file that a symbolic link or junction ends at; the path itself for
// every other file.
std::wstring FinalPath(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const OwnedHandle file(OpenShared(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!file.valid()) return path;
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()), 0);
    if (length == 0) return path;
    if (length < final.size()) {
      final.resize(length);
      return final;
    }
    final.resize(length + 1);
  }
}

// The attributes a rewritten file keeps; read-only never gets here.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The path of an existing file with its name as the directory holds it
// ("KV-RES.CFG" for "kv-res.cfg"), so that a rename over it keeps that name.
std::wstring NameOnDisk(const std::wstring& path) {
  if (path.find_first_of(L"*?") != std::wstring::npos) return path;  // a pattern, not a name
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  ::FindClose(search);
  const std::size_t cut = path.find_last_of(L"\\/:");
  return (cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1)) + found.cFileName;
}

// The identity of an existing file: its volume and its number there.
struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  const OwnedHandle file(OpenShared(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file.get(), &info) == 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length + 1);
  }
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool IsSystemFault(int hostError) {
  switch (static_cast<DWORD>(hostError)) {
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
      return true;
    default:
      return false;
  }
}

std::string HostPathForOpen(std::string_view dosPath) { return HostPath(dosPath); }

std::string HostPathForCreate(std::string_view dosPath) { return HostPath(dosPath); }

FileResult OpenReadOnly(std::string_view dosPath) {
  return OpenHostFile(dosPath, GENERIC_READ, OPEN_EXISTING);
}

FileResult CreateOrTruncate(std::string_view dosPath) {
  return OpenHostFile(dosPath, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
}

FileResult ReadFile(int handle, void* buffer, std::size_t count) {
  const HANDLE file = Handles().Find(handle).handle;
  if (file == INVALID_HANDLE_VALUE) return Failure(kDosInvalidHandle);
  // A pipe may deliver less than asked before its end; DOS reads of a file
  // come short only at the end, so keep reading until then.
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    if (::ReadFile(file, bytes + done, ChunkOf(count - done), &got, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      // The far end of a pipe closed: the end of the data, as for a file.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || done > 0) break;
      return Failure(DosErrorFor(error, Transfer::Read), error);
    }
    if (got == 0) break;
    done += got;
  }
  return Success(static_cast<std::int64_t>(done));
}

FileResult WriteFile(int handle, const void* buffer, std::size_t count) {
  const HANDLE file = Handles().Find(handle).handle;
  if (file == INVALID_HANDLE_VALUE) return Failure(kDosInvalidHandle);
  // On DOS a full disk is not an error of the write: it reports fewer bytes
  // (maybe none) and the caller sees the short count.
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    DWORD written = 0;
    if (::WriteFile(file, bytes + done, ChunkOf(count - done), &written, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      if (done > 0 || error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;
      return Failure(DosErrorFor(error, Transfer::Write), error);
    }
    if (written == 0) break;
    done += written;
  }
  return Success(static_cast<std::int64_t>(done));
}

FileResult SeekFile(int handle, std::int64_t offset, SeekOrigin origin) {
  const HANDLE file = Handles().Find(handle).handle;
  if (file == INVALID_HANDLE_VALUE) return Failure(kDosInvalidHandle);
  // A pipe has no file pointer; Win32 would not say so.
  if (::GetFileType(file) == FILE_TYPE_PIPE) return Failure(kDosSeekError);
  const DWORD method = origin == SeekOrigin::Start     ? FILE_BEGIN
                       : origin == SeekOrigin::Current ? FILE_CURRENT
                                                       : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (::SetFilePointerEx(file, distance, &position, method) == 0) {
    return LastFailure(Transfer::Move);
  }
  return Success(position.QuadPart);
}

FileResult TruncateAtPosition(int handle) {
  const OpenFile file = Handles().Find(handle);
  if (file.handle == INVALID_HANDLE_VALUE) return Failure(kDosInvalidHandle);
  // A handle opened for reading only is refused, as on DOS; Win32 does not
  // say so in the same words everywhere.
  if (!file.writable) return Failure(kDosAccessDenied);
  // A write of 0 bytes to a DOS device does nothing and succeeds.
  if (::GetFileType(file.handle) != FILE_TYPE_DISK) return Success(0);
  // The end is set at the file pointer.
  if (::SetEndOfFile(file.handle) == 0) return LastFailure(Transfer::Write);
  return Success(0);
}

void CloseFile(int handle) {
  // A failing close is not reported, as on DOS; the number is free again
  // either way.
  const OpenFile file = Handles().Remove(handle);
  if (file.handle != INVALID_HANDLE_VALUE) ::CloseHandle(file.handle);
}

// Windows writes a file's data behind the program on its own and has no
// request that starts it without waiting.
void StartWritingToDisk(int /*handle*/) {}

std::optional<std::int64_t> RegularFileSize(int handle) {
  const HANDLE file = Handles().Find(handle).handle;
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  if (::GetFileType(file) != FILE_TYPE_DISK || IsDirectory(file)) return std::nullopt;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file, &size) == 0) return std::nullopt;
  return size.QuadPart;
}

bool FolderExists(std::string_view dosPath) {
  const std::string path = HostPath(dosPath);
  if (path.empty()) return true;
  const DWORD attributes = ::GetFileAttributesW(WideFromProgramText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool NamesDeviceOrPipe(std::string_view dosPath) {
  const std::string path = HostPath(dosPath);
  if (path.empty()) return false;
  const OwnedHandle file(
      OpenShared(WideFromProgramText(path), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  return file.valid() && ::GetFileType(file.get()) != FILE_TYPE_DISK;
}

bool NameSameFile(std::string_view dosPathA, std::string_view dosPathB) {
  const std::wstring a = FinalPath(WideFromProgramText(HostPath(dosPathA)));
  const std::wstring b = FinalPath(WideFromProgramText(HostPath(dosPathB)));
  const std::optional<FileIdentity> first = IdentityOf(a);
  if (first && first == IdentityOf(b)) return true;
  // Names match without regard to case on Windows itself.
  return SameTextIgnoringCase(FullPath(a), FullPath(b));
}

struct PendingFile::Host {
  std::wstring target;
  std::wstring temporary;
  int handle = -1;  // the temporary file's number, until a stream takes it
  std::unique_ptr<RemovedOnInterrupt> watch;
  bool committed = false;
};

std::unique_ptr<PendingFile> PendingFile::Create(std::string_view dosPath, int* whyNot) {
  const auto refuse = [whyNot](int dosError) {
    if (whyNot) *whyNot = dosError;
    return std::unique_ptr<PendingFile>();
  };
  const std::string path = HostPath(dosPath);
  if (path.empty()) return refuse(kDosPathNotFound);
  auto host = std::make_unique<Host>();
  // A symbolic link stays a link: the file it names gets the new content.
  host->target = FinalPath(WideFromProgramText(path));
  if (host->target.empty()) return refuse(kDosPathNotFound);

  const DWORD attributes = ::GetFileAttributesW(host->target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // What DOS could not have cut to nothing is not replaced either: a
    // folder, a read-only file, one that another program holds without
    // sharing, or a device.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsReadOnlyFile(host->target)) {
      return refuse(kDosAccessDenied);
    }
    const OwnedHandle probe(OpenShared(host->target, GENERIC_WRITE, OPEN_EXISTING));
    if (!probe.valid()) return refuse(DosErrorFor(::GetLastError(), Transfer::Other));
    if (::GetFileType(probe.get()) != FILE_TYPE_DISK) return refuse(kDosAccessDenied);
    host->target = NameOnDisk(host->target);
  }

  // No interrupt may fall between making the file and watching it. The
  // file is shared for deleting, so that an interrupt can remove it while
  // it is open.
  const InterruptHold hold;
  OwnedHandle file(INVALID_HANDLE_VALUE);
  DWORD error = ERROR_SUCCESS;
  for (unsigned attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    host->temporary = TemporaryNameBeside(host->target, attempt);
    file.Reset(OpenShared(host->temporary, GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
    error = ::GetLastError();
    if (!file.valid() && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (!file.valid()) return refuse(DosErrorFor(error, Transfer::Other));
  host->watch = std::make_unique<RemovedOnInterrupt>(host->temporary);
  host->handle = host->watch->Watching() ? Handles().Add(OpenFile{file.get(), true}) : -1;
  if (host->handle < 0) {
    file.Close();
    ::DeleteFileW(host->temporary.c_str());
    return refuse(kDosTooManyOpenFiles);  // every place for a watched file taken
  }
  file.release();
  return std::unique_ptr<PendingFile>(new PendingFile(std::move(host)));
}

PendingFile::PendingFile(std::unique_ptr<Host> host) : host_(std::move(host)) {}

PendingFile::~PendingFile() {
  if (host_->handle >= 0) CloseFile(host_->handle);
  if (!host_->committed) ::DeleteFileW(host_->temporary.c_str());
}

int PendingFile::TakeHandle() {
  const int handle = host_->handle;
  host_->handle = -1;
  return handle;
}

bool PendingFile::Commit(int* whyNot) {
  const auto fail = [whyNot](Transfer transfer) {
    if (whyNot) *whyNot = DosErrorFor(::GetLastError(), transfer);
    return false;
  };
  if (host_->committed) return true;
  if (host_->handle >= 0) {
    CloseFile(host_->handle);
    host_->handle = -1;
  }
  {
    OwnedHandle file(OpenShared(host_->temporary, GENERIC_WRITE, OPEN_EXISTING));
    if (!file.valid()) return fail(Transfer::Other);
    if (::FlushFileBuffers(file.get()) == 0) return fail(Transfer::Write);
    if (!file.Close()) return fail(Transfer::Write);
  }
  const DWORD attributes = ::GetFileAttributesW(host_->target.c_str());
  const bool oldExists = attributes != INVALID_FILE_ATTRIBUTES;
  // The new file is hidden, a system file or marked for backup as the old one was.
  if (oldExists &&
      ::SetFileAttributesW(host_->temporary.c_str(), attributes & kKeptAttributes) == 0) {
    return fail(Transfer::Other);
  }
  const InterruptHold hold;
  // As for kv-res.cfg: ReplaceFileW keeps the old file's access rights,
  // and a plain rename over the old name finishes what it could not do.
  bool replaced =
      oldExists && ::ReplaceFileW(host_->target.c_str(), host_->temporary.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  if (!replaced) {
    replaced = ::MoveFileExW(host_->temporary.c_str(), host_->target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!replaced) return fail(Transfer::Other);
  host_->committed = true;
  host_->watch.reset();
  return true;
}

}  // namespace pictorix::platform
