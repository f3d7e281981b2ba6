#include "platform/processor.h"

namespace pictorix {

bool ProcessorHasAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The compiler's check asks the processor (cpuid) and the system (xgetbv),
  // so a system that does not save the 256-bit registers says no.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace pictorix
