// The program's main sequence: dialogue, to-do list, conversion under the
// progress bar, registration.
#pragma once

#include <string>
#include <vector>

#include "pictorix_version.h"
#include "platform/console.h"

namespace pictorix {

// The first line of every run, and what --version prints; the version is
// the project's own (project() in CMakeLists.txt).
inline constexpr char kBanner[] = "Pictorix " PICTORIX_VERSION " - Convert BMP to KV.RES Format";

// Runs the whole conversion and yields the exit code. Fatal errors are
// written here as "PICTORIX: " + text.
int RunPictorix(Console& console, std::vector<std::string> parameters);

}  // namespace pictorix
