#include "picture/fine_measure.h"

#include <algorithm>
#include <cmath>

namespace pictorix {

PixelIndices UnpackPixels16(const Pixels16& packed) {
  PixelIndices indices{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::uint8_t byte =
          packed[static_cast<std::size_t>(y) * kPixels16RowBytes + static_cast<std::size_t>(x / 2)];
      indices[static_cast<std::size_t>(y * kFrameWidth + x)] =
          static_cast<std::uint8_t>(x % 2 == 0 ? byte & 0x0F : byte >> 4);
    }
  }
  return indices;
}

std::vector<LinearRgb> LinearFrame(const SourceFrame& source) {
  const auto& table = LinearOf8Bit();
  std::vector<LinearRgb> linear(kPixels256Bytes);
  for (std::size_t i = 0; i < linear.size(); ++i) {
    linear[i] = {table[source[i * 3]], table[source[i * 3 + 1]], table[source[i * 3 + 2]]};
  }
  return linear;
}

std::vector<OkLab> BlurredLab(std::span<const LinearRgb> picture) {
  std::vector<OkLab> blurred(kPixels256Bytes);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      LinearRgb sum;
      int count = 0;
      for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, kFrameHeight - 1); ++yy) {
        for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, kFrameWidth - 1); ++xx) {
          const LinearRgb& c = picture[static_cast<std::size_t>(yy * kFrameWidth + xx)];
          sum.red += c.red;
          sum.green += c.green;
          sum.blue += c.blue;
          ++count;
        }
      }
      const float share = 1.0f / static_cast<float>(count);
      blurred[static_cast<std::size_t>(y * kFrameWidth + x)] =
          OkLabOf({sum.red * share, sum.green * share, sum.blue * share});
    }
  }
  return blurred;
}

PictureMeasure::PictureMeasure(const SourceFrame& source)
    : linear_(LinearFrame(source)), blurred_(BlurredLab(linear_)) {}

double PictureMeasure::ErrorOf(const Palette256& palette, const PixelIndices& indices) const {
  std::array<LinearRgb, 256> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = LinearOf(palette[i]);
  std::vector<LinearRgb> result(kPixels256Bytes);
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = entries[indices[i]];
  return ErrorOf(result);
}

double PictureMeasure::ErrorOf(std::span<const LinearRgb> result) const {
  const std::vector<OkLab> blurred = BlurredLab(result);
  double total = 0;
  for (std::size_t i = 0; i < blurred.size(); ++i) {
    total += std::sqrt(static_cast<double>(DistanceSquared(blurred[i], blurred_[i])));
  }
  return total / static_cast<double>(blurred.size());
}

double PictureMeasure::ErrorOf(const Palette256& palette, const Pixels16& pixels) const {
  return ErrorOf(palette, UnpackPixels16(pixels));
}

}  // namespace pictorix
