/*
 * Works out columns and rows independently, so a picture can be cropped across and still lie
 * against the top edge.
 */
#include "picture/fit/frame_placement.h"

#include "picture/picture_types.h"

namespace pictorix {

FramePlacement PlaceInFrame(std::uint32_t width, std::uint32_t height) {
  FramePlacement place;
  place.width = width;
  place.rowCount = height;
  if (place.width > kFrameWidth) {
    place.usedWidth = kFrameWidth;
    place.startColumn = (place.width - kFrameWidth) / 2;
  } else {
    place.usedWidth = place.width;
  }
  // 100 rows give startRow 3, showing rows 3 to 95; a shorter picture keeps 0, and rowCount tells
  // where its rows end.
  if (place.rowCount > kFrameHeight) place.startRow = (place.rowCount - kFrameHeight) / 2;
  return place;
}

}  // namespace pictorix
