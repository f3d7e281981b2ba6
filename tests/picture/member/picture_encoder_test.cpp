#include "picture/member/picture_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/member/picture_member.h"
#include "picture/recording_sink.h"
#include "picture/reference/streaming_encoder.h"

namespace pictorix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RecordingSink;

Bytes Repeat(std::size_t count, std::uint8_t value) { return Bytes(count, value); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// first, first + 1, ..., 254: each value once, no runs.
Bytes Ascending(int first = 1) {
  Bytes out;
  for (int v = first; v <= 254; ++v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// The member made of `blocks`, laid one after another, step by step as a
// picture of several blocks is stored.
Bytes Store(const std::vector<Bytes>& blocks) {
  RecordingSink sink;
  StreamingPictureEncoder encoder;
  std::size_t size = 0;
  encoder.ResetHistogram();
  for (const Bytes& b : blocks) {
    encoder.CountBytes(b);
    size += b.size();
  }
  encoder.BeginPictureStream(sink, 7, static_cast<std::uint16_t>(size));
  for (const Bytes& b : blocks) encoder.PackBytes(b);
  EXPECT_TRUE(encoder.FinishPictureStream());
  EXPECT_EQ(sink.members.size(), 1u);
  return sink.members.empty() ? Bytes{} : sink.members[0].bytes;
}

// The same member in one pass on `path`, the blocks where they lie.
Bytes StoreInOnePass(const std::vector<Bytes>& blocks, KernelPath path) {
  RecordingSink sink;
  PictureEncoder encoder(path);
  bool stored = false;
  switch (blocks.size()) {
    case 1:
      stored = encoder.StorePicture(sink, 7, {blocks[0]});
      break;
    case 2:
      stored = encoder.StorePicture(sink, 7, {blocks[0], blocks[1]});
      break;
    case 3:
      stored = encoder.StorePicture(sink, 7, {blocks[0], blocks[1], blocks[2]});
      break;
    default:
      ADD_FAILURE() << "1 to 3 blocks";
      break;
  }
  EXPECT_TRUE(stored);
  EXPECT_EQ(sink.members.size(), 1u);
  return sink.members.empty() ? Bytes{} : sink.members[0].bytes;
}

Bytes Prefix(std::size_t size, std::uint8_t escape) {
  const auto low = static_cast<std::uint8_t>(size & 0xFF);
  const auto high = static_cast<std::uint8_t>(size >> 8);
  return {low, high, 0, 0, low, high, escape};
}

TEST(PictureEncoder, AllBlackSixteenColourPictureIsThe74BytesOfTheFormat) {
  const auto header = MakePictureHeader(PictureKind::Colours16);
  const Bytes extension(15, 0);
  const Bytes pixels(kPixels16Bytes, 0);
  RecordingSink sink;
  PictureEncoder encoder(BestKernelPath());
  EXPECT_TRUE(encoder.StorePicture(sink, 1234, {header, extension, pixels}));

  // 4950 twice, escape 255, "KV", 105, 0, 93 as they are, then the run of
  // 4945 zeros from the height's high byte on: 19 x 255 + 100.
  Bytes expected = {0x56, 0x13, 0, 0, 0x56, 0x13, 255, 'K', 'V', 105, 0, 93};
  for (int k = 0; k < 19; ++k) expected.insert(expected.end(), {255, 255, 0});
  expected.insert(expected.end(), {255, 100, 0, 0, 0});
  ASSERT_EQ(sink.members.size(), 1u);
  EXPECT_EQ(sink.members[0].id, 1234);
  EXPECT_EQ(sink.members[0].bytes, expected);
  EXPECT_EQ(expected.size(), 74u);
}

struct RunCase {
  const char* name;
  std::vector<Bytes> blocks;
  std::uint8_t escape;
  Bytes data;  // between the escape byte and the closing zeros
};

class PictureRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(PictureRuns, AreEncodedAsTheFormatSays) {
  const RunCase& c = GetParam();
  std::size_t size = 0;
  for (const Bytes& b : c.blocks) size += b.size();
  const Bytes expected = Concat({Prefix(size, c.escape), c.data, {0, 0}});
  EXPECT_EQ(Store(c.blocks), expected);
  for (const KernelPath path : AvailableKernelPaths()) {
    EXPECT_EQ(StoreInOnePass(c.blocks, path), expected) << KernelPathName(path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureRuns,
    ::testing::Values(RunCase{"SingleByte", {{65}}, 255, {65}},
                      RunCase{"TwoStayAsTheyAre", {{65, 65}}, 255, {65, 65}},
                      RunCase{"ThreeBecomeATriple", {{65, 65, 65}}, 255, {255, 3, 65}},
                      RunCase{"ZerosToo", {{0, 0, 0, 0}}, 255, {255, 4, 0}},
                      RunCase{"ShortRunsMixed", {{1, 1, 2, 1, 3, 3}}, 255, {1, 1, 2, 1, 3, 3}},
                      RunCase{"Run255", {Repeat(255, 65)}, 255, {255, 255, 65}},
                      // every piece of a long run is a triple, a last one of 1 or 2 too
                      RunCase{"Run256", {Repeat(256, 65)}, 255, {255, 255, 65, 255, 1, 65}},
                      RunCase{"Run257", {Repeat(257, 65)}, 255, {255, 255, 65, 255, 2, 65}},
                      RunCase{"Run510", {Repeat(510, 65)}, 255, {255, 255, 65, 255, 255, 65}},
                      RunCase{"RunSpansBlocks", {{9, 65}, {65}, {65, 9}}, 255, {9, 255, 3, 65, 9}},
                      // 255 occurs once and every other value 1..254 twice: 255 is rarest
                      RunCase{"SingleEscapeByte",
                              {Concat({Ascending(), {255}, Ascending()})},
                              255,
                              Concat({Ascending(), {255, 1, 255}, Ascending()})},
                      RunCase{"EscapeByteTwice",
                              {Concat({Ascending(), {255, 255}, Ascending()})},
                              255,
                              Concat({Ascending(), {255, 2, 255}, Ascending()})},
                      // 1 occurs once, 255 three times, the rest twice: 1 is the escape
                      // byte, and a run of 255 is a triple like any other
                      RunCase{"EscapeOtherThan255",
                              {Concat({Ascending(2), Ascending(2), {255, 255, 255, 1}})},
                              1,
                              Concat({Ascending(2), Ascending(2), {1, 3, 255}, {1, 1, 1}})}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return param.param.name; });

// Bytes without a run: 1, 2, ..., 254, 1, 2, ...
Bytes NoRuns(std::size_t count) {
  Bytes out(count);
  for (std::size_t k = 0; k < count; ++k) out[k] = static_cast<std::uint8_t>(1 + k % 254);
  return out;
}
// `count` bytes without a run, with `run` copies of `value` from `at` on.
Bytes RunAt(std::size_t count, std::size_t at, std::size_t run, std::uint8_t value) {
  Bytes out = NoRuns(count);
  for (std::size_t k = at; k < at + run && k < count; ++k) out[k] = value;
  return out;
}
// The last block of a picture with more bytes after it, so that `value`
// is the rarest of 1..255 in the picture (the blocks before and this one)
// and becomes the escape byte wherever the picture has it.
Bytes MadeRarest(Bytes picture, std::uint8_t value, const Bytes& before = {}) {
  std::array<std::size_t, 256> counts{};
  for (const std::uint8_t b : before) ++counts[b];
  for (const std::uint8_t b : picture) ++counts[b];
  for (int v = 1; v <= 255; ++v) {
    if (v == value) continue;
    while (counts[static_cast<std::size_t>(v)] <= counts[value]) {
      picture.push_back(static_cast<std::uint8_t>(v));
      ++counts[static_cast<std::size_t>(v)];
    }
  }
  return picture;
}

struct PackingCase {
  const char* name;
  std::vector<Bytes> blocks;
  std::uint8_t escape = 255;
};

class PackingInOnePass : public ::testing::TestWithParam<PackingCase> {};

// The one pass looks at many bytes at a time, 16 a step or, on the wide
// path, 32; where a run or an escape byte falls on the edge of such a step
// or of a block, it must still make the member that the steps make, on
// every path, and that member must decode back.
TEST_P(PackingInOnePass, MakesTheMemberOfTheSteps) {
  const std::vector<Bytes>& blocks = GetParam().blocks;
  const Bytes member = Store(blocks);
  ASSERT_GE(member.size(), 7u);
  EXPECT_EQ(member[6], GetParam().escape);
  for (const KernelPath path : AvailableKernelPaths()) {
    EXPECT_EQ(StoreInOnePass(blocks, path), member) << KernelPathName(path);
  }
  const MemberDecodeResult decoded = DecodePictureMember(member);
  ASSERT_EQ(decoded.status, MemberDecodeStatus::Ok) << DescribeMemberStatus(decoded.status);
  Bytes picture;
  for (const Bytes& b : blocks) picture.insert(picture.end(), b.begin(), b.end());
  EXPECT_EQ(decoded.bytes, picture);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackingInOnePass,
    ::testing::Values(
        PackingCase{"AllOneColour", {Repeat(9963, 65)}},
        PackingCase{"AllOneColourInThreeBlocks", {Repeat(6, 9), Repeat(192, 9), Repeat(9765, 9)}},
        PackingCase{"NoRunsAtAll", {NoRuns(9963)}}, PackingCase{"Empty", {Bytes{}}},
        PackingCase{"PairEndsAStep", {RunAt(64, 15, 2, 200)}},
        PackingCase{"PairOpensAStep", {RunAt(64, 16, 2, 200)}},
        PackingCase{"ThreeCrossAStep", {RunAt(64, 15, 3, 200)}},
        PackingCase{"ThreeCrossAStepLate", {RunAt(64, 14, 3, 200)}},
        PackingCase{"ThreeOpenAStep", {RunAt(64, 16, 3, 200)}},
        PackingCase{"RunFillsAStep", {RunAt(64, 0, 16, 200)}},
        PackingCase{"RunOneLongerThanAStep", {RunAt(64, 0, 17, 200)}},
        PackingCase{"RunOverSeveralSteps", {RunAt(128, 5, 60, 200)}},
        PackingCase{"RunToTheEnd", {RunAt(64, 30, 34, 200)}},
        PackingCase{"RunToOneBeforeTheEnd", {RunAt(64, 30, 33, 200)}},
        PackingCase{"ThreeAtTheEnd", {RunAt(64, 61, 3, 200)}},
        PackingCase{"PairAtTheEnd", {RunAt(64, 62, 2, 200)}},
        PackingCase{"Run300CrossesSteps", {RunAt(400, 7, 300, 200)}},
        PackingCase{"PairEndsAWideStep", {RunAt(128, 31, 2, 200)}},
        PackingCase{"ThreeCrossAWideStep", {RunAt(128, 31, 3, 200)}},
        PackingCase{"ThreeOpenAWideStep", {RunAt(128, 32, 3, 200)}},
        PackingCase{"RunFillsAWideStep", {RunAt(128, 0, 32, 200)}},
        PackingCase{"RunOneLongerThanAWideStep", {RunAt(128, 0, 33, 200)}},
        PackingCase{"RunsInEveryWideStep", {Concat({RunAt(48, 40, 5, 9), RunAt(48, 20, 8, 9)})}},
        PackingCase{"PairAcrossBlocks", {RunAt(32, 31, 1, 200), RunAt(32, 0, 1, 200)}},
        PackingCase{"ThreeAcrossBlocks", {RunAt(32, 30, 2, 200), RunAt(32, 0, 1, 200)}},
        PackingCase{"RunThroughAShortBlock",
                    {RunAt(40, 35, 5, 7), Repeat(4, 7), RunAt(40, 0, 20, 7)}},
        PackingCase{"RunEndsWithABlock", {RunAt(40, 30, 10, 7), NoRuns(40)}},
        PackingCase{"EscapeOpensAStep", {MadeRarest(RunAt(64, 16, 1, 200), 200)}, 200},
        PackingCase{"EscapeEndsAStep", {MadeRarest(RunAt(64, 15, 1, 200), 200)}, 200},
        PackingCase{"EscapePairCrossesAStep", {MadeRarest(RunAt(64, 15, 2, 200), 200)}, 200},
        PackingCase{"EscapeRunCrossesAStep", {MadeRarest(RunAt(64, 14, 5, 200), 200)}, 200},
        PackingCase{"EscapeOpensAWideStep", {MadeRarest(RunAt(128, 32, 1, 200), 200)}, 200},
        PackingCase{"EscapeEndsAWideStep", {MadeRarest(RunAt(128, 31, 1, 200), 200)}, 200},
        PackingCase{"EscapeFirst", {MadeRarest(RunAt(64, 0, 1, 200), 200)}, 200},
        PackingCase{"EscapeEndsABlock",
                    {RunAt(40, 39, 1, 200), MadeRarest(NoRuns(40), 200, RunAt(40, 39, 1, 200))},
                    200},
        PackingCase{"EscapeOpensABlock",
                    {NoRuns(40), MadeRarest(RunAt(40, 0, 1, 200), 200, NoRuns(40))},
                    200},
        PackingCase{
            "EscapePairAcrossBlocks",
            {RunAt(40, 39, 1, 200), MadeRarest(RunAt(40, 0, 1, 200), 200, RunAt(40, 39, 1, 200))},
            200},
        // The escape byte is a value that does not occur, found without
        // counting, or, when values that occur are found only late, by
        // counting after all.
        PackingCase{"AbsentValueFoundAtOnce", {Concat({Repeat(4000, 250), {1, 2, 3, 255}})}, 4},
        PackingCase{
            "AbsentValueBehindLateOnes", {Concat({Repeat(4000, 250), NoRuns(100), {255}})}, 101},
        PackingCase{"Escape255Last", {Concat({NoRuns(508), RunAt(64, 63, 1, 255)})}, 255}),
    [](const ::testing::TestParamInfo<PackingCase>& param) { return param.param.name; });

struct EscapeCase {
  const char* name;
  ByteHistogram histogram;
  std::uint8_t escape;
};

ByteHistogram Histogram(std::uint16_t base, std::initializer_list<std::pair<int, int>> counts) {
  ByteHistogram h;
  h.fill(base);
  for (const auto& [value, count] : counts) {
    h[static_cast<std::size_t>(value)] = static_cast<std::uint16_t>(count);
  }
  return h;
}

class EscapeChoice : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeChoice, IsTheRarestValueFrom1To255) {
  EXPECT_EQ(ChooseEscapeByte(GetParam().histogram), GetParam().escape);
  EXPECT_EQ(ChooseEscapeBytePlain(GetParam().histogram), GetParam().escape);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeChoice,
    ::testing::Values(
        EscapeCase{"OnlySevenAnd200Once", Histogram(3, {{255, 2}, {7, 1}, {200, 1}}), 7},
        EscapeCase{"And255OnceToo", Histogram(3, {{255, 1}, {7, 1}, {200, 1}}), 255},
        EscapeCase{"Empty", Histogram(0, {}), 255},
        EscapeCase{"ZeroIsNeverChosen", Histogram(5, {{0, 0}}), 255},
        EscapeCase{"ZeroIsNeverChosenEvenIfRarest", Histogram(5, {{0, 1}, {9, 2}}), 9},
        EscapeCase{"LowestAmongEquals", Histogram(5, {{200, 0}, {1, 0}}), 1},
        EscapeCase{"Only255Occurs", Histogram(0, {{255, 1}}), 1},
        EscapeCase{"AllButOneAbsent", Histogram(0, {{0, 9000}, {255, 3}}), 1},
        // counts of 32768 and more are larger than all below them
        EscapeCase{"LargeCounts", Histogram(50000, {{10, 32768}, {9, 32767}, {0, 1}}), 9},
        EscapeCase{"LargestCounts", Histogram(65535, {{254, 65534}}), 254},
        EscapeCase{"AllCountsLargest", Histogram(65535, {}), 255},
        EscapeCase{"RarestInTheLastGroupOfEight", Histogram(7, {{249, 6}, {254, 6}}), 249}),
    [](const ::testing::TestParamInfo<EscapeCase>& param) { return param.param.name; });

TEST(EscapeChoice, IsTheRarestValueForRandomCounts) {
  std::mt19937 random(17);
  for (int n = 0; n < 3000; ++n) {
    // Few distinct counts make ties; the largest counts test their order.
    const std::uint32_t spread = n % 3 == 0 ? 3 : n % 3 == 1 ? 40 : 65536;
    const std::uint32_t base = n % 5 == 0 ? 65536 - spread : 0;
    ByteHistogram histogram;
    for (std::uint16_t& count : histogram) {
      count = static_cast<std::uint16_t>(base + random() % spread);
    }
    ASSERT_EQ(ChooseEscapeByte(histogram), ChooseEscapeBytePlain(histogram)) << "case " << n;
  }
}

// Bytes 1, 2, 1, 2, ...: nothing to compress, so the member is 9 bytes
// longer than the picture.
Bytes Alternating(std::size_t count) {
  Bytes out(count);
  for (std::size_t k = 0; k < count; ++k) out[k] = static_cast<std::uint8_t>(1 + k % 2);
  return out;
}

struct PieceCase {
  std::size_t pictureSize;
  std::vector<std::size_t> writes;
};

class OutputPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(OutputPieces, AreFullBuffersAndOneLastPiece) {
  const Bytes picture = Alternating(GetParam().pictureSize);
  RecordingSink sink;
  PictureEncoder encoder(BestKernelPath());
  EXPECT_TRUE(encoder.StorePicture(sink, 21234, {picture}));
  EXPECT_EQ(sink.writeSizes, GetParam().writes);
  EXPECT_EQ(sink.writesOutsideMembers, 0u);  // the member is begun before the first write
  ASSERT_EQ(sink.members.size(), 1u);
  EXPECT_EQ(sink.members[0].id, 21234);
  EXPECT_EQ(sink.members[0].bytes.size(), GetParam().pictureSize + 9);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputPieces,
                         ::testing::Values(PieceCase{1, {10}}, PieceCase{4087, {4096}},
                                           PieceCase{4088, {4096, 1}},
                                           PieceCase{9963, {4096, 4096, 1780}},
                                           PieceCase{8183, {4096, 4096}}),
                         [](const ::testing::TestParamInfo<PieceCase>& param) {
                           return "Picture" + std::to_string(param.param.pictureSize) + "Bytes";
                         });

TEST(PictureEncoder, MemberThatCannotBeBegunWritesNothing) {
  // Its bytes would otherwise lengthen the member written before.
  const Bytes picture = Alternating(9000);
  RecordingSink sink;
  PictureEncoder encoder(BestKernelPath());
  sink.acceptMembers = false;
  EXPECT_FALSE(encoder.StorePicture(sink, 5, {picture}));
  EXPECT_TRUE(sink.writeSizes.empty());

  sink.acceptMembers = true;
  EXPECT_TRUE(encoder.StorePicture(sink, 6, {Bytes{1, 2, 3}}));
  ASSERT_EQ(sink.members.size(), 1u);
  EXPECT_EQ(sink.members[0].bytes, Concat({Prefix(3, 255), {1, 2, 3, 0, 0}}));
}

TEST(PictureEncoder, ConsecutivePicturesStartClean) {
  // The second picture must not inherit the first one's histogram, run or
  // buffered bytes.
  RecordingSink sink;
  PictureEncoder encoder(BestKernelPath());
  encoder.StorePicture(sink, 1, {Repeat(5000, 65)});
  encoder.StorePicture(sink, 2, {Bytes{65, 65}});
  ASSERT_EQ(sink.members.size(), 2u);
  EXPECT_EQ(sink.members[1].bytes, Concat({Prefix(2, 255), {65, 65, 0, 0}}));
}

TEST(PictureEncoder, RefusesBlocksBeyondTheSizeField) {
  const Bytes big(40000, 1);
  RecordingSink sink;
  PictureEncoder encoder(BestKernelPath());
  EXPECT_FALSE(encoder.StorePicture(sink, 1, {big, big}));
  EXPECT_TRUE(sink.members.empty());
  EXPECT_TRUE(sink.writeSizes.empty());
}

// Every stored member decodes back to exactly the picture it was made of,
// and the one-pass StorePicture makes the same member as the steps on
// every path.
TEST(PictureEncoder, EveryMemberDecodesToItsPicture) {
  std::mt19937 random(20250101);
  std::vector<Bytes> pictures = {
      {},
      Repeat(9963, 0),
      Repeat(4950, 255),
      Alternating(5000),
      Concat({Ascending(), {255, 0, 255, 255, 255}, Ascending()}),
  };
  // Pictures made of runs of random lengths and values, some of them long,
  // some of them of the rare values that the escape byte is chosen from.
  for (int n = 0; n < 300; ++n) {
    Bytes picture;
    const std::size_t size = random() % 12000;
    const int palette = 1 + static_cast<int>(random() % 256);
    while (picture.size() < size) {
      const auto value = static_cast<std::uint8_t>(random() % static_cast<unsigned>(palette));
      const std::size_t run = random() % 4 == 0 ? random() % 700 : 1 + random() % 3;
      picture.insert(picture.end(), std::min(run, size - picture.size()), value);
    }
    pictures.push_back(std::move(picture));
  }
  // One encoder per path, kept from picture to picture as in a run.
  const std::vector<KernelPath> paths = AvailableKernelPaths();
  std::vector<PictureEncoder> onePass(paths.begin(), paths.end());
  for (const Bytes& picture : pictures) {
    const Bytes member = Store({picture});
    const MemberDecodeResult decoded = DecodePictureMember(member);
    ASSERT_EQ(decoded.status, MemberDecodeStatus::Ok) << DescribeMemberStatus(decoded.status);
    ASSERT_EQ(decoded.bytes, picture) << "picture of " << picture.size() << " bytes";
    // StorePicture in one pass, the picture cut into three blocks at
    // places a run may cross: the same member as step by step.
    const std::size_t third = picture.size() / 3;
    const Bytes first(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(third));
    const Bytes second(picture.begin() + static_cast<std::ptrdiff_t>(third),
                       picture.begin() + static_cast<std::ptrdiff_t>(2 * third));
    const Bytes last(picture.begin() + static_cast<std::ptrdiff_t>(2 * third), picture.end());
    for (std::size_t p = 0; p < paths.size(); ++p) {
      RecordingSink sink;
      ASSERT_TRUE(onePass[p].StorePicture(sink, 7, {first, second, last}));
      ASSERT_EQ(sink.members.size(), 1u);
      ASSERT_EQ(sink.members[0].bytes, member)
          << "picture of " << picture.size() << " bytes, " << KernelPathName(paths[p]);
    }
  }
}

}  // namespace
}  // namespace pictorix
