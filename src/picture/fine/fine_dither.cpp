#include "picture/fine/fine_dither.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "picture/fine/fine_lanes.h"

namespace pictorix {
namespace {

constexpr float kStrength = 0.8f;

std::size_t At(int y, int x) { return static_cast<std::size_t>(y * kFrameWidth + x); }

// A linear colour in the first three lanes, the fourth 0.
Float4 InLanes(const LinearRgb& c) { return Float4{c.red, c.green, c.blue, 0}; }

}  // namespace

namespace {

// One picture's diffusion, a row of carried errors at a time.
class Diffusion {
 public:
  Diffusion(const FineEntrySet& entries, PixelIndices& indices)
      : entries_(entries), indices_(indices) {}

  void StartRow() {
    current_ = below_;
    below_.fill(Float4{});
  }

  // The three channels go side by side in lanes, each worked out as it
  // would be alone.
  // Inlined, so that the pictures' steps mix in one stream of instructions.
  __attribute__((always_inline)) void Pixel(const LinearRgb& pixel, int y, int x, int step) {
    const Float4 black{};
    const Float4 white = black + 1.0f;
    Float4 wanted = InLanes(pixel) + current_[Column(x)];
    // Into the gamut, as std::clamp(v, 0, 1) would.
    wanted = wanted < black ? black : wanted;
    wanted = white < wanted ? white : wanted;
    const Float4 lab = OkLabOfRootsInLanes(CubeRoot4(ConeResponseInLanes(wanted)));
    const FineEntry& entry = entries_.Nearest({lab[0], lab[1], lab[2]}, previous_);
    previous_ = &entry;
    indices_[At(y, x)] = entry.index;
    const Float4 error = (wanted - InLanes(entry.linear)) * kStrength;
    current_[Column(x + step)] += error * (7.0f / 16.0f);
    below_[Column(x - step)] += error * (3.0f / 16.0f);
    below_[Column(x)] += error * (5.0f / 16.0f);
    below_[Column(x + step)] += error * (1.0f / 16.0f);
  }

 private:
  // One column of margin on each side takes the shares that leave the row.
  static constexpr int kPadded = kFrameWidth + 2;
  static std::size_t Column(int x) { return static_cast<std::size_t>(x + 1); }

  const FineEntrySet& entries_;
  PixelIndices& indices_;
  std::array<Float4, kPadded> current_{};
  std::array<Float4, kPadded> below_{};
  const FineEntry* previous_ = nullptr;
};

// The pictures' diffusions side by side, pixel by pixel: each waits mostly
// on its own last step, so the processor works on the others meanwhile.
template <std::size_t kCount>
void DiffuseTogether(std::span<const LinearRgb> source, std::span<const FineForm> forms) {
  std::array<std::optional<Diffusion>, kCount> diffusions;
  for (std::size_t k = 0; k < kCount; ++k)
    diffusions[k].emplace(*forms[k].entries, *forms[k].indices);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (auto& d : diffusions) d->StartRow();
    const bool rightwards = y % 2 == 0;
    const int step = rightwards ? 1 : -1;
    for (int i = 0; i < kFrameWidth; ++i) {
      const int x = rightwards ? i : kFrameWidth - 1 - i;
      const LinearRgb& pixel = source[At(y, x)];
      for (auto& d : diffusions) d->Pixel(pixel, y, x, step);
    }
  }
}

}  // namespace

void DiffuseFine(std::span<const LinearRgb> source, std::span<const FineForm> forms) {
  if (forms.size() == 2) {
    DiffuseTogether<2>(source, forms);
  } else {
    for (const FineForm& form : forms) DiffuseTogether<1>(source, {&form, 1});
  }
}

