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
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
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

// Opens without waiting for the other end of a FIFO (a bad name must not
// hang the run) and refuses directories, which DOS never opens as files.
FileResult OpenHostFile(const std::string& hostPath, int flags) {
  const int fd = OpenRetrying(hostPath, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    return Failure(DosErrorForOpen(error, hostPath), error);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Failure(kDosAccessDenied, EISDIR);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return Success(fd);
}

// A transfer on a handle that is open, but not for that direction, is
// "access denied" on DOS; POSIX says EBADF for both cases.
int DosErrorForTransfer(int handle, int error, Transfer transfer) {
  if (error == EBADF && ::fcntl(handle, F_GETFD) >= 0) return kDosAccessDenied;
  return DosErrorFor(error, transfer);
}

// The file that a chain of symbolic links ends at, the path itself when
// it is no link; also when the end does not exist yet, so that a link to a
// file still to be made is followed as an open through it would be. None
// for a chain that goes round in circles.
std::optional<std::string> FollowLinks(std::string path) {
  constexpr int kMostLinks = 40;  // the host's own limit, as for ELOOP
  for (int depth = 0; depth < kMostLinks; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> text(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
    const std::string link(text.data(), static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : Join(ParentOf(path), link);
  }
  return std::nullopt;
}

std::string NameIn(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFileOnDisk(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string TemporaryNameBeside(const std::string& target, unsigned attempt) {
  return target + ".pictorix-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
         ".tmp";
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

bool NameSameFile(std::string_view dosPathA, std::string_view dosPathB) {
  const std::string hostA = HostPathForCreate(dosPathA);
  const std::string hostB = HostPathForCreate(dosPathB);
  const std::string a = FollowLinks(hostA).value_or(hostA);
  const std::string b = FollowLinks(hostB).value_or(hostB);
  if (SameFileOnDisk(a, b)) return true;
  return SameNameIgnoringCase(NameIn(a), NameIn(b)) && SameFileOnDisk(ParentOf(a), ParentOf(b));
}

struct PendingFile::Host {
  std::string target;
  std::string temporary;
  int handle = -1;  // the temporary file, until a stream takes it
  std::unique_ptr<RemovedOnInterrupt> watch;
  bool committed = false;
};

std::unique_ptr<PendingFile> PendingFile::Create(std::string_view dosPath, int* whyNot) {
  const auto refuse = [whyNot](int dosError) {
    if (whyNot) *whyNot = dosError;
    return std::unique_ptr<PendingFile>();
  };
  auto host = std::make_unique<Host>();
  const std::optional<std::string> target = FollowLinks(HostPathForCreate(dosPath));
  if (!target) return refuse(kDosPathNotFound);  // links in a circle, as ELOOP
  if (target->empty() || target->back() == '/') return refuse(kDosAccessDenied);
  host->target = *target;

  struct stat old {};
  if (::stat(host->target.c_str(), &old) == 0) {
    // What DOS could not have cut to nothing is not replaced either: a
    // folder, a device, a file without write permission.
    if (!S_ISREG(old.st_mode)) return refuse(kDosAccessDenied);
    const int probe = OpenRetrying(host->target, O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (probe < 0) return refuse(DosErrorForOpen(errno, host->target));
    ::close(probe);
  }

  // No interrupt may fall between making the file and watching it.
  const InterruptHold hold;
  int error = 0;
  for (unsigned attempt = 0; attempt < 100 && host->handle < 0; ++attempt) {
    host->temporary = TemporaryNameBeside(host->target, attempt);
    host->handle = OpenRetrying(host->temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = errno;
    if (host->handle < 0 && error != EEXIST) break;
  }
  if (host->handle < 0) return refuse(DosErrorForOpen(error, host->temporary));
  host->watch = std::make_unique<RemovedOnInterrupt>(host->temporary);
  if (!host->watch->Watching()) {
    ::close(host->handle);
    ::unlink(host->temporary.c_str());
    return refuse(kDosTooManyOpenFiles);  // every place for a watched file taken
  }
  return std::unique_ptr<PendingFile>(new PendingFile(std::move(host)));
}

PendingFile::PendingFile(std::unique_ptr<Host> host) : host_(std::move(host)) {}

PendingFile::~PendingFile() {
  if (host_->handle >= 0) ::close(host_->handle);
  if (!host_->committed) ::unlink(host_->temporary.c_str());
}

int PendingFile::TakeHandle() {
  const int handle = host_->handle;
  host_->handle = -1;
  return handle;
}

bool PendingFile::Commit(int* whyNot) {
  const auto fail = [whyNot](int dosError) {
    if (whyNot) *whyNot = dosError;
    return false;
  };
  if (host_->committed) return true;
  if (host_->handle >= 0) {
    ::close(host_->handle);
    host_->handle = -1;
  }
  const int fd = OpenRetrying(host_->temporary, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) return fail(DosErrorForOpen(errno, host_->temporary));
  int error = 0;
  struct stat old {};
  if (::stat(host_->target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // The owner can only be kept by a privileged process; the mode bits
    // always are.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  }
  if (::fsync(fd) != 0 && error == 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(DosErrorFor(error, Transfer::Write));
  {
    const InterruptHold hold;
    if (::rename(host_->temporary.c_str(), host_->target.c_str()) != 0) {
      return fail(DosErrorFor(errno, Transfer::Other));
    }
    host_->committed = true;
    host_->watch.reset();
  }
  // Make the rename itself last; a failure here leaves the new file in
  // place and is not worth reporting.
  const int directory =
      OpenRetrying(ParentOf(host_->target), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return true;
}

}  // namespace pictorix::platform
