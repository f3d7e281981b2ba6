#include "picture/palette_map.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pictorix {
namespace {

// The client shows level v at v / 63 of full scale; computed here apart
// from the code, in floating point.
TEST(EightBitLevel, IsTheLevelScaledTo255AndRounded) {
  for (int v = 0; v <= 63; ++v) {
    const auto expected = static_cast<std::uint8_t>(v * 255.0 / 63.0 + 0.5);
    EXPECT_EQ(EightBitLevel(static_cast<std::uint8_t>(v)), expected) << v;
  }
  EXPECT_EQ(EightBitLevel(31), 125);  // 125.48
  EXPECT_EQ(EightBitLevel(32), 130);  // 129.52
  // Where repeating the top bits would give one more or one less.
  EXPECT_EQ(EightBitLevel(11), 45);   // 44.52, not 44
  EXPECT_EQ(EightBitLevel(52), 210);  // 210.48, not 211
  // A damaged extension may hold more than 6 bits; it must not wrap.
  EXPECT_EQ(EightBitLevel(64), 255);
  EXPECT_EQ(EightBitLevel(255), 255);
}

TEST(PaletteMap, TheOwnEntriesAreBlackAndTheBaseColoursRepeat) {
  const Palette256& fixed = FixedPalette();
  for (int i = kOwnEntries16.first; i < kOwnEntries16.end; ++i) EXPECT_EQ(fixed[i], Rgb{}) << i;
  for (int i = kOwnEntries256.first; i < kOwnEntries256.end; ++i) EXPECT_EQ(fixed[i], Rgb{}) << i;
  for (int i = kRepeatedBaseColours.first; i < kRepeatedBaseColours.end; ++i) {
    const int base = i - kRepeatedBaseColours.first;
    EXPECT_EQ(fixed[i], kOwnEntries16.Holds(base) ? Rgb{} : fixed[base]) << i;
  }
}

}  // namespace
}  // namespace pictorix
