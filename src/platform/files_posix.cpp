// Host file services on POSIX.
//
// The program speaks DOS: path texts with backslashes whose names match
// without regard to case, file handles, and DOS error numbers. This file is
// the only place where that meets the host.
//
// errno to DOS error number (what a DOS program would have seen):
//   ENOENT                           2 file not found, or 3 path not found
//                                      when the directory that should hold
//                                      the file does not exist
//   ENOTDIR, ENAMETOOLONG, ELOOP     3 path not found
//   EMFILE, ENFILE                   4 too many open files
//   EACCES, EPERM, EISDIR,
//   ETXTBSY, EBUSY, EEXIST           5 access denied (also: a directory
//                                      opened as a file, and a transfer on a
//                                      handle not opened for it)
//   EBADF                            6 invalid handle
//   ENOMEM                           8 insufficient memory
//   EROFS                            19 write-protected disk
//   ESPIPE, EOVERFLOW, and EINVAL
//   from a move of the file pointer  25 seek error
//   EIO                              29 write fault / 30 read fault /
//                                      31 general failure elsewhere
//   ENOSPC, EDQUOT, EFBIG            39 disk full (where it is an error at
//                                      all; a write on a full disk is a
//                                      short count, as on DOS)
//   anything else                    31 general failure
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/flock_posix.h"
#include "platform/process.h"

namespace pictorix::platform {
namespace {

enum class Transfer { Other, Read, Write, Move };

int DosErrorFor(int error, Transfer transfer) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EEXIST:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosInsufficientMemory;
    case EROFS:
      return kDosWriteProtected;
    case ESPIPE:
    case EOVERFLOW:
      return kDosSeekError;
    case EINVAL:
      return transfer == Transfer::Move ? kDosSeekError : kDosGeneralFailure;
    case EIO:
      if (transfer == Transfer::Read) return kDosReadFault;
      if (transfer == Transfer::Write) return kDosWriteFault;
      return kDosGeneralFailure;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    default:
      return kDosGeneralFailure;
  }
}

FileResult Failure(int dosError, int hostError = 0) { return FileResult{0, dosError, hostError}; }
FileResult Success(std::int64_t value) { return FileResult{value, 0}; }

