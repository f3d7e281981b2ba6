// What flock's failures say about the file system under a file.
#pragma once

#include <cerrno>

namespace pictorix::platform {

// flock's errors of a file system that keeps no such locks (some network
// file systems): the caller goes on without the lock, or finds another way.
inline bool NoFlockHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace pictorix::platform
