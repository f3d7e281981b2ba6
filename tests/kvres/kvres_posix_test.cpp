// kvres against what only a POSIX system shows here: a kv-res.cfg that is
// a FIFO (Windows keeps its pipes elsewhere), a disk that fills up while a
// picture is written (a file size limit in a child process), folders and
// files it may not write, devices, and signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "kvres/kvres_fixtures.h"
#include "support/child_process.h"
#include "support/posix_child.h"
#include "support/test_support.h"
#include "support/unprivileged_posix.h"

namespace pictorix::kvres {
namespace {

TEST(KvresUnregister, APipeInPlaceOfTheFileIsNotRead) {
  pictorix::testing::ScratchDir dir;
  ASSERT_TRUE(pictorix::testing::MakePipeToOpen(dir, "kv-res.cfg"));
  const testing::KvresRun run = testing::Kvres({"unregister", dir.DosText(), "bmps.res"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "kvres: cannot read `" + dir.DosText() + "kv-res.cfg' -- not changed\n");
}

// The picture being written does not fit: the file the player had under
// that name stays as it was, and nothing is left beside it.
TEST(KvresOutput, ADiskThatFillsUpKeepsTheEarlierFile) {
  pictorix::testing::ScratchDir dir;
  dir.Write("in.res", testing::GoodFile());
  const std::string earlier = "the player's own picture";
  for (const char* command : {"extract", "sheet"}) {
    SCOPED_TRACE(command);
    dir.Write("out.bmp", earlier);
    const std::string in = (dir / "in.res").string();
    const std::string out = (dir / "out.bmp").string();
    const std::vector<std::string> arguments =
        std::string(command) == "extract" ? std::vector<std::string>{"extract", in, "21001", out}
                                          : std::vector<std::string>{"sheet", in, out};
    const pictorix::testing::ChildRun child = pictorix::testing::RunInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);     // a write past the limit fails, as on a full disk
      constexpr rlim_t kRoom = 1000;  // less than any picture's file
      const rlimit limit{kRoom, kRoom};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
      const testing::KvresRun run = testing::Kvres(arguments);
      const bool written = ::write(STDOUT_FILENO, run.output.data(), run.output.size()) ==
                           static_cast<ssize_t>(run.output.size());
      ::_exit(written ? run.exitCode : 121);
    });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.output, "kvres: cannot write `" + out + "'\n");
    EXPECT_TRUE(dir.Read("out.bmp") == earlier) << "the earlier out.bmp is lost";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++files;
    }
    EXPECT_EQ(files, 2u) << "in.res and out.bmp only";
  }
}

namespace fs = std::filesystem;

// The names in the folder, so that a temporary file left beside the
// output shows.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// --- an earlier picture that no new file can take the place of -------------

struct KeptCase {
  const char* name;
  void (*prepare)(const pictorix::testing::ScratchDir& dir);
  bool unprivileged;
  rlim_t fileSizeLimit;  // 0: none
  const char* message;
};
void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KvresSheet : public ::testing::TestWithParam<KeptCase> {};

// The real program, as a player runs it: it must neither cut the earlier
// file short (writing in place) nor die of the size limit's signal.
TEST_P(KvresSheet, KeepsTheEarlierFileWhenNoNewOneCanBeMade) {
  const KeptCase& c = GetParam();
  pictorix::testing::ScratchDir dir;
  dir.Write("in.res", testing::GoodFile());
  const std::string earlier = "the player's own picture";
  dir.Write("out.bmp", earlier);
  pictorix::testing::GiveToUnprivileged(dir.path());
  c.prepare(dir);

  const std::vector<std::string> arguments{"sheet", "in.res", "out.bmp"};
  pictorix::testing::ProgramRun run;
  if (c.unprivileged) {
    run = pictorix::testing::RunProgramUnprivileged(PICTORIX_KVRES_BINARY, arguments, dir.path());
  } else {
    const pictorix::testing::ChildRun child = pictorix::testing::RunInChild([&] {
      ::signal(SIGXFSZ, SIG_DFL);  // what kvres inherits decides nothing
      const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
      if (c.fileSizeLimit != 0 && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
      const pictorix::testing::ProgramRun inner =
          pictorix::testing::RunProgram(PICTORIX_KVRES_BINARY, arguments, dir.path());
      const bool written = ::write(STDOUT_FILENO, inner.output.data(), inner.output.size()) ==
                           static_cast<ssize_t>(inner.output.size());
      ::_exit(written ? inner.exitCode : 121);
    });
    run.exitCode = child.exitCode;
    run.output = child.output;
  }
  SKIP_IF_PRIVILEGES_STAY(run);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, c.message);
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_TRUE(dir.Read("out.bmp") == earlier) << "the earlier out.bmp is lost";
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"in.res", "out.bmp"}));
}

constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    Table, KvresSheet,
    ::testing::Values(KeptCase{"UnderAFileSizeLimit", [](const pictorix::testing::ScratchDir&) {},
                               false, 1000, "kvres: cannot write `out.bmp'\n"},
                      // The earlier file could be written in place, but the folder takes
                      // no file beside it.
                      KeptCase{"InAReadOnlyFolder",
                               [](const pictorix::testing::ScratchDir& dir) {
                                 fs::permissions(dir.path(), kReadOnly);
                               },
                               true, 0, "kvres: cannot create `out.bmp' (permission denied)\n"},
                      KeptCase{"OverAReadOnlyFile",
                               [](const pictorix::testing::ScratchDir& dir) {
                                 fs::permissions(dir / "out.bmp", fs::perms::owner_read);
                               },
                               true, 0, "kvres: cannot create `out.bmp' (permission denied)\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// What takes no file beside it is written in place: a device, here the
// null device under a link.
TEST(KvresOutput, ADeviceIsWrittenInPlace) {
  pictorix::testing::ScratchDir dir;
  dir.Write("in.res", testing::GoodFile());
  fs::create_symlink("/dev/null", dir / "out.bmp");
  const pictorix::testing::ProgramRun run = pictorix::testing::RunProgram(
      PICTORIX_KVRES_BINARY, {"sheet", "in.res", "out.bmp"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "out.bmp: 2 picture ids\n");
  EXPECT_EQ(fs::read_symlink(dir / "out.bmp"), "/dev/null");
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"in.res", "out.bmp"}));
}

// --- interrupts ------------------------------------------------------------------

// A sheet of 400 pairs, some 30 MB: its temporary file lives long enough to
// be seen and interrupted.
std::string LargeFile() {
  std::vector<std::pair<std::uint16_t, std::string>> members;
  const std::string colours16 = testing::Packed16();
  const std::string colours256 = testing::Packed256();
  for (std::uint16_t id = 1001; id <= 1400; ++id) {
    members.emplace_back(id, colours16);
    members.emplace_back(static_cast<std::uint16_t>(id + 20000), colours256);
  }
  return testing::ResourceFileOf(members);
}

bool HoldsTemporaryFile(const fs::path& folder) {
  for (const std::string& name : NamesIn(folder)) {
    if (name.find(".pictorix-") != std::string::npos) return true;
  }
  return false;
}

// Ctrl-C, Ctrl-\ and the system's requests to end, each sent as soon as the
// sheet's temporary file shows: the earlier sheet stays or the new one is
// whole, and no temporary file is left.
TEST(KvresSheet, InterruptedWhileWritingLeavesNoTemporaryFile) {
  pictorix::testing::ScratchDir dir;
  dir.Write("in.res", LargeFile());
  ASSERT_EQ(pictorix::testing::RunProgram(PICTORIX_KVRES_BINARY, {"sheet", "in.res", "new.bmp"},
                                          dir.path())
                .exitCode,
            0);
  const std::string made = dir.Read("new.bmp");
  fs::remove(dir / "new.bmp");
  const std::string earlier = "the player's own picture";
  int caught = 0;
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    dir.Write("out.bmp", earlier);
    pictorix::testing::PosixChild child(PICTORIX_KVRES_BINARY, {"sheet", "in.res", "out.bmp"},
                                        dir.path());
    ASSERT_TRUE(child.started());
    for (int i = 0; i < 2000000 && !HoldsTemporaryFile(dir.path()); ++i) {
    }
    child.Signal(signal);
    child.ReadOutputToEnd();
    const int status = child.Wait();
    const std::string after = dir.Read("out.bmp");
    EXPECT_TRUE(after == earlier || after == made) << "out.bmp of " << after.size() << " bytes";
    if (after == earlier) {
      ++caught;
      const bool interrupt = signal == SIGINT || signal == SIGQUIT;
      EXPECT_EQ(child.KilledBySignal(), !interrupt);
      EXPECT_EQ(status, interrupt ? 255 : 128 + signal);
    }
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"in.res", "out.bmp"}));
  }
  EXPECT_GT(caught, 0) << "no signal came while the sheet was written";
}

}  // namespace
}  // namespace pictorix::kvres
