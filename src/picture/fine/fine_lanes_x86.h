// The fine conversion's lane steps that need an x86-64 instruction of
// their own (fine_lanes.h includes this on x86-64 only, behind its Float4).
#pragma once

#include <emmintrin.h>

namespace pictorix::x86 {

// MAXPS gives its second operand where either is a NaN or both are
// equal: so `low > x ? low : x`, which is `x < low ? low : x`.
inline Float4 AtLeast(Float4 x, Float4 low) { return _mm_max_ps(low, x); }

// MINPS likewise: `x < y ? x : y`.
inline Float4 Lesser(Float4 x, Float4 y) { return _mm_min_ps(x, y); }

// MOVMSKPS: the sign bits of the four lanes, lane 0 in bit 0.
inline unsigned LanesSet(Int4 mask) {
  return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
}

// Four square roots at once, correctly rounded like std::sqrt.
inline Float4 SquareRoot4(Float4 x) { return _mm_sqrt_ps(x); }

// `total` plus the square roots, in double, of the four lanes, added in
// lane order; two square roots at a time, each as std::sqrt gives it.
inline double PlusSquareRoots(double total, Float4 squares) {
  const __m128d low = _mm_sqrt_pd(_mm_cvtps_pd(squares));
  const __m128d high = _mm_sqrt_pd(_mm_cvtps_pd(_mm_movehl_ps(squares, squares)));
  total += _mm_cvtsd_f64(low);
  total += _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
  total += _mm_cvtsd_f64(high);
  total += _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
  return total;
}

}  // namespace pictorix::x86
