// Program runs as a user whom permission bits stop, for the tests that
// need a folder or file the program may not write: root ignores the bits,
// so under root the run gives up its privileges first. POSIX only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix::testing {

// Hands everything below `root` (and `root`) to the unprivileged user of
// RunProgramUnprivileged, so that only the modes a test sets refuse access.
inline void GiveToUnprivileged(const std::filesystem::path& root) {
  if (::geteuid() != 0) return;
  namespace fs = std::filesystem;
  [[maybe_unused]] int ignored = ::lchown(root.c_str(), kUnprivilegedUser, kUnprivilegedGroup);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ignored = ::lchown(entry.path().c_str(), kUnprivilegedUser, kUnprivilegedGroup);
  }
}

// Exit code of the child when it cannot give up root's privileges.
inline constexpr int kCannotDropPrivileges = 120;

// The program where the unprivileged user can start it. The build folder
// may lie in a home folder that only its owner may enter (mode 700, as
// root's is), so the program is copied, once per test process, into a
// folder of the temporary directory that everyone may enter.
inline std::string ReachableCopyOf(const std::string& binary) {
  if (::geteuid() != 0) return binary;
  namespace fs = std::filesystem;
  static const ScratchDir folder;
  static std::map<std::string, std::string> copies;
  auto [copy, isNew] =
      copies.try_emplace(binary, (folder.path() / fs::path(binary).filename()).string());
  if (isNew) {
    constexpr fs::perms kEveryoneMayRun = fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec;
    fs::permissions(folder.path(), kEveryoneMayRun);
    fs::copy_file(binary, copy->second, fs::copy_options::overwrite_existing);
    fs::permissions(copy->second, kEveryoneMayRun);
  }
  return copy->second;
}

// RunProgram as a user whom permission bits stop.
inline ProgramRun RunProgramUnprivileged(const std::string& binary,
                                         const std::vector<std::string>& args,
                                         const std::filesystem::path& workingDir) {
  const std::string program = ReachableCopyOf(binary);
  const ChildRun child = RunInChild([&] {
    if (!DropPrivileges()) _exit(kCannotDropPrivileges);
    const ProgramRun run = RunProgram(program, args, workingDir);
    const bool written = ::write(STDOUT_FILENO, run.output.data(), run.output.size()) ==
                         static_cast<ssize_t>(run.output.size());
    _exit(written ? run.exitCode : 121);
  });
  return ProgramRun{child.exitCode, child.output, child.output};
}

}  // namespace pictorix::testing

// A run that could not give up root's privileges proves nothing.
#define SKIP_IF_PRIVILEGES_STAY(run)                                    \
  do {                                                                  \
    if ((run).exitCode == ::pictorix::testing::kCannotDropPrivileges) { \
      GTEST_SKIP() << "cannot drop root privileges";                    \
    }                                                                   \
  } while (false)
