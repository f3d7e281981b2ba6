#include "util/memory.h"

#include <cstdlib>

namespace pictorix {
namespace {
std::optional<std::size_t> g_free_memory_limit;
}

bool FreeMemoryFor(std::size_t bytes) {
  if (g_free_memory_limit) return bytes <= *g_free_memory_limit;
  // malloc, unlike operator new, does not call the out-of-memory handler.
  void* probe = std::malloc(bytes == 0 ? 1 : bytes);
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

void SetFreeMemoryLimitForTesting(std::optional<std::size_t> limit) { g_free_memory_limit = limit; }

}  // namespace pictorix
