#include "picture/fine/fine_dither.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "picture/fine/fine_lanes.h"

namespace pictorix {
namespace {

constexpr float kStrength = 0.9f;

std::size_t At(int y, int x) { return static_cast<std::size_t>(y * kFrameWidth + x); }

// A linear colour in the first three lanes, the fourth 0.
Float4 InLanes(const LinearRgb& c) { return Float4{c.red, c.green, c.blue, 0}; }

}  // namespace

namespace {

// One picture's diffusion, a row of carried errors at a time.
class Diffusion {
 public:
  Diffusion(const FineEntrySet& entries, PixelIndices& indices)
      : entries_(entries), indices_(indices) {
    if (entries.Walks()) nearest_.emplace(entries);
  }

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
    wanted = AtLeast(wanted, black);
    wanted = Lesser(white, wanted);
    // A small set is searched whole at about the cost of the cache.
    const FineEntry& entry = nearest_ ? nearest_->Nearest(wanted) : NearestOfAll(wanted);
    indices_[At(y, x)] = entry.index;
    const Float4 error = (wanted - InLanes(entry.linear)) * kStrength;
    current_[Column(x + step)] += error * 0.5f;
    below_[Column(x - step)] += error * 0.25f;
    below_[Column(x)] += error * 0.25f;
  }

 private:
  // One column of margin on each side takes the shares that leave the row.
  static constexpr int kPadded = kFrameWidth + 2;
  static std::size_t Column(int x) { return static_cast<std::size_t>(x + 1); }

  const FineEntry& NearestOfAll(Float4 wanted) const {
    const Float4 lab = OkLabOfRootsInLanes(CubeRoot4(ConeResponseInLanes(wanted)));
    return entries_.Nearest({lab[0], lab[1], lab[2]});
  }

