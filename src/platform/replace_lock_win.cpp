#include <windows.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/replace_lock.h"

namespace pictorix::platform {
namespace {

// How long to sleep between two tries while another process holds the lock.
constexpr DWORD kRetryPauseMs = 10;

// Errors of a lock file that another process holds: open without sharing,
// or in the instant of its deletion after that process closed it.
bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

LockOutcome ReplaceLock::Acquire(std::string_view dosPath, std::chrono::milliseconds wait) {
  Release();
  const std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dosPath);
  return target ? Acquire(*target, wait) : LockOutcome::Unavailable;
}

LockOutcome ReplaceLock::Acquire(const ReplaceTarget& target, std::chrono::milliseconds wait) {
  Release();
  // Beside the file that is replaced, a link's target.
  std::wstring lockFile = target.FolderPath();
  if (!lockFile.empty() && lockFile.back() != L'\\' && lockFile.back() != L'/') lockFile += L'\\';
  lockFile += target.Name() + L".lock";
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Shared with nobody, and deleted when the handle closes, also when the
    // process is killed.
    const HANDLE file = ::CreateFileW(
        lockFile.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return LockOutcome::Locked;
    }
    const bool busy = HeldByAnother(::GetLastError());
    if (!busy) return LockOutcome::Unavailable;
    if (std::chrono::steady_clock::now() >= deadline) return LockOutcome::Busy;
    ::Sleep(kRetryPauseMs);
  }
}

void ReplaceLock::Release() {
  if (handle_ == kNone) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

}  // namespace pictorix::platform