void DiffuseFine(std::span<const LinearRgb> source, const FineEntrySet& entries,
                 PixelIndices& indices) {
  const FineForm form{&entries, &indices};
  DiffuseFine(source, {&form, 1});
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
  std::vector<float> share = std::vector<float>(kPlaneSize);      // 1 / pixels in the box
  std::vector<float> weight = std::vector<float>(kPlaneSize);     // 1 inside the frame, 0 outside
  std::vector<float> lightness = std::vector<float>(kPlaneSize);  // the blurred source
  std::vector<float> a = std::vector<float>(kPlaneSize);
  std::vector<float> b = std::vector<float>(kPlaneSize);
  // The box mean's state: its OKLab difference to the blurred source and
  // that difference's length, and how fast the cube root of each cone
  // response moves with the box sum there (the slopes that estimate a
  // change before it is worked out exactly).
  std::vector<float> offL = std::vector<float>(kPlaneSize);
  std::vector<float> offA = std::vector<float>(kPlaneSize);
  std::vector<float> offB = std::vector<float>(kPlaneSize);
  std::vector<float> distance = std::vector<float>(kPlaneSize);
  std::vector<float> slopeL = std::vector<float>(kPlaneSize);
  std::vector<float> slopeM = std::vector<float>(kPlaneSize);
  std::vector<float> slopeS = std::vector<float>(kPlaneSize);
  // The result's indices with the margin around them, laid out like the
  // planes, and the sums of three neighbours along the rows that the box
  // sums start from.
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kPlaneSize);
  std::vector<Cones> rows = std::vector<Cones>(kPlaneSize);
  std::vector<float> rowCounts = std::vector<float>(kPlaneSize);
};

Float4 Load4(const std::vector<float>& plane, std::size_t at) {
  Float4 v;
  std::memcpy(&v, plane.data() + at, sizeof v);
  return v;
}

void Store4(std::vector<float>& plane, std::size_t at, Float4 v) {
  std::memcpy(plane.data() + at, &v, sizeof v);
}

struct RowState {
  OkLab4 off;
  Float4 distance;
  Float4 rootL, rootM, rootS;  // x^(-1/3) of the mean cone responses
};

// The state of the four boxes from `at` on once `delta` is added to their
// sums.
inline RowState RowAfter(const BoxPlanes& planes, std::size_t at, const Cones& delta) {
  const Float4 share = Load4(planes.share, at);
  const Float4 l = (Load4(planes.l, at) + delta.l) * share;
  const Float4 m = (Load4(planes.m, at) + delta.m) * share;
  const Float4 s = (Load4(planes.s, at) + delta.s) * share;
  RowState row;
  row.rootL = InverseCubeRoot4(l);
  row.rootM = InverseCubeRoot4(m);
  row.rootS = InverseCubeRoot4(s);
  const OkLab4 lab = OkLabOfRoots4(l * row.rootL * row.rootL, m * row.rootM * row.rootM,
                                   s * row.rootS * row.rootS);
  row.off = {lab.lightness - Load4(planes.lightness, at), lab.a - Load4(planes.a, at),
             lab.b - Load4(planes.b, at)};
  row.distance = SquareRoot4(row.off.lightness * row.off.lightness + row.off.a * row.off.a +
                             row.off.b * row.off.b) *
                 Load4(planes.weight, at);
  return row;
}

// Keeps the state of the four boxes from `at` on.
inline void Refresh(BoxPlanes& planes, std::size_t at) {
  const RowState row = RowAfter(planes, at, Cones{});
  const Float4 share = Load4(planes.share, at) * (1.0f / 3.0f);
  Store4(planes.offL, at, row.off.lightness);
  Store4(planes.offA, at, row.off.a);
  Store4(planes.offB, at, row.off.b);
  Store4(planes.distance, at, row.distance);
  // d/dsum of (sum x share)^(1/3) = share / 3 x mean^(-2/3).
  Store4(planes.slopeL, at, share * row.rootL * row.rootL);
  Store4(planes.slopeM, at, share * row.rootM * row.rootM);
  Store4(planes.slopeS, at, share * row.rootS * row.rootS);
}

