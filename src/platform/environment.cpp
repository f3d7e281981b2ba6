#include "platform/environment.h"

#include <cstdlib>

namespace pictorix {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  // Read once, before the conversion's threads start.
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace pictorix
