// Not yet built.
#include "todo/sources.h"

namespace pictorix {
void ReadHullSpecification(Dialogue& dialogue, TodoList&) {
  std::string name = "hullspec.dat";
  dialogue.Prompt(" Name of hullspec file", name);
}
}  // namespace pictorix
