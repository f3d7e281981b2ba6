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
#include <cstring>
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
FileResult OpenWide(const std::wstring& wide, DWORD access, DWORD disposition, DWORD flags = 0) {
  const bool writable = (access & GENERIC_WRITE) != 0;
  if (writable && IsReadOnlyFile(wide)) return Failure(kDosAccessDenied);
  OwnedHandle file(OpenShared(wide, access, disposition, flags));
  if (!file.valid()) return LastFailure(Transfer::Other);
  if (::GetFileType(file.get()) == FILE_TYPE_DISK && IsDirectory(file.get())) {
    return Failure(kDosAccessDenied);
  }
  const int number = Handles().Add(OpenFile{file.get(), writable});
  if (number < 0) return Failure(kDosTooManyOpenFiles, ERROR_TOO_MANY_OPEN_FILES);
  file.release();
  return Success(number);
}

FileResult OpenHostFile(std::string_view dosPath, DWORD access, DWORD disposition) {
  const std::string path = HostPath(dosPath);
  // An empty name names no file in a directory that exists.
  if (path.empty()) return Failure(kDosFileNotFound);
  return OpenWide(WideFromProgramText(path), access, disposition);
}

// A single transfer of Win32 is limited to a DWORD of bytes.
DWORD ChunkOf(std::size_t remaining) {
  return remaining > MAXDWORD ? MAXDWORD : static_cast<DWORD>(remaining);
}

