// The option letters of the run, as a bit set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pictorix {

using OptionFlags = std::uint16_t;

inline constexpr OptionFlags kOptionShips = 1;         // S
inline constexpr OptionFlags kOptionFighters = 2;      // F
inline constexpr OptionFlags kOptionRaceMembers = 4;   // P
inline constexpr OptionFlags kOptionPlaceholders = 8;  // M: pictures missing in KV.RES
inline constexpr OptionFlags kOptionHullSpec = 16;     // H
inline constexpr OptionFlags kOptionControlFile = 32;  // C
inline constexpr OptionFlags kOptionNo16Colour = 64;   // V
inline constexpr OptionFlags kOptionAll = 15;          // A: S, F, P and M
inline constexpr OptionFlags kOptionSourcesMask = 0x3F;

// Every known letter in either case adds its bits; other characters are
// ignored. Without any of S, F, P, M, H and C, S is set.
OptionFlags ParseOptionLetters(std::string_view letters);

// The characters of `letters` that are no option letter, in the order and
// case given, each once; blanks are not counted. A slip such as SX or the
// word "ships" then shows instead of passing in silence.
std::string UnknownOptionLetters(std::string_view letters);

}  // namespace pictorix
