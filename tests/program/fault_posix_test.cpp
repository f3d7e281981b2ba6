// The real program against a failing or hostile system: a full device, a
// folder or a kv-res.cfg it may not write, a BMP it may not read, paths
// beyond what a DOS name holds, very large input files, a kv.res that lies
// about its size and names with bytes above 127. Each case checks the exit
// code, the message and everything on disk afterwards: nothing of the
// player's may be lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "hostcfg/config_file.h"
#include "program/korvath_folder.h"
#include "support/child_process.h"
#include "support/unprivileged_posix.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::AddEarlierOutput;
using testing::EndsWith;
using testing::Entries;
using testing::FillWithThreeShips;
using testing::FlatBmp24;
using testing::kNotRegistered;
using testing::kPlayerConfig;
using testing::kRegisteredLine;
using testing::kShipRun;
using testing::KvResWithShips;
using testing::Occurrences;
using testing::ProgramRun;
using testing::RegisteredLine;
using testing::RunProgram;
using testing::ScratchDir;
using testing::Snapshot;

// The entries without the output file, and the output file's signature.
Entries Without(Entries entries, const std::string& name) {
  entries.erase(name);
  return entries;
}
std::string SignatureOf(const Entries& entries, const std::string& name) {
  const auto file = entries.find(name);
  return file == entries.end() ? "(no file)" : file->second.substr(0, 2);
}

// --- output files that cannot be made ---------------------------------------------

struct RefusedOutputCase {
  const char* name;
  bool unprivileged;
  void (*prepare)(const ScratchDir& korvath);
  // DOS's word for a folder or device in the way too.
  const char* reason = "permission denied";
};
void PrintTo(const RefusedOutputCase& c, std::ostream* out) { *out << c.name; }

class RefusedOutput : public ::testing::TestWithParam<RefusedOutputCase> {};

TEST_P(RefusedOutput, EndsTheRunBeforeAnythingChanges) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  testing::GiveToUnprivileged(korvath.path());
  GetParam().prepare(korvath);
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run =
      GetParam().unprivileged
          ? testing::RunProgramUnprivileged(PICTORIX_BINARY, kShipRun, korvath.path())
          : RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  SKIP_IF_PRIVILEGES_STAY(run);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(EndsWith(run.output,
                       "- Converting Images...\n"
                       "PICTORIX: Unable to create output file `.\\bmps.res' (" +
                           std::string(GetParam().reason) + ")\n"))
      << run.output;
  EXPECT_EQ(Snapshot(korvath.path()), before);
}

constexpr auto kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOutput,
    ::testing::Values(RefusedOutputCase{"ReadOnlyFolder", true,
                                        [](const ScratchDir& korvath) {
                                          fs::permissions(korvath.path(), kReadOnlyFolder);
                                        }},
                      // The earlier output file could be rewritten in place, but no new
                      // file can be made beside it to replace it with.
                      RefusedOutputCase{"ReadOnlyFolderWithAWritableEarlierOutput", true,
                                        [](const ScratchDir& korvath) {
                                          AddEarlierOutput(korvath);
                                          testing::GiveToUnprivileged(korvath.path());
                                          fs::permissions(korvath.path(), kReadOnlyFolder);
                                        }},
                      RefusedOutputCase{"ReadOnlyEarlierOutput", true,
                                        [](const ScratchDir& korvath) {
                                          AddEarlierOutput(korvath);
                                          testing::GiveToUnprivileged(korvath.path());
                                          fs::permissions(korvath / "bmps.res",
                                                          fs::perms::owner_read);
                                        }},
                      // A full disk that would take the whole run and keep nothing.
                      RefusedOutputCase{"LinkToADevice", false,
                                        [](const ScratchDir& korvath) {
                                          fs::create_symlink("/dev/full", korvath / "bmps.res");
                                        }},
                      // A device that would swallow the run without a word.
                      RefusedOutputCase{"LinkToTheNullDevice", false,
                                        [](const ScratchDir& korvath) {
                                          fs::create_symlink("/dev/null", korvath / "bmps.res");
                                        }},
                      RefusedOutputCase{"FolderInItsPlace", false,
                                        [](const ScratchDir& korvath) {
                                          korvath.Write("bmps.res/keep.txt", "the player's");
                                        }}),
    [](const auto& output) { return std::string(output.param.name); });

