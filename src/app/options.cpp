/*
 * Folds the option letters into one bit set, so their order and repeats make no difference.
 */
#include "app/options.h"

#include "util/text.h"

namespace pictorix {

OptionFlags ParseOptionLetters(std::string_view letters) {
  OptionFlags flags = 0;
  for (const char c : UpperCase(letters)) {
    switch (c) {
      case 'S':
        flags |= kOptionShips;
        break;
      case 'F':
        flags |= kOptionFighters;
        break;
      case 'P':
        flags |= kOptionRaceMembers;
        break;
      case 'M':
        flags |= kOptionPlaceholders;
        break;
      case 'H':
        flags |= kOptionHullSpec;
        break;
      case 'C':
        flags |= kOptionControlFile;
        break;
      case 'V':
        flags |= kOptionNo16Colour;
        break;
      case 'A':
        flags |= kOptionAll;
        break;
      default:
        break;
    }
  }
  // V alone names no source: its bit, 64, lies outside the mask 0x3F, so "V" becomes 65 with ships
  // added, while "H" stays 16.
  if ((flags & kOptionSourcesMask) == 0) flags |= kOptionShips;
  return flags;
}

}  // namespace pictorix