// DOS names match without regard to case; only ASCII letters fold, as the
// names DOS accepts are ASCII.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entry of `directory` whose name equals `name` ignoring case. When
// several do (a host directory may hold both "kv.res" and "KV.RES"), the
// smallest name in byte order wins, so the choice does not depend on the
// order in which the directory lists them.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view name,
                                            int* listingFault) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) {
    if (listingFault != nullptr && IsSystemFault(errno)) *listingFault = errno;
    return std::nullopt;
  }
  std::optional<std::string> best;
  errno = 0;  // readdir's end and its failure differ only in errno
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!SameNameIgnoringCase(candidate, name)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  if (!best && listingFault != nullptr && IsSystemFault(errno)) *listingFault = errno;
  return best;
}

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// The DOS text with host separators. A NUL ends the text, as it ends the
// name buffer that DOS is given.
std::string HostSeparators(std::string_view dosPath) {
  std::string path(dosPath.substr(0, dosPath.find('\0')));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// Each component that does not exist under its exact name takes the
// directory's entry that matches it ignoring case; from the first component
// that has no match on, the rest stays as given (the open then fails with
// the right DOS error). A folder that could not be listed for a fault of
// the system leaves its component unmatched too, and the fault in
// `listingFault`: a name of another case is then not known to be missing.
std::string ResolveIgnoringCase(std::string_view dosPath, int* listingFault = nullptr) {
  const std::string path = HostSeparators(dosPath);
  if (path.empty() || Exists(path)) return path;

  std::string resolved = path.front() == '/' ? "/" : "";
  bool matching = true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view component = std::string_view(path).substr(start, end - start);
    if (!component.empty()) {
      std::string exact = Join(resolved, component);
      if (!matching || component == "." || component == ".." || Exists(exact)) {
        resolved = std::move(exact);
      } else if (auto match = FindIgnoringCase(resolved, component, listingFault)) {
        resolved = Join(resolved, *match);
      } else {
        resolved = std::move(exact);
        matching = false;
      }
    }
    start = end + 1;
  }
  if (path.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A missing file is "file not found" only when the directory that should
// hold it exists; otherwise DOS reports "path not found".
int DosErrorForOpen(int error, const std::string& hostPath) {
  if (error == ENOENT && !IsDirectory(ParentOf(hostPath))) return kDosPathNotFound;
  return DosErrorFor(error, Transfer::Other);
}

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The open file of OpenHostFile, checked and made blocking again.
FileResult Opened(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Failure(kDosAccessDenied, EISDIR);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return Success(fd);
}

// Opens without waiting for the other end of a FIFO (a bad name must not
// hang the run) and refuses directories, which DOS never opens as files.
FileResult OpenHostFile(const std::string& hostPath, int flags) {
  const int fd = OpenRetrying(hostPath, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    return Failure(DosErrorForOpen(error, hostPath), error);
  }
  return Opened(fd);
}

// A transfer on a handle that is open, but not for that direction, is
// "access denied" on DOS; POSIX says EBADF for both cases.
int DosErrorForTransfer(int handle, int error, Transfer transfer) {
  if (error == EBADF && ::fcntl(handle, F_GETFD) >= 0) return kDosAccessDenied;
  return DosErrorFor(error, transfer);
}

std::string NameIn(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder opened only to name files in it: no read permission is needed
// (a folder of mode 0333 opens so too), and it is never locked or listed
// through this descriptor.
#ifdef O_PATH
constexpr int kFolderHandleFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderHandleFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What is there under `name` in the open folder, a link itself and not
// what it names.
std::optional<struct stat> EntryIn(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

// A temporary file modified this recently may be one whose run has only
// just made it and not yet locked it: no clean-up takes it for a killed
// run's. A killed run's file is older by the time anyone looks.
constexpr std::time_t kFreshTemporarySeconds = 10;

// Locks a temporary file the run has just made, at once or after the
// short look of another run's clean-up; 0 when it is locked, or when the
// file system keeps no flock (the file then stays unlocked and is only
// ever removed by its own run), else the reason.
int LockOwnTemporaryFile(int fd) {
  constexpr int kBusyTries = 100;
  for (int busy = 0;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (NoFlockHere(error)) return 0;
    if (error != EWOULDBLOCK || ++busy > kBusyTries) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Now by the clock of the folder's file system, which on a shared folder
// may differ from this machine's: the time of a file made there now,
// unnamed and so never seen by anyone else; this machine's clock where
// the folder takes no such file.
std::time_t FolderClock(int folder) {
#ifdef O_TMPFILE
  const int probe = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (probe >= 0) {
    struct stat made {};
    const bool known = ::fstat(probe, &made) == 0;
    ::close(probe);
    if (known) return made.st_mtime;
  }
#endif
  return std::time(nullptr);
}

}  // namespace

bool IsSystemFault(int hostError) {
  return hostError == EMFILE || hostError == ENFILE || hostError == ENOMEM || hostError == EIO;
}

std::string HostPathForOpen(std::string_view dosPath) { return ResolveIgnoringCase(dosPath); }

std::string HostPathForCreate(std::string_view dosPath) { return ResolveIgnoringCase(dosPath); }

FileResult OpenReadOnly(std::string_view dosPath) {
  int listingFault = 0;
  const FileResult opened = OpenHostFile(ResolveIgnoringCase(dosPath, &listingFault), O_RDONLY);
  // Not found under the name as given, where a folder could not be
  // searched for it in another case: the folder's fault is the reason.
  if (!opened.ok() && opened.hostError == ENOENT && listingFault != 0) {
    return Failure(DosErrorFor(listingFault, Transfer::Other), listingFault);
  }
  return opened;
}

FileResult CreateOrTruncate(std::string_view dosPath) {
  return OpenHostFile(HostPathForCreate(dosPath), O_RDWR | O_CREAT | O_TRUNC);
}

FileResult ReadFile(int handle, void* buffer, std::size_t count) {
  // A host read may come short before the end (a pipe, a signal); DOS reads
  // of a file come short only at its end, so keep reading until then.
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (done > 0) break;
      const int error = errno;
      return Failure(DosErrorForTransfer(handle, error, Transfer::Read), error);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return Success(static_cast<std::int64_t>(done));
}

FileResult WriteFile(int handle, const void* buffer, std::size_t count) {
  // On DOS a full disk is not an error of the write: it reports fewer bytes
  // (maybe none) and the caller sees the short count.
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (done > 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      const int error = errno;
      return Failure(DosErrorForTransfer(handle, error, Transfer::Write), error);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return Success(static_cast<std::int64_t>(done));
}

void StartWritingToDisk(int handle) {
#if defined(__linux__)
  // Offset 0 and length 0: the whole file. Pages already on their way are
  // not waited for.
  [[maybe_unused]] const int ignored = ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  static_cast<void>(handle);
#endif
}

FileResult SeekFile(int handle, std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Start     ? SEEK_SET
                     : origin == SeekOrigin::Current ? SEEK_CUR
                                                     : SEEK_END;
  const off_t position = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (position < 0) return Failure(DosErrorFor(errno, Transfer::Move), errno);
  return Success(static_cast<std::int64_t>(position));
}

FileResult TruncateAtPosition(int handle) {
  const int access = ::fcntl(handle, F_GETFL);
  if (access < 0) return Failure(DosErrorFor(errno, Transfer::Other));
  if ((access & O_ACCMODE) == O_RDONLY) return Failure(kDosAccessDenied);
  struct stat info {};
  if (::fstat(handle, &info) != 0) return Failure(DosErrorFor(errno, Transfer::Other));
  // A write of 0 bytes to a DOS device does nothing and succeeds.
  if (!S_ISREG(info.st_mode)) return Success(0);
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) return Failure(DosErrorFor(errno, Transfer::Move));
  for (;;) {
    if (::ftruncate(handle, position) == 0) return Success(0);
    if (errno != EINTR) return Failure(DosErrorFor(errno, Transfer::Write));
  }
}

void CloseFile(int handle) {
  // A failing close is not reported, as on DOS; it is not retried either,
  // since the handle is gone after the first call.
  ::close(handle);
}

std::optional<std::int64_t> RegularFileSize(int handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool FolderExists(std::string_view dosPath) {
  const std::string path = HostPathForOpen(dosPath);
  return path.empty() || IsDirectory(path);
}

bool NamesDeviceOrPipe(std::string_view dosPath) {
  struct stat info {};
  return ::stat(HostPathForOpen(dosPath).c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
         !S_ISDIR(info.st_mode);
}

// --- ReplaceTarget ---------------------------------------------------------

std::optional<ReplaceTarget> ReplaceTarget::Resolve(std::string_view dosPath, int* whyNot) {
  const auto refuse = [whyNot](int dosError) {
    if (whyNot) *whyNot = dosError;
    return std::optional<ReplaceTarget>();
  };
  constexpr int kMostLinks = 40;  // the host's own limit, as for ELOOP
  std::string path = HostPathForCreate(dosPath);
  for (int depth = 0; depth <= kMostLinks; ++depth) {
    // A folder's name: DOS cannot make a file of it.
    if (path.empty() || path.back() == '/') return refuse(kDosAccessDenied);
    ReplaceTarget target;
    target.folderPath_ = ParentOf(path);
    target.name_ = NameIn(path);
    if (target.name_ == "." || target.name_ == "..") return refuse(kDosAccessDenied);
    const int folder = OpenRetrying(target.folderPath_, kFolderHandleFlags, 0);
    if (folder < 0) {
      return refuse(errno == ENOENT ? kDosPathNotFound : DosErrorFor(errno, Transfer::Other));
    }
    target.folder_ = folder;
    const std::optional<struct stat> entry = EntryIn(folder, target.name_);
    if (!entry || !S_ISLNK(entry->st_mode)) return target;
    // A link: what it names is the file to replace, found from the
    // folder that holds the link.
    std::vector<char> text(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t length = ::readlinkat(folder, target.name_.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) {
      return refuse(kDosPathNotFound);
    }
    const std::string link(text.data(), static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : Join(target.folderPath_, link);
  }
  return refuse(kDosPathNotFound);  // links in a circle, as ELOOP
}

void ReplaceTarget::Close() {
  if (folder_ != kNone) ::close(static_cast<int>(folder_));
  folder_ = kNone;
}

bool ReplaceTarget::Exists() const { return EntryIn(static_cast<int>(folder_), name_).has_value(); }

bool ReplaceTarget::IsFolder() const {
  const std::optional<struct stat> entry = EntryIn(static_cast<int>(folder_), name_);
  return entry && S_ISDIR(entry->st_mode);
}

bool ReplaceTarget::IsSameFileAs(const ReplaceTarget& other) const {
  const std::optional<struct stat> here = EntryIn(static_cast<int>(folder_), name_);
  const std::optional<struct stat> there = EntryIn(static_cast<int>(other.folder_), other.name_);
  if (here && there && SameFile(*here, *there)) return true;
  struct stat folder {};
  struct stat otherFolder {};
  return SameNameIgnoringCase(name_, other.name_) &&
         ::fstat(static_cast<int>(folder_), &folder) == 0 &&
         ::fstat(static_cast<int>(other.folder_), &otherFolder) == 0 &&
         SameFile(folder, otherFolder);
}

FileResult ReplaceTarget::OpenForReading() const {
  int fd = -1;
  do {
    fd = ::openat(static_cast<int>(folder_), name_.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    return Failure(DosErrorFor(error, Transfer::Other), error);
  }
  return Opened(fd);
}

// --- PendingFile -----------------------------------------------------------

struct PendingFile::Host {
  explicit Host(ReplaceTarget replaced) : target(std::move(replaced)) {}
  int Folder() const { return static_cast<int>(target.Folder()); }

  ReplaceTarget target;
  std::string temporary;  // its name in the target's folder
  int handle = -1;        // the temporary file, until a stream takes it
  // The temporary file's own descriptor, which holds its lock for as long
  // as the file exists under the temporary name.
  int held = -1;
  std::unique_ptr<RemovedOnInterrupt> watch;
  bool committed = false;
};

std::unique_ptr<PendingFile> PendingFile::Create(ReplaceTarget target, int* whyNot) {
  const auto refuse = [whyNot](int dosError) {
    if (whyNot) *whyNot = dosError;
    return std::unique_ptr<PendingFile>();
  };
  auto host = std::make_unique<Host>(std::move(target));
  const int folder = host->Folder();
  const std::string& name = host->target.Name();
  if (const std::optional<struct stat> old = EntryIn(folder, name)) {
    // What DOS could not have cut to nothing is not replaced either: a
    // folder, a device, a file without write permission.
    if (!S_ISREG(old->st_mode)) return refuse(kDosAccessDenied);
    const int probe =
        ::openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0) return refuse(DosErrorFor(errno, Transfer::Other));
    ::close(probe);
  }

  // No interrupt may fall between making the file and watching it.
  const InterruptHold hold;
  int error = 0;
  for (unsigned attempt = 0; attempt < 100 && host->held < 0; ++attempt) {
    host->temporary = name + TemporaryNameSuffix(static_cast<std::uint32_t>(::getpid()), attempt);
    do {
      host->held = ::openat(folder, host->temporary.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (host->held < 0 && errno == EINTR);
    error = errno;
    if (host->held < 0 && error != EEXIST) break;
  }
  if (host->held < 0) return refuse(DosErrorFor(error, Transfer::Other));
  // Until it is locked, only its age keeps other runs' clean-up away.
  error = LockOwnTemporaryFile(host->held);
  if (error == 0) {
    host->handle = ::fcntl(host->held, F_DUPFD_CLOEXEC, 0);
    if (host->handle < 0) error = errno;
  }
  // From here on the object's end removes the file.
  std::unique_ptr<PendingFile> pending(new PendingFile(std::move(host)));
  Host& made = *pending->host_;
  if (error != 0) return refuse(DosErrorFor(error, Transfer::Other));
  made.watch = std::make_unique<RemovedOnInterrupt>(Join(made.target.FolderPath(), made.temporary));
  // Every place for a watched file taken.
  if (!made.watch->Watching()) return refuse(kDosTooManyOpenFiles);
  return pending;
}

PendingFile::PendingFile(std::unique_ptr<Host> host) : host_(std::move(host)) {}

PendingFile::~PendingFile() {
  if (host_->handle >= 0) ::close(host_->handle);
  if (host_->held < 0) return;
  // Removed while still locked, so that no other run takes it for stale.
  if (!host_->committed) ::unlinkat(host_->Folder(), host_->temporary.c_str(), 0);
  ::close(host_->held);
}

const ReplaceTarget& PendingFile::Target() const { return host_->target; }

int PendingFile::TakeHandle() {
  const int handle = host_->handle;
  host_->handle = -1;
  return handle;
}

bool PendingFile::Flush(int* whyNot) {
  if (host_->committed) return true;
  if (host_->handle >= 0) {
    ::close(host_->handle);
    host_->handle = -1;
  }
  const int fd = host_->held;
  int error = 0;
  if (const std::optional<struct stat> old = EntryIn(host_->Folder(), host_->target.Name());
      old && S_ISREG(old->st_mode)) {
    // The owner can only be kept by a privileged process; the mode bits
    // always are.
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, old->st_uid, old->st_gid);
    }
    if (::fchmod(fd, old->st_mode & 07777) != 0) error = errno;
  }
  if (::fsync(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  if (whyNot) *whyNot = DosErrorFor(error, Transfer::Write);
  return false;
}

bool PendingFile::PutInPlace(int* whyNot) {
  if (host_->committed) return true;
  const int folder = host_->Folder();
  {
    const InterruptHold hold;
    // Relative to the folder resolved at the start, and a rename never
    // follows a link at its destination: whatever is there now is
    // replaced, nothing elsewhere.
    if (::renameat(folder, host_->temporary.c_str(), folder, host_->target.Name().c_str()) != 0) {
      if (whyNot) *whyNot = DosErrorFor(errno, Transfer::Other);
      return false;
    }
    host_->committed = true;
    host_->watch.reset();
  }
  ::close(host_->held);
  host_->held = -1;
  // Make the rename itself last; a failure here leaves the new file in
  // place and is not worth reporting.
  const int directory = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return true;
}

int RemoveStaleTemporaryFiles(const ReplaceTarget& target) {
  const int folder = static_cast<int>(target.Folder());
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;  // a folder that cannot be listed is skipped
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing));
  if (!dir) {
    ::close(listing);
    return 0;
  }
  std::vector<std::pair<std::string, pid_t>> candidates;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::optional<std::uint32_t> maker = ProcessOfTemporaryName(entry->d_name);
    if (maker && *maker <= INT_MAX && static_cast<pid_t>(*maker) != ::getpid()) {
      candidates.emplace_back(entry->d_name, static_cast<pid_t>(*maker));
    }
  }
  int removed = 0;
  std::optional<std::time_t> folderNow;  // asked for once, when first needed
  // Also a time ahead of the clock counts as fresh.
  const auto fresh = [&folderNow, folder](const struct stat& file) {
    if (!folderNow) folderNow = FolderClock(folder);
    return file.st_mtime > *folderNow - kFreshTemporarySeconds;
  };
  for (const auto& [name, maker] : candidates) {
    // EPERM: a live process of another user.
    if (::kill(maker, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Its lock, had at once, and its age say that no run holds it: one of
    // another machine or container sharing the folder has a process number
    // that means nothing here, but it holds its lock, or made the file too
    // recently to have taken it yet.
    struct stat opened {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) && !fresh(opened)) {
      const std::optional<struct stat> now = EntryIn(folder, name);
      if (now && SameFile(*now, opened) && ::unlinkat(folder, name.c_str(), 0) == 0) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace pictorix::platform