// A file that cannot be read cannot be told to be one of this program's:
// it is kept as any other file of the player's is.
TEST(Faults, UnreadableFileUnderTheOutputNameIsKept) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  AddEarlierOutput(korvath);
  testing::GiveToUnprivileged(korvath.path());
  const Entries before = Snapshot(korvath.path());
  fs::permissions(korvath / "bmps.res", fs::perms::owner_write);

  const ProgramRun run = testing::RunProgramUnprivileged(PICTORIX_BINARY, kShipRun, korvath.path());
  SKIP_IF_PRIVILEGES_STAY(run);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(EndsWith(run.output,
                       "- Converting Images...\nPICTORIX: `.\\bmps.res' is not a picture file "
                       "made by this program -- not replaced.\n"))
      << run.output;
  EXPECT_EQ(fs::status(korvath / "bmps.res").permissions(), fs::perms::owner_write);
  fs::permissions(korvath / "bmps.res", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Snapshot(korvath.path()), before);
}

// An output name that is a link: the file it names gets the new content,
// and the link stays as it was.
TEST(Faults, OutputNameThatIsALinkReplacesTheFileItNames) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  korvath.Write("saved/pictures.res", testing::EarlierRunOutput());
  fs::create_symlink("saved/pictures.res", korvath / "bmps.res");
  Entries expected = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(EndsWith(run.output, "All done.\n")) << run.output;
  EXPECT_EQ(fs::read_symlink(korvath / "bmps.res"), "saved/pictures.res");
  const Entries after = Snapshot(korvath.path());
  EXPECT_EQ(testing::MemberIds(after.at("saved/pictures.res")),
            (std::vector<int>{21001, 1001, 21002, 1002, 21003, 1003}));
  expected["saved/pictures.res"] = after.at("saved/pictures.res");
  expected["kv-res.cfg"] = kPlayerConfig + kRegisteredLine;
  EXPECT_EQ(after, expected) << "the link kept, no temporary file left";
}

// --- a file that cannot be written to its end ---------------------------------------

struct FullDiskCase {
  const char* name;
  bool earlierOutput;
};
void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class DiskFillsUp : public ::testing::TestWithParam<FullDiskCase> {};

// The disk fills up in the middle of the output file: the writes beyond
// the process's file size limit fail, as on a full disk. The program
// itself must not die of the limit's signal.
TEST_P(DiskFillsUp, InTheMiddleOfTheOutputFileKeepsTheEarlierOne) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  if (GetParam().earlierOutput) AddEarlierOutput(korvath);
  // Pictures of many colours, whose members are some kilobytes each.
  korvath.Write("bmp/vpl1.bmp", testing::GradientBmp24(105, 93));
  const Entries before = Snapshot(korvath.path());

  constexpr rlim_t kRoom = 6000;  // the first picture's members do not fit
  const testing::ChildRun child = testing::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_DFL);  // what the program inherits decides nothing
    const rlimit limit{kRoom, kRoom};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
    const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
    const bool written = ::write(STDOUT_FILENO, run.output.data(), run.output.size()) ==
                         static_cast<ssize_t>(run.output.size());
    _exit(written ? run.exitCode : 121);
  });
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_TRUE(EndsWith(child.output,
                       "- Registering file with KVH...\n"
                       "PICTORIX: Error writing output file `.\\bmps.res' (no space left on "
                       "device)\n"))
      << child.output;
  EXPECT_EQ(Snapshot(korvath.path()), before) << "no file added, none changed";
}

INSTANTIATE_TEST_SUITE_P(Table, DiskFillsUp,
                         ::testing::Values(FullDiskCase{"NoEarlierOutput", false},
                                           FullDiskCase{"EarlierOutput", true}),
                         [](const auto& disk) { return std::string(disk.param.name); });

