/*
 * Checks the curve that turns a six-bit channel value into a level, and the distances built on
 * those levels. The table is held against its formula and against fixed values, then the channel
 * distance against squared level differences, and the two colour distances against sums of these.
 * A wrong level can therefore fail the distance tests as well.
 */
#include "picture/classic/colour_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pictorix {
namespace {

TEST(CurveTable, IsTheRoundedQuarterCosineWithTheClientsAngleStep) {
  // The client's angle step is a hair above pi / 126; with it every level,
  // the one for 42 included, comes out of the formula with halves rounded
  // away from zero.
  const auto& curve = CurveTable();
  for (int v = 0; v < 64; ++v) {
    // The angle runs from 0 at v = 0, level 0, to a quarter turn at v = 63, where the cosine is
    // all but 0 and the level rounds to 63.
    const double level = 63.0 * (1.0 - std::cos(v * 0.0249332750285));
    EXPECT_EQ(curve[static_cast<std::size_t>(v)], std::lround(level)) << "v = " << v;
  }
}

// For 42 the angle is about a third of pi and the cosine one half, so 63 * 0.5 = 31.5 lies on the
// rounding edge and the last digits of the step decide. 5 and 6 lie on either side of the first
// rise: about 0.49 rounds to 0, about 0.70 to 1.
TEST(CurveTable, GivesLevel32For42WhereThirdOfPiWouldGive31) {
  const auto& curve = CurveTable();
  EXPECT_EQ(curve[42], 32);
  EXPECT_EQ(curve[41], 30);
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[5], 0);
  EXPECT_EQ(curve[6], 1);
  EXPECT_EQ(curve[63], 63);
}

struct DistanceCase {
  std::uint8_t a;
  std::uint8_t b;
  int distance;
};

class ChannelDistances : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(ChannelDistances, AreSquaredLevelDifferences) {
  const auto& c = GetParam();
  EXPECT_EQ(ChannelDistance(c.a, c.b), c.distance);
  EXPECT_EQ(ChannelDistance(c.b, c.a), c.distance);
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelDistances,
                         ::testing::Values(
                             // the dark end is squeezed: 0..5 are all level 0
                             DistanceCase{0, 5, 0}, DistanceCase{0, 6, 1},
                             DistanceCase{0, 63, 3969}, DistanceCase{41, 42, 4},
                             DistanceCase{42, 43, 1}, DistanceCase{62, 63, 4},
                             DistanceCase{17, 17, 0}),
                         [](const ::testing::TestParamInfo<DistanceCase>& param) {
                           return std::to_string(param.param.a) + "And" +
                                  std::to_string(param.param.b);
                         });

TEST(ChannelDistance, IsSymmetricForAllValues) {
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      ASSERT_EQ(ChannelDistance(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)),
                ChannelDistance(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)))
          << a << ", " << b;
    }
  }
}

TEST(ColourDistance, SumsTheChannelsAndTheWeightedFormCountsGreenTwice) {
  const Rgb black{0, 0, 0};
  const Rgb white{63, 63, 63};
  // Each channel spans 63 levels, 63 * 63 = 3969: three of them make 11907, and green counted
  // twice makes four, 15876.
  EXPECT_EQ(ColourDistance(black, white), 11907);
  EXPECT_EQ(WeightedColourDistance(black, white), 15876);
  // levels (30, 32, 0) against (32, 30, 1): 4 + 4 + 1, weighted 4 + 8 + 1
  const Rgb p{41, 42, 0};
  const Rgb q{42, 41, 6};
  EXPECT_EQ(ColourDistance(p, q), 9);
  EXPECT_EQ(WeightedColourDistance(p, q), 13);
  EXPECT_EQ(ColourDistance(q, p), 9);
}

}  // namespace
}  // namespace pictorix
