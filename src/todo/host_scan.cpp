// Not yet built.
#include "todo/sources.h"

namespace pictorix {
void ScanHostResources(std::string_view, OptionFlags, TodoList&) {}
void WalkDirectory(const std::vector<DirectoryEntry>&, OptionFlags, TodoList&) {}
}  // namespace pictorix
