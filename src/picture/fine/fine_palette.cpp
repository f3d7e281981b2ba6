#include "picture/fine/fine_palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

#include "picture/fine/fine_lanes.h"

namespace pictorix {
namespace {}  // namespace

FineHistogram::FineHistogram(int cellBits)
    : cellBits_(cellBits), slots_(std::size_t{1} << (3 * cellBits), -1) {}

void FineHistogram::Count(const PixelFrame8& source, std::span<const LinearRgb> linear) {
  // The slots of the picture before are cleared, not all of them.
  for (const Cell& cell : cells_) slots_[cell.number] = -1;
  cells_.clear();
  // Kept in locals: the stores into the cells could otherwise be any of
  // them, and each pixel would read them afresh.
  const int bits = cellBits_;
  const int drop = 8 - bits;
  int* const slots = slots_.data();
  const std::uint8_t* const bytes = source.bytes.data();
  for (std::size_t i = 0; i < linear.size(); ++i) {
    const std::uint8_t* rgb = bytes + i * 3;
    const auto number = static_cast<std::size_t>((rgb[0] >> drop) << (2 * bits) |
                                                 (rgb[1] >> drop) << bits | (rgb[2] >> drop));
    int at = slots[number];
    if (at < 0) {
      at = static_cast<int>(cells_.size());
      slots[number] = at;
      cells_.push_back({0, {}, {}, number});
    }
    Cell& cell = cells_[static_cast<std::size_t>(at)];
    ++cell.count;
    cell.mean.red += linear[i].red;
    cell.mean.green += linear[i].green;
    cell.mean.blue += linear[i].blue;
  }
  for (Cell& cell : cells_) {
    const float share = 1.0f / static_cast<float>(cell.count);
    cell.mean = {cell.mean.red * share, cell.mean.green * share, cell.mean.blue * share};
    cell.lab = OkLabOfInLanes(cell.mean);
  }
}

Rgb RoundToSixBit(const LinearRgb& colour) {
  const OkLab wanted = OkLabOfInLanes(colour);
  const Rgb centre{NearestSixBit(colour.red), NearestSixBit(colour.green),
                   NearestSixBit(colour.blue)};
  const auto around = [](std::uint8_t v, int step) {
    return static_cast<std::uint8_t>(std::clamp(v + step, 0, 63));
  };
  Rgb best = centre;
  float bestDistance = DistanceSquared(wanted, OkLabOfInLanes(LinearOf(centre)));
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dg = -1; dg <= 1; ++dg) {
      for (int db = -1; db <= 1; ++db) {
        const Rgb c{around(centre.red, dr), around(centre.green, dg), around(centre.blue, db)};
        const float d = DistanceSquared(wanted, OkLabOfInLanes(LinearOf(c)));
        if (d < bestDistance) {
          best = c;
          bestDistance = d;
        }
      }
    }
  }
  return best;
}

