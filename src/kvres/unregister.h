// kvres unregister KVH-DIR NAME: takes a resource file's registration back
// out of the Korvath folder's kv-res.cfg. The resource file itself stays.
#pragma once

#include <string>

#include "platform/console.h"

namespace pictorix::kvres {

// Yields 0 when the name is no longer registered (removed now, or never
// there), 1 when kv-res.cfg is missing or cannot be read or replaced.
int Unregister(Console& console, const std::string& hostDirectory, const std::string& name);

}  // namespace pictorix::kvres
