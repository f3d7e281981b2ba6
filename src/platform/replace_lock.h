// An exclusive lock held by one process over the whole read, rewrite and
// replace of a file that several runs may update at the same moment
// (kv-res.cfg): without it, two runs that read the same old text each
// write it back with only their own change, and one change is lost.
//
// The lock leaves nothing behind, however the process ends. On POSIX it is
// flock on the folder that holds the file (a lock on the file itself would
// stay with the old file once the new one is renamed over it); on Windows
// it is a lock file beside the file, "<name>.lock", opened exclusively and
// deleted by the system when its handle closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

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

  // Takes the lock for the file at dosPath, trying again until `wait` has
  // passed while another process holds it.
  LockOutcome Acquire(std::string_view dosPath, std::chrono::milliseconds wait);
  void Release();
  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // the folder's descriptor, or the lock file's handle
};

}  // namespace pictorix::platform