namespace {

// A cell's place in the choice: its weight (pixel count x squared distance
// to the nearest entry) as last worked out, and how many chosen colours
// that took into account. Weights only fall as colours are added, so a
// weight not worked out afresh is an upper bound.
struct Weighed {
  float weight = 0;
  std::uint32_t position = 0;
  std::uint32_t seen = 0;
};

// The heaviest first; among equally heavy the first cell.
bool Lighter(const Weighed& p, const Weighed& q) {
  return p.weight < q.weight || (p.weight == q.weight && p.position > q.position);
}

// The top of a heap (the heaviest first) moved down to its place, once its
// weight has fallen.
void SiftDown(std::vector<Weighed>& heap) {
  const std::size_t size = heap.size();
  const Weighed moving = heap.front();
  std::size_t hole = 0;
  for (;;) {
    std::size_t child = 2 * hole + 1;
    if (child >= size) break;
    if (child + 1 < size && Lighter(heap[child], heap[child + 1])) ++child;
    if (!Lighter(moving, heap[child])) break;
    heap[hole] = heap[child];
    hole = child;
  }
  heap[hole] = moving;
}

// The mixes of one chosen colour p with each entry before it (q), four
// to a group, with what MixDistanceSquared works out of p and q alone;
// lanes past the last entry have no length, which counts as no mix.
struct MixLanes {
  Float4 spanL{}, spanA{}, spanB{};
  Float4 length{};
  Float4 grainLength{};  // grain x length
  Float4 denominator{};  // 2 (1 - grain) x length, 1 past the last entry
};

std::vector<MixLanes> MixesOf(std::span<const OkLab> before, const OkLab& p, float grain) {
  std::vector<MixLanes> mixes((before.size() + 3) / 4);
  for (auto& group : mixes) group.denominator = Float4{} + 1.0f;
  for (std::size_t k = 0; k < before.size(); ++k) {
    MixLanes& group = mixes[k / 4];
    const auto lane = static_cast<int>(k % 4);
    const OkLab& q = before[k];
    const OkLab span{q.lightness - p.lightness, q.a - p.a, q.b - p.b};
    const float length = span.lightness * span.lightness + span.a * span.a + span.b * span.b;
    group.spanL[lane] = span.lightness;
    group.spanA[lane] = span.a;
    group.spanB[lane] = span.b;
    group.length[lane] = length;
    group.grainLength[lane] = grain * length;
    group.denominator[lane] = 2.0f * (1.0f - grain) * length;
  }
  return mixes;
}

// The least of MixDistanceSquared(colour, p, q, grain) over the mixes of
// p, four at a time, each lane worked out as MixDistanceSquared does.
float LeastMixDistanceSquared(const OkLab& colour, const OkLab& p, std::span<const MixLanes> mixes,
                              float grain) {
  const OkLab off{colour.lightness - p.lightness, colour.a - p.a, colour.b - p.b};
  const float near = off.lightness * off.lightness + off.a * off.a + off.b * off.b;
  const Float4 nearLanes = Float4{} + near;
  const Float4 zero{};
  const Float4 one = zero + 1.0f;
  Float4 least = nearLanes;
  for (const MixLanes& m : mixes) {
    const Float4 along = off.lightness * m.spanL + off.a * m.spanA + off.b * m.spanB;
    Float4 t = (2.0f * along - m.grainLength) / m.denominator;
    // std::clamp(t, 0, 1).
    t = Lesser(one, AtLeast(t, zero));
    const Float4 d =
        nearLanes - 2.0f * t * along + t * t * m.length + grain * t * (1.0f - t) * m.length;
    const Int4 mixed = m.length > zero;
    least = Lesser(mixed ? d : nearLanes, least);
  }
  return SmallestOfLanes(least)[0];
}

// MixDistanceSquared(colour, p, q, grain) in each lane, worked out step by
// step as it does: the same bits.
[[gnu::always_inline]] inline Float4 MixDistancesSquared(const OkLab4& colour, const OkLab4& p,
                                                         const OkLab4& q, float grain) {
  const Float4 spanL = q.lightness - p.lightness, spanA = q.a - p.a, spanB = q.b - p.b;
  const Float4 offL = colour.lightness - p.lightness, offA = colour.a - p.a, offB = colour.b - p.b;
  const Float4 length = spanL * spanL + spanA * spanA + spanB * spanB;
  const Float4 along = offL * spanL + offA * spanA + offB * spanB;
  const Float4 near = offL * offL + offA * offA + offB * offB;
  const Float4 zero{};
  const Float4 one = zero + 1.0f;
  Float4 t = (2.0f * along - grain * length) / (2.0f * (1.0f - grain) * length);
  // std::clamp(t, 0, 1).
  t = Lesser(one, AtLeast(t, zero));
  const Float4 d = near - 2.0f * t * along + t * t * length + grain * t * (1.0f - t) * length;
  const Int4 mixed = length > zero;
  return mixed ? d : near;
}

}  // namespace

