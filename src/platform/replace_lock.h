// An exclusive lock held by one process over the whole read, rewrite and
// replace of a file that several runs may update at the same moment
// (kv-res.cfg): without it, two runs that read the same old text each
// write it back with only their own change, and one change is lost.
//
// The lock is taken for the file that is actually replaced: the end of a
// chain of links (two installations sharing one kv-res.cfg lock the shared
// file's folder), never the link's own folder. On POSIX it is flock on
// that folder (a lock on the file itself would stay with the old file once
// the new one is renamed over it). Where the folder cannot be opened for
// that (mode 0333: written, not read) it is flock on "<name>.lock" beside
// the file, checked to be the file still at that name and removed while
// still held; and where the file system has no flock at all, "<name>.lock"
// made exclusively, which a later run removes once the process that made
// it is gone. On Windows it is "<name>.lock" beside the file, opened
// exclusively and deleted by the system when its handle closes. Only the
// fallback of a file system without flock can leave a file behind, when
// its holder is killed; the next run that finds it removes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace pictorix::platform {

enum class LockOutcome {
  Locked,
  Busy,         // another process held it for the whole wait
  Unavailable,  // the folder cannot hold a lock (it does not exist, say)
};

class ReplaceLock {
 public:
  ReplaceLock() = default;
  ~ReplaceLock() { Release(); }
  ReplaceLock(const ReplaceLock&) = delete;
  ReplaceLock& operator=(const ReplaceLock&) = delete;
  // The lock moves with its holder, never held twice.
  ReplaceLock(ReplaceLock&& other) noexcept { *this = std::move(other); }
  ReplaceLock& operator=(ReplaceLock&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, kNone);
      lockFolder_ = std::exchange(other.lockFolder_, kNone);
      lockName_ = std::move(other.lockName_);
    }
    return *this;
  }

  // Takes the lock for the file that a replace of `target` replaces,
  // trying again until `wait` has passed while another process holds it.
  LockOutcome Acquire(const ReplaceTarget& target, std::chrono::milliseconds wait);
  // The same for the file at dosPath, resolved as a replace resolves it.
  LockOutcome Acquire(std::string_view dosPath, std::chrono::milliseconds wait);
  void Release();
  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // the folder's descriptor, or the lock file's handle
  // A lock file this process must remove when it lets go: the folder that
  // holds it (a descriptor of its own) and its name there.
  std::intptr_t lockFolder_ = kNone;
  std::basic_string<HostPathChar> lockName_;
};

}  // namespace pictorix::platform
