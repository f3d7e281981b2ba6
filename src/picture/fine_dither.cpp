#include "picture/fine_dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "picture/fine_lanes.h"

namespace pictorix {
namespace {

constexpr float kStrength = 0.8f;

std::size_t At(int y, int x) { return static_cast<std::size_t>(y * kFrameWidth + x); }

LinearRgb Clamped(const LinearRgb& c) {
  const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {unit(c.red), unit(c.green), unit(c.blue)};
}

}  // namespace

void DiffuseFine(std::span<const LinearRgb> source, const FineEntrySet& entries,
                 PixelIndices& indices) {
  // One column of margin on each side takes the shares that leave the row.
  constexpr int kPadded = kFrameWidth + 2;
  std::array<LinearRgb, kPadded> current{};
  std::array<LinearRgb, kPadded> below{};
  for (int y = 0; y < kFrameHeight; ++y) {
    current = below;
    below.fill(LinearRgb{});
    const bool rightwards = y % 2 == 0;
    const int step = rightwards ? 1 : -1;
    for (int i = 0; i < kFrameWidth; ++i) {
      const int x = rightwards ? i : kFrameWidth - 1 - i;
      const LinearRgb& pixel = source[At(y, x)];
      const LinearRgb& carried = current[static_cast<std::size_t>(x + 1)];
      const LinearRgb wanted = Clamped(
          {pixel.red + carried.red, pixel.green + carried.green, pixel.blue + carried.blue});
      const FineEntry& entry = entries.Nearest(OkLabOf(wanted));
      indices[At(y, x)] = entry.index;
      const LinearRgb error{(wanted.red - entry.linear.red) * kStrength,
                            (wanted.green - entry.linear.green) * kStrength,
                            (wanted.blue - entry.linear.blue) * kStrength};
      const auto pass = [&error](LinearRgb& to, float share) {
        to.red += error.red * share;
        to.green += error.green * share;
        to.blue += error.blue * share;
      };
      const auto column = [x](int offset) { return static_cast<std::size_t>(x + 1 + offset); };
      pass(current[column(step)], 7.0f / 16.0f);
      pass(below[column(-step)], 3.0f / 16.0f);
      pass(below[column(0)], 5.0f / 16.0f);
      pass(below[column(step)], 1.0f / 16.0f);
    }
  }
}

namespace {

// The refinement's working planes: one value per box (a box is the 3 x 3
// neighbourhood of a pixel), with a margin of boxes around the frame that
// take part in the arithmetic but weigh nothing, so that every pixel's nine
// boxes are three rows of four neighbouring values (the fourth also weighs
// nothing) and four lanes load them at once.
constexpr int kMargin = 1;
constexpr int kStride = kFrameWidth + 3;  // one margin left, two right
constexpr int kPlaneRows = kFrameHeight + 2;
constexpr std::size_t kPlaneSize = static_cast<std::size_t>(kStride * kPlaneRows);
// More candidates than three gain little and cost a trial each.
constexpr std::size_t kMostCandidates = 3;

std::size_t BoxAt(int y, int x) {
  return static_cast<std::size_t>((y + kMargin) * kStride + x + kMargin);
}

struct BoxPlanes {
  // The summed cone responses of the result's pixels in the box: they are
  // linear, so a changed pixel changes them by its own difference.
  std::vector<float> l = std::vector<float>(kPlaneSize);
  std::vector<float> m = std::vector<float>(kPlaneSize);
  std::vector<float> s = std::vector<float>(kPlaneSize);
  std::vector<float> share = std::vector<float>(kPlaneSize);   // 1 / pixels in the box
  std::vector<float> weight = std::vector<float>(kPlaneSize);  // 1 inside the frame, 0 outside
  std::vector<float> lightness = std::vector<float>(kPlaneSize);  // the blurred source
  std::vector<float> a = std::vector<float>(kPlaneSize);
  std::vector<float> b = std::vector<float>(kPlaneSize);
  std::vector<float> distance = std::vector<float>(kPlaneSize);  // of the box mean to the source
};

Float4 Load4(const std::vector<float>& plane, std::size_t at) {
  Float4 v;
  std::memcpy(&v, plane.data() + at, sizeof v);
  return v;
}

// The distances of the three boxes of one row that start at `at` once
// `delta` is added to their sums (the fourth lane weighs nothing).
inline Float4 RowDistances(const BoxPlanes& planes, std::size_t at, const Cones& delta) {
  const Float4 share = Load4(planes.share, at);
  const OkLab4 lab = OkLabOfCones4((Load4(planes.l, at) + delta.l) * share,
                                   (Load4(planes.m, at) + delta.m) * share,
                                   (Load4(planes.s, at) + delta.s) * share);
  const Float4 dl = lab.lightness - Load4(planes.lightness, at);
  const Float4 da = lab.a - Load4(planes.a, at);
  const Float4 db = lab.b - Load4(planes.b, at);
  return SquareRoot4(dl * dl + da * da + db * db) * Load4(planes.weight, at);
}

BoxPlanes MakePlanes(std::span<const OkLab> blurredSource,
                     const std::array<Cones, 256>& conesOf, const PixelIndices& indices) {
  BoxPlanes planes;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      Cones sum;
      int count = 0;
      for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, kFrameHeight - 1); ++yy) {
        for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, kFrameWidth - 1); ++xx) {
          const Cones& c = conesOf[indices[At(yy, xx)]];
          sum = {sum.l + c.l, sum.m + c.m, sum.s + c.s};
          ++count;
        }
      }
      const std::size_t box = BoxAt(y, x);
      const OkLab& source = blurredSource[At(y, x)];
      planes.l[box] = sum.l;
      planes.m[box] = sum.m;
      planes.s[box] = sum.s;
      planes.share[box] = 1.0f / static_cast<float>(count);
      planes.weight[box] = 1.0f;
      planes.lightness[box] = source.lightness;
      planes.a[box] = source.a;
      planes.b[box] = source.b;
    }
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      planes.distance[BoxAt(y, x)] = RowDistances(planes, BoxAt(y, x), Cones{})[0];
    }
  }
  return planes;
}

}  // namespace

