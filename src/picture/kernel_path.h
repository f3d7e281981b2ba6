// The conversion's searches and dithering come in versions for three kinds
// of processor; all give the same bytes. The program picks the fastest that
// the processor has; the tests run every one it has.
#pragma once

#include <string_view>
#include <vector>

namespace pictorix {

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
