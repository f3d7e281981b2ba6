// The converter's one measure of colour difference. Each 6-bit channel is
// first mapped through a fixed curve that squeezes the dark end and spreads
// the bright end, so that differences between bright colours weigh more.
#pragma once

#include <array>
#include <cstdint>

#include "picture/picture_types.h"

namespace pictorix {

// Level 0..63 of each channel value 0..63.
const std::array<std::uint8_t, 64>& CurveTable();

// (level(a) - level(b))^2, 0..3969.
int ChannelDistance(std::uint8_t a, std::uint8_t b);
// Sum over red, green, blue, 0..11,907.
int ColourDistance(const Rgb& p, const Rgb& q);
// The same with the green term counted twice, 0..15,876.
int WeightedColourDistance(const Rgb& p, const Rgb& q);

}  // namespace pictorix