// Memory runs out while the registration is made ready, once the output
// is written but before it takes the earlier one's place: a kv-res.cfg of
// the largest size a run rewrites, in lines of one letter, under a limit
// on the run's address space that the conversion itself stays far below
// (it needs some 20 MB on one thread, the list some 500 MB). The
// sanitizers' runtime reserves far more than any such limit at its start.
TEST(Faults, OutOfMemoryWhileTheRegistrationIsPreparedChangesNothing) {
#ifdef PICTORIX_UNDER_ASAN
  GTEST_SKIP() << "the sanitizers' runtime starts under no limit on the address space";
#endif
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  korvath.Write("bmps.res", testing::EarlierRunOutput());
  std::string config = kPlayerConfig;
  const std::string line = "a\r\n";
  config.reserve(static_cast<std::size_t>(kMaxResourceConfigSize));
  while (config.size() + line.size() <= static_cast<std::size_t>(kMaxResourceConfigSize)) {
    config += line;
  }
  korvath.Write("kv-res.cfg", config);
  const Entries before = Snapshot(korvath.path());

  const std::string program = PICTORIX_BINARY;
  const testing::ChildRun child = testing::RunInChild([&] {
    if (::chdir(korvath.path().c_str()) != 0) _exit(122);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) _exit(122);
    // One worker: the memory of a run does not grow with the machine's cores.
    if (::setenv("PICTORIX_THREADS", "1", 1) != 0) _exit(122);
    constexpr rlim_t kAddressSpace = rlim_t{128} << 20;
    const rlimit limit{kAddressSpace, kAddressSpace};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(122);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : kShipRun) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    _exit(123);
  });
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_TRUE(EndsWith(child.output, "- Registering file with KVH...\nPICTORIX: Out of memory.\n"))
      << child.output.substr(0, 2000);
  EXPECT_EQ(Snapshot(korvath.path()), before) << "both files as they were, no temporary file";
}

// --- mistakes in the folders -----------------------------------------------------------

struct FolderMistakeCase {
  const char* name;
  std::vector<std::string> args;
  std::string lastLines;
};
void PrintTo(const FolderMistakeCase& c, std::ostream* out) { *out << c.name; }

class FolderMistake : public ::testing::TestWithParam<FolderMistakeCase> {};

TEST_P(FolderMistake, ChangesNothing) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  AddEarlierOutput(korvath);
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run = RunProgram(PICTORIX_BINARY, GetParam().args, korvath.path());
  EXPECT_TRUE(EndsWith(run.output, GetParam().lastLines)) << run.output;
  EXPECT_EQ(run.exitCode, EndsWith(GetParam().lastLines, "Nothing to do!\n") ? 0 : 1);
  EXPECT_EQ(Snapshot(korvath.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderMistake,
    ::testing::Values(
        // A typo in the picture folder: named as the player gave it.
        FolderMistakeCase{"MissingSourceFolder",
                          {".", "bpm", "S", "bmps.res"},
                          "- Converting Images...\n"
                          "PICTORIX: Source directory `bpm' does not exist\n"},
        FolderMistakeCase{"SourceFolderThatIsAFile",
                          {".", "kv-res.cfg", "S", "bmps.res"},
                          "- Converting Images...\n"
                          "PICTORIX: Source directory `kv-res.cfg' does not exist\n"},
        // Nothing to convert: the folder is never needed.
        FolderMistakeCase{"MissingSourceFolderAndNothingToDo",
                          {".", "bpm", "F", "bmps.res"},
                          "- Scanning KV.RES...\nNothing to do!\n"},
        // The game's own files, under other names than their own.
        FolderMistakeCase{"OutputNamedDotKvRes",
                          {".", "bmp", "S", ".\\kv.res"},
                          "PICTORIX: Output file `.\\.\\kv.res' would replace a file of Korvath\n"},
        FolderMistakeCase{"OutputNamedKvResInCapitals",
                          {".", "bmp", "S", "./KV.RES"},
                          "PICTORIX: Output file `.\\./KV.RES' would replace a file of Korvath\n"},
        FolderMistakeCase{"OutputNamedDotKvResCfg",
                          {".", "bmp", "S", "./kv-res.cfg"},
                          "PICTORIX: Output file `.\\./kv-res.cfg' would replace a file of "
                          "Korvath\n"}),
    [](const auto& mistake) { return std::string(mistake.param.name); });

// A link in the Korvath folder that names the game's resource file.
TEST(Faults, OutputNameLinkedToKvResIsRefused) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  fs::create_symlink("kv.res", korvath / "bmps.res");
  const Entries before = Snapshot(korvath.path());
  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(
      EndsWith(run.output, "PICTORIX: Output file `.\\bmps.res' would replace a file of Korvath\n"))
      << run.output;
  EXPECT_EQ(Snapshot(korvath.path()), before);
}

