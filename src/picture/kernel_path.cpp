/*
 * Finds which kernel paths the processor can run and settles on one for the whole program run: the
 * last in the list, capped by PICTORIX_KERNEL_LIMIT.
 */
#include "picture/kernel_path.h"

#include "platform/processor.h"

// 0 portable, 1 up to SSE2, 2 up to AVX2 (the default).
#ifndef PICTORIX_KERNEL_LIMIT
#define PICTORIX_KERNEL_LIMIT 2
#endif

namespace pictorix {

std::vector<KernelPath> AvailableKernelPaths() {
  std::vector<KernelPath> paths{KernelPath::Portable};
  if constexpr (kX86Kernels) {
    paths.push_back(KernelPath::Sse2);
    if (ProcessorHasAvx2()) paths.push_back(KernelPath::Avx2);
  }
  return paths;
}

KernelPath BestKernelPath() {
  static const KernelPath best = [] {
    KernelPath path = AvailableKernelPaths().back();
    // The enumerators' order carries the comparison and the cast: with a limit of 1, Avx2 (2)
    // becomes Sse2 (1), while Portable (0) stays.
    if (static_cast<int>(path) > PICTORIX_KERNEL_LIMIT) {
      path = static_cast<KernelPath>(PICTORIX_KERNEL_LIMIT);
    }
    return path;
  }();
  return best;
}

std::string_view KernelPathName(KernelPath path) {
  switch (path) {
    case KernelPath::Portable:
      return "portable";
    case KernelPath::Sse2:
      return "sse2";
    case KernelPath::Avx2:
      return "avx2";
  }
  return "unknown";
}

}  // namespace pictorix