  const FineEntrySet& entries_;
  std::optional<FineNearestCache> nearest_;
  PixelIndices& indices_;
  std::array<Float4, kPadded> current_{};
  std::array<Float4, kPadded> below_{};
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
// A few values to spare at the end, so that four lanes may load past the
// last margin row's end.
constexpr std::size_t kPlaneSize = static_cast<std::size_t>(kStride * kPlaneRows) + 4;
constexpr float kFarCone = 1.0e6f;   // farther from any colour than any entry, in cone space
constexpr float kFarther = 3.0e38f;  // than any distance

std::size_t BoxAt(int y, int x) {
  return static_cast<std::size_t>((y + kMargin) * kStride + x + kMargin);
}

// Of each entry, the entries a pixel that has it may move to: itself and
// its nearest others in cone space, up to kCandidates in all, with their
// cone responses in lanes for the choice of the one nearest a wanted
// colour; and how far a wanted change must reach before any other entry
// can be nearer than the entry itself.
constexpr std::size_t kCandidates = 12;
constexpr std::size_t kCandidateGroups = kCandidates / 4;

struct Candidates {
  std::array<std::uint16_t, kCandidates> index{};
  std::array<Float4, kCandidateGroups> l{}, m{}, s{};
  float reach = 0;    // squared: a quarter of the nearest other's squared distance
  bool made = false;  // for the picture: only the entries its pixels have need them
};

// No entry: the index of the margin's pixels, whose cone responses are 0.
constexpr std::uint16_t kNoEntry = 256;

// All entries of a picture's set in cone space, four to a group, for the
// search of each one's nearest others; the last group is filled up with
// lanes of no entry, farther than any.
struct EntryLanes {
  Float4 l, m, s;
  std::array<std::uint16_t, 4> index;
};

using Plane = std::array<float, kPlaneSize>;

struct BoxPlanes {
  // The summed cone responses of the result's pixels in the box: they are
  // linear, so a changed pixel changes them by its own difference.
  Plane l{};
  Plane m{};
  Plane s{};
  Plane share{};   // 1 / pixels in the box
  Plane weight{};  // 1 inside the frame, 0 outside
  // How much a box's difference pulls on the least-squares change of one
  // of its pixels (its share squared), and per pixel 1 / the pulls of its
  // nine boxes.
  Plane pull{};
  Plane pulls{};
  Plane lightness{};  // the blurred source
  Plane a{};
  Plane b{};
  // The box mean's state: its OKLab difference to the blurred source and
  // that difference's length, and how fast the cube root of each cone
  // response moves with the box sum there (the slopes that estimate a
  // change before it is worked out exactly).
  Plane offL{};
  Plane offA{};
  Plane offB{};
  Plane distance{};
  Plane slopeL{};
  Plane slopeM{};
  Plane slopeS{};
  // The result's indices with the margin around them, laid out like the
  // planes, and the sums of three neighbours along the rows that the box
  // sums start from.
  std::array<std::uint16_t, kPlaneSize> pixels{};
  Plane rows{};
  // A picture's cone responses, pixel by pixel, the margin's 0.
  std::array<Plane, 3> cones{};
  // The source's box sums of cone responses.
  Plane tl{};
  Plane tm{};
  Plane ts{};
  // The pixels a pass of the refinement looks at, and the next one will.
  std::vector<std::uint8_t> look = std::vector<std::uint8_t>(kPlaneSize);
  std::vector<std::uint8_t> lookNext = std::vector<std::uint8_t>(kPlaneSize);
  std::array<Candidates, 256> candidates{};  // by palette index
  std::vector<EntryLanes> entries;           // the picture's set
};

Float4 Load4(const Plane& plane, std::size_t at) {
  Float4 v;
  std::memcpy(&v, plane.data() + at, sizeof v);
  return v;
}

void Store4(Plane& plane, std::size_t at, Float4 v) {
  std::memcpy(plane.data() + at, &v, sizeof v);
}

// A change of the box sums that differs from lane to lane (a pixel moved
// to a neighbour's place adds to some of a row's boxes and takes from
// others).
struct Cones4 {
  Float4 l, m, s;
};

struct RowState {
  OkLab4 off;
  Float4 distance;
  Float4 rootL, rootM, rootS;  // x^(-1/3) of the mean cone responses
};

// The state of the four boxes from `at` on once `delta` is added to their
// sums.
[[gnu::always_inline]] inline RowState RowAfter(const BoxPlanes& planes, std::size_t at,
                                                const Cones4& delta) {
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

// Keeps `row` as the state of the four boxes from `at` on, once their sums
// are those it was worked out for.
inline void Keep(BoxPlanes& planes, std::size_t at, const RowState& row) {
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

// Keeps the state of the four boxes from `at` on.
inline void Refresh(BoxPlanes& planes, std::size_t at) {
  Keep(planes, at, RowAfter(planes, at, Cones4{}));
}

// The distances of the four boxes from `at` on once `delta` is added to
// their sums, estimated along the slopes: a few multiplications instead of
// three cube roots per box.
[[gnu::always_inline]] inline Float4 EstimatedRowDistances(const BoxPlanes& planes, std::size_t at,
                                                           const Cones4& delta) {
  const OkLab4 moved =
      OkLabOfRoots4(Load4(planes.slopeL, at) * delta.l, Load4(planes.slopeM, at) * delta.m,
                    Load4(planes.slopeS, at) * delta.s);
  const Float4 dl = Load4(planes.offL, at) + moved.lightness;
  const Float4 da = Load4(planes.offA, at) + moved.a;
  const Float4 db = Load4(planes.offB, at) + moved.b;
  return SquareRoot4(dl * dl + da * da + db * db) * Load4(planes.weight, at);
}

// The result's indices into the planes, the margin's pixels none.
void PlaceIndices(const PixelIndices& indices, std::array<std::uint16_t, kPlaneSize>& plane) {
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

// The summed distance of a pixel's nine boxes, three rows of three from
// `first` (the box above left of it) on: what decides whether the pixel is
// quiet.
inline float NineBoxDistance(const BoxPlanes& planes, std::size_t first) {
  return SumOfNine(Load4(planes.distance, first), Load4(planes.distance, first + kStride),
                   Load4(planes.distance, first + 2 * kStride));
}

// The box sums of a picture's cone responses (planes.cones, the margin 0):
// first the sums of three along the rows, then of three of those down the
// columns, four lanes at a time, each lane adding as one box alone would.
// A row's last group runs into the next row's margin, which no sum reads.
void SumBoxes(BoxPlanes& planes, Plane& l, Plane& m, Plane& s) {
  Plane* const sums[] = {&l, &m, &s};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const Plane& cones = planes.cones[channel];
    Plane& rows = planes.rows;
    for (int y = -1; y <= kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; x += 4) {
        const std::size_t at = BoxAt(y, x);
        Store4(rows, at, Load4(cones, at - 1) + Load4(cones, at) + Load4(cones, at + 1));
      }
    }
    Plane& box = *sums[channel];
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; x += 4) {
        const std::size_t at = BoxAt(y, x);
        Store4(box, at, Load4(rows, at - kStride) + Load4(rows, at) + Load4(rows, at + kStride));
      }
    }
  }
}

// The frame's shape in the planes: each box's share (1 / its pixels) and
// weight (1 inside the frame); the margin's stay 0.
void MakeShape(BoxPlanes& planes) {
  const auto span = [](int v, int size) { return (v > 0 ? 2 : 1) + (v + 1 < size ? 1 : 0); };
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::size_t box = BoxAt(y, x);
      planes.share[box] = 1.0f / static_cast<float>(span(x, kFrameWidth) * span(y, kFrameHeight));
      planes.weight[box] = 1.0f;
      planes.pull[box] = planes.share[box] * planes.share[box];
    }
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      float all = 0;
      for (int row = -1; row <= 1; ++row) {
        for (int column = -1; column <= 1; ++column) all += planes.pull[BoxAt(y + row, x + column)];
      }
      planes.pulls[BoxAt(y, x)] = 1.0f / all;
    }
  }
}

