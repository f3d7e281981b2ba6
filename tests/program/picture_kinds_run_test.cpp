// A whole run over a control file that lists pictures of every kind a
// player brings: PNGs (one under a .bmp name) and GIFs convert to the same
// members as the same pixels in a 24-bit BMP, and every file that stays
// unreadable is skipped with its message while the run goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/driver.h"
#include "resource/resource_reader.h"
#include "stream/dos_stream.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FakeConsole;
using testing::ScratchDir;

// Reads the bytes unchanged from the source tree. A function that returns a value cannot use
// ASSERT, so a file that won't open is recorded as a failure and gives an empty string, and the
// test goes on.
std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(PICTORIX_SOURCE_DIR) + "/tests/picture/fixtures/" + name,
                     std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Each member's bytes by id.
std::map<std::uint16_t, std::string> MembersOf(const ScratchDir& dir, const std::string& name) {
  // The file is read twice: whole, for the bytes, and through the reader, for the directory, whose
  // positions count from the start of the file.
  const std::string file = dir.Read(name);
  auto reader =
      ResourceReader::Create(std::make_unique<DosStream>(dir.DosText() + name, kOpenReadOnly));
  std::map<std::uint16_t, std::string> members;
  // An empty map makes the caller's comparison of ids fail, where using the null reader would
  // crash the test process.
  if (!reader) return members;
  for (const DirectoryEntry& entry : reader->Directory()) {
    members[entry.id] = file.substr(entry.position, entry.length);
  }
  return members;
}

TEST(PictureKindsRun, PngsAndGifsConvertAndEveryUnreadableKindIsSkippedWithItsMessage) {
  ScratchDir korvath;
  // The length is given because the literal holds NUL bytes, at the first of which the string
  // would otherwise end: signature, directory position 8 in four bytes, entry count 0 in two.
  korvath.Write("kv.res", std::string("RZ\x08\0\0\0\0\0", 8));
  korvath.Write("bmp/ship.png", Fixture("many-rgb8.png"));
  korvath.Write("bmp/vpl2.bmp", Fixture("colours16-palette.png"));  // a PNG under a BMP name
  korvath.Write("bmp/ship.jpg", Fixture("photo-arithmetic.jpg"));
  korvath.Write("bmp/anim.gif", Fixture("colours-animated.gif"));
  korvath.Write("bmp/anim.bmp", Fixture("colours-animated-im.bmp"));
  korvath.Write("bmp/scan.tif", Fixture("other.tif"));
  korvath.Write("bmp/web.webp", Fixture("other.webp"));
  // 1 x 1, 4 bits, RLE8
  std::string broken = "BM";
  testing::PutU32(broken, 0);
  testing::PutU32(broken, 0);
  testing::PutU32(broken, 54);
  testing::PutU32(broken, 40);
  testing::PutU32(broken, 1);
  testing::PutU32(broken, 1);
  testing::PutU16(broken, 1);
  testing::PutU16(broken, 4);
  testing::PutU32(broken, 1);
  // 34 bytes are written so far; the zeros complete the headers to 54 and add 10 bytes after them.
  // Compression 1, RLE8, belongs to 8 bits per pixel, so the 4 bits beside it are the
  // contradiction the message names.
  broken.resize(64, '\0');
  korvath.Write("bmp/broken.bmp", broken);
  // Signature and IHDR chunk only, 33 bytes with no pixel data. 0x4E20 by 0x0A is 20000 x 10:
  // 200,000 pixels are well within the total, so the side limit alone refuses it.
  korvath.Write("bmp/big.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x4E\x20\0\0\0\x0A"
                                           "\x08\x02\0\0\0\0\0\0\0",
                                           33));
  korvath.Write("bmp/ref.bmp", Fixture("many-24.bmp"));
  korvath.Write("bmp/ref16.bmp", Fixture("colours16-24.bmp"));
  // The BMPs to compare with come last, after the unreadable files, so their members also show
  // that a skipped entry doesn't end the run.
  korvath.Write("list.ctl",
                "1001=ship.png\r\n1002=vpl2.bmp\r\n1003=ship.jpg\r\n1004=anim.gif\r\n"
                "1005=scan.tif\r\n1006=web.webp\r\n1007=broken.bmp\r\n1008=big.png\r\n"
                "1009=ref.bmp\r\n1010=ref16.bmp\r\n1011=anim.bmp\r\n");

  FakeConsole console;
  ASSERT_EQ(RunPictorix(console, {korvath.DosText(), korvath.DosText() + "bmp", "C",
                                  korvath.DosText() + "list.ctl", "pics"}),
            0)
      << console.Output();
  const std::string& out = console.Output();
  for (const char* message :
       {"  . `ship.jpg' is a JPEG file of a kind not read (arithmetic coding); save it as PNG or "
        "as a baseline JPEG -- skipped",
        "  . `scan.tif' is a TIFF file; save it as PNG or BMP -- skipped",
        "  . `web.webp' is a WebP file; save it as PNG or BMP -- skipped",
        "  . `broken.bmp' is a damaged BMP file (RLE8 at 4 bits) -- skipped",
        "  . `big.png' is a PNG file too large to read (20000 x 10 pixels; at most 16384 a side "
        "and 16777216 in all) -- skipped"}) {
    EXPECT_NE(out.find(std::string("\r") + message), std::string::npos) << message << "\n" << out;
  }
  EXPECT_NE(out.find("All done."), std::string::npos);

  const auto members = MembersOf(korvath, "pics.res");
  std::vector<std::uint16_t> ids;
  for (const auto& [id, bytes] : members) ids.push_back(id);
  // Each converted picture gives two members, its id and that id plus 20000, such as 1001 and
  // 21001. The map sorts them, so their order in the file doesn't matter; 1003 and 1005 to 1008
  // are absent from both ranges.
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{1001, 1002, 1004, 1009, 1010, 1011, 21001, 21002,
                                             21004, 21009, 21010, 21011}));
  EXPECT_EQ(members.at(1001), members.at(1009));
  EXPECT_EQ(members.at(21001), members.at(21009));
  EXPECT_EQ(members.at(1002), members.at(1010));
  EXPECT_EQ(members.at(21002), members.at(21010));
  EXPECT_EQ(members.at(1004), members.at(1011));
  EXPECT_EQ(members.at(21004), members.at(21011));
}

}  // namespace
}  // namespace pictorix
