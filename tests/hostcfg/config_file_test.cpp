/*
 * Checks how EditResourceConfig changes kv-res.cfg in a Korvath folder. It takes a lock, reads the
 * file, hands the text to a callback and writes the result back if the callback asks for Rewrite.
 * The tests follow one edit that succeeds and several that must stop before the callback; those
 * must return Failed, print one warning and leave the folder alone. The flag called records
 * whether the callback was reached.
 */
#include "hostcfg/config_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "hostcfg/registration_texts.h"
#include "platform/replace_lock.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using namespace std::chrono_literals;
using testing::kCantLock;
using testing::kCantRead;

// An edit that would change the file if it were ever given it.
ConfigChange AddLine(ConfigText& config, bool& called) {
  // Set before anything else, so a test can tell "never called" from "called, but the write
  // failed".
  called = true;
  config.lines.emplace_back("new.res");
  return ConfigChange::Rewrite;
}

TEST(EditResourceConfig, GivesTheTextWholeAndWritesItBackAsItWas) {
  testing::ScratchDir korvath;
  const std::string longLine(400, 'L');
  // Three kinds of line end in one file, and a line of 400 characters that a fixed buffer might
  // cut. The byte 0x1A ends the text; what follows it is no line but must survive.
  korvath.Write("kv-res.cfg", "a.res\n" + longLine + "\rb\x1A tail\r\n");
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  const ConfigEditOutcome outcome =
      EditResourceConfig(korvath.DosText(), dialogue, [&](ConfigText& config) {
        EXPECT_EQ(config.lines, (std::vector<std::string>{"a.res", longLine, "b"}));
        EXPECT_EQ(config.afterEndOfText, "\x1A tail\r\n");
        return ConfigChange::Rewrite;
      });
  EXPECT_EQ(outcome, ConfigEditOutcome::Rewritten);
  // The lines come back with CR LF, including b, which had no line end of its own. The tail from
  // 0x1A on is unchanged.
  EXPECT_EQ(korvath.Read("kv-res.cfg"), "a.res\r\n" + longLine + "\r\nb\r\n\x1A tail\r\n");
  EXPECT_EQ(console.Output(), "");
}

TEST(EditResourceConfig, FileThatAnotherRunHoldsIsNotChanged) {
  testing::ScratchDir korvath;
  korvath.Write("kv-res.cfg", "a.res\r\n");
  platform::ReplaceLock otherRun;
  // The lock is taken on the same path the edit will use and is held by otherRun until the test
  // ends.
  ASSERT_EQ(otherRun.Acquire(korvath.DosText() + "kv-res.cfg", 0ms), platform::LockOutcome::Locked);
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  bool called = false;
  // The limit of 50 ms keeps the test short, as the lock is not released while the edit waits.
  EXPECT_EQ(EditResourceConfig(
                korvath.DosText(), dialogue,
                [&](ConfigText& config) { return AddLine(config, called); }, 50ms),
            ConfigEditOutcome::Failed);
  EXPECT_FALSE(called) << "the file is not even read without the lock";
  EXPECT_EQ(console.Output(), kCantLock);
  EXPECT_EQ(korvath.Read("kv-res.cfg"), "a.res\r\n");
}

// Whatever cannot be read whole is left as it was, with a warning, and
// never handed to the edit as if it were empty.
struct UnreadCase {
  // Also the last part of the generated test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  void (*prepare)(const testing::ScratchDir& korvath);
  std::string warning;
};
void PrintTo(const UnreadCase& c, std::ostream* out) { *out << c.name; }

class ConfigNotReadWhole : public ::testing::TestWithParam<UnreadCase> {};

// Compares names and sizes instead of contents, so the very large file need not be read. Folders
// count as 0. A temporary file left behind would show as an extra name. The key is the bare file
// name, so equal names in different folders would share one entry.
std::map<std::string, std::uintmax_t> Sizes(const testing::ScratchDir& dir) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    sizes[entry.path().filename().string()] = entry.is_regular_file() ? entry.file_size() : 0;
  }
  return sizes;
}

TEST_P(ConfigNotReadWhole, IsLeftAsItWas) {
  testing::ScratchDir korvath;
  GetParam().prepare(korvath);
  // Taken after prepare, so the damaged state itself is what must be preserved.
  const auto before = Sizes(korvath);
  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  bool called = false;
  EXPECT_EQ(EditResourceConfig(korvath.DosText(), dialogue,
                               [&](ConfigText& config) { return AddLine(config, called); }),
            ConfigEditOutcome::Failed);
  EXPECT_FALSE(called);
  EXPECT_EQ(console.Output(), GetParam().warning);
  EXPECT_EQ(Sizes(korvath), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigNotReadWhole,
    ::testing::Values(UnreadCase{"FolderInItsPlace",
                                 [](const testing::ScratchDir& korvath) {
                                   // Writing a file below kv-res.cfg makes that name a folder, and
                                   // one that is not empty.
                                   korvath.Write("kv-res.cfg/keep.txt", "the player's");
                                 },
                                 kCantRead},
                      // Sparse, so it costs the disk nothing.
                      UnreadCase{"FarTooLarge",
                                 [](const testing::ScratchDir& korvath) {
                                   korvath.Write("kv-res.cfg", "a.res\r\n");
                                   // 16 x 1048576 + 1 = 16777217 bytes, one more than 16 MiB. The
                                   // file starts with a valid line, so only its size can be the
                                   // reason for the refusal.
                                   std::filesystem::resize_file(korvath / "kv-res.cfg",
                                                                (std::uintmax_t{16} << 20) + 1);
                                 },
                                 "PICTORIX: warning: `kv-res.cfg' too large to rewrite -- not "
                                 "changed.\n"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