// The source's planes: its blurred colours, and its box sums, which the
// result's are to match.
void MakeSourcePlanes(std::span<const LinearRgb> source, std::span<const OkLab> blurredSource,
                      BoxPlanes& planes) {
  auto& [l, m, s] = planes.cones;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::size_t box = BoxAt(y, x);
      const Cones cones = ConeResponse(source[At(y, x)]);
      l[box] = cones.l;
      m[box] = cones.m;
      s[box] = cones.s;
      const OkLab& lab = blurredSource[At(y, x)];
      planes.lightness[box] = lab.lightness;
      planes.a[box] = lab.a;
      planes.b[box] = lab.b;
    }
  }
  SumBoxes(planes, planes.tl, planes.tm, planes.ts);
}

// The result's planes, from the indices planes.pixels holds.
void MakeResultPlanes(const std::array<Cones, 257>& conesOf, BoxPlanes& planes) {
  auto& [l, m, s] = planes.cones;
  for (std::size_t at = 0; at < kPlaneSize; ++at) {
    const Cones& cones = conesOf[planes.pixels[at]];
    l[at] = cones.l;
    m[at] = cones.m;
    s[at] = cones.s;
  }
  SumBoxes(planes, planes.l, planes.m, planes.s);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; x += 4) Refresh(planes, BoxAt(y, x));
  }
}

}  // namespace

struct FineRefiner::Planes : BoxPlanes {};

FineRefiner::FineRefiner() : planes_(std::make_unique<Planes>()) { MakeShape(*planes_); }

FineRefiner::~FineRefiner() = default;

void RefineFine(std::span<const LinearRgb> source, std::span<const OkLab> blurredSource,
                const FineEntrySet& entries, const FineRefinement& how, PixelIndices& indices) {
  FineRefiner refiner;
  refiner.SetSource(source, blurredSource);
  refiner.Refine(entries, how, indices);
}

namespace {

void PlaceEntries(std::span<const FineEntry> all, const std::array<Cones, 257>& conesOf,
                  std::vector<EntryLanes>& lanes) {
  lanes.clear();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const auto lane = static_cast<int>(k % 4);
    if (lane == 0) {
      const Float4 far = Float4{} + kFarCone;
      lanes.push_back({far, far, far, {kNoEntry, kNoEntry, kNoEntry, kNoEntry}});
    }
    EntryLanes& group = lanes.back();
    const Cones& cones = conesOf[all[k].index];
    group.l[lane] = cones.l;
    group.m[lane] = cones.m;
    group.s[lane] = cones.s;
    group.index[static_cast<std::size_t>(lane)] = all[k].index;
  }
}

