#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "platform/flock_posix.h"
#include "platform/replace_lock.h"

namespace pictorix::platform {
namespace {

// How long to sleep between two tries while another process holds the lock.
constexpr std::chrono::milliseconds kRetryPause{10};

constexpr char kLockSuffix[] = ".lock";

// The ways of locking, from the best the folder allows to the last resort.
enum class Try { Locked, Busy, NextWay, Unavailable };

Try FlockOnce(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::Locked;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Try::Busy;
    return NoFlockHere(errno) ? Try::NextWay : Try::Unavailable;
  }
}

int OpenAt(int folder, const std::string& name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// flock on "<name>.lock": the open file must still be the one at that
// name once it is locked, since the holder before removed it while it
// held the lock; otherwise the next try opens the new one.
Try FlockLockFile(int folder, const std::string& lockName, int& held) {
  bool made = true;
  int fd = OpenAt(folder, lockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = OpenAt(folder, lockName, O_RDWR | O_NOFOLLOW);
    // Left by a run of another user, it may be ours to read only; flock
    // takes a file open for reading as well.
    if (fd < 0 && errno == EACCES) fd = OpenAt(folder, lockName, O_RDONLY | O_NOFOLLOW);
    // Its holder removed it between the two opens: the next try makes it.
    if (fd < 0 && errno == ENOENT) return Try::Busy;
  }
  if (fd < 0) return Try::Unavailable;
  const Try locked = FlockOnce(fd);
  // Without flock the file made here would stay, empty, and stand for a
  // holder of the lock file made exclusively that is taken next: every
  // run, this one first, would wait for it until it had aged.
  if (locked == Try::NextWay && made) ::unlinkat(folder, lockName.c_str(), 0);
  if (locked == Try::Locked) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 &&
        ::fstatat(folder, lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      held = fd;
      return Try::Locked;
    }
    ::close(fd);
    return Try::Busy;  // another run's turn came in between: try again
  }
  ::close(fd);
  return locked;
}

// The process named in a lock file made exclusively, when it is gone.
bool HolderIsGone(int folder, const std::string& lockName) {
  const int fd = OpenAt(folder, lockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  char text[32] = {};
  const ssize_t length = ::read(fd, text, sizeof text - 1);
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  ::close(fd);
  // Empty: its maker is writing its number this moment, or was killed
  // right before; after a while only the second can be true.
  constexpr time_t kLongEnoughToWrite = 10;  // seconds
  if (length == 0) return known && ::time(nullptr) - info.st_mtime > kLongEnoughToWrite;
  if (length < 0) return false;
  long pid = 0;
  for (ssize_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    if (pid > 0x7FFFFFFF) return false;
  }
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// "<name>.lock" made exclusively, holding the maker's process number.
Try CreateLockFile(int folder, const std::string& lockName, int& held) {
  const int fd = OpenAt(folder, lockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(fd, pid.data(), pid.size());
    held = fd;
    return Try::Locked;
  }
  if (errno != EEXIST) return Try::Unavailable;
  // Left by a run that was killed: it is removed, and the next try makes it anew.
  if (HolderIsGone(folder, lockName)) ::unlinkat(folder, lockName.c_str(), 0);
  return Try::Busy;
}

}  // namespace

LockOutcome ReplaceLock::Acquire(std::string_view dosPath, std::chrono::milliseconds wait) {
  Release();
  const std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dosPath);
  return target ? Acquire(*target, wait) : LockOutcome::Unavailable;
}

LockOutcome ReplaceLock::Acquire(const ReplaceTarget& target, std::chrono::milliseconds wait) {
  Release();
  const int folder = static_cast<int>(target.Folder());
  const std::string lockName = target.Name() + kLockSuffix;
  enum class Way { Folder, LockFile, ExclusiveFile };
  Way way = Way::Folder;
  // Read-only is enough for flock; a folder that may not be read (0333)
  // refuses even that, and takes a lock file instead.
  int folderFd = OpenAt(folder, ".", O_RDONLY | O_DIRECTORY);
  if (folderFd < 0) {
    if (errno != EACCES && errno != EPERM) return LockOutcome::Unavailable;
    way = Way::LockFile;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int held = -1;
    Try tried = Try::Unavailable;
    switch (way) {
      case Way::Folder:
        tried = FlockOnce(folderFd);
        if (tried == Try::Locked) held = folderFd;
        break;
      case Way::LockFile:
        tried = FlockLockFile(folder, lockName, held);
        break;
      case Way::ExclusiveFile:
        tried = CreateLockFile(folder, lockName, held);
        break;
    }
    if (tried == Try::Locked) {
      handle_ = held;
      if (way != Way::Folder) {
        lockFolder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        lockName_ = lockName;
      }
      return LockOutcome::Locked;
    }
    if (tried == Try::NextWay) {
      // A file system without flock: neither the folder nor a file beside
      // the target can hold one.
      if (folderFd >= 0) ::close(folderFd);
      folderFd = -1;
      way = Way::ExclusiveFile;
      continue;
    }
    if (tried == Try::Unavailable || std::chrono::steady_clock::now() >= deadline) {
      if (folderFd >= 0) ::close(folderFd);
      return tried == Try::Unavailable ? LockOutcome::Unavailable : LockOutcome::Busy;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

void ReplaceLock::Release() {
  if (handle_ == kNone) return;
  // A lock file goes while it is still held, so that a run waiting on the
  // old one finds it gone and opens the next.
  if (lockFolder_ != kNone) {
    ::unlinkat(static_cast<int>(lockFolder_), lockName_.c_str(), 0);
    ::close(static_cast<int>(lockFolder_));
    lockFolder_ = kNone;
    lockName_.clear();
  }
  // Closing the descriptor ends the lock.
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace pictorix::platform
