// Colour arithmetic of the fine conversion: linear light (the sRGB curve
// undone) and the OKLab space, in which equal distances look about equally
// different. Only additions, multiplications, divisions and square roots are
// used, never a library cube root or power, and the compiler is kept from
// fusing multiply-adds: those are correctly rounded on every host, so the
// same picture gives the same bytes on every machine and system.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "picture/palette_map.h"
#include "picture/picture_types.h"

namespace pictorix {

struct LinearRgb {
  float red = 0;
  float green = 0;
  float blue = 0;
};

struct OkLab {
  float lightness = 0;
  float a = 0;
  float b = 0;
};

// Linear light 0..1 of each 8-bit sRGB value.
const std::array<float, 256>& LinearOf8Bit();

// A palette colour of 6-bit levels as the game shows it (EightBitLevel).
inline LinearRgb LinearOf(const Rgb& six) {
  const auto& table = LinearOf8Bit();
  return {table[EightBitLevel(six.red)], table[EightBitLevel(six.green)],
          table[EightBitLevel(six.blue)]};
}

// x^(-1/3) for x >= 0 to float precision (values below 2^-60 count as
// that), and from it the cube root. A first guess from the float's bits - a
// third of them taken off a constant, the third worked out in float so that
// four lanes at a time (fine_lanes.h) can do the same - then a step of
// third order and one of Newton's, none of which divides.
inline constexpr float kSmallestCubed = 0x1p-60f;
inline constexpr std::int32_t kCubeRootGuess = 0x54A21400;

inline float InverseCubeRoot(float x) {
  x = x < kSmallestCubed ? kSmallestCubed : x;
  std::int32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  bits = kCubeRootGuess - static_cast<std::int32_t>(static_cast<float>(bits) * (1.0f / 3.0f));
  float r = 0;
  std::memcpy(&r, &bits, sizeof r);
  const float e = 1.0f - x * (r * r * r);
  r = r * (1.0f + e * (1.0f / 3.0f + e * (2.0f / 9.0f)));
  return r * (4.0f - x * (r * r * r)) * (1.0f / 3.0f);
}

inline float CubeRoot(float x) {
  const float r = InverseCubeRoot(x);
  return x * r * r;
}

// The eye's three cone responses (long, medium, short) to a linear colour,
// the first step to OKLab; being linear, they can be summed and averaged.
struct Cones {
  float l = 0;
  float m = 0;
  float s = 0;
};

inline Cones ConeResponse(const LinearRgb& c) {
  return {0.4122214708f * c.red + 0.5363325363f * c.green + 0.0514459929f * c.blue,
          0.2119034982f * c.red + 0.6806995451f * c.green + 0.1073969566f * c.blue,
          0.0883024619f * c.red + 0.2817188376f * c.green + 0.6299787005f * c.blue};
}

inline OkLab OkLabOfCones(const Cones& cones) {
  const float l3 = CubeRoot(cones.l);
  const float m3 = CubeRoot(cones.m);
  const float s3 = CubeRoot(cones.s);
  return {0.2104542553f * l3 + 0.7936177850f * m3 - 0.0040720468f * s3,
          1.9779984951f * l3 - 2.4285922050f * m3 + 0.4505937099f * s3,
          0.0259040371f * l3 + 0.7827717662f * m3 - 0.8086757660f * s3};
}

inline OkLab OkLabOf(const LinearRgb& c) { return OkLabOfCones(ConeResponse(c)); }

inline float DistanceSquared(const OkLab& p, const OkLab& q) {
  const float dl = p.lightness - q.lightness;
  const float da = p.a - q.a;
  const float db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// The 6-bit value whose linear light is nearest to `linear` (0..1).
std::uint8_t NearestSixBit(float linear);

}  // namespace pictorix
