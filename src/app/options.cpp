/*
 * Turns typed letters into a bit set through one table that parsing and the unknown-letter check
 * share, so a letter added there is accepted by both.
 */
#include "app/options.h"

#include "util/text.h"

namespace pictorix {
namespace {

struct OptionLetter {
  char letter;  // upper case; the lower case letter means the same
  OptionFlags flags;
};

// The letters of the options menu.
constexpr OptionLetter kOptionLetters[] = {
    {'S', kOptionShips},        {'F', kOptionFighters}, {'P', kOptionRaceMembers},
    {'M', kOptionPlaceholders}, {'H', kOptionHullSpec}, {'C', kOptionControlFile},
    {'V', kOptionNo16Colour},   {'A', kOptionAll},
};

const OptionLetter* FindLetter(char c) {
  const char upper = UpperCase(std::string_view(&c, 1)).front();
  for (const OptionLetter& known : kOptionLetters) {
    if (known.letter == upper) return &known;
  }
  return nullptr;
}

}  // namespace

OptionFlags ParseOptionLetters(std::string_view letters) {
  OptionFlags flags = 0;
  for (const char c : letters) {
    if (const OptionLetter* known = FindLetter(c)) flags |= known->flags;
  }
  // H or C alone counts as a source and adds no ships. "V" gives 64, which the mask 0x3F clears to
  // 0, so the result is 65.
  if ((flags & kOptionSourcesMask) == 0) flags |= kOptionShips;
  return flags;
}

std::string UnknownOptionLetters(std::string_view letters) {
  std::string unknown;
  for (const char c : letters) {
    if (IsBlank(c) || FindLetter(c) != nullptr) continue;
    // Compared as typed, so "xX" reports both characters.
    if (unknown.find(c) == std::string::npos) unknown += c;
  }
  return unknown;
}

}  // namespace pictorix
