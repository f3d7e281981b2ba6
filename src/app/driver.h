// The program's main sequence: dialogue, to-do list, conversion under the
// progress bar, registration.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace pictorix {

inline constexpr char kBanner[] = "Pictorix 0.21 - Convert BMP to KV.RES Format";

// Runs the whole conversion and yields the exit code. Fatal errors are
// written here as "PICTORIX: " + text.
int RunPictorix(Console& console, std::vector<std::string> parameters);

}  // namespace pictorix
