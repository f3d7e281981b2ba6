// The kvres commands: list, extract, sheet and check of a resource file,
// and unregister of a Korvath folder's kv-res.cfg.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace pictorix::kvres {

inline constexpr int kExitDone = 0;
inline constexpr int kExitProblem = 1;  // the file cannot be read, or check found problems
inline constexpr int kExitUsage = 2;

extern const char kUsageText[];

// Runs the command line (without the program name); everything goes to the
// console. Yields the exit code.
int RunKvres(const std::vector<std::string>& arguments, Console& console);

}  // namespace pictorix::kvres
