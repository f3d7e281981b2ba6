// The names of the Korvath game's own files in its folder: its resource
// file, which the to-do list is scanned from, and the list of resource
// files it loads, where a converted file is registered. Neither may ever be
// replaced by an output file.
#pragma once

namespace pictorix {

inline constexpr char kGameResourceName[] = "kv.res";
inline constexpr char kResourceConfigName[] = "kv-res.cfg";

}  // namespace pictorix
