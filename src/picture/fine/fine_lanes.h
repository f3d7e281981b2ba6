// Four colours at a time through the OKLab conversion, for the fine
// conversion's refinement pass, which converts some two hundred thousand
// blurred colours per picture. The lanes do exactly what fine_colour.h does
// to one colour, operation for operation, so each lane's result is the same
// bits as the one-colour conversion's; the compiler maps the four lanes to
// the host's vector unit (SSE2 on x86-64, NEON on ARM) or to plain code.
// The steps that need the processor's own instructions (square roots, and
// the lesser or greater of two as one instruction rather than a comparison
// and a blend) are in fine_lanes_x86.h on x86-64; elsewhere they are the
// plain code they stand for.
#pragma once

#include <cmath>
#include <cstdint>

#include "picture/fine/fine_colour.h"
#include "picture/kernel_path.h"

namespace pictorix {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

}  // namespace pictorix

#if PICTORIX_X86_KERNELS
#include "picture/fine/fine_lanes_x86.h"
#endif

namespace pictorix {

// `low` in the lanes where x < low, else x (a NaN stays): one instruction
// on x86-64 instead of a comparison and a blend.
inline Float4 AtLeast(Float4 x, Float4 low) {
#if PICTORIX_X86_KERNELS
  return x86::AtLeast(x, low);
#else
  return x < low ? low : x;
#endif
}

// `x < y ? x : y` in each lane (y where either is a NaN or they are equal).
inline Float4 Lesser(Float4 x, Float4 y) {
#if PICTORIX_X86_KERNELS
  return x86::Lesser(x, y);
#else
  return x < y ? x : y;
#endif
}

// The lanes of a comparison's result that hold true, lane 0 in bit 0: one
// instruction on x86-64.
inline unsigned LanesSet(Int4 mask) {
#if PICTORIX_X86_KERNELS
  return x86::LanesSet(mask);
#else
  unsigned set = 0;
  for (int lane = 0; lane < 4; ++lane) set |= (mask[lane] != 0 ? 1u : 0u) << lane;
  return set;
#endif
}

// x^(-1/3) for x >= 0, values below 2^-60 counting as that: fine_colour.h's
// InverseCubeRoot, four at a time.
inline Float4 InverseCubeRoot4(Float4 x) {
  const Float4 smallest = Float4{} + kSmallestCubed;
  x = AtLeast(x, smallest);
  const Int4 bits = reinterpret_cast<Int4>(x);
  const Int4 third =
      __builtin_convertvector(__builtin_convertvector(bits, Float4) * (1.0f / 3.0f), Int4);
  Float4 r = reinterpret_cast<Float4>(kCubeRootGuess - third);
  const Float4 e = 1.0f - x * (r * r * r);
  r = r * (1.0f + e * (1.0f / 3.0f + e * (2.0f / 9.0f)));
  return r * (4.0f - x * (r * r * r)) * (1.0f / 3.0f);
}

inline Float4 CubeRoot4(Float4 x) {
  const Float4 r = InverseCubeRoot4(x);
  return x * r * r;
}

struct OkLab4 {
  Float4 lightness;
  Float4 a;
  Float4 b;
};

// From the cube roots of the cone responses (fine_colour.h), four at a
// time.
inline OkLab4 OkLabOfRoots4(Float4 l3, Float4 m3, Float4 s3) {
  return {0.2104542553f * l3 + 0.7936177850f * m3 - 0.0040720468f * s3,
          1.9779984951f * l3 - 2.4285922050f * m3 + 0.4505937099f * s3,
          0.0259040371f * l3 + 0.7827717662f * m3 - 0.8086757660f * s3};
}

// One colour with its three channels in the first three lanes (the fourth
// is 0): red, green, blue in, cone responses l, m, s out, each lane summed
// in the order ConeResponse sums it, so the bits are the same.
inline Float4 ConeResponseInLanes(Float4 rgb) {
  const Float4 fromRed{0.4122214708f, 0.2119034982f, 0.0883024619f, 0};
  const Float4 fromGreen{0.5363325363f, 0.6806995451f, 0.2817188376f, 0};
  const Float4 fromBlue{0.0514459929f, 0.1073969566f, 0.6299787005f, 0};
  return fromRed * rgb[0] + fromGreen * rgb[1] + fromBlue * rgb[2];
}

// The cube roots of one colour's cone responses in the first three lanes
// in, its lightness, a and b out, as OkLabOfCones works them out: a
// subtraction there is the addition of a negated factor here, which
// rounds the same.
inline Float4 OkLabOfRootsInLanes(Float4 roots) {
  const Float4 fromL{0.2104542553f, 1.9779984951f, 0.0259040371f, 0};
  const Float4 fromM{0.7936177850f, -2.4285922050f, 0.7827717662f, 0};
  const Float4 fromS{-0.0040720468f, 0.4505937099f, -0.8086757660f, 0};
  return fromL * roots[0] + fromM * roots[1] + fromS * roots[2];
}

// The smallest of four lanes, in every lane.
inline Float4 SmallestOfLanes(Float4 v) {
  const Float4 halves = __builtin_shufflevector(v, v, 2, 3, 0, 1);
  v = Lesser(halves, v);
  const Float4 pairs = __builtin_shufflevector(v, v, 1, 0, 3, 2);
  return Lesser(pairs, v);
}

// OkLabOf (fine_colour.h) with the three channels in lanes at once: the
// same bits, for a third of the work.
inline OkLab OkLabOfInLanes(const LinearRgb& c) {
  const Float4 lab =
      OkLabOfRootsInLanes(CubeRoot4(ConeResponseInLanes(Float4{c.red, c.green, c.blue, 0})));
  return {lab[0], lab[1], lab[2]};
}

// `total` plus the square roots, in double, of the four lanes, added in
// lane order.
inline double PlusSquareRoots(double total, Float4 squares) {
#if PICTORIX_X86_KERNELS
  return x86::PlusSquareRoots(total, squares);
#else
  for (int lane = 0; lane < 4; ++lane) total += std::sqrt(static_cast<double>(squares[lane]));
  return total;
#endif
}

// Square roots, correctly rounded like std::sqrt.
inline Float4 SquareRoot4(Float4 x) {
#if PICTORIX_X86_KERNELS
  return x86::SquareRoot4(x);
#else
  for (int lane = 0; lane < 4; ++lane) x[lane] = std::sqrt(x[lane]);
  return x;
#endif
}

}  // namespace pictorix
