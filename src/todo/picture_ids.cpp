/*
 * Builds bare file names from an unpadded, unchecked picture number, so 7 gives "vpl7.bmp"; the
 * caller adds any directory.
 */
#include "todo/picture_ids.h"

#include "util/text.h"

namespace pictorix {

std::string GamePictureFileName(std::int32_t number) { return "vpl" + IntToText(number) + ".bmp"; }

std::array<std::string, 3> SavedPictureFileNames(std::int32_t number) {
  const std::string stem = "vpl" + IntToText(number);
  return {stem + ".png", stem + ".jpg", stem + ".jpeg"};
}

}  // namespace pictorix
