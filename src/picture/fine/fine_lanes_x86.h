// The fine conversion's lane steps that need an x86-64 instruction of
// their own (fine_lanes.h includes this on x86-64 only, behind its Float4).
#pragma once

#include <emmintrin.h>

namespace pictorix::x86 {

// Four square roots at once, correctly rounded like std::sqrt.
inline Float4 SquareRoot4(Float4 x) { return _mm_sqrt_ps(x); }

}  // namespace pictorix::x86