// The candidates of the entry `index`: itself, then its nearest others,
// the first of equally near ones first. The squared distances four at a
// time, each lane as one alone; a group none of whose lanes comes as near
// as the farthest kept one is passed over whole.
void MakeCandidates(std::span<const EntryLanes> all, const std::array<Cones, 257>& conesOf,
                    std::uint16_t index, Candidates& c) {
  const Cones& own = conesOf[index];
  // The nearest others so far, kept in order by insertion.
  std::array<std::pair<float, std::uint16_t>, kCandidates - 1> nearest;
  std::size_t found = 0;
  // As the pairs' operator<, for distances that are no NaN.
  const auto before = [](const std::pair<float, std::uint16_t>& p,
                         const std::pair<float, std::uint16_t>& q) {
    return p.first < q.first || (p.first == q.first && p.second < q.second);
  };
  for (const EntryLanes& group : all) {
    const Float4 dl = own.l - group.l;
    const Float4 dm = own.m - group.m;
    const Float4 ds = own.s - group.s;
    const Float4 d = dl * dl + dm * dm + ds * ds;
    if (found == nearest.size()) {
      const Int4 within = d <= nearest.back().first;
      if (!(within[0] | within[1] | within[2] | within[3])) continue;
    }
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const std::uint16_t other = group.index[lane];
      if (other == index || other == kNoEntry) continue;
      const std::pair<float, std::uint16_t> pair{d[static_cast<int>(lane)], other};
      if (found == nearest.size() && !before(pair, nearest.back())) continue;
      std::size_t at = std::min(found, nearest.size() - 1);
      while (at > 0 && before(pair, nearest[at - 1])) {
        nearest[at] = nearest[at - 1];
        --at;
      }
      nearest[at] = pair;
      found = std::min(found + 1, nearest.size());
    }
  }
  c.index.fill(index);
  for (auto* plane : {&c.l, &c.m, &c.s}) plane->fill(Float4{} + kFarCone);
  c.reach = found > 0 ? nearest[0].first * 0.25f : kFarCone;
  for (std::size_t k = 0; k <= found; ++k) {
    const std::uint16_t entry = k == 0 ? index : nearest[k - 1].second;
    const Cones& cones = conesOf[entry];
    c.index[k] = entry;
    c.l[k / 4][static_cast<int>(k % 4)] = cones.l;
    c.m[k / 4][static_cast<int>(k % 4)] = cones.m;
    c.s[k / 4][static_cast<int>(k % 4)] = cones.s;
  }
  c.made = true;
}

// The candidate nearest `wanted` in cone space, the first of equally near.
std::uint16_t NearestCandidate(const Candidates& c, const Cones& wanted) {
  std::array<Float4, kCandidateGroups> d;
  Float4 best = Float4{} + kFarther;
  for (std::size_t g = 0; g < kCandidateGroups; ++g) {
    const Float4 dl = c.l[g] - wanted.l;
    const Float4 dm = c.m[g] - wanted.m;
    const Float4 ds = c.s[g] - wanted.s;
    d[g] = dl * dl + dm * dm + ds * ds;
    best = Lesser(d[g], best);
  }
  const Float4 nearest = SmallestOfLanes(best);
  // The first place that holds the nearest: in each lane the first group
  // (the groups taken last to first), then the first of the lanes. Places
  // below 2^24 are exact as floats.
  const Float4 lanes{0, 1, 2, 3};
  Float4 first = Float4{} + static_cast<float>(kCandidates);
  for (std::size_t g = kCandidateGroups; g-- > 0;) {
    first = d[g] == nearest ? lanes + static_cast<float>(4 * g) : first;
  }
  return c.index[static_cast<std::size_t>(SmallestOfLanes(first)[0])];
}

}  // namespace

void FineRefiner::SetSource(std::span<const LinearRgb> source,
                            std::span<const OkLab> blurredSource) {
  MakeSourcePlanes(source, blurredSource, *planes_);
}

