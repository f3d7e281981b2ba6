/*
 * Checks how a packed member is told apart by its size fields and unpacked into a picture with a
 * list of problems. Most inputs start as a picture from the fixtures, go through PackMember, and
 * are then damaged at a known offset before UnpackPictureMember sees them. The kind follows from
 * the size fields alone, so it is expected to survive damage to the data behind them. Tests of a
 * single fault also check the number of problems, so that one fault does not draw further messages
 * after it.
 */
#include "picture/member/picture_framing.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "kvres/kvres_fixtures.h"

namespace pictorix::kvres {
namespace {

using testing::Bytes;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A picture with literal bytes, short runs and, at the very end, a run of
// twenty 7s, so that the member closes with the triple (escape, 20, 7).
Bytes VariedPicture() {
  // The formula gives 20 to 219, so 7 occurs among the pixels only in the closing run, x = 85 to
  // 104 of the last row. Each other value is repeated about three times, and a triple for three
  // equal bytes saves nothing: the 9943 bytes before the last run also take 9943 bytes packed.
  return testing::Picture256([](int x, int y) {
    if (y == 92 && x >= 85) return 7;
    return (x / 3 + y * 5) % 200 + 20;
  });
}

TEST(PictureFraming, UnpacksTheAllBlack16ColourMemberByteForByte) {
  // The 16-colour member of an all-black picture as the converter stores
  // it: 74 bytes, escape 255, the run of 4945 zeros from the height's high
  // byte on as 19 triples of 255 and one of 100.
  std::string member;
  // Seven bytes of sizes and escape, five literals, 20 triples and two zeros make 7 + 5 + 60 + 2 =
  // 74 bytes. The run covers 19 * 255 + 100 = 4945 bytes, which with the five literals gives 4950.
  testing::PutU32(member, 4950);
  testing::PutU16(member, 4950);
  // The explicit length keeps the zero byte inside the literal; without it the string would end
  // after the width's low byte.
  member += std::string(
      "\xFF"
      "KV"
      "\x69\x00\x5D",
      6);
  for (int i = 0; i < 19; ++i) member += std::string("\xFF\xFF\x00", 3);
  member += std::string("\xFF\x64\x00", 3);
  member += std::string(2, '\0');
  ASSERT_EQ(member.size(), 74u);

  const UnpackedPicture result = UnpackPictureMember(AsBytes(member));
  EXPECT_EQ(result.kind, PictureKind::Colours16);
  EXPECT_TRUE(result.problems.empty()) << testing::Joined(result.problems);
  Bytes expected = {'K', 'V', 105, 0, 93, 0};
  expected.resize(4950, 0);
  EXPECT_EQ(result.picture, expected);
}

TEST(PictureFraming, RoundTripsBothKinds) {
  const Bytes wide = VariedPicture();
  const Bytes narrow = testing::Picture16([](int x, int y) { return x * y % 16; });
  // The values 7 and 200 also occur as pixels of the wide picture, so there the packer meets its
  // own escape byte as data and has to write it as a run. 255 lies outside the pixel range. The
  // values are int so that a failure message prints them as numbers, not characters.
  for (const int escape : {1, 7, 200, 255}) {
    const UnpackedPicture a =
        UnpackPictureMember(AsBytes(testing::PackMember(wide, static_cast<std::uint8_t>(escape))));
    EXPECT_EQ(a.kind, PictureKind::Colours256);
    EXPECT_TRUE(a.problems.empty()) << escape << testing::Joined(a.problems);
    EXPECT_EQ(a.picture, wide);
    const UnpackedPicture b = UnpackPictureMember(
        AsBytes(testing::PackMember(narrow, static_cast<std::uint8_t>(escape))));
    EXPECT_EQ(b.kind, PictureKind::Colours16);
    EXPECT_TRUE(b.problems.empty()) << escape << testing::Joined(b.problems);
    EXPECT_EQ(b.picture, narrow);
  }
}

TEST(PictureFraming, BytesAfterTheClosingZerosAreNoFault) {
  // A member written again from its start keeps the tail of the longer
  // first version.
  const std::string member = testing::PackMember(VariedPicture(), 255) + "old tail";
  EXPECT_TRUE(UnpackPictureMember(AsBytes(member)).problems.empty());
}

struct KindCase {
  std::uint32_t wide;
  std::uint16_t narrow;
  std::optional<PictureKind> expected;
};

TEST(PictureFraming, EitherSizeFieldMakesAPicture) {
  // A 32-bit field that holds one of the two picture sizes wins; otherwise the 16-bit field is
  // asked. So 0x10000 + 4950 = 70486 matches neither size and the narrow 4950 settles it.
  const KindCase cases[] = {
      {9963, 9963, PictureKind::Colours256},
      {4950, 4950, PictureKind::Colours16},
      {9964, 9963, PictureKind::Colours256},           // damaged 32-bit field
      {0x10000 + 4950, 4950, PictureKind::Colours16},  // upper half not 0
      {9963, 4950, PictureKind::Colours256},           // the 32-bit field decides
      {4950, 1, PictureKind::Colours16},
      {1234, 1234, std::nullopt},
      {0, 0, std::nullopt},
  };
  for (const KindCase& c : cases) {
    std::string bytes;
    testing::PutU32(bytes, c.wide);
    testing::PutU16(bytes, c.narrow);
    EXPECT_EQ(ClassifyMember(AsBytes(bytes)), c.expected) << c.wide << "/" << c.narrow;
  }
  // The 32-bit field is complete here and says 0x26EB = 9963, yet the 16-bit field lacks its upper
  // byte. Both fields must be present before either one counts.
  EXPECT_EQ(ClassifyMember(Bytes{0xEB, 0x26, 0, 0, 0xEB}), std::nullopt);  // too short
}

// One way to spoil a sound member in place, with a fragment of the message it must lead to. The
// function works on the packed bytes, so its offsets count from the member's start, not the
// picture's.
struct DamageCase {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* problem;
};

// Names the case in test listings.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

std::string WithByte(std::string member, std::size_t at, char value) {
  member.at(at) = value;
  return member;
}

// Bytes 0 to 3 and 4 to 5 are the size fields, byte 6 is the escape byte and the picture header
// follows at 7 to 12. Hence m[5] = 0 leaves 0x00EB = 235 as the size, and m[12] = 1 makes the
// height 93 + 256 = 349. From the end, size - 4 is the count of the last run: 21 there would reach
// 9943 + 21 = 9964, one byte too many.
class DamagedMember : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedMember, ReportsExactlyItsFault) {
  std::string member = testing::PackMember(VariedPicture(), 255);
  GetParam().damage(member);
  const UnpackedPicture result = UnpackPictureMember(AsBytes(member));
  EXPECT_EQ(result.kind, PictureKind::Colours256);
  // An assertion, not an expectation: with a different number of problems the text check below
  // would say little, and the joined list shows what was reported.
  ASSERT_EQ(result.problems.size(), 1u) << testing::Joined(result.problems);
  EXPECT_TRUE(testing::Mentions(result.problems, GetParam().problem))
      << testing::Joined(result.problems);
}

// The member ends with escape, 20, 7, 0, 0.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedMember,
    ::testing::Values(
        DamageCase{"CutBeforeEscapeByte", [](std::string& m) { m.resize(6); },
                   "ends before its escape byte"},
        DamageCase{"CutAfterEscapeByte", [](std::string& m) { m.resize(7); },
                   "data ends at byte 7, before all 9963 picture bytes"},
        DamageCase{"CutBeforeLastRun", [](std::string& m) { m.resize(m.size() - 5); },
                   "data ends at byte 9950, before all 9963"},
        DamageCase{"CutInsideLastRun", [](std::string& m) { m.resize(m.size() - 3); },
                   "data ends inside the run at byte"},
        DamageCase{"CutBeforeClosingZeros", [](std::string& m) { m.resize(m.size() - 2); },
                   "ends before its two closing zero bytes"},
        DamageCase{"CutBetweenClosingZeros", [](std::string& m) { m.resize(m.size() - 1); },
                   "ends before its two closing zero bytes"},
        DamageCase{"Wrong32BitSize", [](std::string& m) { m[0] = '\xEC'; },
                   "32-bit size field is 9964, not 9963"},
        DamageCase{"Wrong16BitSize", [](std::string& m) { m[5] = 0; },
                   "16-bit size field is 235, not 9963"},
        DamageCase{"RunOverrunsTheSize", [](std::string& m) { m[m.size() - 4] = 21; },
                   "of 21 bytes overruns the picture size 9963"},
        DamageCase{"RunOfCountZero", [](std::string& m) { m[m.size() - 4] = 0; },
                   "has the count 0"},
        DamageCase{"SecondClosingByteNotZero", [](std::string& m) { m.back() = 1; },
                   "are not two zeros"},
        DamageCase{"FirstClosingByteNotZero",
                   [](std::string& m) { m = WithByte(m, m.size() - 2, 0x55); },
                   "are not two zeros"},
        // The header's bytes are literals right after the escape byte.
        DamageCase{"WrongMagic", [](std::string& m) { m[8] = 'V'; }, "magic is \"KV\", not \"KW\""},
        DamageCase{"UnprintableMagic", [](std::string& m) { m[7] = 3; }, "magic is bytes 03 57"},
        DamageCase{"WrongWidth", [](std::string& m) { m[9] = 104; }, "width is 104, not 105"},
        DamageCase{"WrongHeight", [](std::string& m) { m[12] = 1; }, "height is 349, not 93"}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

TEST(PictureFraming, EscapeByteZeroIsReported) {
  // The picture header itself contains zeros, so the escape byte also turns up as data; still only
  // the escape byte may be reported.
  const std::string member = testing::PackMember(VariedPicture(), 0);
  const UnpackedPicture result = UnpackPictureMember(AsBytes(member));
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_TRUE(testing::Mentions(result.problems, "escape byte is 0"));
}

TEST(PictureFraming, AHeaderOfTheOtherKindIsCaught) {
  // 9963 bytes that begin like a 16-colour picture.
  testing::Bytes picture = testing::Picture16([](int, int) { return 3; });
  // The size fields now say 9963, which fixes the kind as 256 colours. Both kinds share the
  // dimensions 105 by 93, so the magic is the only thing left to disagree.
  picture.resize(kPicture256Size, 0);
  const UnpackedPicture result = UnpackPictureMember(AsBytes(testing::PackMember(picture, 255)));
  EXPECT_EQ(result.kind, PictureKind::Colours256);
  ASSERT_EQ(result.problems.size(), 1u) << testing::Joined(result.problems);
  EXPECT_EQ(result.problems.front(), "magic is \"KV\", not \"KW\" of a 256-colour picture");
}

TEST(PictureFraming, A16ColourPictureUnderThe256ColourSizeEndsEarly) {
  std::string member = testing::PackMember(testing::Picture16([](int, int) { return 3; }), 255);
  // 0x26EB is 9963. Bytes 2 and 3 need no change, because the upper half of 4950 is zero already.
  // The data still unpacks to about half of what the fields now promise. The number of problems is
  // left open, since the magic is that of the other kind too.
  member[0] = '\xEB';
  member[1] = '\x26';
  member[4] = '\xEB';
  member[5] = '\x26';
  const UnpackedPicture result = UnpackPictureMember(AsBytes(member));
  EXPECT_EQ(result.kind, PictureKind::Colours256);
  EXPECT_TRUE(testing::Mentions(result.problems, "before all 9963 picture bytes"))
      << testing::Joined(result.problems);
}

TEST(PictureFraming, ADamagedSizeFieldDoesNotHideTheFaultsBehindIt) {
  std::string member = testing::PackMember(VariedPicture(), 255);
  // This turns 0x26EB into 0x2601 = 9729. The 16-bit field still says 9963, so the unpacking goes
  // on with that size and reaches the bad count in the last run.
  member[0] = 1;
  member[member.size() - 4] = 0;
  const UnpackedPicture result = UnpackPictureMember(AsBytes(member));
  EXPECT_EQ(result.kind, PictureKind::Colours256);
  ASSERT_EQ(result.problems.size(), 2u) << testing::Joined(result.problems);
  EXPECT_TRUE(testing::Mentions(result.problems, "32-bit size field is 9729, not 9963"));
  EXPECT_TRUE(testing::Mentions(result.problems, "has the count 0"));
}

TEST(PictureFraming, BothSizeFieldsWrongMakeOtherData) {
  // Nothing is left to tell such a member from any other data.
  std::string member = testing::PackMember(VariedPicture(), 255);
  // The fields become 0x2601 = 9729 and 0x2602 = 9730, neither of them a picture size.
  member[0] = 1;
  member[4] = 2;
  EXPECT_FALSE(ClassifyMember(AsBytes(member)));
}

}  // namespace
}  // namespace pictorix::kvres