void RefineFine(std::span<const OkLab> blurredSource, const FineEntrySet& entries,
                PixelIndices& indices) {
  std::array<Cones, 256> conesOf{};
  for (const FineEntry& e : entries.Entries()) conesOf[e.index] = ConeResponse(e.linear);
  BoxPlanes planes = MakePlanes(blurredSource, conesOf, indices);

  std::array<std::uint8_t, 9> candidates{};
  std::array<Float4, 3> trial{};
  std::array<Float4, 3> kept{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::uint8_t now = indices[At(y, x)];
      // The candidates: the other entries the neighbourhood already uses,
      // the colours the diffusion mixed here.
      std::size_t found = 0;
      for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, kFrameHeight - 1); ++yy) {
        for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, kFrameWidth - 1); ++xx) {
          const std::uint8_t index = indices[At(yy, xx)];
          if (index != now && found < kMostCandidates &&
              std::find(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(found),
                        index) == candidates.begin() + static_cast<std::ptrdiff_t>(found)) {
            candidates[found++] = index;
          }
        }
      }
      if (found == 0) continue;
      // The boxes that hold the pixel are those around it: three rows of
      // three, starting above left.
      const std::size_t first = BoxAt(y - 1, x - 1);
      const auto rowStart = [first](std::size_t row) { return first + row * kStride; };
      float before = 0;
      for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
          before += planes.distance[rowStart(row) + column];
        }
      }
      int best = -1;
      float bestTotal = before;
      for (std::size_t c = 0; c < found; ++c) {
        const Cones& to = conesOf[candidates[c]];
        const Cones& from = conesOf[now];
        const Cones delta{to.l - from.l, to.m - from.m, to.s - from.s};
        float total = 0;
        for (std::size_t row = 0; row < 3; ++row) {
          trial[row] = RowDistances(planes, rowStart(row), delta);
          total += trial[row][0];
          total += trial[row][1];
          total += trial[row][2];
        }
        if (total < bestTotal) {
          best = candidates[c];
          bestTotal = total;
          kept = trial;
        }
      }
      if (best < 0) continue;
      const Cones& to = conesOf[static_cast<std::size_t>(best)];
      const Cones& from = conesOf[now];
      const Cones delta{to.l - from.l, to.m - from.m, to.s - from.s};
      for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
          const std::size_t box = rowStart(row) + column;
          planes.l[box] += delta.l;
          planes.m[box] += delta.m;
          planes.s[box] += delta.s;
          planes.distance[box] = kept[row][static_cast<int>(column)];
        }
      }
      indices[At(y, x)] = static_cast<std::uint8_t>(best);
    }
  }
}

}  // namespace pictorix