// --- a kv-res.cfg that cannot be replaced -------------------------------------

struct ConfigCase {
  const char* name;
  bool unprivileged;
  // Makes the folder's kv-res.cfg irreplaceable.
  void (*prepare)(const ScratchDir& korvath);
  const char* warning = "Can't create file `kv-res.cfg' (permission denied).";
};
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class IrreplaceableConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(IrreplaceableConfig, IsWarnedAboutAndLeftAsItWasAndTheRunFails) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  testing::GiveToUnprivileged(korvath.path());
  GetParam().prepare(korvath);
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run =
      GetParam().unprivileged
          ? testing::RunProgramUnprivileged(PICTORIX_BINARY, kShipRun, korvath.path())
          : RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  SKIP_IF_PRIVILEGES_STAY(run);
  // The client will not load the pictures: no "All done.", exit 1.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(EndsWith(run.output, std::string("- Registering file with KVH...\n"
                                               "PICTORIX: warning: ") +
                                       GetParam().warning + "\n" + kNotRegistered))
      << run.output;
  Entries after = Snapshot(korvath.path());
  // The output file is complete; everything else, kv-res.cfg included, is
  // as it was, and no temporary file is left.
  EXPECT_EQ(SignatureOf(after, "bmps.res"), "RZ");
  EXPECT_EQ(testing::MemberIds(after["bmps.res"]),
            (std::vector<int>{21001, 1001, 21002, 1002, 21003, 1003}));
  EXPECT_EQ(Without(after, "bmps.res"), Without(before, "bmps.res"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, IrreplaceableConfig,
    ::testing::Values(ConfigCase{"ReadOnlyFile", true,
                                 [](const ScratchDir& korvath) {
                                   fs::permissions(korvath / "kv-res.cfg",
                                                   fs::perms::owner_read | fs::perms::group_read |
                                                       fs::perms::others_read);
                                 }},
                      ConfigCase{"UnreadableFile", true,
                                 [](const ScratchDir& korvath) {
                                   fs::permissions(korvath / "kv-res.cfg", fs::perms::owner_write);
                                 },
                                 "Can't read file `kv-res.cfg' -- not changed."},
                      // Far beyond any list of resource files; sparse, so it costs no disk.
                      ConfigCase{"TooLargeFile", false,
                                 [](const ScratchDir& korvath) {
                                   fs::resize_file(korvath / "kv-res.cfg",
                                                   std::uintmax_t{17} << 20);
                                 },
                                 "`kv-res.cfg' too large to rewrite -- not changed."},
                      // A folder is no text that could be read, let alone rewritten.
                      ConfigCase{"FolderInItsPlace", false,
                                 [](const ScratchDir& korvath) {
                                   fs::remove(korvath / "kv-res.cfg");
                                   korvath.Write("kv-res.cfg/keep.txt", "the player's");
                                 },
                                 "Can't read file `kv-res.cfg' -- not changed."}),
    [](const auto& config) { return std::string(config.param.name); });

// Another program holds the lock on kv-res.cfg for longer than a run waits.
TEST(Faults, ConfigLockedByAnotherProgramFailsTheRegistration) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  const Entries before = Snapshot(korvath.path());
  const int folder = ::open(korvath.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  ::close(folder);

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(EndsWith(run.output,
                       "- Registering file with KVH...\n"
                       "PICTORIX: warning: Can't lock file `kv-res.cfg' -- not changed.\n" +
                           kNotRegistered))
      << run.output;
  const Entries after = Snapshot(korvath.path());
  EXPECT_EQ(testing::MemberIds(after.at("bmps.res")),
            (std::vector<int>{21001, 1001, 21002, 1002, 21003, 1003}));
  EXPECT_EQ(Without(after, "bmps.res"), before);
}

// A name that kv-res.cfg lists already needs no registration: a success.
TEST(Faults, ConfigThatListsTheNameAlreadyIsNoFailureEvenWhenReadOnly) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  korvath.Write("kv-res.cfg", kPlayerConfig + kRegisteredLine);
  fs::permissions(korvath / "kv-res.cfg", fs::perms::owner_read);
  const ProgramRun run = RunProgram(PICTORIX_BINARY, kShipRun, korvath.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(EndsWith(run.output, "- Registering file with KVH...\nAll done.\n")) << run.output;
  EXPECT_EQ(testing::ReadFileBytes(korvath / "kv-res.cfg"), kPlayerConfig + kRegisteredLine);
}

TEST(Faults, BmpWithoutReadPermissionIsSkippedAndTheOthersConverted) {
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  testing::GiveToUnprivileged(korvath.path());
  fs::permissions(korvath / "bmp/vpl2.bmp", fs::perms::none);
  const Entries before = Snapshot(korvath.path());

  const ProgramRun run = testing::RunProgramUnprivileged(PICTORIX_BINARY, kShipRun, korvath.path());
  SKIP_IF_PRIVILEGES_STAY(run);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Occurrences(run.output, "can't open"), 1u) << run.output;
  EXPECT_NE(
      run.output.find("\r  . can't open file `vpl2.bmp' for entry 1002 -- skipped this entry"),
      std::string::npos)
      << run.output;
  EXPECT_TRUE(EndsWith(run.output, "All done.\n"));
  Entries after = Snapshot(korvath.path());
  EXPECT_EQ(SignatureOf(after, "bmps.res"), "RZ");
  EXPECT_EQ(testing::MemberIds(after["bmps.res"]), (std::vector<int>{21001, 1001, 21003, 1003}));
  EXPECT_EQ(after["kv-res.cfg"], kPlayerConfig + kRegisteredLine);
  after.erase("kv-res.cfg");
  Entries unchanged = before;
  unchanged.erase("kv-res.cfg");
  EXPECT_EQ(Without(after, "bmps.res"), unchanged);
}

