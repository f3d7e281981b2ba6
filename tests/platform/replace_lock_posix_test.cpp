// The lock of a process that is killed while it holds it. POSIX only: a
// child of the tests on Windows starts afresh in folders of its own, so it
// cannot lock the parent's (the system deletes the lock file of a killed
// process with its handle all the same).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/replace_lock.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix::platform {
namespace {

using namespace std::chrono_literals;

// A run that is killed while it holds the lock neither keeps it nor leaves
// a file behind.
TEST(ReplaceLock, EndsWithTheProcessThatHeldIt) {
  testing::ScratchDir korvath;
  const std::string config = korvath.DosText() + "kv-res.cfg";
  const testing::ChildRun child = testing::RunInChild([&] {
    ReplaceLock held;
    if (held.Acquire(config, 0ms) != LockOutcome::Locked) ExitImmediately(3);
    ExitImmediately(0);  // no destructor runs
  });
  ASSERT_EQ(child.exitCode, 0);
  ReplaceLock lock;
  EXPECT_EQ(lock.Acquire(config, 0ms), LockOutcome::Locked);
  lock.Release();
  EXPECT_TRUE(std::filesystem::is_empty(korvath.path()));
}

}  // namespace
}  // namespace pictorix::platform