namespace {

float SumOfLanes(Float4 v) { return v[0] + v[1] + v[2] + v[3]; }

constexpr float kLeastGain = 1 - 1.0e-4f;

// A change of one row of four boxes: what it adds to each box's sums (0 to
// those it leaves alone), and which of the boxes it reaches (1) or not (0).
struct RowChange {
  std::size_t at;
  Cones4 delta;
  Float4 reached;
};

// Makes the change of the rows where that lowers the distances of the boxes
// it reaches, worked out exactly. Most changes make things worse; the
// estimate finds those cheaply, and only a change it finds promising is
// worked out exactly.
template <std::size_t Rows>
[[gnu::always_inline]] inline bool ChangeWhereCloser(BoxPlanes& planes,
                                                     const std::array<RowChange, Rows>& rows) {
  Float4 before{}, estimate{};
  for (const RowChange& r : rows) {
    before += Load4(planes.distance, r.at) * r.reached;
    estimate += EstimatedRowDistances(planes, r.at, r.delta) * r.reached;
  }
  if (!(SumOfLanes(estimate) < SumOfLanes(before))) return false;
  std::array<RowState, Rows> states;
  Float4 after{};
  for (std::size_t k = 0; k < Rows; ++k) {
    states[k] = RowAfter(planes, rows[k].at, rows[k].delta);
    after += states[k].distance * rows[k].reached;
  }
  // A gain within the rounding of the box sums is none: the picture would
  // change for nothing the measure can tell.
  if (!(SumOfLanes(after) < SumOfLanes(before) * kLeastGain)) return false;
  for (std::size_t k = 0; k < Rows; ++k) {
    const RowChange& r = rows[k];
    Store4(planes.l, r.at, Load4(planes.l, r.at) + r.delta.l);
    Store4(planes.m, r.at, Load4(planes.m, r.at) + r.delta.m);
    Store4(planes.s, r.at, Load4(planes.s, r.at) + r.delta.s);
    Keep(planes, r.at, states[k]);
    // The boxes reached are looked at next, a byte per lane (0 or 1, as
    // `reached`) added to the four at once.
    const Int4 reached = __builtin_convertvector(r.reached, Int4);
    const auto marks = static_cast<std::uint32_t>(reached[0] | reached[1] << 8 | reached[2] << 16 |
                                                  reached[3] << 24);
    std::uint32_t look;
    std::memcpy(&look, planes.lookNext.data() + r.at, sizeof look);
    look |= marks;
    std::memcpy(planes.lookNext.data() + r.at, &look, sizeof look);
  }
  return true;
}

// A pixel and its neighbour trade places where that brings the boxes
// nearer the source: a dot of a dither moves without the count of each
// entry in the neighbourhood changing, which single changes cannot do
// without passing through a worse state first. Looks at the pixels of the
// pass that are not quiet, each with its right neighbour and the one below.
bool SwapSweep(BoxPlanes& planes, const std::array<Cones, 257>& conesOf, float quiet,
               PixelIndices& indices, const FineRefiner::MoveWatcher* watcher) {
  std::array<std::uint16_t, kPlaneSize>& pixels = planes.pixels;
  bool changed = false;
  const auto swap = [&](int y, int x, int y2, int x2) {
    const std::size_t p = BoxAt(y, x), q = BoxAt(y2, x2);
    std::swap(pixels[p], pixels[q]);
    indices[At(y, x)] = static_cast<std::uint8_t>(pixels[p]);
    indices[At(y2, x2)] = static_cast<std::uint8_t>(pixels[q]);
    if (watcher != nullptr) {
      const std::array<FineRefiner::Move, 2> moves{
          {{At(y, x), indices[At(y, x)]}, {At(y2, x2), indices[At(y2, x2)]}}};
      (*watcher)(moves);
    }
    changed = true;
  };
  const Float4 ends{1, 0, 0, 1};
  const Float4 firstThree{1, 1, 1, 0};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::size_t centre = BoxAt(y, x);
      if (planes.look[centre] == 0 && planes.lookNext[centre] == 0) continue;
      const std::size_t first = BoxAt(y - 1, x - 1);
      const auto rowStart = [first](std::size_t row) { return first + row * kStride; };
      if (NineBoxDistance(planes, first) < quiet) continue;
      const auto difference = [&](std::size_t other) {
        const Cones& p = conesOf[pixels[centre]];
        const Cones& q = conesOf[pixels[other]];
        return Cones{q.l - p.l, q.m - p.m, q.s - p.s};
      };
      // With the right neighbour: of each row of boxes from x - 1 on, the
      // first holds only this pixel, the last only the neighbour.
      if (x + 1 < kFrameWidth && pixels[centre] != pixels[centre + 1]) {
        const Cones d = difference(centre + 1);
        const Float4 sign{1, 0, 0, -1};
        const Cones4 delta{sign * d.l, sign * d.m, sign * d.s};
        if (ChangeWhereCloser<3>(planes, {{{rowStart(0), delta, ends},
                                           {rowStart(1), delta, ends},
                                           {rowStart(2), delta, ends}}})) {
          swap(y, x, y, x + 1);
        }
      }
      // With the neighbour below: the row of boxes above holds only this
      // pixel, the row two below only the neighbour.
      if (y + 1 < kFrameHeight && pixels[centre] != pixels[centre + kStride]) {
        const Cones d = difference(centre + kStride);
        const Cones4 up{firstThree * d.l, firstThree * d.m, firstThree * d.s};
        const Cones4 down{-up.l, -up.m, -up.s};
        if (ChangeWhereCloser<2>(
                planes, {{{rowStart(0), up, firstThree}, {rowStart(3), down, firstThree}}})) {
          swap(y, x, y + 1, x);
        }
      }
    }
  }
  return changed;
}

}  // namespace

