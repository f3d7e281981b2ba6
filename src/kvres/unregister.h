// kvres unregister KVH-DIR NAME: takes a resource file's registration back
// out of the Korvath folder's kv-res.cfg. The resource file itself stays.
#pragma once

#include <chrono>
#include <string>

#include "hostcfg/config_file.h"
#include "platform/console.h"

namespace pictorix::kvres {

// Yields 0 when the name is no longer registered (removed now, or never
// there), 1 when kv-res.cfg is missing, cannot be read or replaced, or
// another program holds its lock for longer than `lockWait`.
int Unregister(Console& console, const std::string& hostDirectory, const std::string& name,
               std::chrono::milliseconds lockWait = kConfigLockWait);

}  // namespace pictorix::kvres
