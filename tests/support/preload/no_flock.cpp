// Loaded before the C library (LD_PRELOAD) into a run of the program, it
// makes every flock fail as on a file system that keeps no such locks (an
// NFS mount whose lock service does not answer), so that the tests reach
// the locking that such a folder is left with.
#include <sys/file.h>

#include <cerrno>

extern "C" int flock(int, int) noexcept {
  errno = ENOLCK;
  return -1;
}