// The distances of the four boxes from `at` on once `delta` is added to
// their sums, estimated along the slopes: a few multiplications instead of
// three cube roots per box.
inline Float4 EstimatedRowDistances(const BoxPlanes& planes, std::size_t at, const Cones& delta) {
  const OkLab4 moved =
      OkLabOfRoots4(Load4(planes.slopeL, at) * delta.l, Load4(planes.slopeM, at) * delta.m,
                    Load4(planes.slopeS, at) * delta.s);
  const Float4 dl = Load4(planes.offL, at) + moved.lightness;
  const Float4 da = Load4(planes.offA, at) + moved.a;
  const Float4 db = Load4(planes.offB, at) + moved.b;
  return SquareRoot4(dl * dl + da * da + db * db) * Load4(planes.weight, at);
}

// No entry: the index of the margin's pixels.
constexpr std::uint16_t kNoEntry = 0xFFFF;

// The result's indices into the planes, the margin's pixels none.
void PlaceIndices(const PixelIndices& indices, std::vector<std::uint16_t>& plane) {
  std::fill(plane.begin(), plane.end(), kNoEntry);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) plane[BoxAt(y, x)] = indices[At(y, x)];
  }
}

// The sum of the first three lanes of three rows, added up column by
// column.
inline float SumOfNine(Float4 above, Float4 centre, Float4 below) {
  const Float4 columns = above + centre + below;
  return columns[0] + columns[1] + columns[2];
}

// The planes of a picture whose indices planes.pixels holds. Planes kept
// from the picture before are written afresh where that picture changed
// them: the box sums everywhere (its changes reached the margin), the rest
// inside the frame; the margin's share, weight and source stay 0.
void MakePlanes(std::span<const OkLab> blurredSource, const std::array<Cones, 257>& conesOf,
                BoxPlanes& planes) {
  std::fill(planes.l.begin(), planes.l.end(), 0.0f);
  std::fill(planes.m.begin(), planes.m.end(), 0.0f);
  std::fill(planes.s.begin(), planes.s.end(), 0.0f);
  const std::vector<std::uint16_t>& pixels = planes.pixels;
  std::vector<Cones>& rows = planes.rows;
  std::vector<float>& rowCounts = planes.rowCounts;
  // The margin's pixels have no colour (conesOf[256] is 0) and no count.
  const auto coneAt = [&](std::size_t at) {
    return conesOf[pixels[at] == kNoEntry ? 256 : pixels[at]];
  };
  for (int y = -1; y <= kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::size_t at = BoxAt(y, x);
      const Cones& left = coneAt(at - 1);
      const Cones& centre = coneAt(at);
      const Cones& right = coneAt(at + 1);
      rows[at] = {left.l + centre.l + right.l, left.m + centre.m + right.m,
                  left.s + centre.s + right.s};
      rowCounts[at] = static_cast<float>((pixels[at - 1] != kNoEntry) + (pixels[at] != kNoEntry) +
                                         (pixels[at + 1] != kNoEntry));
    }
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::size_t box = BoxAt(y, x);
      const Cones& above = rows[box - kStride];
      const Cones& centre = rows[box];
      const Cones& below = rows[box + kStride];
      planes.l[box] = above.l + centre.l + below.l;
      planes.m[box] = above.m + centre.m + below.m;
      planes.s[box] = above.s + centre.s + below.s;
      planes.share[box] =
          1.0f / (rowCounts[box - kStride] + rowCounts[box] + rowCounts[box + kStride]);
      planes.weight[box] = 1.0f;
      const OkLab& source = blurredSource[At(y, x)];
      planes.lightness[box] = source.lightness;
      planes.a[box] = source.a;
      planes.b[box] = source.b;
    }
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; x += 4) Refresh(planes, BoxAt(y, x));
  }
}

}  // namespace

struct FineRefiner::Planes : BoxPlanes {};