float MixDistanceSquared(const OkLab& colour, const OkLab& p, const OkLab& q, float grain) {
  const OkLab span{q.lightness - p.lightness, q.a - p.a, q.b - p.b};
  const OkLab off{colour.lightness - p.lightness, colour.a - p.a, colour.b - p.b};
  const float length = span.lightness * span.lightness + span.a * span.a + span.b * span.b;
  const float along = off.lightness * span.lightness + off.a * span.a + off.b * span.b;
  const float near = off.lightness * off.lightness + off.a * off.a + off.b * off.b;
  if (!(length > 0)) return near;
  // d(t) = near - 2 t along + t^2 length + grain t (1 - t) length, least at:
  float t = (2.0f * along - grain * length) / (2.0f * (1.0f - grain) * length);
  t = std::clamp(t, 0.0f, 1.0f);
  return near - 2.0f * t * along + t * t * length + grain * t * (1.0f - t) * length;
}

std::vector<Rgb> ChooseFreeColours(const FineHistogram& histogram, const FineEntrySet& fixed,
                                   int count, float grain) {
  const std::span<const FineHistogram::Cell> cells = histogram.Cells();
  const bool mixes = grain > 0;
  // The entries so far: the fixed ones, then the chosen ones. Mixes of two
  // fixed ones are left out: they cost a lot and gained little.
  std::vector<OkLab> entries;
  for (const FineEntry& e : fixed.Entries()) entries.push_back(e.lab);
  const std::size_t fixedCount = entries.size();
  // Each cell's squared distance to the nearest entry so far. Cells come in
  // the order the picture first shows them, so one is mostly near the one
  // before: where its nearest entry was found starts the search.
  std::vector<float> served(cells.size());
  std::vector<Weighed> heap(cells.size());
  std::size_t near = std::numeric_limits<std::size_t>::max();  // no hint yet
  for (std::size_t k = 0; k < cells.size(); ++k) {
    served[k] = fixed.LeastDistanceSquared(cells[k].lab, near);
    heap[k] = {static_cast<float>(cells[k].count) * served[k], static_cast<std::uint32_t>(k), 0};
  }
  std::make_heap(heap.begin(), heap.end(), Lighter);
  std::vector<Rgb> chosen;
  std::vector<std::vector<MixLanes>> mixesOf;  // of each chosen colour
  // The chosen colours again, a plane per coordinate, for their distances
  // to a cell four at a time; the lanes past the last one lie farther than
  // any entry.
  constexpr float kFar = 1.0e6f;
  std::array<std::vector<float>, 3> chosenPlanes;
  for (auto& plane : chosenPlanes) plane.assign(static_cast<std::size_t>(count) + 4, kFar);
  const auto load4 = [&](std::size_t plane, std::size_t at) {
    Float4 v;
    std::memcpy(&v, chosenPlanes[plane].data() + at, sizeof v);
    return v;
  };
  // The heaviest cell, its weight brought up to date: a cell on top whose
  // fresh weight still comes first before every other cell's bound is it.
  const auto heaviest = [&]() -> std::optional<std::size_t> {
    while (!heap.empty()) {
      Weighed& top = heap.front();
      const std::size_t at = top.position;
      if (!mixes) {
        // The lesser of each distance and the served one, taken in any
        // order: the same least.
        const OkLab& lab = cells[at].lab;
        Float4 least = Float4{} + served[at];
        for (std::size_t k = top.seen; k < chosen.size(); k += 4) {
          const Float4 dl = lab.lightness - load4(0, k);
          const Float4 da = lab.a - load4(1, k);
          const Float4 db = lab.b - load4(2, k);
          least = Lesser(dl * dl + da * da + db * db, least);
        }
        served[at] = SmallestOfLanes(least)[0];
      }
      for (std::size_t k = fixedCount + top.seen; mixes && k < entries.size(); ++k) {
        served[at] = std::min(served[at], DistanceSquared(cells[at].lab, entries[k]));
        served[at] = std::min(served[at], LeastMixDistanceSquared(cells[at].lab, entries[k],
                                                                  mixesOf[k - fixedCount], grain));
      }
      top.seen = static_cast<std::uint32_t>(entries.size() - fixedCount);
      top.weight = static_cast<float>(cells[at].count) * served[at];
      // The heaviest bound of the others is that of one of the top's two
      // children.
      const std::size_t size = heap.size();
      const std::size_t child = size > 2 && Lighter(heap[1], heap[2]) ? 2 : 1;
      if (size == 1 || !Lighter(top, heap[child])) {
        // Every cell sits on an entry.
        if (!(top.weight > 0)) return std::nullopt;
        std::pop_heap(heap.begin(), heap.end(), Lighter);
        heap.pop_back();
        return at;
      }
      SiftDown(heap);
    }
    return std::nullopt;
  };
  while (static_cast<int>(chosen.size()) < count) {
    const std::optional<std::size_t> at = heaviest();
    if (!at) break;
    // Rounded onto a colour that is there already: this cell is served as
    // well as six bits allow, and leaves the choice.
    const Rgb colour = RoundToSixBit(cells[*at].mean);
    const bool known =
        fixed.Holds(colour) || std::find(chosen.begin(), chosen.end(), colour) != chosen.end();
    if (known) continue;
    chosen.push_back(colour);
    const OkLab lab = OkLabOfInLanes(LinearOf(colour));
    if (mixes) mixesOf.push_back(MixesOf(entries, lab, grain));
    entries.push_back(lab);
    chosenPlanes[0][chosen.size() - 1] = entries.back().lightness;
    chosenPlanes[1][chosen.size() - 1] = entries.back().a;
    chosenPlanes[2][chosen.size() - 1] = entries.back().b;
  }
  return chosen;
}

