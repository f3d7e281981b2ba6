// Texts of the registration in kv-res.cfg that the tests of every system
// compare with.
#pragma once

#include <string>

namespace pictorix::testing {

inline constexpr char kComment[] = "Pictures converted with PICTORIX.EXE";
inline const std::string kEntry = "bmps.res        ; Pictures converted with PICTORIX.EXE\r\n";
// With the reason of the refusals the tests make: a file or folder that
// may not be written, a disk that takes no more.
inline const std::string kCantCreate =
    "PICTORIX: warning: Can't create file `kv-res.cfg' (permission denied).\n";
inline const std::string kWriteError =
    "PICTORIX: warning: Error writing file `kv-res.cfg' (no space left on device).\n";
inline const std::string kCantRead =
    "PICTORIX: warning: Can't read file `kv-res.cfg' -- not changed.\n";
inline const std::string kCantLock =
    "PICTORIX: warning: Can't lock file `kv-res.cfg' -- not changed.\n";

}  // namespace pictorix::testing
