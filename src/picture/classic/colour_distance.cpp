/*
 * Measures how far apart two colours lie by looking up each channel's curve level and summing
 * squared differences without a square root; the lookup is unchecked, so channel values must stay
 * below 64.
 */
#include "picture/classic/colour_distance.h"

namespace pictorix {

const std::array<std::uint8_t, 64>& CurveTable() { return kCurveLevels; }

int ChannelDistance(std::uint8_t a, std::uint8_t b) {
  const int difference = kCurveLevels[a] - kCurveLevels[b];
  return difference * difference;
}

int ColourDistance(const Rgb& p, const Rgb& q) {
  return ChannelDistance(p.red, q.red) + ChannelDistance(p.green, q.green) +
         ChannelDistance(p.blue, q.blue);
}

int WeightedColourDistance(const Rgb& p, const Rgb& q) {
  return ChannelDistance(p.red, q.red) + 2 * ChannelDistance(p.green, q.green) +
         ChannelDistance(p.blue, q.blue);
}

}  // namespace pictorix
