// The program's environment variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pictorix {

// The value of the environment variable `name`; none when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace pictorix
