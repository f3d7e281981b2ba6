/*
 * Gives each test a scratch directory on disk, optionally as the working folder, along with
 * whole-file byte access that throws on failure. Each directory lives exactly as long as its
 * object: the constructor creates it and the destructor clears it away. The file methods of a
 * scratch directory go through the two free functions, and the case probe uses a short-lived
 * scratch directory of its own.
 */
#include "support/test_support.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace pictorix::testing {

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  // The process id keeps test programs running side by side apart, the counter keeps objects
  // within one process apart, and the random number guards against leftovers under a reused id.
  path_ = std::filesystem::temp_directory_path() /
          ("pictorix-test-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(counter++) +
           "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory is yielded before the increment opens it, so the rights added here are what let
    // the walk descend into it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScratchWorkingDir::ScratchWorkingDir() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir_.path());
}

ScratchWorkingDir::~ScratchWorkingDir() {
  std::error_code ignored;
  // This runs before dir_ is destroyed, so the folder is no longer the working one when it is
  // removed; Windows refuses to delete a current directory.
  std::filesystem::current_path(previous_, ignored);
}

std::string ScratchWorkingDir::CopyOfSource(const std::string& sourcePath) const {
  const std::filesystem::path source = std::filesystem::path(PICTORIX_SOURCE_DIR) / sourcePath;
  const std::string name = source.filename().string();
  // Only the last path component is kept, so a second source with the same file name replaces the
  // first copy.
  std::filesystem::copy_file(source, dir_ / name,
                             std::filesystem::copy_options::overwrite_existing);
  return name;
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  WriteFileBytes(path_ / name, bytes);
}
std::string ScratchDir::Read(std::string_view name) const { return ReadFileBytes(path_ / name); }
bool ScratchDir::Exists(std::string_view name) const {
  return std::filesystem::exists(path_ / name);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool HostNamesAreCaseSensitive() {
  // Probed once per process, on the file system that holds the temporary directory.
  static const bool sensitive = [] {
    const ScratchDir probe;
    probe.Write("case.probe", "");
    return !probe.Exists("CASE.PROBE");
  }();
  return sensitive;
}

}  // namespace pictorix::testing
