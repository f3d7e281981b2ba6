#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/replace_lock.h"

namespace pictorix::platform {
namespace {

// How long to sleep between two tries while another process holds the lock.
constexpr std::chrono::milliseconds kRetryPause{10};

// The folder that holds the file at this host path.
std::string FolderOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

}  // namespace

LockOutcome ReplaceLock::Acquire(std::string_view dosPath, std::chrono::milliseconds wait) {
  Release();
  // Read-only is enough for flock, and every folder a file can be read in
  // opens so.
  const std::string folder = FolderOf(HostPathForCreate(dosPath));
  int fd = -1;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LockOutcome::Unavailable;

  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      handle_ = fd;
      return LockOutcome::Locked;
    }
    if (errno == EINTR) continue;
    const bool busy = errno == EWOULDBLOCK;
    if (!busy || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return busy ? LockOutcome::Busy : LockOutcome::Unavailable;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

void ReplaceLock::Release() {
  if (handle_ == kNone) return;
  // Closing the folder's descriptor ends the lock.
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace pictorix::platform
