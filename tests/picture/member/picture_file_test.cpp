/*
 * Builds small resource files in memory and checks whether IsPictureFile accepts them. Each table
 * row pairs a file's bytes with the expected answer, and the one parameterised test wraps the
 * bytes in a stream and compares. Whole files come from ResourceFileOf, while Header supplies
 * those whose signature or directory position is set by hand.
 */
#include "picture/member/picture_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kvres/kvres_fixtures.h"
#include "support/memory_stream.h"

namespace pictorix {
namespace {

using kvres::testing::PackMember;
using kvres::testing::ResourceFileOf;

std::string Black256() {
  return PackMember(kvres::testing::Picture256([](int, int) { return 0; }), 255);
}
std::string Black16() {
  return PackMember(kvres::testing::Picture16([](int, int) { return 0; }), 255);
}

// A header of `signature` with this directory, and nothing else.
std::string Header(const char* signature, std::uint32_t directory, std::uint16_t count) {
  // The conversion from a C string stops at the first zero byte, so the signature must not hold
  // one. With two letters the header takes 2 + 4 + 2 = 8 bytes, so directory position 8 means
  // right behind it.
  std::string bytes = signature;
  pictorix::testing::PutU32(bytes, directory);
  pictorix::testing::PutU16(bytes, count);
  return bytes;
}

struct FileCase {
  const char* name;
  std::string bytes;
  bool pictureFile;
};
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class PictureFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(PictureFile, IsToldFromEveryOtherFile) {
  testing::MemoryStream file(GetParam().bytes);
  EXPECT_EQ(IsPictureFile(file), GetParam().pictureFile);
}

// In 32-bit arithmetic 0xFFFFFFFA + 10 would come to 4 and 0xFFFFFFF0 + 0x20 to 16, so a bounds
// check on such a sum would let the last two rows pass.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureFile,
    ::testing::Values(
        FileCase{"BothForms", ResourceFileOf({{21001, Black256()}, {1001, Black16()}}), true},
        FileCase{"NoMembers", ResourceFileOf({}), true},
        // A member longer than any picture is read no further than one can
        // take; what lies behind its closing zeros is no fault.
        FileCase{"PictureWithALongTail",
                 ResourceFileOf({{21001, Black256() + std::string(40000, 'x')}}), true},
        FileCase{"Unfinished", Header("rz", 0xFFFFFFFF, 0xFFFF), true},
        FileCase{"UnfinishedShorterThanItsHeader", std::string("rz\0\0", 4), false},
        FileCase{"Empty", "", false}, FileCase{"OtherSignature", Header("ZR", 8, 0), false},
        FileCase{"OtherData", ResourceFileOf({{21001, Black256()}, {5, "RIFF voice"}}), false},
        FileCase{"EmptyMember", ResourceFileOf({{21001, ""}}), false},
        FileCase{"PictureCutShort", ResourceFileOf({{21001, Black256().substr(0, 20)}}), false},
        // Positions near 2^32 must not wrap round into the file.
        FileCase{"DirectoryBeyondTheEnd", Header("RZ", 0xFFFFFFFA, 1) + std::string(10, '\0'),
                 false},
        FileCase{"MemberBeyondTheEnd",
                 Header("RZ", 8, 1) + kvres::testing::DirectoryBytes({{21001, 0xFFFFFFF0, 0x20}}),
                 false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
