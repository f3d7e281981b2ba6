// Not yet built.
#include "todo/sources.h"

namespace pictorix {
void ReadControlFile(Dialogue& dialogue, TodoList&) {
  std::string name;
  dialogue.Prompt(" Name of control file", name);
}
}  // namespace pictorix
