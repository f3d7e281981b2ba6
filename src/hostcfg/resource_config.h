// Registration of the output file in Korvath's kv-res.cfg, the list of
// resource files that the client loads beside kv.res.
#pragma once

#include <string_view>

#include "console/warnings.h"

namespace pictorix {

// Appends "name        ; comment" to hostDirectory + "kv-res.cfg" unless a
// line already begins with the name; problems go to `warnings`.
void RegisterResourceFile(std::string_view hostDirectory, std::string_view name,
                          std::string_view comment, Warnings& warnings);

}  // namespace pictorix
