/*
 * Measures how far a converted picture is from its source as seen from a little distance. Both
 * pictures are averaged over 3 x 3 boxes in linear light and only then converted to OKLab, so a
 * dither is judged by the colour it mixes to and not pixel by pixel. The source's blurred form is
 * worked out once on construction; each ErrorOf overload turns its input into linear light, blurs
 * it the same way and averages the distances.
 */
#include "picture/fine_measure.h"

#include <array>
#include <cmath>
#include <cstring>

#include "picture/fine_lanes.h"

namespace pictorix {

// The low four bits hold the left pixel of a pair: a byte of 0x5A gives index 10 at even x and 5
// at the odd x after it.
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

namespace {

// Planes with a margin of one black pixel around the frame, so that a box
// sum needs no test at the edges: the margin adds nothing.
constexpr int kPaddedWidth = kFrameWidth + 2;
// The extra row above and below lets the column sums read one row beyond the frame without leaving
// the plane.
constexpr std::size_t kPaddedSize = static_cast<std::size_t>(kPaddedWidth * (kFrameHeight + 2));

// 1 / the number of frame pixels in each pixel's box.
const std::array<float, kPixels256Bytes>& BoxShares() {
  // Worked out on the first call and shared by later ones, as it depends on the frame size alone.
  static const std::array<float, kPixels256Bytes> shares = [] {
    std::array<float, kPixels256Bytes> s{};
    // Counts the box's pixels along one axis: 2 at an edge, 3 elsewhere. A corner therefore gets
    // 1/4, an edge pixel 1/6 and an inner pixel 1/9, so the black margin does not darken the
    // border.
    const auto span = [](int v, int size) { return (v > 0 ? 2 : 1) + (v + 1 < size ? 1 : 0); };
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        s[static_cast<std::size_t>(y * kFrameWidth + x)] =
            1.0f / static_cast<float>(span(x, kFrameWidth) * span(y, kFrameHeight));
      }
    }
    return s;
  }();
  return shares;
}

}  // namespace

// Expects a full frame of pixels, row by row. Summing rows first and columns second takes four
// additions per pixel and channel instead of eight.
std::vector<OkLab> BlurredLab(std::span<const LinearRgb> picture) {
  // The box sums, first along the rows, then down the columns, one channel
  // at a time.
  std::array<std::vector<float>, 3> padded;
  for (auto& plane : padded) plane.assign(kPaddedSize, 0.0f);
  for (int y = 0; y < kFrameHeight; ++y) {
    const LinearRgb* row = &picture[static_cast<std::size_t>(y * kFrameWidth)];
    const auto start = static_cast<std::size_t>((y + 1) * kPaddedWidth + 1);
    for (std::size_t x = 0; x < kFrameWidth; ++x) {
      padded[0][start + x] = row[x].red;
      padded[1][start + x] = row[x].green;
      padded[2][start + x] = row[x].blue;
    }
  }
  const auto& shares = BoxShares();
  std::array<std::vector<float>, 3> means;
  std::vector<float> rows(kPaddedSize);
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const std::vector<float>& plane = padded[channel];
    // Runs straight through the row ends. Sums at margin columns mix two rows, but the column pass
    // reads frame columns only, whose neighbours all lie in the same padded row.
    for (std::size_t at = 1; at + 1 < kPaddedSize; ++at) {
      rows[at] = plane[at - 1] + plane[at] + plane[at + 1];
    }
    std::vector<float>& mean = means[channel];
    // The three spare zeros keep the last load of four inside the vector when the pixel count is
    // not a multiple of four.
    mean.assign(kPixels256Bytes + 3, 0.0f);  // whole groups of four
    for (int y = 0; y < kFrameHeight; ++y) {
      const auto start = static_cast<std::size_t>((y + 1) * kPaddedWidth + 1);
      const auto first = static_cast<std::size_t>(y * kFrameWidth);
      for (std::size_t x = 0; x < kFrameWidth; ++x) {
        const std::size_t at = start + x;
        mean[first + x] =
            (rows[at - kPaddedWidth] + rows[at] + rows[at + kPaddedWidth]) * shares[first + x];
      }
    }
  }
  std::vector<OkLab> blurred(kPixels256Bytes);
  for (std::size_t first = 0; first < kPixels256Bytes; first += 4) {
    // Four means at a time, each lane as OkLabOf would convert it alone.
    Float4 red, green, blue;
    std::memcpy(&red, means[0].data() + first, sizeof red);
    std::memcpy(&green, means[1].data() + first, sizeof green);
    std::memcpy(&blue, means[2].data() + first, sizeof blue);
    const Float4 l = 0.4122214708f * red + 0.5363325363f * green + 0.0514459929f * blue;
    const Float4 m = 0.2119034982f * red + 0.6806995451f * green + 0.1073969566f * blue;
    const Float4 s = 0.0883024619f * red + 0.2817188376f * green + 0.6299787005f * blue;
    const OkLab4 lab = OkLabOfRoots4(CubeRoot4(l), CubeRoot4(m), CubeRoot4(s));
    // Drops the lanes that came from the spare zeros, which belong to no pixel.
    for (std::size_t k = 0; k < 4 && first + k < kPixels256Bytes; ++k) {
      const auto lane = static_cast<int>(k);
      blurred[first + k] = {lab.lightness[lane], lab.a[lane], lab.b[lane]};
    }
  }
  return blurred;
}

// The second initialiser reads linear_, so linear_ has to stay declared before blurred_ in the
// class: members are initialised in order of declaration.
PictureMeasure::PictureMeasure(const PixelFrame8& source)
    : linear_(LinearFrame(source)), blurred_(BlurredLab(linear_)) {}

double PictureMeasure::ErrorOf(const Palette256& palette, const PixelIndices& indices) const {
  std::array<LinearRgb, 256> entries;
  // All 256 entries are converted up front, which leaves one table lookup per pixel.
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = LinearOf(palette[i]);
  std::vector<LinearRgb> result(kPixels256Bytes);
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = entries[indices[i]];
  return ErrorOf(result);
}

double PictureMeasure::ErrorOf(std::span<const LinearRgb> result) const {
  const std::vector<OkLab> blurred = BlurredLab(result);
  double total = 0;
  for (std::size_t i = 0; i < blurred.size(); ++i) {
    // The root is taken per pixel, so this is a mean of distances and not of squares: squared
    // distances of 0.0001 and 0.0009 average to 0.02.
    total += std::sqrt(static_cast<double>(DistanceSquared(blurred[i], blurred_[i])));
  }
  return total / static_cast<double>(blurred.size());
}

double PictureMeasure::ErrorOf(const Palette256& palette, const Pixels16& pixels) const {
  return ErrorOf(palette, UnpackPixels16(pixels));
}

}  // namespace pictorix
