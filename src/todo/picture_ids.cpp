/*
 * Builds a picture's BMP file name from its number without padding: 7 gives vpl7.bmp.
 */
#include "todo/picture_ids.h"

#include "util/text.h"

namespace pictorix {

std::string GamePictureFileName(std::int32_t number) { return "vpl" + IntToText(number) + ".bmp"; }

}  // namespace pictorix
