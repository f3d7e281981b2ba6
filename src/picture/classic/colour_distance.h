// The converter's one measure of colour difference. Each 6-bit channel is
// first mapped through a fixed curve that squeezes the dark end and spreads
// the bright end, so that differences between bright colours weigh more.
#pragma once

#include <array>
#include <cstdint>

#include "picture/picture_types.h"

namespace pictorix {

// level(v) = round(63 * (1 - cos(v * 0.0249332750285))), a quarter period of
// the cosine spread over the 64 channel values. Kept as constants because the
// value for 42 lies a hair above 31.5: a computation in doubles that forms
// the angle as pi / 3 lands just below it and would give 31 instead of 32.
inline constexpr std::array<std::uint8_t, 64> kCurveLevels = {
    0,  0,  0,  0,  0,  0,  1,  1,   // 0
    1,  2,  2,  2,  3,  3,  4,  4,   // 8
    5,  6,  6,  7,  8,  8,  9,  10,  // 16
    11, 12, 13, 14, 15, 16, 17, 18,  // 24
    19, 20, 21, 23, 24, 25, 26, 28,  // 32
    29, 30, 32, 33, 34, 36, 37, 39,  // 40
    40, 41, 43, 44, 46, 47, 49, 51,  // 48
    52, 54, 55, 57, 58, 60, 61, 63,  // 56
};

// Level 0..63 of each channel value 0..63: kCurveLevels.
const std::array<std::uint8_t, 64>& CurveTable();

// (level(a) - level(b))^2, 0..3969.
int ChannelDistance(std::uint8_t a, std::uint8_t b);
// Sum over red, green, blue, 0..11,907.
int ColourDistance(const Rgb& p, const Rgb& q);
// The same with the green term counted twice, 0..15,876.
int WeightedColourDistance(const Rgb& p, const Rgb& q);

}  // namespace pictorix