double FineRefiner::Refine(const FineEntrySet& entries, const FineRefinement& how,
                           PixelIndices& indices, const MoveWatcher* watcher) {
  std::array<Cones, 257> conesOf{};
  for (const FineEntry& e : entries.Entries()) conesOf[e.index] = ConeResponse(e.linear);
  BoxPlanes& planes = *planes_;
  std::array<std::uint16_t, kPlaneSize>& pixels = planes.pixels;
  PlaceIndices(indices, pixels);
  MakeResultPlanes(conesOf, planes);
  std::array<Candidates, 256>& candidates = planes.candidates;
  for (Candidates& c : candidates) c.made = false;
  PlaceEntries(entries.Entries(), conesOf, planes.entries);

  // Which pixels a pass looks at: at first all, then those around a change.
  std::vector<std::uint8_t>& look = planes.look;
  std::vector<std::uint8_t>& lookNext = planes.lookNext;
  std::fill(look.begin(), look.end(), std::uint8_t{1});
  const Float4 inRow{1, 1, 1, 0};
  for (int pass = 0; pass < how.passes; ++pass) {
    std::fill(lookNext.begin(), lookNext.end(), std::uint8_t{0});
    // Pixels whose nine boxes are already well below the mean box error
    // have little to gain; leaving them out makes the pass affordable.
    float total = 0;
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) total += planes.distance[BoxAt(y, x)];
    }
    const float quiet =
        how.quietShare * 9.0f * total / static_cast<float>(kFrameWidth * kFrameHeight);
    bool changed = false;
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const std::size_t centre = BoxAt(y, x);
        if (look[centre] == 0) continue;
        // The boxes that hold the pixel are those around it: three rows of
        // three, starting above left.
        const std::size_t first = BoxAt(y - 1, x - 1);
        const auto rowStart = [first](std::size_t row) { return first + row * kStride; };
        if (NineBoxDistance(planes, first) < quiet) continue;
        // The change of this pixel's cone responses that best cancels the
        // boxes' remaining differences to the source, each box weighing as
        // its mean moves with it (1 / its pixels): a least-squares target.
        Float4 wl{}, wm{}, ws{};
        for (std::size_t row = 0; row < 3; ++row) {
          const std::size_t at = rowStart(row);
          // The fourth lane's box is not the pixel's; its sum is left out.
          const Float4 w = Load4(planes.pull, at);
          wl += w * (Load4(planes.tl, at) - Load4(planes.l, at));
          wm += w * (Load4(planes.tm, at) - Load4(planes.m, at));
          ws += w * (Load4(planes.ts, at) - Load4(planes.s, at));
        }
        const float pulls = planes.pulls[centre];
        const Cones wanted{(wl[0] + wl[1] + wl[2]) * pulls, (wm[0] + wm[1] + wm[2]) * pulls,
                           (ws[0] + ws[1] + ws[2]) * pulls};
        const std::uint16_t now = pixels[centre];
        Candidates& around = candidates[now];
        if (!around.made) MakeCandidates(planes.entries, conesOf, now, around);
        // A change too small to come nearer any other entry.
        if (wanted.l * wanted.l + wanted.m * wanted.m + wanted.s * wanted.s < around.reach)
          continue;
        const Cones& from = conesOf[now];
        const std::uint16_t to =
            NearestCandidate(around, {from.l + wanted.l, from.m + wanted.m, from.s + wanted.s});
        if (to == now) continue;
        const Cones& toCones = conesOf[to];
        // The pixel's nine boxes are the first three of each row.
        const Cones4 delta{inRow * (toCones.l - from.l), inRow * (toCones.m - from.m),
                           inRow * (toCones.s - from.s)};
        if (!ChangeWhereCloser<3>(planes, {{{rowStart(0), delta, inRow},
                                            {rowStart(1), delta, inRow},
                                            {rowStart(2), delta, inRow}}})) {
          continue;
        }
        pixels[centre] = to;
        indices[At(y, x)] = static_cast<std::uint8_t>(to);
        if (watcher != nullptr) {
          const std::array<FineRefiner::Move, 1> move{{{At(y, x), static_cast<std::uint8_t>(to)}}};
          (*watcher)(move);
        }
        changed = true;
      }
    }
    if (how.swaps && SwapSweep(planes, conesOf, quiet, indices, watcher)) changed = true;
    if (!changed) break;
    look.swap(lookNext);
  }
  double total = 0;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) total += planes.distance[BoxAt(y, x)];
  }
  return total / (kFrameWidth * kFrameHeight);
}

}  // namespace pictorix