// --- a system that runs short while the pictures are read ---------------------------

struct SystemShortCase {
  const char* name;
  const char* options;
  const char* controlFile;  // for option C: the pictures' names as it lists them
};
void PrintTo(const SystemShortCase& c, std::ostream* out) { *out << c.name; }

class SystemRunsShort : public ::testing::TestWithParam<SystemShortCase> {};

// With room for only the output's own open files (its folder, its
// temporary file and the stream that writes it), no picture can be
// opened. That is the system's fault, not the pictures': an output without
// them must not replace the earlier one.
TEST_P(SystemRunsShort, WhileOpeningPicturesKeepsTheEarlierOutput) {
#ifdef PICTORIX_UNDER_ASAN
  GTEST_SKIP() << "the sanitizers' checks in the program need file handles of their own";
#endif
  ScratchDir korvath;
  FillWithThreeShips(korvath);
  AddEarlierOutput(korvath);
  korvath.Write("pictures.ctl", GetParam().controlFile);
  const Entries before = Snapshot(korvath.path());

  const std::vector<std::string> args =
      *GetParam().options == 'C'
          ? std::vector<std::string>{".", "bmp", "C", "pictures.ctl", "bmps.res"}
          : kShipRun;
  const std::string program = PICTORIX_BINARY;
  const testing::ChildRun child = testing::RunInChild([&] {
    if (::chdir(korvath.path().c_str()) != 0) _exit(122);
    // Standard input from nowhere, and nothing open beyond the standard
    // handles, so that descriptors 3 to 5 are the only ones left.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) _exit(122);
    ::close_range(3, ~0U, 0);
    const rlimit limit{6, 6};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(122);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    _exit(123);
  });
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_TRUE(EndsWith(child.output, std::string("\r") + std::string(71, ' ') +
                                         "\rPICTORIX: Can't open file `bmp\\" +
                                         (*GetParam().options == 'C' ? "VPL1.BMP" : "vpl1.bmp") +
                                         "' for entry 1001 (too many open files)\n"))
      << child.output;
  EXPECT_EQ(child.output.find("can't open"), std::string::npos) << "no picture taken for missing";
  EXPECT_EQ(Snapshot(korvath.path()), before) << "no file added, none changed";
}