void TradeFreeColours(const FineHistogram& histogram, const FineEntrySet& fixed,
                      std::vector<Rgb>& chosen, int rounds) {
  const std::span<const FineHistogram::Cell> cells = histogram.Cells();
  if (chosen.empty()) return;
  // The entries: the fixed ones, then the chosen ones.
  std::vector<OkLab> entries;
  for (const FineEntry& e : fixed.Entries()) entries.push_back(e.lab);
  const std::size_t fixedCount = entries.size();
  for (const Rgb& c : chosen) entries.push_back(OkLabOfInLanes(LinearOf(c)));
  // Each cell's nearest entry and the one after it, with their squared
  // distances; the first entry on a tie. The fixed entries count as one,
  // the nearest of them (entry 0 here: a fixed entry comes before every
  // chosen one): a trade never takes a fixed entry away, so which one is
  // nearest and the one after it among them do not matter.
  struct Nearest {
    float first = std::numeric_limits<float>::max();
    float second = std::numeric_limits<float>::max();
    std::size_t at = std::numeric_limits<std::size_t>::max();
    std::size_t secondAt = std::numeric_limits<std::size_t>::max();
  };
  // An entry offered out of order (the one traded in) still loses a tie
  // to an entry before it.
  const auto offer = [](Nearest& n, float d, std::size_t e) {
    if (d < n.first || (d == n.first && e < n.at)) {
      n.second = n.first;
      n.secondAt = n.at;
      n.first = d;
      n.at = e;
    } else if (d < n.second || (d == n.second && e < n.secondAt)) {
      n.second = d;
      n.secondAt = e;
    }
  };
  std::vector<float> fixedLeast(cells.size());
  std::size_t hint = std::numeric_limits<std::size_t>::max();  // none yet
  for (std::size_t k = 0; k < cells.size(); ++k) {
    fixedLeast[k] = fixed.LeastDistanceSquared(cells[k].lab, hint);
  }
  std::vector<Nearest> nearest(cells.size());
  const auto findNearest = [&](std::size_t k) {
    Nearest n;
    n.first = fixedLeast[k];
    n.at = 0;
    for (std::size_t e = fixedCount; e < entries.size(); ++e)
      offer(n, DistanceSquared(cells[k].lab, entries[e]), e);
    nearest[k] = n;
  };
  for (std::size_t k = 0; k < cells.size(); ++k) findNearest(k);
  std::vector<float> loss(chosen.size());
  std::vector<float> toNew(cells.size());
  for (int round = 0; round < rounds; ++round) {
    std::fill(loss.begin(), loss.end(), 0.0f);
    std::size_t worst = 0;
    float worstWeight = -1;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const Nearest& n = nearest[k];
      const auto count = static_cast<float>(cells[k].count);
      if (n.at >= fixedCount) loss[n.at - fixedCount] += count * (n.second - n.first);
      if (count * n.first > worstWeight) {
        worstWeight = count * n.first;
        worst = k;
      }
    }
    const auto drop =
        static_cast<std::size_t>(std::min_element(loss.begin(), loss.end()) - loss.begin());
    const std::size_t dropAt = fixedCount + drop;
    const Rgb colour = RoundToSixBit(cells[worst].mean);
    if (fixed.Holds(colour) || std::find(chosen.begin(), chosen.end(), colour) != chosen.end()) {
      return;
    }
    const OkLab lab = OkLabOfInLanes(LinearOf(colour));
    float change = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const Nearest& n = nearest[k];
      toNew[k] = DistanceSquared(cells[k].lab, lab);
      const float without = n.at == dropAt ? n.second : n.first;
      change += static_cast<float>(cells[k].count) * (std::min(toNew[k], without) - n.first);
    }
    if (!(change < 0)) return;
    chosen[drop] = colour;
    entries[dropAt] = lab;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (nearest[k].at == dropAt || nearest[k].secondAt == dropAt) {
        findNearest(k);
      } else {
        offer(nearest[k], toNew[k], dropAt);
      }
    }
  }
}

