// Whole runs from the dialogue to the registration, with a control file
// naming BMP pictures drawn by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "picture/output/bmp_writer.h"
#include "resource/resource_reader.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FakeConsole;
using testing::ScratchDir;

// Gives the bytes of a 24-bit BMP in a single colour. The pixel buffer holds three bytes per pixel
// in the order red, green, blue, so 105 by 93 pixels make 29295 bytes.
std::string FlatPicture(std::uint32_t width, std::uint32_t height, std::uint8_t red,
                        std::uint8_t green, std::uint8_t blue) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    rgb.insert(rgb.end(), {red, green, blue});
  }
  return WriteBmp24(width, height, rgb);
}

// A file that the reader does not accept gives an empty list, so a test comparing IDs fails with a
// readable difference instead of dereferencing null.
std::vector<DirectoryEntry> MembersOf(const std::string& path) {
  auto reader = ResourceReader::Create(std::make_unique<DosStream>(path, kOpenReadOnly));
  return reader ? reader->Directory() : std::vector<DirectoryEntry>{};
}

// Keeps the directory's order and any duplicates, so comparing the result checks the order of the
// members as well.
std::vector<std::uint16_t> IdsOf(const std::vector<DirectoryEntry>& directory) {
  std::vector<std::uint16_t> ids;
  for (const DirectoryEntry& entry : directory) ids.push_back(entry.id);
  return ids;
}

// Googletest builds this fixture anew for each test, so every test starts with its own folder, no
// kv-res.cfg and no pics.res.
class ConversionRun : public ::testing::Test {
 protected:
  ConversionRun() {
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the third byte.
    korvath.Write("kv.res", std::string("RZ\x08\0\0\0\0\0", 8));
    korvath.Write("bmp/a.bmp", FlatPicture(105, 93, 160, 80, 40));
    korvath.Write("bmp/c.bmp", FlatPicture(30, 20, 250, 250, 250));
    // The second entry names a picture that is never written, and the third has blanks around its
    // equals sign; both still count towards the three entries of the list.
    korvath.Write("list.ctl", "1001=a.bmp\r\n1002=missing.bmp\r\n1003 = c.bmp\r\n");
  }

  // Only the options vary. The output is named without an extension, and the tests find it as
  // pics.res.
  int Run(const std::string& options) {
    return RunPictorix(console, {korvath.DosText(), korvath.DosText() + "bmp", options,
                                 korvath.DosText() + "list.ctl", "pics"});
  }

  ScratchDir korvath;
  FakeConsole console;
};

TEST_F(ConversionRun, SkipsTheMissingPictureAndConvertsTheOthers) {
  ASSERT_EQ(Run("C"), 0) << console.Output();
  const std::string& out = console.Output();
  EXPECT_NE(out.find("  To-do list contains 3 entries.\n- Converting Images...\n"),
            std::string::npos);
  // This text is exactly 70 characters long, so the padding below comes to nothing. A longer text
  // would make the unsigned subtraction wrap, so a changed file name must keep it within 70.
  const std::string skipped =
      "  . can't open file `missing.bmp' for entry 1002 -- skipped this entry";
  EXPECT_NE(out.find("\r" + skipped + std::string(70 - skipped.size(), ' ') + "\n"),
            std::string::npos)
      << out;
  // The 71 blanks between two carriage returns wipe the progress bar before the next line is
  // printed over it.
  const std::string closing = "\r" + std::string(71, ' ') +
                              "\r- Registering file with KVH...\n"
                              "  2 of 3 pictures converted, 1 skipped (see above).\nAll done.\n";
  // Must stop the test here: with a shorter output the subtraction in the next line would wrap and
  // substr would throw.
  ASSERT_GE(out.size(), closing.size());
  EXPECT_EQ(out.substr(out.size() - closing.size()), closing);

  const std::vector<DirectoryEntry> members = MembersOf(korvath.DosText() + "pics.res");
  // Each converted picture gives two members, first its ID plus 20000 and then the ID itself: 1001
  // gives 21001 and 1001. The skipped 1002 leaves neither.
  EXPECT_EQ(IdsOf(members), (std::vector<std::uint16_t>{21001, 1001, 21003, 1003}));
  EXPECT_EQ(korvath.Read("pics.res").substr(0, 2), "RZ");
  EXPECT_EQ(korvath.Read("kv-res.cfg"),
            "; Korvath Resource Configuration File\r\n"
            "pics.res        ; Pictures converted with PICTORIX.EXE\r\n");
}

// With V only the members numbered from 20000 up remain. The options are in lower case here, so
// this also checks that their case does not matter.
TEST_F(ConversionRun, OptionVLeavesOutThe16ColourPictures) {
  ASSERT_EQ(Run("cv"), 0) << console.Output();
  EXPECT_EQ(IdsOf(MembersOf(korvath.DosText() + "pics.res")),
            (std::vector<std::uint16_t>{21001, 21003}));
}

