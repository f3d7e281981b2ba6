// Not yet built.
#include "hostcfg/resource_config.h"

namespace pictorix {
void RegisterResourceFile(std::string_view, std::string_view, std::string_view, Dialogue&) {}
}  // namespace pictorix