FineRefiner::FineRefiner() : planes_(std::make_unique<Planes>()) {}

FineRefiner::~FineRefiner() = default;

void RefineFine(std::span<const OkLab> blurredSource, const FineEntrySet& entries,
                PixelIndices& indices) {
  FineRefiner().Refine(blurredSource, entries, indices);
}

void FineRefiner::Refine(std::span<const OkLab> blurredSource, const FineEntrySet& entries,
                         PixelIndices& indices) {
  std::array<Cones, 257> conesOf{};
  for (const FineEntry& e : entries.Entries()) conesOf[e.index] = ConeResponse(e.linear);
  BoxPlanes& planes = *planes_;
  std::vector<std::uint16_t>& pixels = planes.pixels;
  PlaceIndices(indices, pixels);
  MakePlanes(blurredSource, conesOf, planes);

  std::array<std::uint16_t, kMostCandidates + 1> candidates{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // The boxes that hold the pixel are those around it, and so are the
      // pixels whose entries are its candidates: three rows of three,
      // starting above left.
      const std::size_t first = BoxAt(y - 1, x - 1);
      const std::size_t centre = first + kStride + 1;
      const std::uint16_t now = pixels[centre];
      // The candidates: the other entries the neighbourhood already uses,
      // the colours the diffusion mixed here.
      // Without branches: each neighbour is written one place past the
      // candidates so far, and stays there only when it is a fresh one. One
      // that is not fresh excludes no later fresh one either.
      candidates.fill(kNoEntry);
      std::size_t found = 0;
      for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
          const std::uint16_t index = pixels[first + row * kStride + column];
          const auto differs = [index](std::uint16_t other) {
            return static_cast<std::size_t>(index != other);
          };
          const std::size_t fresh = differs(now) & differs(kNoEntry) & differs(candidates[0]) &
                                    differs(candidates[1]) & differs(candidates[2]) &
                                    static_cast<std::size_t>(found < kMostCandidates);
          candidates[found] = index;
          found += fresh;
        }
      }
      if (found == 0) continue;
      const auto rowStart = [first](std::size_t row) { return first + row * kStride; };
      const float before =
          SumOfNine(Load4(planes.distance, rowStart(0)), Load4(planes.distance, rowStart(1)),
                    Load4(planes.distance, rowStart(2)));
      const Cones& from = conesOf[now];
      std::size_t best = kMostCandidates;
      float bestTotal = before;
      for (std::size_t c = 0; c < found; ++c) {
        const Cones& to = conesOf[candidates[c]];
        const Cones delta{to.l - from.l, to.m - from.m, to.s - from.s};
        // Most changes make things worse; the estimate finds those cheaply,
        // and only a change it finds promising is worked out exactly.
        const float estimate = SumOfNine(EstimatedRowDistances(planes, rowStart(0), delta),
                                         EstimatedRowDistances(planes, rowStart(1), delta),
                                         EstimatedRowDistances(planes, rowStart(2), delta));
        if (!(estimate < before)) continue;
        const float total = SumOfNine(RowAfter(planes, rowStart(0), delta).distance,
                                      RowAfter(planes, rowStart(1), delta).distance,
                                      RowAfter(planes, rowStart(2), delta).distance);
        if (total < bestTotal) {
          best = c;
          bestTotal = total;
        }
      }
      if (best == kMostCandidates) continue;
      const Cones& to = conesOf[candidates[best]];
      const Cones delta{to.l - from.l, to.m - from.m, to.s - from.s};
      for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
          const std::size_t box = rowStart(row) + column;
          planes.l[box] += delta.l;
          planes.m[box] += delta.m;
          planes.s[box] += delta.s;
        }
        Refresh(planes, rowStart(row));
      }
      pixels[centre] = candidates[best];
      indices[At(y, x)] = static_cast<std::uint8_t>(candidates[best]);
    }
  }
}

}  // namespace pictorix
