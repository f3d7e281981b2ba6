// kv-res.cfg as one edit: locked against every other run that edits it,
// read whole, changed, and replaced in one step, so that whatever an edit
// does not change comes back exactly as it was, and a run that ends at any
// moment leaves either the old file or the new one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/warnings.h"

namespace pictorix {

// The file as it stands, nothing of it dropped.
struct ConfigText {
  // Every line before the end of the text, whole however long, without its
  // line end. The client reads only the first 255 characters of each.
  std::vector<std::string> lines;
  // The Ctrl-Z that ended the text and every byte after it, as they were.
  std::string afterEndOfText;
};

// What an edit asks for once it has looked at (and maybe changed) the text.
enum class ConfigChange { Keep, Rewrite };

// How an edit ended. Failed: the file could not be locked, read whole or
// replaced; a warning has said so, and the file is as it was.
enum class ConfigEditOutcome { Kept, Rewritten, Failed };

// Far beyond any list of resource files; a larger file is not something to hold in memory and write
// back, so it is left alone.
inline constexpr std::int64_t kMaxResourceConfigSize = std::int64_t{16} << 20;

// How long an edit waits for another run to finish its own.
inline constexpr std::chrono::milliseconds kConfigLockWait{5000};

// hostDirectory + "kv-res.cfg", as the file services take it.
std::string ResourceConfigPath(std::string_view hostDirectory);

// Holds the lock on hostDirectory's kv-res.cfg, reads it (a missing file
// is an empty text), gives it to `edit`, and when the edit asks for it
// writes it back with CR LF line ends and the text after a Ctrl-Z as it
// was. Whenever the file cannot be locked, read whole or replaced, a
// warning says so, the file is not changed and the edit has Failed.
ConfigEditOutcome EditResourceConfig(std::string_view hostDirectory, Warnings& warnings,
                                     const std::function<ConfigChange(ConfigText&)>& edit,
                                     std::chrono::milliseconds lockWait = kConfigLockWait);

}  // namespace pictorix