std::vector<Rgb> ChooseColoursBetween(const FineHistogram& histogram, const FineEntrySet& fixed,
                                      int count, float grain) {
  const std::span<const FineHistogram::Cell> cells = histogram.Cells();
  const std::span<const FineEntry> fixedEntries = fixed.Entries();
  if (fixedEntries.empty()) return {};
  // Each cell's nearest fixed entries, four to a group (the last filled up
  // with the first, which changes no least), and how well they serve it.
  struct NearLanes {
    std::array<OkLab4, (kNearFixed + 3) / 4> groups;
    std::size_t groupCount = 0;
  };
  std::vector<NearLanes> near(cells.size());
  std::vector<float> served(cells.size());
  const std::size_t nearCount = std::min(kNearFixed, fixedEntries.size());
  // The pairs (i, j), j before i, of the nearest entries, four to a group,
  // the last filled up with the first.
  std::vector<std::array<std::uint8_t, 8>> twoOfNear;
  {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> all;
    for (std::size_t i = 0; i < nearCount; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        all.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)});
      }
    }
    for (std::size_t g = 0; g < all.size(); g += 4) {
      std::array<std::uint8_t, 8> group{};
      for (std::size_t lane = 0; lane < 4; ++lane) {
        const auto& pair = all[g + lane < all.size() ? g + lane : 0];
        group[2 * lane] = pair.first;
        group[2 * lane + 1] = pair.second;
      }
      twoOfNear.push_back(group);
    }
  }
  const auto broadcast = [](const OkLab& lab) {
    return OkLab4{Float4{} + lab.lightness, Float4{} + lab.a, Float4{} + lab.b};
  };
  // The fixed entries four to a group, for their distances to a cell (the
  // same bits as DistanceSquared, one lane each).
  std::vector<OkLab4> fixedGroups((fixedEntries.size() + 3) / 4);
  for (std::size_t e = 0; e < 4 * fixedGroups.size(); ++e) {
    const OkLab& lab = fixedEntries[e < fixedEntries.size() ? e : 0].lab;
    OkLab4& group = fixedGroups[e / 4];
    const auto lane = static_cast<int>(e % 4);
    group.lightness[lane] = lab.lightness;
    group.a[lane] = lab.a;
    group.b[lane] = lab.b;
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // The nearCount least (distance, entry) in rising order, as a partial
    // sort leaves them: entries come in rising order, so a later one with
    // the same distance comes after.
    std::array<std::pair<float, std::size_t>, kNearFixed> nearest;
    std::size_t held = 0;
    const OkLab& cellLab = cells[k].lab;
    for (std::size_t g = 0; g < fixedGroups.size(); ++g) {
      const Float4 dl = fixedGroups[g].lightness - cellLab.lightness;
      const Float4 da = fixedGroups[g].a - cellLab.a;
      const Float4 db = fixedGroups[g].b - cellLab.b;
      const Float4 d4 = dl * dl + da * da + db * db;
      if (held == nearCount) {
        const Int4 below = d4 < nearest[held - 1].first;
        if ((below[0] | below[1] | below[2] | below[3]) == 0) continue;
      }
      for (std::size_t lane = 0; lane < 4 && 4 * g + lane < fixedEntries.size(); ++lane) {
        const float d = d4[static_cast<int>(lane)];
        if (held == nearCount && !(d < nearest[held - 1].first)) continue;
        std::size_t at = held < nearCount ? held++ : held - 1;
        while (at > 0 && nearest[at - 1].first > d) {
          nearest[at] = nearest[at - 1];
          --at;
        }
        nearest[at] = {d, 4 * g + lane};
      }
    }
    std::array<const OkLab*, kNearFixed> labs{};
    for (std::size_t i = 0; i < nearCount; ++i) labs[i] = &fixedEntries[nearest[i].second].lab;
    const OkLab4 colour = broadcast(cells[k].lab);
    float best = nearest[0].first;
    for (const auto& group : twoOfNear) {
      OkLab4 p, q;
      for (int lane = 0; lane < 4; ++lane) {
        const OkLab& first = *labs[group[static_cast<std::size_t>(2 * lane)]];
        const OkLab& second = *labs[group[static_cast<std::size_t>(2 * lane + 1)]];
        p.lightness[lane] = first.lightness;
        p.a[lane] = first.a;
        p.b[lane] = first.b;
        q.lightness[lane] = second.lightness;
        q.a[lane] = second.a;
        q.b[lane] = second.b;
      }
      best = std::min(best, SmallestOfLanes(MixDistancesSquared(colour, p, q, grain))[0]);
    }
    served[k] = best;
    NearLanes& lanes = near[k];
    lanes.groupCount = (nearCount + 3) / 4;
    for (std::size_t i = 0; i < 4 * lanes.groupCount; ++i) {
      const OkLab& lab = *labs[i < nearCount ? i : 0];
      OkLab4& group = lanes.groups[i / 4];
      const auto lane = static_cast<int>(i % 4);
      group.lightness[lane] = lab.lightness;
      group.a[lane] = lab.a;
      group.b[lane] = lab.b;
    }
  }
  // The colours next to each cell, as colour number x 2^32 + cell in rising
  // order: a colour's cells follow one another.
  std::vector<std::uint64_t> next;
  next.reserve(27 * cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Rgb centre = RoundToSixBit(cells[k].mean);
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dg = -1; dg <= 1; ++dg) {
        for (int db = -1; db <= 1; ++db) {
          const int r = centre.red + dr, g = centre.green + dg, b = centre.blue + db;
          if (std::min({r, g, b}) < 0 || std::max({r, g, b}) > 63) continue;
          next.push_back(static_cast<std::uint64_t>(r << 12 | g << 6 | b) << 32 | k);
        }
      }
    }
  }
  std::sort(next.begin(), next.end());
  // The fixed colours' numbers in rising order, walked along with the
  // candidates' to leave out those a fixed entry holds.
  std::vector<std::uint32_t> fixedNumbers;
  for (const FineEntry& e : fixedEntries) {
    fixedNumbers.push_back(
        static_cast<std::uint32_t>(e.colour.red << 12 | e.colour.green << 6 | e.colour.blue));
  }
  std::sort(fixedNumbers.begin(), fixedNumbers.end());
  // The candidates, and per candidate and cell next to it the cell's
  // distance once the candidate is among its entries (kept up to date as
  // colours are chosen next to the cell).
  struct Candidate {
    Rgb colour;
    OkLab lab;
    std::size_t first, end;  // its pairs
    float gain = 0;
    bool chosen = false;
  };
  struct Pair {
    std::uint32_t cell, candidate;
    float with;
  };
  std::vector<Candidate> candidates;
  std::vector<Pair> pairs;
  pairs.reserve(next.size());
  std::size_t fixedAt = 0;
  for (std::size_t i = 0; i < next.size();) {
    const auto number = static_cast<std::uint32_t>(next[i] >> 32);
    std::size_t j = i;
    while (j < next.size() && next[j] >> 32 == number) ++j;
    const Rgb colour{static_cast<std::uint8_t>(number >> 12),
                     static_cast<std::uint8_t>(number >> 6 & 63),
                     static_cast<std::uint8_t>(number & 63)};
    while (fixedAt < fixedNumbers.size() && fixedNumbers[fixedAt] < number) ++fixedAt;
    if (fixedAt == fixedNumbers.size() || fixedNumbers[fixedAt] != number) {
      const auto at = static_cast<std::uint32_t>(candidates.size());
      Candidate c{colour, OkLabOf(LinearOf(colour)), pairs.size(), pairs.size() + (j - i)};
      const OkLab4 p = broadcast(c.lab);
      for (std::size_t q = i; q < j; ++q) {
        const auto k = static_cast<std::uint32_t>(next[q]);
        float with = DistanceSquared(cells[k].lab, c.lab);
        const OkLab4 colourLanes = broadcast(cells[k].lab);
        for (std::size_t g = 0; g < near[k].groupCount; ++g) {
          with = std::min(with, SmallestOfLanes(MixDistancesSquared(colourLanes, p,
                                                                    near[k].groups[g], grain))[0]);
        }
        pairs.push_back({k, at, with});
      }
      candidates.push_back(c);
    }
    i = j;
  }
  // The pairs of each cell, and their candidates' colours four to a group
  // (the last filled up with the first).
  // Cell k's pairs are pairsOf[pairsFrom[k]] up to pairsOf[pairsFrom[k + 1]],
  // its candidates' groups likewise from groupsFrom[k].
  std::vector<std::uint32_t> pairsFrom(cells.size() + 1), groupsFrom(cells.size() + 1);
  for (const Pair& pair : pairs) ++pairsFrom[pair.cell + 1];
  for (std::size_t k = 0; k < cells.size(); ++k) {
    groupsFrom[k + 1] = groupsFrom[k] + (pairsFrom[k + 1] + 3) / 4;
    pairsFrom[k + 1] += pairsFrom[k];
  }
  std::vector<std::uint32_t> pairsOf(pairs.size());
  {
    std::vector<std::uint32_t> filled(pairsFrom.begin(), pairsFrom.end() - 1);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      pairsOf[filled[pairs[p].cell]++] = static_cast<std::uint32_t>(p);
    }
  }
  std::vector<OkLab4> candidatesOf(groupsFrom.back());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::uint32_t* of = pairsOf.data() + pairsFrom[k];
    const std::size_t size = pairsFrom[k + 1] - pairsFrom[k];
    for (std::size_t i = 0; i < 4 * (groupsFrom[k + 1] - groupsFrom[k]); ++i) {
      const OkLab& lab = candidates[pairs[of[i < size ? i : 0]].candidate].lab;
      OkLab4& group = candidatesOf[groupsFrom[k] + i / 4];
      const auto lane = static_cast<int>(i % 4);
      group.lightness[lane] = lab.lightness;
      group.a[lane] = lab.a;
      group.b[lane] = lab.b;
    }
  }
  const auto gainOf = [&](const Candidate& c) {
    float gain = 0;
    for (std::size_t p = c.first; p < c.end; ++p) {
      const std::uint32_t k = pairs[p].cell;
      gain += static_cast<float>(cells[k].count) *
              std::max(0.0f, served[k] - std::max(pairs[p].with, kServedExactly));
    }
    return gain;
  };
  for (Candidate& c : candidates) c.gain = gainOf(c);
  // A tournament of the candidates: each node holds the greatest gain
  // below it and whose it is, the first of equal ones; a chosen candidate
  // and the places past the last one count as a gain below any.
  struct Node {
    float gain = -1.0f;
    std::uint32_t candidate = 0;
    bool operator==(const Node&) const = default;
  };
  std::size_t leaves = 1;
  while (leaves < candidates.size()) leaves *= 2;
  std::vector<Node> tournament(2 * leaves);
  const auto winner = [&](std::size_t node) {
    const Node& left = tournament[2 * node];
    const Node& right = tournament[2 * node + 1];
    return right.gain > left.gain ? right : left;
  };
  // A leaf's new gain played up as far as it changes a node.
  const auto replay = [&](std::size_t at, float gain) {
    std::size_t node = leaves + at;
    tournament[node].gain = gain;
    for (node /= 2; node > 0; node /= 2) {
      const Node won = winner(node);
      if (won == tournament[node]) break;
      tournament[node] = won;
    }
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    tournament[leaves + i] = {candidates[i].gain, static_cast<std::uint32_t>(i)};
  }
  for (std::size_t node = leaves - 1; node > 0; --node) tournament[node] = winner(node);
  std::vector<Rgb> chosen;
  std::vector<std::uint8_t> stale(candidates.size());
  std::vector<std::uint32_t> staleOnes;
  while (static_cast<int>(chosen.size()) < count) {
    if (candidates.empty() || !(tournament[1].gain > 0)) break;
    const std::size_t best = tournament[1].candidate;
    Candidate& taken = candidates[best];
    taken.chosen = true;
    chosen.push_back(taken.colour);
    replay(best, -1.0f);
    // The cells next to it are served by it and by its mixes with their
    // other entries; the other candidates next to them may mix with it.
    const OkLab4 q = broadcast(taken.lab);
    for (std::size_t p = taken.first; p < taken.end; ++p) {
      const std::uint32_t k = pairs[p].cell;
      served[k] = std::min(served[k], pairs[p].with);
      const OkLab4 colour = broadcast(cells[k].lab);
      const std::uint32_t* of = pairsOf.data() + pairsFrom[k];
      const std::size_t size = pairsFrom[k + 1] - pairsFrom[k];
      for (std::size_t g = 0; g < groupsFrom[k + 1] - groupsFrom[k]; ++g) {
        const Float4 with = MixDistancesSquared(colour, candidatesOf[groupsFrom[k] + g], q, grain);
        for (std::size_t lane = 0; lane < 4 && 4 * g + lane < size; ++lane) {
          Pair& other = pairs[of[4 * g + lane]];
          if (candidates[other.candidate].chosen) continue;
          other.with = std::min(other.with, with[static_cast<int>(lane)]);
          if (stale[other.candidate] == 0) staleOnes.push_back(other.candidate);
          stale[other.candidate] = 1;
        }
      }
    }
    // Gains summed afresh, in the same order as at first.
    for (const std::uint32_t i : staleOnes) {
      stale[i] = 0;
      candidates[i].gain = gainOf(candidates[i]);
      replay(i, candidates[i].gain);
    }
    staleOnes.clear();
  }
  return chosen;
}

}  // namespace pictorix
