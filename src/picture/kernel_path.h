// The conversion's searches and dithering come in versions for three kinds
// of processor; all give the same bytes. The program picks the fastest that
// the processor has; the tests run every one it has.
//
// Which processor's vector code is built is decided here and nowhere else
// (platform/processor.cpp asks the processor what it has): on x86-64 the
// SSE2 and AVX2 paths, in the files named *_x86.cpp, which CMake builds
// there only; every other processor runs the plain path. A unit's plain
// code and its choice of path are in its own .cpp file, which reaches the
// x86 code through `if constexpr (kX86Kernels)`.
#pragma once

#include <string_view>
#include <vector>

#if defined(__x86_64__)
#define PICTORIX_X86_KERNELS 1
#else
#define PICTORIX_X86_KERNELS 0
#endif

namespace pictorix {

inline constexpr bool kX86Kernels = PICTORIX_X86_KERNELS != 0;

enum class KernelPath {
  Portable,  // plain C++, any processor
  Sse2,      // x86-64: every such processor has SSE2
  Avx2,      // x86-64 processors with AVX2, chosen when the program starts
};

// The paths this processor can run, slowest first.
std::vector<KernelPath> AvailableKernelPaths();

// The fastest of them, unless the build limits it (the CMake option
// PICTORIX_KERNELS, for measuring a slower path).
KernelPath BestKernelPath();

std::string_view KernelPathName(KernelPath path);

}  // namespace pictorix
