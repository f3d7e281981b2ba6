#include "picture/fine_measure.h"

#include <algorithm>
#include <cmath>

#include "picture/fine_lanes.h"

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

std::vector<LinearRgb> LinearFrame(const PixelFrame8& source) {
  const auto& table = LinearOf8Bit();
  std::vector<LinearRgb> linear(kPixels256Bytes);
  for (std::size_t i = 0; i < linear.size(); ++i) {
    const std::uint8_t* rgb = &source.bytes[i * 3];
    linear[i] = {table[rgb[0]], table[rgb[1]], table[rgb[2]]};
  }
  return linear;
}

std::vector<OkLab> BlurredLab(std::span<const LinearRgb> picture) {
  // The box sums, first along the rows, then down the columns; the box of
  // an edge pixel holds only the pixels inside the frame.
  const auto at = [](int y, int x) { return static_cast<std::size_t>(y * kFrameWidth + x); };
  std::vector<LinearRgb> rows(kPixels256Bytes);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      LinearRgb sum = picture[at(y, x)];
      for (const int xx : {x - 1, x + 1}) {
        if (xx < 0 || xx >= kFrameWidth) continue;
        const LinearRgb& c = picture[at(y, xx)];
        sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue};
      }
      rows[at(y, x)] = sum;
    }
  }
  const auto span = [](int v, int size) { return (v > 0 ? 2 : 1) + (v + 1 < size ? 1 : 0); };
  std::vector<OkLab> blurred(kPixels256Bytes);
  Float4 red{}, green{}, blue{};
  std::size_t filled = 0;
  const auto convert = [&](std::size_t end) {
    // Four means at a time, each lane as OkLabOf would convert it alone.
    const Float4 l = 0.4122214708f * red + 0.5363325363f * green + 0.0514459929f * blue;
    const Float4 m = 0.2119034982f * red + 0.6806995451f * green + 0.1073969566f * blue;
    const Float4 s = 0.0883024619f * red + 0.2817188376f * green + 0.6299787005f * blue;
    const OkLab4 lab = OkLabOfRoots4(CubeRoot4(l), CubeRoot4(m), CubeRoot4(s));
    for (std::size_t k = 0; k < filled; ++k) {
      const auto lane = static_cast<int>(k);
      blurred[end - filled + k] = {lab.lightness[lane], lab.a[lane], lab.b[lane]};
    }
    filled = 0;
  };
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      LinearRgb sum = rows[at(y, x)];
      for (const int yy : {y - 1, y + 1}) {
        if (yy < 0 || yy >= kFrameHeight) continue;
        const LinearRgb& c = rows[at(yy, x)];
        sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue};
      }
      const float share = 1.0f / static_cast<float>(span(x, kFrameWidth) * span(y, kFrameHeight));
      const auto lane = static_cast<int>(filled);
      red[lane] = sum.red * share;
      green[lane] = sum.green * share;
      blue[lane] = sum.blue * share;
      if (++filled == 4) convert(at(y, x) + 1);
    }
  }
  if (filled > 0) convert(kPixels256Bytes);
  return blurred;
}

PictureMeasure::PictureMeasure(const PixelFrame8& source)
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
