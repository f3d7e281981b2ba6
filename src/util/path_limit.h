// The paths of the run's own files (kv.res, hullspec.dat, the control
// file, the output file, kv-res.cfg, the source folder) are used whole or
// not at all: DOS takes 79 characters of a name, and a longer path cut to
// them names another file, one the player never meant.
#pragma once

#include <string>
#include <string_view>

#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {

// Ends the run with a fatal error naming `path` when it does not fit. A
// player who meets it has mostly given a long folder, and from inside that
// folder "." names it in one character.
inline void RequireWholePath(std::string_view path) {
  if (FitsDosPath(path)) return;
  Fatal("Path `" + std::string(path) +
        "' is longer than 79 characters -- run in that folder and give \".\" instead");
}

}  // namespace pictorix
