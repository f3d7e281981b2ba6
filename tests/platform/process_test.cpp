#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

TEST(OutOfMemoryHandler, EndsTheRunWithItsMessageAndExitCode1) {
#ifdef PICTORIX_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer's allocator reports huge requests itself";
#else
  const testing::ChildRun run = testing::RunInChild([] {
    InstallOutOfMemoryHandler();
    // More than any address space holds: the heap cannot satisfy it.
    volatile std::size_t huge = std::size_t{1} << 60;
    // Kept in a volatile place, so the compiler cannot drop the allocation.
    static char* volatile block = nullptr;
    block = new char[huge];
    delete[] block;  // not reached
  });
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "PICTORIX: Out of memory." + std::string(testing::kConsoleLineEnd));
#endif
}

// A folder that the child sees as the test made it. On Windows the child
// is a new run of this test, which would make a scratch folder of its own,
// so the folder's name goes down to it in the environment. Named after the
// test program's process, so that suites run side by side on one machine
// never share it.
std::filesystem::path FolderSharedWithChild() {
  constexpr char kVariable[] = "PICTORIX_TEST_REMOVED_ON_INTERRUPT_DIR";
  if (const char* inherited = std::getenv(kVariable)) return inherited;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("pictorix-removed-on-interrupt-" + std::to_string(testing::CurrentProcessId()));
#ifdef _WIN32
  ::_putenv_s(kVariable, dir.string().c_str());
#else
  ::setenv(kVariable, dir.c_str(), 1);
#endif
  return dir;
}

TEST(RemovedOnInterrupt, AnEarlyEndOfTheProgramRemovesTheWatchedFileOnly) {
  const std::filesystem::path dir = FolderSharedWithChild();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  testing::WriteFileBytes(dir / "making.tmp", "half a file");
  testing::WriteFileBytes(dir / "released.tmp", "finished");
  const testing::ChildRun run = testing::RunInChild([&] {
    RemovedOnInterrupt watch((dir / "making.tmp").native());
    RemovedOnInterrupt done((dir / "released.tmp").native());
    done.Release();
    ExitImmediately(kExitCancelled);
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_FALSE(std::filesystem::exists(dir / "making.tmp"));
  EXPECT_TRUE(std::filesystem::exists(dir / "released.tmp"));
  std::filesystem::remove_all(dir);
}

TEST(CommandLineParameters, DropsEmptyArgumentsAndTheProgramName) {
  char program[] = "pictorix";
  char empty[] = "";
  char first[] = "c:\\kv";
  char second[] = "S";
  char* argv[] = {program, empty, first, empty, second, nullptr};
  EXPECT_EQ(CommandLineParameters(5, argv), (std::vector<std::string>{"c:\\kv", "S"}));
}

}  // namespace
}  // namespace pictorix
