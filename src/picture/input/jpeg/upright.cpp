#include "picture/input/jpeg/upright.h"

#include <cstring>

namespace pictorix {

ImageView TurnUpright(const ImageView& stored, ExifOrientation orientation,
                      std::vector<std::uint8_t>& held) {
  if (orientation < 2 || orientation > 8) return stored;
  const std::size_t w = stored.width;
  const std::size_t h = stored.height;
  const auto channels = static_cast<std::size_t>(stored.channels);
  ImageView upright = stored;
  if (SwapsSides(orientation)) {
    upright.width = stored.height;
    upright.height = stored.width;
  }
  held.resize(w * h * channels);
  const std::size_t uw = upright.width;
  const std::size_t uh = upright.height;
  // Upright pixel (x, y) is stored pixel (sx, sy).
  for (std::size_t y = 0; y < uh; ++y) {
    for (std::size_t x = 0; x < uw; ++x) {
      std::size_t sx = x;
      std::size_t sy = y;
      switch (orientation) {
        case 2:  // mirrored left to right
          sx = w - 1 - x;
          break;
        case 3:  // turned by 180 degrees
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:  // mirrored top to bottom
          sy = h - 1 - y;
          break;
        case 5:  // mirrored along the main diagonal
          sx = y;
          sy = x;
          break;
        case 6:  // shown turned a quarter to the right
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:  // mirrored along the other diagonal
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        default:  // 8: shown turned a quarter to the left
          sx = w - 1 - y;
          sy = x;
          break;
      }
      std::memcpy(&held[(y * uw + x) * channels], stored.pixels + (sy * w + sx) * channels,
                  channels);
    }
  }
  upright.pixels = held.data();
  return upright;
}

}  // namespace pictorix