// The suffix's characters are all ASCII.
std::wstring Widened(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring TemporaryNameBeside(const std::wstring& target, unsigned attempt) {
  return target + Widened(TemporaryNameSuffix(::GetCurrentProcessId(), attempt));
}

std::wstring JoinWide(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  const wchar_t last = folder.back();
  return last == L'\\' || last == L'/' || last == L':' ? folder + name : folder + L"\\" + name;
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

std::optional<FileIdentity> IdentityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) == 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// `flags` FILE_FLAG_OPEN_REPARSE_POINT: the identity of a link itself.
std::optional<FileIdentity> IdentityOf(const std::wstring& path, DWORD flags = 0) {
  const OwnedHandle file(OpenShared(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags));
  if (!file.valid()) return std::nullopt;
  return IdentityOfHandle(file.get());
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

// --- ReplaceTarget ---------------------------------------------------------

std::optional<ReplaceTarget> ReplaceTarget::Resolve(std::string_view dosPath, int* whyNot) {
  const auto refuse = [whyNot](int dosError) {
    if (whyNot) *whyNot = dosError;
    return std::optional<ReplaceTarget>();
  };
  const std::string path = HostPath(dosPath);
  if (path.empty()) return refuse(kDosPathNotFound);
  // A symbolic link stays a link: the file it names gets the new content.
  const std::wstring full = FullPath(FinalPath(WideFromProgramText(path)));
  const std::size_t cut = full.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut + 1 == full.size()) return refuse(kDosAccessDenied);
  ReplaceTarget target;
  target.folderPath_ = full.substr(0, cut);
  // "C:" alone would be the drive's current folder, "\\?\C:" the volume.
  if (target.folderPath_.empty() || target.folderPath_.back() == L':') {
    target.folderPath_ += L'\\';
  }
  target.name_ = full.substr(cut + 1);
  if (target.name_ == L"." || target.name_ == L"..") return refuse(kDosAccessDenied);
  // Opened for naming files in it, shared with everyone.
  HANDLE folder =
      ::CreateFileW(target.folderPath_.c_str(), FILE_TRAVERSE | FILE_LIST_DIRECTORY | SYNCHRONIZE,
                    kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    folder = ::CreateFileW(target.folderPath_.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return refuse(error == ERROR_FILE_NOT_FOUND ? kDosPathNotFound
                                                : DosErrorFor(error, Transfer::Other));
  }
  target.folder_ = reinterpret_cast<std::intptr_t>(folder);
  if (!IsDirectory(folder)) return refuse(kDosPathNotFound);
  // A file that is there keeps its name as the folder holds it
  // ("KV-RES.CFG" for "kv-res.cfg").
  const std::wstring onDisk = NameOnDisk(JoinWide(target.folderPath_, target.name_));
  target.name_ = onDisk.substr(onDisk.find_last_of(L"\\/:") + 1);
  return target;
}

void ReplaceTarget::Close() {
  if (folder_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(folder_));
  folder_ = kNone;
}

bool ReplaceTarget::Exists() const {
  return ::GetFileAttributesW(JoinWide(folderPath_, name_).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReplaceTarget::IsFolder() const {
  const DWORD attributes = ::GetFileAttributesW(JoinWide(folderPath_, name_).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ReplaceTarget::IsSameFileAs(const ReplaceTarget& other) const {
  const std::optional<FileIdentity> here =
      IdentityOf(JoinWide(folderPath_, name_), FILE_FLAG_OPEN_REPARSE_POINT);
  if (here &&
      here == IdentityOf(JoinWide(other.folderPath_, other.name_), FILE_FLAG_OPEN_REPARSE_POINT)) {
    return true;
  }
  // Names match without regard to case on Windows itself.
  const std::optional<FileIdentity> folder = IdentityOfHandle(reinterpret_cast<HANDLE>(folder_));
  return SameTextIgnoringCase(name_, other.name_) && folder &&
         folder == IdentityOfHandle(reinterpret_cast<HANDLE>(other.folder_));
}

FileResult ReplaceTarget::OpenForReading() const {
  return OpenWide(JoinWide(folderPath_, name_), GENERIC_READ, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT);
}

// --- PendingFile -----------------------------------------------------------

namespace {

// The temporary file is open without delete sharing for as long as it
// exists, so that no other run removes it as a killed run's; it is
// deleted through its own handle.
constexpr DWORD kShareAllButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool MarkForDeletion(HANDLE file) {
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove) != 0;
}

// NtSetInformationFile's rename, which takes the destination relative to
// an open folder: no link or junction swapped into the folder's path
// meanwhile can redirect it.
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  WCHAR fileName[1];
};
struct IoStatus {
  union {
    LONG status;
    PVOID pointer;
  };
  ULONG_PTR information;
};
constexpr int kFileRenameInformation = 10;
using SetInformationFile = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, int);

// An export of ntdll, which every process has loaded.
template <typename Function>
Function FromNtdll(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

// False with the error as GetLastError gives it when the rename failed.
bool RenameInFolder(HANDLE file, HANDLE folder, const std::wstring& name) {
  static const auto setInformation = FromNtdll<SetInformationFile>("NtSetInformationFile");
  static const auto errorOf = FromNtdll<ULONG(WINAPI*)(LONG)>("RtlNtStatusToDosError");
  if (setInformation == nullptr || errorOf == nullptr) {
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(RenameInformation) + nameBytes);
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  info->replaceIfExists = TRUE;
  info->rootDirectory = folder;
  info->fileNameLength = static_cast<ULONG>(nameBytes);
  std::memcpy(info->fileName, name.data(), nameBytes);
  IoStatus io{};
  const LONG status =
      setInformation(file, &io, info, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  if (status >= 0) return true;
  ::SetLastError(errorOf(status));
  return false;
}

}  // namespace

struct PendingFile::Host {
  explicit Host(ReplaceTarget replaced) : target(std::move(replaced)) {}
  std::wstring Path() const { return JoinWide(target.FolderPath(), target.Name()); }

  ReplaceTarget target;
  std::wstring temporary;
  int handle = -1;  // the temporary file's number, until a stream takes it
  // The run's own handle on the temporary file, open until it is in place.
  OwnedHandle held{INVALID_HANDLE_VALUE};
  std::unique_ptr<RemovedOnInterrupt> watch;
  bool committed = false;
};

std::unique_ptr<PendingFile> PendingFile::Create(ReplaceTarget target, int* whyNot) {
  const auto refuse = [whyNot](int dosError) {
    if (whyNot) *whyNot = dosError;
    return std::unique_ptr<PendingFile>();
  };
  auto host = std::make_unique<Host>(std::move(target));
  const std::wstring path = host->Path();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // What DOS could not have cut to nothing is not replaced either: a
    // folder, a read-only file, one that another program holds without
    // sharing, or a device.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsReadOnlyFile(path)) {
      return refuse(kDosAccessDenied);
    }
    const OwnedHandle probe(OpenShared(path, GENERIC_WRITE, OPEN_EXISTING));
    if (!probe.valid()) return refuse(DosErrorFor(::GetLastError(), Transfer::Other));
    if (::GetFileType(probe.get()) != FILE_TYPE_DISK) return refuse(kDosAccessDenied);
  }

  // No interrupt may fall between making the file and watching it.
  const InterruptHold hold;
  OwnedHandle file(INVALID_HANDLE_VALUE);
  DWORD error = ERROR_SUCCESS;
  for (unsigned attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    host->temporary = TemporaryNameBeside(path, attempt);
    file.Reset(::CreateFileW(host->temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                             kShareAllButDelete, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
    error = ::GetLastError();
    if (!file.valid() && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (!file.valid()) return refuse(DosErrorFor(error, Transfer::Other));
  HANDLE held = INVALID_HANDLE_VALUE;
  if (::DuplicateHandle(::GetCurrentProcess(), file.get(), ::GetCurrentProcess(), &held, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) == 0) {
    error = ::GetLastError();
    MarkForDeletion(file.get());
    return refuse(DosErrorFor(error, Transfer::Other));
  }
  host->held.Reset(held);
  host->watch =
      std::make_unique<RemovedOnInterrupt>(host->temporary, reinterpret_cast<std::intptr_t>(held));
  host->handle = host->watch->Watching() ? Handles().Add(OpenFile{file.get(), true}) : -1;
  if (host->handle < 0) {
    MarkForDeletion(held);
    // Every place for a watched file (or a file number) taken; the handles
    // close with `file` and the host.
    return refuse(kDosTooManyOpenFiles);
  }
  file.release();
  return std::unique_ptr<PendingFile>(new PendingFile(std::move(host)));
}

PendingFile::PendingFile(std::unique_ptr<Host> host) : host_(std::move(host)) {}

PendingFile::~PendingFile() {
  if (host_->handle >= 0) CloseFile(host_->handle);
  if (!host_->committed && host_->held.valid() && !MarkForDeletion(host_->held.get())) {
    host_->held.Close();
    ::DeleteFileW(host_->temporary.c_str());
  }
}

const ReplaceTarget& PendingFile::Target() const { return host_->target; }

int PendingFile::TakeHandle() {
  const int handle = host_->handle;
  host_->handle = -1;
  return handle;
}

bool PendingFile::Flush(int* whyNot) {
  const auto fail = [whyNot](Transfer transfer) {
    if (whyNot) *whyNot = DosErrorFor(::GetLastError(), transfer);
    return false;
  };
  if (host_->committed) return true;
  if (host_->handle >= 0) {
    CloseFile(host_->handle);
    host_->handle = -1;
  }
  if (::FlushFileBuffers(host_->held.get()) == 0) return fail(Transfer::Write);
  const DWORD attributes = ::GetFileAttributesW(host_->Path().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  // The new file is hidden, a system file or marked for backup as the old one was.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes =
      (attributes & kKeptAttributes) != 0 ? attributes & kKeptAttributes : FILE_ATTRIBUTE_NORMAL;
  if (::SetFileInformationByHandle(host_->held.get(), FileBasicInfo, &basic, sizeof basic) == 0) {
    return fail(Transfer::Other);
  }
  return true;
}

bool PendingFile::PutInPlace(int* whyNot) {
  if (host_->committed) return true;
  const InterruptHold hold;
  if (!RenameInFolder(host_->held.get(), reinterpret_cast<HANDLE>(host_->target.Folder()),
                      host_->target.Name())) {
    if (whyNot) *whyNot = DosErrorFor(::GetLastError(), Transfer::Other);
    return false;
  }
  host_->committed = true;
  host_->watch.reset();
  host_->held.Close();
  return true;
}

int RemoveStaleTemporaryFiles(const ReplaceTarget& target) {
  const std::wstring pattern = JoinWide(target.FolderPath(), L"*.pictorix-*.tmp");
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  std::vector<std::wstring> names;
  do {
    names.emplace_back(found.cFileName);
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  int removed = 0;
  for (const std::wstring& name : names) {
    std::string ascii;
    for (const wchar_t c : name) ascii.push_back(c < 128 ? static_cast<char>(c) : '?');
    const std::optional<std::uint32_t> maker = ProcessOfTemporaryName(ascii);
    if (!maker || *maker == ::GetCurrentProcessId()) continue;
    // A process that cannot be asked (access denied) is alive.
    if (const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *maker)) {
      DWORD code = 0;
      const bool ended = ::GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
      ::CloseHandle(process);
      if (!ended) continue;
    } else if (::GetLastError() != ERROR_INVALID_PARAMETER) {
      continue;
    }
    // A live run holds its file open without delete sharing, so this
    // fails for it, on whatever machine it runs.
    if (::DeleteFileW(JoinWide(target.FolderPath(), name).c_str()) != 0) ++removed;
  }
  return removed;
}

}  // namespace pictorix::platform