TEST_F(ConversionRun, MemberSizesFrameTheCompressedPictures) {
  ASSERT_EQ(Run("C"), 0);
  const std::string file = korvath.Read("pics.res");
  for (const DirectoryEntry& entry : MembersOf(korvath.DosText() + "pics.res")) {
    // Widened to 64 bits before adding, so that a damaged position and length cannot wrap round to
    // a small sum and pass.
    ASSERT_LE(std::uint64_t{entry.position} + entry.length, file.size());
    const std::string member = file.substr(entry.position, entry.length);
    // The size depends on the form alone: the 105 by 93 and the 30 by 20 picture are both expected
    // to give 9963 above ID 20000 and 4950 below.
    const std::uint16_t size = entry.id > 20000 ? 9963 : 4950;
    std::string sizeField;
    // A member opens with its size twice, as 32 bits and then as 16 bits, six bytes in all; two
    // zero bytes close it.
    testing::PutU32(sizeField, size);
    testing::PutU16(sizeField, size);
    EXPECT_EQ(member.substr(0, 6), sizeField) << entry.id;
    EXPECT_EQ(member.substr(member.size() - 2), std::string(2, '\0')) << entry.id;
  }
}

TEST_F(ConversionRun, UnwritableOutputFileEndsTheRunBeforeAnythingIsRegistered) {
  // A folder cannot be opened for writing even by root, whom permission bits would not stop.
  std::filesystem::create_directory(korvath / "pics.res");  // a folder in the way
  EXPECT_EQ(Run("C"), 1);
  const std::string tail = "PICTORIX: Unable to create output file `" + korvath.DosText() +
                           "pics.res' (permission denied)\n";
  const std::string& out = console.Output();
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_FALSE(korvath.Exists("kv-res.cfg"));
}

TEST_F(ConversionRun, OutputLinkedToADeviceIsRefusedBeforeAnythingChanges) {
  // A full disk that would take the whole run and keep nothing of it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_symlink("/dev/full", korvath / "pics.res");
  EXPECT_EQ(Run("C"), 1);
  const std::string tail = "- Converting Images...\nPICTORIX: Unable to create output file `" +
                           korvath.DosText() + "pics.res' (permission denied)\n";
  const std::string& out = console.Output();
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  // Reads the link itself, not its target, so this fails if the run removed the link or put a
  // regular file in its place.
  EXPECT_EQ(std::filesystem::read_symlink(korvath / "pics.res"), "/dev/full");
  EXPECT_FALSE(korvath.Exists("kv-res.cfg")) << "nothing is registered";
}

TEST_F(ConversionRun, APictureKeptUnderTheOutputNameIsNotReplaced) {
  // The player converts a picture that he keeps under the output's name:
  // a BMP is no file of this program's, so it stays.
  const std::string picture = FlatPicture(105, 93, 10, 200, 30);
  korvath.Write("pics.res", picture);
  // Picture names are looked up in the bmp folder, so the leading dots lead back to pics.res
  // beside it: the same file is source and output.
  korvath.Write("list.ctl", "1001=..\\pics.res\r\n");
  EXPECT_EQ(Run("C"), 1);
  const std::string tail = "- Converting Images...\nPICTORIX: `" + korvath.DosText() +
                           "pics.res' is not a picture file made by this program -- not "
                           "replaced.\n";
  const std::string& out = console.Output();
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(korvath.Read("pics.res"), picture);
  EXPECT_FALSE(korvath.Exists("kv-res.cfg"));
}

TEST_F(ConversionRun, OutputNamedLikeAKorvathFileIsRefusedAndTheFileKept) {
  korvath.Write("kv-res.cfg", "voices.res\r\n");
  const std::string kvRes = korvath.Read("kv.res");
  // Under any name that reaches them: in any case, and through the folder
  // named again.
  for (const std::string name : {"kv.res", "KV.RES", "Kv-Res.Cfg", ".\\kv.res", "./kv.res",
                                 ".\\KV.RES", "./kv-res.cfg", "bmp\\..\\kv.res"}) {
    // The console gathers output across runs, so it is emptied to let the checks see this name's
    // run alone.
    console.ClearOutput();
    // Called directly because Run always names the output pics.
    const int code = RunPictorix(console, {korvath.DosText(), korvath.DosText() + "bmp", "C",
                                           korvath.DosText() + "list.ctl", name});
    EXPECT_EQ(code, 1) << name;
    // The message repeats the name as it was given, neither resolved nor changed in case.
    const std::string tail = "PICTORIX: Output file `" + korvath.DosText() + name +
                             "' would replace a file of Korvath\n";
    const std::string& out = console.Output();
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(korvath.Read("kv.res"), kvRes);
    EXPECT_EQ(korvath.Read("kv-res.cfg"), "voices.res\r\n");
  }
}

TEST_F(ConversionRun, OutputNamedLikeAMissingKvResCfgIsRefused) {
  // No kv-res.cfg yet: the registration would make it, after the output
  // had been made under its name.
  for (const std::string name : {"KV-RES.CFG", ".\\kv-res.cfg"}) {
    console.ClearOutput();
    const int code = RunPictorix(console, {korvath.DosText(), korvath.DosText() + "bmp", "C",
                                           korvath.DosText() + "list.ctl", name});
    EXPECT_EQ(code, 1) << name;
    EXPECT_NE(console.Output().find("' would replace a file of Korvath\n"), std::string::npos)
        << console.Output();
    // Both spellings are checked because they are two different files where the file system heeds
    // case.
    EXPECT_FALSE(korvath.Exists("kv-res.cfg")) << name;
    EXPECT_FALSE(korvath.Exists("KV-RES.CFG")) << name;
  }
}

}  // namespace
}  // namespace pictorix
