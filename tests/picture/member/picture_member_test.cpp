/*
 * Checks the strict member decoder with tiny hand-written members, then the helpers that build
 * picture headers, derive member ids and recognise an unpacked picture. The decoder stops at the
 * first fault and returns a status with an offset instead of a list of problems. It knows nothing
 * of picture sizes or headers, which is why members of zero to four bytes are valid input here.
 * IdentifyPicture makes that check separately, on bytes already unpacked.
 */
#include "picture/member/picture_member.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pictorix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One member with the full result expected for it. A fault leaves the picture empty even when
// bytes were decoded before it, as in RunTooLong, where a 7 precedes the bad run. The offset
// counts from the member's start: it is the escape byte of a bad triple, the member's length where
// data runs out between items, and the place of the first closing zero where the end is wrong. It
// is 0 for Ok and for differing sizes, and the first surplus byte for TrailingBytes.
struct DecodeCase {
  const char* name;
  Bytes member;
  MemberDecodeStatus status;
  Bytes picture;  // for Ok and TrailingBytes
  std::size_t faultOffset;
};

class MemberDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MemberDecoding, GivesThePictureOrTheFault) {
  const DecodeCase& c = GetParam();
  // Both size fields must agree in all bits: 3, 0, 1, 0 reads as 65539 and is refused although its
  // lower half equals the 16-bit 3. For a triple, escape 9 followed by 3 and 0 yields three zeros,
  // and a literal 9 has to be written as 9, 1, 9.
  const MemberDecodeResult result = DecodePictureMember(c.member);
  EXPECT_EQ(result.status, c.status) << DescribeMemberStatus(result.status);
  EXPECT_EQ(result.bytes, c.picture);
  EXPECT_EQ(result.faultOffset, c.faultOffset);
}

// Members: size (4 bytes), size (2 bytes), escape byte | data | 0, 0
INSTANTIATE_TEST_SUITE_P(
    Table, MemberDecoding,
    ::testing::Values(
        DecodeCase{
            "Plain", {3, 0, 0, 0, 3, 0, 255, 4, 5, 6, 0, 0}, MemberDecodeStatus::Ok, {4, 5, 6}, 0},
        DecodeCase{"Triple",
                   {4, 0, 0, 0, 4, 0, 9, 1, 9, 3, 0, 0, 0},
                   MemberDecodeStatus::Ok,
                   {1, 0, 0, 0},
                   0},
        DecodeCase{
            "EscapeAlone", {1, 0, 0, 0, 1, 0, 9, 9, 1, 9, 0, 0}, MemberDecodeStatus::Ok, {9}, 0},
        DecodeCase{"EmptyPicture", {0, 0, 0, 0, 0, 0, 1, 0, 0}, MemberDecodeStatus::Ok, {}, 0},
        DecodeCase{"TooShort", {3, 0, 0, 0, 3, 0}, MemberDecodeStatus::TooShort, {}, 6},
        DecodeCase{"SizesDiffer",
                   {3, 0, 0, 0, 4, 0, 255, 1, 2, 3, 0, 0},
                   MemberDecodeStatus::SizeMismatch,
                   {},
                   0},
        DecodeCase{"UpperSizeBitsSet",
                   {3, 0, 1, 0, 3, 0, 255, 1, 2, 3, 0, 0},
                   MemberDecodeStatus::SizeMismatch,
                   {},
                   0},
        DecodeCase{
            "EscapeZero", {1, 0, 0, 0, 1, 0, 0, 5, 0, 0}, MemberDecodeStatus::EscapeZero, {}, 6},
        DecodeCase{
            "DataEnds", {3, 0, 0, 0, 3, 0, 255, 1, 2}, MemberDecodeStatus::TruncatedData, {}, 9},
        DecodeCase{
            "TripleCut", {3, 0, 0, 0, 3, 0, 255, 255, 3}, MemberDecodeStatus::TruncatedData, {}, 7},
        DecodeCase{"CountZero",
                   {3, 0, 0, 0, 3, 0, 255, 255, 0, 1, 0, 0},
                   MemberDecodeStatus::ZeroCount,
                   {},
                   7},
        DecodeCase{"RunTooLong",
                   {3, 0, 0, 0, 3, 0, 255, 7, 255, 3, 1, 0, 0},
                   MemberDecodeStatus::RunOverflow,
                   {},
                   8},
        DecodeCase{"NoEnd", {1, 0, 0, 0, 1, 0, 255, 9}, MemberDecodeStatus::MissingEnd, {}, 8},
        DecodeCase{"HalfEnd", {1, 0, 0, 0, 1, 0, 255, 9, 0}, MemberDecodeStatus::MissingEnd, {}, 8},
        DecodeCase{
            "EndNotZero", {1, 0, 0, 0, 1, 0, 255, 9, 0, 1}, MemberDecodeStatus::MissingEnd, {}, 8},
        // a member written again shorter keeps the old tail
        DecodeCase{"Tail",
                   {1, 0, 0, 0, 1, 0, 255, 9, 0, 0, 7, 7},
                   MemberDecodeStatus::TrailingBytes,
                   {9},
                   10}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

TEST(PictureMember, HeadersAndIds) {
  const auto kw = MakePictureHeader(PictureKind::Colours256);
  const auto kv = MakePictureHeader(PictureKind::Colours16);
  // Both headers hold width 105 and height 93 as 16-bit values, low byte first; only the second
  // letter tells the kinds apart.
  EXPECT_EQ(Bytes(kw.begin(), kw.end()), (Bytes{'K', 'W', 105, 0, 93, 0}));
  EXPECT_EQ(Bytes(kv.begin(), kv.end()), (Bytes{'K', 'V', 105, 0, 93, 0}));

  // The 256-colour form lies 20000 above the 16-colour id. Ids have 16 bits, so 50000 + 20000 =
  // 70000 comes out as 70000 - 65536 = 4464.
  EXPECT_EQ(PictureMemberId(1234, PictureKind::Colours256), 21234);
  EXPECT_EQ(PictureMemberId(1234, PictureKind::Colours16), 1234);
  EXPECT_EQ(PictureMemberId(32767, PictureKind::Colours256), 52767);
  EXPECT_EQ(PictureMemberId(50000, PictureKind::Colours256), 4464);  // 16-bit wrap
}

TEST(PictureMember, IdentifyPictureNeedsMagicDimensionsAndSize) {
  Bytes kw(kPicture256Size, 0);
  const auto header = MakePictureHeader(PictureKind::Colours256);
  std::copy(header.begin(), header.end(), kw.begin());
  Bytes kv(kPicture16Size, 0);
  const auto header16 = MakePictureHeader(PictureKind::Colours16);
  std::copy(header16.begin(), header16.end(), kv.begin());

  EXPECT_EQ(IdentifyPicture(kw), PictureKind::Colours256);
  EXPECT_EQ(IdentifyPicture(kv), PictureKind::Colours16);
  // Cut to exactly the size of the other kind, so the length is a valid one and only its pairing
  // with the KW magic is wrong.
  Bytes kwShort(kw.begin(), kw.begin() + kPicture16Size);
  EXPECT_EQ(IdentifyPicture(kwShort), std::nullopt);
  Bytes wrongWidth = kv;
  // Byte 2 is the low byte of the width, right after the two letters.
  wrongWidth[2] = 104;
  EXPECT_EQ(IdentifyPicture(wrongWidth), std::nullopt);
  // Empty input has to be turned down before the magic is read.
  EXPECT_EQ(IdentifyPicture(Bytes{}), std::nullopt);
}

}  // namespace
}  // namespace pictorix
