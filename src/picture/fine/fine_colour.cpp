#include "picture/fine/fine_colour.h"

#include <algorithm>

namespace pictorix {
namespace {

// x^0.4 for 0 < x <= 1 as the fifth root of x^2: Newton's steps from 1,
// which stay above the root and fall towards it, until they stop falling.
double PowerTwoFifths(double x) {
  const double square = x * x;
  double y = 1.0;
  for (;;) {
    const double y4 = y * y * y * y;
    const double next = (4.0 * y + square / y4) / 5.0;
    if (!(next < y)) return y;
    y = next;
  }
}

std::array<float, 256> MakeLinearTable() {
  std::array<float, 256> table{};
  for (int v = 0; v < 256; ++v) {
    const double s = v / 255.0;
    double linear = 0;
    if (s <= 0.04045) {
      linear = s / 12.92;
    } else {
      const double base = (s + 0.055) / 1.055;  // the curve's power 2.4 = 2 + 0.4
      linear = base * base * PowerTwoFifths(base);
    }
    table[static_cast<std::size_t>(v)] = static_cast<float>(linear);
  }
  return table;
}

}  // namespace

const std::array<float, 256>& LinearOf8Bit() {
  static const std::array<float, 256> table = MakeLinearTable();
  return table;
}

std::uint8_t NearestSixBit(float linear) {
  static const std::array<float, 64> levels = [] {
    std::array<float, 64> l{};
    for (int v = 0; v < 64; ++v) {
      l[static_cast<std::size_t>(v)] = LinearOf8Bit()[EightBitLevel(static_cast<std::uint8_t>(v))];
    }
    return l;
  }();
  const auto above = std::lower_bound(levels.begin(), levels.end(), linear);
  if (above == levels.begin()) return 0;
  if (above == levels.end()) return 63;
  const auto below = above - 1;
  const bool lower = linear - *below <= *above - linear;
  return static_cast<std::uint8_t>((lower ? below : above) - levels.begin());
}

}  // namespace pictorix
