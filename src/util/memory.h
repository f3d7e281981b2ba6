// "Is there a free block of this size?" — asked before the allocations whose
// shortage the program survives (the resource reader's directory, the
// writer's directory blocks). Every other allocation that fails ends the run
// through the out-of-memory handler.
#pragma once

#include <cstddef>
#include <optional>

namespace pictorix {

bool FreeMemoryFor(std::size_t bytes);

// Tests make the heap look smaller than it is: with a limit set, only blocks
// of at most `limit` bytes count as free. std::nullopt removes the limit.
void SetFreeMemoryLimitForTesting(std::optional<std::size_t> limit);

}  // namespace pictorix
