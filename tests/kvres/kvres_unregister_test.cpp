// kvres unregister: exactly the registration goes, every other byte of
// kv-res.cfg and the resource file itself stay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "console/dialogue.h"
#include "hostcfg/resource_config.h"
#include "kvres/command_support.h"
#include "kvres/kvres_fixtures.h"
#include "platform/replace_lock.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::FakeConsole;
using pictorix::testing::ScratchDir;
using testing::Kvres;
using testing::KvresRun;

// A player's file with every kind of line and line end a hand-edited
// kv-res.cfg has.
const std::string kPlayerConfig =
    "; Korvath Resource Configuration File\r\n"
    "kvmods.res        ; the player's own\n"
    "bmps.resource\r"
    "  BMPS.RES\t; registered again by hand\r\n"
    "; bmps.res was here\r\n"
    "bmps.res        ; Pictures converted with PICTORIX.EXE\r\n"
    "\x1A"
    "bmps.res\r\n";

TEST(KvresUnregister, RemovesEveryRegisteringLineAndKeepsEveryOtherByte) {
  ScratchDir dir;
  dir.Write("kv-res.cfg", kPlayerConfig);
  dir.Write("bmps.res", "RZ");
  const KvresRun run = Kvres({"unregister", dir.DosText(), "bmps.res"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output,
            "Removed bmps.res from kv-res.cfg.\n"
            "Note: line 3 `bmps.resource' begins with bmps.res: a run takes it as registering "
            "bmps.res.\n");
  EXPECT_EQ(dir.Read("kv-res.cfg"),
            "; Korvath Resource Configuration File\r\n"
            "kvmods.res        ; the player's own\n"
            "bmps.resource\r"
            "; bmps.res was here\r\n"
            "\x1A"
            "bmps.res\r\n");
  EXPECT_EQ(dir.Read("bmps.res"), "RZ") << "the resource file is not deleted";
  // The two entries are kv-res.cfg and bmps.res; a lock or temporary file left behind would make a
  // third.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "no file left beside them";
}

TEST(KvresUnregister, TakesBackWhatARunRegistered) {
  ScratchDir dir;
  const std::string before = "; mine\r\nkvmods.res\r\n";
  dir.Write("kv-res.cfg", before);
  FakeConsole console;
  Dialogue dialogue(console, {});
  RegisterResourceFile(dir.DosText(), "pics.res", "Pictures converted with PICTORIX.EXE", dialogue);
  // Without this check the round trip would also pass if registering had written nothing.
  ASSERT_NE(dir.Read("kv-res.cfg"), before);
  // The name is registered as pics.res and removed as PICS.RES. The added line must go together
  // with its line end, or the bytes would differ from before.
  EXPECT_EQ(Kvres({"unregister", dir.DosText(), "PICS.RES"}).exitCode, 0);
  EXPECT_EQ(dir.Read("kv-res.cfg"), before);
}

TEST(KvresUnregister, ANameNotRegisteredLeavesTheFileAlone) {
  ScratchDir dir;
  dir.Write("kv-res.cfg", "; bmps.res\nbmps.resource\n");
  const KvresRun run = Kvres({"unregister", dir.DosText(), "bmps.res"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.at(0), "bmps.res is not registered in kv-res.cfg.");
  EXPECT_EQ(run.lines.at(1).rfind("Note: line 2 `bmps.resource'", 0), 0u) << run.output;
  EXPECT_EQ(dir.Read("kv-res.cfg"), "; bmps.res\nbmps.resource\n");
}

TEST(KvresUnregister, AConfigThatCannotBeUsedIsOneLineAndExitCode1) {
  ScratchDir dir;
  const std::string host = dir.DosText();
  std::filesystem::create_directory(dir / "folder");
  // A folder called kv-res.cfg exists but cannot be read as a file, so it gets another message
  // than a missing one.
  std::filesystem::create_directory(dir / "folder" / "kv-res.cfg");
  // The scratch folder itself has no kv-res.cfg, which is the first case. The next two name a
  // folder without a closing backslash, and the message shows it added. Eighty letters exceed the
  // limit of 79 however short the host path is.
  const std::pair<std::string, std::string> cases[] = {
      {host, "kvres: there is no `" + host + "kv-res.cfg'"},
      {host + "nowhere", "kvres: there is no `" + host + "nowhere\\kv-res.cfg'"},
      {host + "folder", "kvres: cannot read `" + host + "folder\\kv-res.cfg' -- not changed"},
      {host + std::string(80, 'd'), "is longer than 79 characters"},
  };
  for (const auto& [folder, message] : cases) {
    const KvresRun run = Kvres({"unregister", folder, "bmps.res"});
    EXPECT_EQ(run.exitCode, 1) << message;
    // ASSERT rather than EXPECT, because lines[0] below needs a line to be there.
    ASSERT_EQ(run.lines.size(), 1u) << run.output;
    EXPECT_NE(run.lines[0].find(message), std::string::npos) << run.output;
  }
  EXPECT_FALSE(dir.Exists("kv-res.cfg")) << "a missing file is not made";
}

TEST(KvresUnregister, WaitsForARunThatHoldsTheLockAndThenLeavesTheFileAlone) {
  ScratchDir dir;
  dir.Write("kv-res.cfg", "bmps.res\r\n");
  platform::ReplaceLock registration;
  ASSERT_EQ(registration.Acquire(dir.DosText() + "kv-res.cfg", std::chrono::milliseconds(0)),
            platform::LockOutcome::Locked);
  FakeConsole console;
  Context context{console};
  // The test holds the lock itself, so the wait must run out; calling Unregister directly lets it
  // be set to 50 ms.
  EXPECT_EQ(Unregister(context, dir.DosText(), "bmps.res", std::chrono::milliseconds(50)), 1);
  EXPECT_EQ(console.Output(), "kvres: `" + dir.DosText() +
                                  "kv-res.cfg' is being changed by another program -- not "
                                  "changed\n");
  EXPECT_EQ(dir.Read("kv-res.cfg"), "bmps.res\r\n");
  registration.Release();
  // Once the lock is free the same removal succeeds. The only line goes with its CR LF, so no
  // bytes remain.
  EXPECT_EQ(Unregister(context, dir.DosText(), "bmps.res"), 0);
  EXPECT_EQ(dir.Read("kv-res.cfg"), "");
}

// A missing name, an empty one and an extra argument are usage errors alike, while asking for help
// in one of its four spellings ends with kExitDone.
TEST(KvresUnregister, CommandLine) {
  EXPECT_EQ(Kvres({"unregister", "."}).exitCode, kExitUsage);
  EXPECT_EQ(Kvres({"unregister", ".", ""}).exitCode, kExitUsage);
  EXPECT_EQ(Kvres({"unregister", ".", "a", "b"}).exitCode, kExitUsage);
  for (const char* help : {"help", "--help", "-h", "/?"}) {
    const KvresRun run = Kvres({help});
    EXPECT_EQ(run.exitCode, kExitDone) << help;
    EXPECT_EQ(run.output.rfind("Usage: kvres", 0), 0u) << help;
    EXPECT_NE(run.output.find("kvres unregister KVH-DIR NAME"), std::string::npos);
  }
}

}  // namespace
}  // namespace pictorix::kvres
