#include "platform/replace_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pictorix::platform {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Contents(const testing::ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Two holders of the lock on one file are two opens, as two processes make
// them: the second waits and gives up while the first holds it.
TEST(ReplaceLock, IsExclusiveUntilReleasedAndLeavesNothingBehind) {
  testing::ScratchDir korvath;
  korvath.Write("kv-res.cfg", "a.res\r\n");
  const std::string config = korvath.DosText() + "kv-res.cfg";
  ReplaceLock first;
  ASSERT_EQ(first.Acquire(config, 0ms), LockOutcome::Locked);
  EXPECT_TRUE(first.Held());

  ReplaceLock second;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Acquire(config, 100ms), LockOutcome::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms) << "it waited before giving up";
  EXPECT_FALSE(second.Held());

  first.Release();
  EXPECT_EQ(second.Acquire(config, 0ms), LockOutcome::Locked);
  second.Release();
  EXPECT_EQ(Contents(korvath), std::vector<std::string>{"kv-res.cfg"});
  EXPECT_EQ(korvath.Read("kv-res.cfg"), "a.res\r\n");
}

// The lock does not need the file to exist: the first registration makes it.
TEST(ReplaceLock, LocksAFileThatDoesNotExistYet) {
  testing::ScratchDir korvath;
  ReplaceLock lock;
  EXPECT_EQ(lock.Acquire(korvath.DosText() + "kv-res.cfg", 0ms), LockOutcome::Locked);
  lock.Release();
  EXPECT_TRUE(Contents(korvath).empty());
}

TEST(ReplaceLock, FolderThatDoesNotExistHoldsNoLock) {
  testing::ScratchDir korvath;
  ReplaceLock lock;
  EXPECT_EQ(lock.Acquire(korvath.DosText() + "missing/kv-res.cfg", 1000ms),
            LockOutcome::Unavailable);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
}  // namespace pictorix::platform
