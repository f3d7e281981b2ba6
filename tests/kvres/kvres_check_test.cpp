/*
 * Runs the kvres check command on resource files built in memory and written to a scratch folder,
 * and compares its exit code and report. Sound files must pass, including unusual ones with shared
 * bytes or no entries. A table of faults then damages a good file in one place each and expects a
 * single line that names the problem. The last test leaves the exact verdict open and tries many
 * cuts and changed bytes, with the list command as well, to show that damage ends in an ordinary
 * exit code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kvres/commands.h"
#include "kvres/kvres_fixtures.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

using pictorix::testing::ScratchDir;
using testing::GoodFile;
using testing::Kvres;
using testing::KvresRun;
using testing::Packed16;
using testing::Packed256;

TEST(KvresCheck, PassesOnAGoodFile) {
  ScratchDir dir;
  dir.Write("good.res", GoodFile());
  const KvresRun run = Kvres({"check", (dir / "good.res").string()});
  EXPECT_EQ(run.exitCode, kExitDone) << run.output;
  ASSERT_EQ(run.lines.size(), 1u) << run.output;
  EXPECT_NE(run.output.find("no problems (4 entries, 3 pictures)"), std::string::npos)
      << run.output;
}

// The header is 8 bytes: the signature, the 32-bit position of the directory and the 16-bit number
// of entries. The single member therefore starts at 8 and the directory at 8 plus its length. The
// three entries point at the same bytes, and two carry the same id, neither of which counts as a
// problem.
TEST(KvresCheck, PassesOnEntriesThatShareBytesAndRepeatIds) {
  // As in the game's kv.res: several entries on the bytes of member 100.
  std::string file = "RZ";
  const std::string member = Packed16();
  testing::PutU32(file, static_cast<std::uint32_t>(8 + member.size()));
  testing::PutU16(file, 3);
  const auto length = static_cast<std::uint32_t>(member.size());
  file +=
      member + testing::DirectoryBytes({{100, 8, length}, {1003, 8, length}, {1003, 8, length}});
  ScratchDir dir;
  dir.Write("shared.res", file);
  const KvresRun run = Kvres({"check", (dir / "shared.res").string()});
  EXPECT_EQ(run.exitCode, kExitDone) << run.output;
}

TEST(KvresCheck, PassesOnAnEmptyFile) {
  std::string file = "RZ";
  // With no members the directory would start right behind the header, at 8, which is also the
  // size of the file.
  testing::PutU32(file, 8);
  testing::PutU16(file, 0);
  ScratchDir dir;
  dir.Write("empty.res", file);
  EXPECT_EQ(Kvres({"check", (dir / "empty.res").string()}).exitCode, kExitDone);
}

// The function changes the bytes of a good file in place; the problem is a part of the expected
// message, not all of it.
struct FileDamage {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* problem;
};

// Names the case in test listings.
void PrintTo(const FileDamage& c, std::ostream* out) { *out << c.name; }

// Patches the 32-bit value at `at`.
void PutU32At(std::string& bytes, std::size_t at, std::uint32_t value) {
  // The lowest byte goes first, so 0xFFFFFFF0 is stored as F0 FF FF FF. The at() call throws if a
  // patch falls outside the text, instead of writing there.
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i) & 0xFF);
}

// The members of GoodFile, in order, each changed by `change`.
std::string GoodFileWith(const std::function<void(std::string&)>& change) {
  // The change goes to member 21001 alone, before the file is put together. The directory is thus
  // built from the changed member, and the check meets a fault inside the picture rather than a
  // wrong position or length.
  std::string wide = Packed256();
  change(wide);
  return testing::ResourceFileOf(
      {{21001, wide}, {1001, Packed16()}, {300, "not a picture"}, {1002, Packed16(3)}});
}

class DamagedFile : public ::testing::TestWithParam<FileDamage> {};

TEST_P(DamagedFile, CheckReportsOneLineAndFails) {
  std::string file = GoodFile();
  GetParam().damage(file);
  ScratchDir dir;
  dir.Write("bad.res", file);
  const std::string path = (dir / "bad.res").string();
  const KvresRun run = Kvres({"check", path});
  EXPECT_EQ(run.exitCode, kExitProblem);
  ASSERT_EQ(run.lines.size(), 1u) << run.output;
  // A result of 0 from rfind with start 0 means that the line begins with the path.
  EXPECT_EQ(run.lines[0].rfind(path + ": ", 0), 0u) << run.output;
  EXPECT_NE(run.output.find(GetParam().problem), std::string::npos) << run.output;
}

// Directory entries are 10 bytes, so entry 2 of 4 starts 20 bytes before the end of the file.
// WrongSizeField clears the low byte of the 16-bit size: 9963 is 0x26EB, and 0x2600 is the 9728 in
// the message. DirectoryPositionNearTheTop uses 4294967280, where adding the length of four
// entries in 32 bits would wrap round to a small number and hide the overrun.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedFile,
    ::testing::Values(
        FileDamage{"CutInsideTheHeader", [](std::string& f) { f.resize(5); },
                   "5 bytes, too short for the 8-byte header"},
        FileDamage{"CutAfterTheHeader", [](std::string& f) { f.resize(8); },
                   "runs past the end of the file (8 bytes)"},
        FileDamage{"CutInsideAMember", [](std::string& f) { f.resize(2000); },
                   "the directory of 4 entries at"},
        FileDamage{"CutInsideTheDirectory", [](std::string& f) { f.resize(f.size() - 3); },
                   "runs past the end of the file"},
        FileDamage{"DirectoryPastTheEnd",
                   [](std::string& f) { PutU32At(f, 2, static_cast<std::uint32_t>(f.size())); },
                   "runs past the end of the file"},
        FileDamage{"DirectoryPositionNearTheTop",
                   [](std::string& f) { PutU32At(f, 2, 0xFFFFFFF0); },
                   "at 4294967280 runs past the end"},
        FileDamage{"Unfinished", [](std::string& f) { f.replace(0, 2, "rz"); },
                   "unfinished resource file (signature \"rz\")"},
        FileDamage{"NotAResourceFile", [](std::string& f) { f.replace(0, 2, "MZ"); },
                   "not a resource file: its signature is \"MZ\", not \"RZ\""},
        // Entry 2 (id 300): its length field sits 6 bytes into the entry.
        FileDamage{"EntryPastTheEnd",
                   [](std::string& f) { PutU32At(f, f.size() - 20 + 6, 0xFFFFFFFF); },
                   "entry 2 (id 300): 4294967295 bytes at"},
        FileDamage{"WrongSizeField",
                   [](std::string& f) { f = GoodFileWith([](std::string& m) { m[4] = 0; }); },
                   "entry 0 (id 21001): 16-bit size field is 9728, not 9963"},
        FileDamage{
            "OverrunningRun",
            [](std::string& f) { f = GoodFileWith([](std::string& m) { m[m.size() - 4] = 16; }); },
            "entry 0 (id 21001): run at byte"},
        FileDamage{"MissingClosingZero",
                   [](std::string& f) { f = GoodFileWith([](std::string& m) { m.pop_back(); }); },
                   "entry 0 (id 21001): member ends before its two closing zero bytes"},
        FileDamage{
            "EscapeByteZero",
            [](std::string& f) { f = GoodFileWith([](std::string& m) { m = Packed256(0); }); },
            "entry 0 (id 21001): escape byte is 0"}),
    [](const ::testing::TestParamInfo<FileDamage>& param) { return param.param.name; });

TEST(KvresCheck, AnyCutOrChangedByteIsReportedNotFatal) {
  // Every length of a small file, and every byte of it set to 0xFF and to
  // 0: check and list must come back with a verdict and never read outside
  // what they were given (the sanitizer build watches that).
  const std::string flat = testing::PackMember(testing::Picture16([](int, int) { return 5; }), 255);
  // A picture of one colour packs into few bytes, which keeps the number of variants, up to three
  // for each byte of the file, bearable.
  const std::string good = testing::ResourceFileOf({{7, flat}, {20007, "data"}});
  ScratchDir dir;
  const std::string path = (dir / "f.res").string();
  std::vector<std::string> variants;
  // Starts with the empty file and stops one byte short of the whole one, so each of these is a
  // real cut.
  for (std::size_t cut = 0; cut < good.size(); ++cut) variants.push_back(good.substr(0, cut));
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Both values are of type char, like the bytes they are compared with; a plain 0xFF would
    // never equal a char where char is signed.
    for (const char value : {'\xFF', '\0'}) {
      std::string changed = good;
      // Skipped because the variant would be the good file again.
      if (changed[at] == value) continue;
      changed[at] = value;
      variants.push_back(changed);
    }
  }
  for (const std::string& variant : variants) {
    dir.Write("f.res", variant);
    const KvresRun check = Kvres({"check", path});
    // Either verdict will do, since a changed byte need not break a rule of the format; any other
    // exit code fails the test.
    ASSERT_TRUE(check.exitCode == kExitDone || check.exitCode == kExitProblem) << check.output;
    const KvresRun list = Kvres({"list", path});
    ASSERT_TRUE(list.exitCode == kExitDone || list.exitCode == kExitProblem) << list.output;
  }
  // A cut file always lacks part of its directory.
  dir.Write("f.res", good.substr(0, good.size() - 1));
  EXPECT_EQ(Kvres({"check", path}).exitCode, kExitProblem);
}

}  // namespace
}  // namespace pictorix::kvres
