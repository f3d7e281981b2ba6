#include "picture/fine/fine_measure.h"

#include <array>
#include <cmath>
#include <cstring>

#include "picture/fine/fine_lanes.h"

namespace pictorix {

PixelIndices UnpackPixels16(const Pixels16& packed) {
  PixelIndices indices{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      indices[static_cast<std::size_t>(y * kFrameWidth + x)] =
          Index16At(packed.data() + static_cast<std::size_t>(y) * kPixels16RowBytes, x);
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
// sum needs no test at the edges: the margin adds nothing. Every plane has
// a few floats to spare at its end, so that four lanes may load and store
// past the last pixel.
constexpr int kPaddedWidth = kFrameWidth + 2;
constexpr std::size_t kPaddedSize = static_cast<std::size_t>(kPaddedWidth * (kFrameHeight + 2));
constexpr std::size_t kSpare = 4;
constexpr std::size_t kPixels = kPixels256Bytes;

Float4 Load4(const float* at) {
  Float4 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void Store4(float* at, Float4 v) { std::memcpy(at, &v, sizeof v); }

// 1 / the number of frame pixels in each pixel's box.
const std::vector<float>& BoxShares() {
  static const std::vector<float> shares = [] {
    std::vector<float> s(kPixels + kSpare);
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

// A picture's three channels in margined planes, and their 3 x 3 box
// means, pixel after pixel: first the sums along the rows, then down the
// columns, four lanes at a time, each lane adding in the order one pixel
// alone would. The margins are written once and stay black.
class BlurPlanes {
 public:
  float* Channel(std::size_t channel) { return padded_.data() + channel * (kPaddedSize + kSpare); }
  static std::size_t PixelAt(int y, int x) {
    return static_cast<std::size_t>((y + 1) * kPaddedWidth + x + 1);
  }

  void Fill(std::span<const LinearRgb> picture) {
    float* red = Channel(0);
    float* green = Channel(1);
    float* blue = Channel(2);
    for (int y = 0; y < kFrameHeight; ++y) {
      const LinearRgb* row = &picture[static_cast<std::size_t>(y * kFrameWidth)];
      const std::size_t start = PixelAt(y, 0);
      for (std::size_t x = 0; x < kFrameWidth; ++x) {
        red[start + x] = row[x].red;
        green[start + x] = row[x].green;
        blue[start + x] = row[x].blue;
      }
    }
  }

  void Blur() {
    const std::vector<float>& shares = BoxShares();
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const float* plane = Channel(channel);
      for (std::size_t at = 1; at + 1 < kPaddedSize; at += 4) {
        Store4(&rows_[at], Load4(plane + at - 1) + Load4(plane + at) + Load4(plane + at + 1));
      }
      float* mean = Mean(channel);
      for (int y = 0; y < kFrameHeight; ++y) {
        const std::size_t start = PixelAt(y, 0);
        const auto first = static_cast<std::size_t>(y * kFrameWidth);
        // The last group of a row runs into the next row's start, which
        // that row then writes afresh.
        for (std::size_t x = 0; x < kFrameWidth; x += 4) {
          const std::size_t at = start + x;
          Store4(mean + first + x, (Load4(&rows_[at - kPaddedWidth]) + Load4(&rows_[at]) +
                                    Load4(&rows_[at + kPaddedWidth])) *
                                       Load4(&shares[first + x]));
        }
      }
    }
  }

  // The OKLab colours of the means of four pixels from `first` on.
  OkLab4 Lab4(std::size_t first) {
    const Float4 red = Load4(Mean(0) + first);
    const Float4 green = Load4(Mean(1) + first);
    const Float4 blue = Load4(Mean(2) + first);
    const Float4 l = 0.4122214708f * red + 0.5363325363f * green + 0.0514459929f * blue;
    const Float4 m = 0.2119034982f * red + 0.6806995451f * green + 0.1073969566f * blue;
    const Float4 s = 0.0883024619f * red + 0.2817188376f * green + 0.6299787005f * blue;
    return OkLabOfRoots4(CubeRoot4(l), CubeRoot4(m), CubeRoot4(s));
  }

  // The blurred picture in OKLab, and the same a plane per coordinate
  // (kPixels + kSpare each) where `planes` is given.
  void BlurredLab(std::vector<OkLab>& blurred, std::array<std::vector<float>, 3>* planes) {
    Blur();
    blurred.resize(kPixels);
    for (std::size_t first = 0; first < kPixels; first += 4) {
      // Four means at a time, each lane as OkLabOf would convert it alone.
      const OkLab4 lab = Lab4(first);
      for (std::size_t k = 0; k < 4 && first + k < kPixels; ++k) {
        const auto lane = static_cast<int>(k);
        blurred[first + k] = {lab.lightness[lane], lab.a[lane], lab.b[lane]};
      }
      if (planes == nullptr) continue;
      Store4((*planes)[0].data() + first, lab.lightness);
      Store4((*planes)[1].data() + first, lab.a);
      Store4((*planes)[2].data() + first, lab.b);
    }
  }

 private:
  float* Mean(std::size_t channel) { return means_.data() + channel * (kPixels + kSpare); }

  std::vector<float> padded_ = std::vector<float>(3 * (kPaddedSize + kSpare));
  std::vector<float> rows_ = std::vector<float>(kPaddedSize + kSpare);
  std::vector<float> means_ = std::vector<float>(3 * (kPixels + kSpare));
};

std::vector<OkLab> BlurredLab(std::span<const LinearRgb> picture) {
  BlurPlanes planes;
  planes.Fill(picture);
  std::vector<OkLab> blurred;
  planes.BlurredLab(blurred, nullptr);
  return blurred;
}

PictureMeasure::PictureMeasure() : planes_(std::make_unique<BlurPlanes>()) {}

PictureMeasure::PictureMeasure(const PixelFrame8& source) : PictureMeasure() { Reset(source); }

PictureMeasure::~PictureMeasure() = default;

void PictureMeasure::Reset(const PixelFrame8& source) {
  const auto& table = LinearOf8Bit();
  linear_.resize(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) {
    const std::uint8_t* rgb = &source.bytes[i * 3];
    linear_[i] = {table[rgb[0]], table[rgb[1]], table[rgb[2]]};
  }
  planes_->Fill(linear_);
  // The planes' lanes past the last pixel take the margin's means; no
  // distance reads them.
  for (auto& plane : blurredPlanes_) plane.resize(kPixels + kSpare);
  planes_->BlurredLab(blurred_, &blurredPlanes_);
}

namespace {

// Puts a result's colours into the planes, row by row: the first `kEntries`
// entries of the palette in linear light, each pixel's index given by
// `indexOf(row, x)`.
template <std::size_t kEntries, typename IndexOf>
void PlaceColours(BlurPlanes& planes, const Palette256& palette, IndexOf indexOf) {
  std::array<LinearRgb, kEntries> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = LinearOf(palette[i]);
  float* red = planes.Channel(0);
  float* green = planes.Channel(1);
  float* blue = planes.Channel(2);
  for (int y = 0; y < kFrameHeight; ++y) {
    const std::size_t start = BlurPlanes::PixelAt(y, 0);
    for (int x = 0; x < kFrameWidth; ++x) {
      const LinearRgb& colour = entries[indexOf(y, x)];
      const auto at = start + static_cast<std::size_t>(x);
      red[at] = colour.red;
      green[at] = colour.green;
      blue[at] = colour.blue;
    }
  }
}

}  // namespace

double PictureMeasure::ErrorOf(const Palette256& palette, const PixelIndices& indices) const {
  PlaceColours<256>(*planes_, palette, [&indices](int y, int x) {
    return indices[static_cast<std::size_t>(y * kFrameWidth + x)];
  });
  return ErrorOfPlanes();
}

double PictureMeasure::ErrorOf(std::span<const LinearRgb> result) const {
  planes_->Fill(result);
  return ErrorOfPlanes();
}

double PictureMeasure::ErrorOfPlanes() const {
  planes_->Blur();
  double total = 0;
  for (std::size_t first = 0; first < kPixels; first += 4) {
    // The distances four at a time, each lane as DistanceSquared gives it;
    // the sum pixel after pixel.
    const OkLab4 lab = planes_->Lab4(first);
    const Float4 dl = lab.lightness - Load4(&blurredPlanes_[0][first]);
    const Float4 da = lab.a - Load4(&blurredPlanes_[1][first]);
    const Float4 db = lab.b - Load4(&blurredPlanes_[2][first]);
    const Float4 squared = dl * dl + da * da + db * db;
    if (first + 4 <= kPixels) {
      total = PlusSquareRoots(total, squared);
      continue;
    }
    for (std::size_t k = 0; first + k < kPixels; ++k) {
      total += std::sqrt(static_cast<double>(squared[static_cast<int>(k)]));
    }
  }
  return total / static_cast<double>(kPixels);
}

double PictureMeasure::ErrorOf(const Palette256& palette, const Pixels16& pixels) const {
  // As ErrorOf of the unpacked indices, read straight from the pairs.
  PlaceColours<16>(*planes_, palette, [&pixels](int y, int x) {
    return Index16At(pixels.data() + static_cast<std::size_t>(y) * kPixels16RowBytes, x);
  });
  return ErrorOfPlanes();
}

}  // namespace pictorix
