// Four colours at a time through the OKLab conversion, for the fine
// conversion's refinement pass, which converts some two hundred thousand
// blurred colours per picture. The lanes do exactly what fine_colour.h does
// to one colour, operation for operation, so each lane's result is the same
// bits as the one-colour conversion's; the compiler maps the four lanes to
// the host's vector unit (SSE2 on x86-64, NEON on ARM) or to plain code.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "picture/fine_colour.h"

namespace pictorix {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

// x^(-1/3) for x >= 0, values below 2^-60 counting as that: fine_colour.h's
// InverseCubeRoot, four at a time.
inline Float4 InverseCubeRoot4(Float4 x) {
  const Float4 smallest = Float4{} + kSmallestCubed;
  x = x < smallest ? smallest : x;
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

// Square roots, correctly rounded like std::sqrt.
inline Float4 SquareRoot4(Float4 x) {
#if defined(__SSE2__)
  return _mm_sqrt_ps(x);
#else
  for (int lane = 0; lane < 4; ++lane) x[lane] = std::sqrt(x[lane]);
  return x;
#endif
}

}  // namespace pictorix