INSTANTIATE_TEST_SUITE_P(Table, SystemRunsShort,
                         ::testing::Values(SystemShortCase{"NamesAsOnDisk", "S", ""},
                                           // Names in capitals are looked up in the folder, which
                                           // cannot be listed either: still not a missing file.
                                           SystemShortCase{"NamesInOtherCase", "C",
                                                           "1001=VPL1.BMP\r\n1002=VPL2.BMP\r\n"}),
                         [](const auto& c) { return std::string(c.param.name); });

// Names are bytes: those above 127 (Latin-1 or UTF-8) pass through paths,
// messages and kv-res.cfg unchanged, and only a to z match without regard
// to case.
TEST(Faults, NamesWithBytesAbove127) {
  ScratchDir run;
  const std::string korvath = "k\xF6rvath";
  testing::WriteFileBytes(run / korvath / "kv.res", testing::ResourceFileWith({}));
  testing::WriteFileBytes(run / korvath / "kv-res.cfg", kPlayerConfig);
  for (const char* name : {"sch\xE4"
                           "ffer.bmp",
                           "\xC3\xA9toile.bmp", "\xE4rger.bmp"}) {
    testing::WriteFileBytes(run / korvath / "bilder" / name, FlatBmp24(8, 8, 0, 0, 200));
  }
  testing::WriteFileBytes(run / korvath / "liste\xE9.ctl",
                          "1001=sch\xE4"
                          "ffer.bmp\r\n1002=\xC3\xA9toile.bmp\r\n"
                          "1003=\xC4RGER.BMP\r\n1004=SCH\xE4"
                          "FFER.BMP\r\n");
  const Entries before = Snapshot(run.path());

  const ProgramRun result =
      RunProgram(PICTORIX_BINARY,
                 {korvath, korvath + "\\bilder", "C", korvath + "\\liste\xE9.ctl", "bild\xFC.res"},
                 run.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(Occurrences(result.output, "can't open"), 1u) << result.output;
  EXPECT_NE(result.output.find("  . can't open file `\xC4RGER.BMP' for entry 1003 -- skipped this "
                               "entry"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(EndsWith(result.output, "All done.\n"));
  Entries after = Snapshot(run.path());
  const std::string output = korvath + "/bild\xFC.res";
  EXPECT_EQ(SignatureOf(after, output), "RZ");
  EXPECT_EQ(testing::MemberIds(after[output]),
            (std::vector<int>{21001, 1001, 21002, 1002, 21004, 1004}));
  const std::string config = korvath + "/kv-res.cfg";
  EXPECT_EQ(after[config], kPlayerConfig + RegisteredLine("bild\xFC.res"));
  Entries expected = before;
  expected[config] = after[config];
  EXPECT_EQ(Without(after, output), expected);
}

// --- paths beyond what a DOS name holds ------------------------------------------

// A path text of `length` characters below the working folder, made of
// components of at most 99 characters.
std::string LongRelativePath(std::size_t length, char letter) {
  std::string path;
  while (path.size() < length) {
    if (!path.empty()) path += '/';
    path += std::string(std::min<std::size_t>(99, length - path.size()), letter);
  }
  return path.substr(0, length);
}

struct LongPathCase {
  const char* name;
  std::string korvath;  // the Korvath folder parameter, relative to the run's folder
  std::string source;
  std::string output;
  int exitCode;
  std::string message;  // a line the output holds; "" for none
  std::string lastLines;
  bool made;  // the output file made and registered (with nothing to convert)
};
void PrintTo(const LongPathCase& c, std::ostream* out) { *out << c.name; }

class LongPaths : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongPaths, AreUsedWholeOrRefused) {
  const LongPathCase& c = GetParam();
  ScratchDir run;
  // The Korvath folder (and the source folder in it) exist under their
  // full names; a path cut to 79 characters would name another file.
  const fs::path korvath = run / c.korvath;
  testing::WriteFileBytes(korvath / "kv.res", KvResWithShips(1));
  testing::WriteFileBytes(korvath / "kv-res.cfg", kPlayerConfig);
  testing::WriteFileBytes(run / c.source / "vpl1.bmp", FlatBmp24(4, 4, 10, 20, 30));
  const Entries before = Snapshot(run.path());

  const ProgramRun result =
      RunProgram(PICTORIX_BINARY, {c.korvath, c.source, "S", c.output}, run.path());
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  EXPECT_TRUE(EndsWith(result.output, c.lastLines)) << result.output;
  Entries after = Snapshot(run.path());
  Entries expected = before;
  if (c.made) {
    const std::string made = (fs::path(c.korvath) / c.output).lexically_normal().string();
    EXPECT_EQ(SignatureOf(after, made), "RZ");
    EXPECT_EQ(testing::MemberIds(after[made]), std::vector<int>{});
    after.erase(made);
    const std::string config = (fs::path(c.korvath) / "kv-res.cfg").lexically_normal().string();
    expected[config] = kPlayerConfig + RegisteredLine(c.output);
  }
  EXPECT_EQ(after, expected);
}

// Of components of 99 characters: the texts of 100 and 300 end in "/".
const std::string k100 = LongRelativePath(100, 'k');
const std::string k300 = LongRelativePath(300, 'k');
const std::string s100 = LongRelativePath(100, 's');
const std::string s72 = LongRelativePath(72, 's');
const std::string k69 = LongRelativePath(69, 'k');
const std::string k70 = LongRelativePath(70, 'k');
const std::string k72 = LongRelativePath(72, 'k');
const std::string k78 = LongRelativePath(78, 'k');

std::string TooLong(const std::string& path) {
  return "PICTORIX: Path `" + path +
         "' is longer than 79 characters -- run in that folder and give \".\" "
         "instead\n";
}
const std::string kConverting = "- Converting Images...\n";

INSTANTIATE_TEST_SUITE_P(
    Table, LongPaths,
    ::testing::Values(
        // kv.res at the scan.
        LongPathCase{"KorvathFolderOf100", k100, "bmp", "bmps.res", 1, "",
                     "- Scanning KV.RES...\n" + TooLong(k100 + "kv.res"), false},
        // A parameter is first cut to 255 characters.
        LongPathCase{"KorvathFolderOf300", k300, "bmp", "bmps.res", 1, "",
                     "- Scanning KV.RES...\n" + TooLong(k300.substr(0, 255) + "\\kv.res"), false},
        LongPathCase{"KorvathFolderOf78", k78, "bmp", "bmps.res", 1, "",
                     "- Scanning KV.RES...\n" + TooLong(k78 + "\\kv.res"), false},
        // kv.res fits, kv-res.cfg does not: refused before the output file
        // is made, not registered in a stray "kv-res." file.
        LongPathCase{"KorvathFolderOf70", k70, "bmp", "b.res", 1, "",
                     kConverting + TooLong(k70 + "\\kv-res.cfg"), false},
        // The cut would have made kv.res or kv-res.cfg of these names.
        LongPathCase{"KorvathFolderOf72AndOutputKvResX", k72, "bmp", "kv.resX", 1, "",
                     kConverting + TooLong(k72 + "\\kv.resX"), false},
        LongPathCase{"KorvathFolderOf69AndOutputKvResCfgX", k69, "bmp", "kv-res.cfgX", 1, "",
                     kConverting + TooLong(k69 + "\\kv-res.cfgX"), false},
        LongPathCase{"SourceFolderOf100", ".", s100, "bmps.res", 1, "", kConverting + TooLong(s100),
                     false},
        // The folder fits, a picture's path in it does not: that picture
        // is out of reach, the run completes.
        LongPathCase{"PicturePathOver79", ".", s72, "bmps.res", 0,
                     "\r  . can't open file `vpl1.bmp' for entry 1001 -- skipped this entry",
                     "- Registering file with KVH...\n"
                     "  0 of 1 pictures converted, 1 skipped (see above).\nAll done.\n",
                     true},
        // The extension is added to the whole name.
        LongPathCase{"OutputNameOf100", ".", "bmp", std::string(96, 'o') + ".res", 1, "",
                     kConverting + TooLong(".\\" + std::string(96, 'o') + ".res"), false},
        LongPathCase{"OutputNameOf300", ".", "bmp", std::string(296, 'o') + ".res", 1, "",
                     kConverting + TooLong(".\\" + std::string(255, 'o') + ".res"), false}),
    [](const auto& path) { return std::string(path.param.name); });

}  // namespace
}  // namespace pictorix
