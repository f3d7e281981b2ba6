// Draws the example Korvath folder: the game files that a conversion reads
// (kv.res, hullspec.dat, kv-res.cfg), a control file, and the BMP pictures
// of ships, fighters, race members and backgrounds that it converts.
// Everything is drawn here from fixed seeds, so a second run writes the
// same bytes.
//
//   make_examples [FOLDER]          (default examples/korvath)
//
// kv.res holds only a directory worth reading: its members are short
// filler texts, since the converter's scan never reads member data. As in
// the game's own file, several entries share the bytes of the placeholder
// member 100; the resource writer always begins a member at the end of the
// file, so those entries are pointed at member 100 after the file is
// written.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "picture/bmp_writer.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"

namespace {

using pictorix::BmpColour;

// ---------------------------------------------------------------------------
// Drawing

// SplitMix64: the same numbers on every host, unlike the distributions of
// <random>.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A value in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  double Between(double low, double high) { return low + (high - low) * Unit(); }

 private:
  std::uint64_t state_;
};

struct Colour {
  double red = 0;
  double green = 0;
  double blue = 0;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
          a.blue + (b.blue - a.blue) * t};
}
Colour Scaled(const Colour& c, double f) { return {c.red * f, c.green * f, c.blue * f}; }

class Image {
 public:
  Image(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Colour& At(int x, int y) { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  void Blend(int x, int y, const Colour& c, double alpha) {
    if (!Inside(x, y)) return;
    At(x, y) = Mix(At(x, y), c, std::clamp(alpha, 0.0, 1.0));
  }
  void Add(int x, int y, const Colour& c) {
    if (!Inside(x, y)) return;
    Colour& p = At(x, y);
    p = {p.red + c.red, p.green + c.green, p.blue + c.blue};
  }
  std::vector<std::uint8_t> Rgb() const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 3);
    for (const Colour& c : pixels_) {
      for (const double v : {c.red, c.green, c.blue}) {
        out.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
      }
    }
    return out;
  }

 private:
  int width_;
  int height_;
  std::vector<Colour> pixels_;
};

// Deep space: a vertical gradient, a few soft nebula clouds and stars.
void DrawSpace(Image& image, Random& random, const Colour& top, const Colour& bottom,
               const Colour& nebula, int clouds, int stars) {
  const double w = image.Width();
  const double h = image.Height();
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) image.At(x, y) = Mix(top, bottom, y / h);
  }
  for (int i = 0; i < clouds; ++i) {
    const double cx = random.Between(0, w);
    const double cy = random.Between(0, h);
    const double radius = random.Between(0.2, 0.5) * std::min(w, h);
    const double phase = random.Between(0, 6.28);
    const double strength = random.Between(0.3, 0.7);
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        const double dx = (x - cx) / radius;
        const double dy = (y - cy) / radius;
        const double ripple =
            0.75 + 0.25 * std::sin(3 * dx + 2 * dy + phase) * std::cos(2 * dx - 3 * dy + phase);
        const double glow = std::exp(-(dx * dx + dy * dy) * 2) * ripple * strength;
        image.Add(x, y, Scaled(nebula, glow));
      }
    }
  }
  for (int i = 0; i < stars; ++i) {
    const int x = static_cast<int>(random.Between(0, w));
    const int y = static_cast<int>(random.Between(0, h));
    const double bright = random.Between(90, 255);
    const Colour star{bright, bright, std::min(255.0, bright * 1.1)};
    image.Blend(x, y, star, 1);
    if (random.Unit() < 0.08) {
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        image.Blend(x + dx, y + dy, star, 0.5);
      }
    }
  }
}

// A ship seen from the side, nose to the right, in a box of `length` x
// `height` around (cx, cy). The shape comes from a handful of numbers.
struct ShipShape {
  double nose = 0.7;        // how sharply the hull narrows to the nose, 0.3..1.5
  double thickness = 0.28;  // hull half-height relative to the box
  double span = 0.8;        // wing reach above and below the hull
  double sweep = 0.5;       // how far back the wing tips sit
  double boxy = 0;          // 0 round hull, 1 a freighter's box
  int engines = 2;
  Colour hull{170, 175, 190};
  Colour trim{180, 60, 40};
  Colour glow{255, 150, 40};
};

enum Part : std::uint8_t { kNone, kHull, kWing, kEngine, kCockpit };

void DrawShip(Image& image, double cx, double cy, double length, double height,
              const ShipShape& s) {
  const int w = image.Width();
  const int h = image.Height();
  std::vector<Part> parts(static_cast<std::size_t>(w * h), kNone);
  std::vector<double> shade(parts.size(), 0);
  const auto partAt = [&](int x, int y) {
    return image.Inside(x, y) ? parts[static_cast<std::size_t>(y * w + x)] : kNone;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5 - cx) / (length / 2);  // -1 stern .. +1 nose
      const double v = (y + 0.5 - cy) / (height / 2);  // -1 top .. +1 bottom
      if (u < -1.05 || u > 1.05) continue;
      const double along = std::max(0.0, 1 - u * u);
      const double round = std::sqrt(along) * (u > 0 ? std::pow(1 - u, s.nose * 0.5) : 1);
      const double box = u > 0.7 ? (1.05 - u) / 0.35 : 1;
      const double half = s.thickness * (round * (1 - s.boxy) + std::clamp(box, 0.0, 1.0) * s.boxy);
      Part part = kNone;
      const double du = (u - 0.42) / 0.16;
      const double dv = (v + s.thickness * 0.35) / (s.thickness * 0.45);
      if (du * du + dv * dv < 1 && std::abs(v) < half) {
        part = kCockpit;
      } else if (std::abs(v) < half) {
        part = kHull;
      } else {
        // The wing: a swept quadrilateral from the hull's middle.
        const double root = 0.25 - s.sweep * 0.2;
        const double reach = (root - u) / (s.sweep + 0.35);
        if (u < root && u > -0.75 && reach > 0 &&
            std::abs(v) < half + s.span * std::min(1.0, reach) && std::abs(v) > half * 0.5) {
          part = kWing;
        }
      }
      if (part == kNone && u < -0.88 && u > -1.02) {
        // Engine blocks at the stern.
        for (int e = 0; e < s.engines; ++e) {
          const double centre =
              s.engines == 1 ? 0 : (e / (s.engines - 1.0) * 2 - 1) * s.thickness * 0.6;
          if (std::abs(v - centre) < s.thickness * 0.28) part = kEngine;
        }
      }
      const std::size_t at = static_cast<std::size_t>(y * w + x);
      parts[at] = part;
      // Light from above: brighter near the top edge of each part.
      shade[at] = 0.55 + 0.45 * std::clamp(0.5 - v / (2 * std::max(half, 0.05)), 0.0, 1.0);
      if (part == kHull && std::fmod(std::abs(u) + 10, 0.22) < 0.025) shade[at] *= 0.75;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Part part = partAt(x, y);
      if (part == kNone) continue;
      const double light = shade[static_cast<std::size_t>(y * w + x)];
      Colour c;
      switch (part) {
        case kHull:
          c = Scaled(s.hull, light);
          break;
        case kWing:
          c = Scaled(Mix(s.hull, s.trim, 0.55), light);
          break;
        case kEngine:
          c = Scaled(s.hull, 0.45);
          break;
        case kCockpit:
          c = Mix(Colour{40, 120, 170}, Colour{200, 240, 255}, std::clamp(light - 0.4, 0.0, 1.0));
          break;
        case kNone:
          break;
      }
      const bool edge = partAt(x - 1, y) == kNone || partAt(x + 1, y) == kNone ||
                        partAt(x, y - 1) == kNone || partAt(x, y + 1) == kNone;
      image.At(x, y) = edge ? Scaled(c, 0.45) : c;
    }
  }
  // Exhaust glow behind the engines.
  for (int e = 0; e < s.engines; ++e) {
    const double centre = s.engines == 1 ? 0 : (e / (s.engines - 1.0) * 2 - 1) * s.thickness * 0.6;
    const double gx = cx - length / 2 * 1.02;
    const double gy = cy + centre * height / 2;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (x > gx) continue;
        const double dx = (x - gx) / (length * 0.12);
        const double dy = (y - gy) / (height * s.thickness * 0.2);
        image.Add(x, y, Scaled(s.glow, std::exp(-(dx * dx + dy * dy)) * 0.9));
      }
    }
  }
}

// A head-and-shoulders picture of a member of one of the races.
struct Portrait {
  Colour skin{200, 160, 120};
  Colour backdropTop{40, 50, 80};
  Colour backdropBottom{10, 10, 25};
  Colour clothing{60, 70, 90};
  double headWidth = 0.22;  // of the picture width
  double headHeight = 0.3;  // of the picture height
  bool antennae = false;
  bool crest = false;
  bool bigEyes = false;
};

void DrawPortrait(Image& image, const Portrait& p) {
  const double w = image.Width();
  const double h = image.Height();
  const double hx = w / 2;
  const double hy = h * 0.42;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      Colour c = Mix(p.backdropTop, p.backdropBottom, y / h);
      // Shoulders: a wide ellipse rising from the bottom edge.
      const double sx = (x - hx) / (w * 0.45);
      const double sy = (y - h * 1.02) / (h * 0.32);
      if (sx * sx + sy * sy < 1) c = Scaled(p.clothing, 0.7 + 0.3 * (1 - std::abs(sx)));
      // Neck.
      if (std::abs(x - hx) < w * p.headWidth * 0.45 && y > hy && y < h * 0.8) {
        c = Scaled(p.skin, 0.8);
      }
      const double dx = (x - hx) / (w * p.headWidth);
      const double dy = (y - hy) / (h * p.headHeight);
      const double r = dx * dx + dy * dy;
      if (r < 1) {
        // Light from the upper left.
        const double light = 0.65 + 0.35 * std::clamp(0.6 - 0.5 * dx - 0.5 * dy, 0.0, 1.0);
        c = Scaled(p.skin, light);
        if (r > 0.85) c = Scaled(c, 0.7);
      }
      if (p.crest && std::abs(dx) < 0.18 && dy < -0.75 && dy > -1.35) {
        c = Scaled(Mix(p.skin, Colour{230, 60, 40}, 0.6), 0.9);
      }
      if (p.antennae) {
        for (const double side : {-1.0, 1.0}) {
          const double ax = hx + side * w * p.headWidth * 0.5;
          const double line = (x - ax) - side * (hy - y) * 0.35;
          if (std::abs(line) < 0.9 && y < hy - h * p.headHeight * 0.7 && y > h * 0.02) {
            c = Scaled(p.skin, 0.6);
          }
          const double tx = x - (ax + side * (hy - h * 0.04) * 0.35);
          const double ty = y - h * 0.04;
          if (tx * tx + ty * ty < 5) c = Colour{240, 220, 90};
        }
      }
      // Eyes, nose line and mouth.
      const double eye = p.bigEyes ? 0.22 : 0.13;
      for (const double side : {-0.38, 0.38}) {
        const double ex = (dx - side) / eye;
        const double ey = (dy + 0.1) / (eye * 0.75);
        if (ex * ex + ey * ey < 1) {
          c = p.bigEyes ? Colour{10, 10, 10} : Colour{245, 245, 240};
          const double px = ex * eye / 0.07;
          const double py = ey * eye / 0.07;
          if (!p.bigEyes && px * px + py * py < 1) c = Colour{30, 60, 40};
          if ((ex + 0.35) * (ex + 0.35) + (ey + 0.35) * (ey + 0.35) < 0.06)
            c = Colour{255, 255, 255};
        }
      }
      if (std::abs(dx) < 0.3 && std::abs(dy - 0.45) < 0.035) c = Scaled(p.skin, 0.45);
      image.At(x, y) = c;
    }
  }
}

// A space station: a lit ring on spokes around a hub.
void DrawStarbase(Image& image, Random& random) {
  DrawSpace(image, random, {5, 5, 20}, {0, 0, 5}, {40, 20, 60}, 2, 60);
  const double cx = image.Width() / 2.0;
  const double cy = image.Height() / 2.0;
  const double ring = std::min(cx, cy) * 0.78;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      // The ring is tilted: an ellipse flattened to 60%.
      const double dx = x + 0.5 - cx;
      const double dy = (y + 0.5 - cy) / 0.6;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double angle = std::atan2(dy, dx);
      const double light = 0.6 + 0.4 * std::clamp(-dy / ring, -1.0, 1.0);
      if (std::abs(r - ring) < ring * 0.12) {
        const bool window = std::fmod(angle + 10, 0.26) < 0.06 && std::abs(r - ring) < ring * 0.04;
        image.At(x, y) = window ? Colour{255, 230, 150} : Scaled(Colour{150, 160, 175}, light);
      } else if (r < ring && std::fmod(angle + 10, 1.5708) < 0.08) {
        image.At(x, y) = Scaled(Colour{110, 115, 125}, light);
      }
      if (r < ring * 0.28) image.At(x, y) = Scaled(Colour{190, 190, 200}, 0.5 + 0.5 * light);
      if (r < ring * 0.1) image.At(x, y) = Colour{120, 220, 255};
    }
  }
}

// ---------------------------------------------------------------------------
// BMP files

// 8-bit pictures use a colour cube of 6 x 6 x 6 and a grey ramp, with an
// ordered dither; one uses a table of only 16 colours, as old paint
// programs wrote them.
std::vector<BmpColour> CubePalette() {
  std::vector<BmpColour> palette;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        palette.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                           static_cast<std::uint8_t>(b * 51)});
      }
    }
  }
  for (int i = 0; i < 40; ++i) {
    const auto v = static_cast<std::uint8_t>(6 + i * 6);
    palette.push_back({v, v, v});
  }
  return palette;
}

std::vector<std::uint8_t> DitherToCube(const Image& image) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const std::vector<std::uint8_t> rgb = image.Rgb();
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const double bias = (kBayer[y % 4][x % 4] + 0.5) / 16.0 - 0.5;
      int level[3];
      for (int c = 0; c < 3; ++c) {
        const double v =
            rgb[static_cast<std::size_t>((y * image.Width() + x) * 3 + c)] / 51.0 + bias;
        level[c] = std::clamp(static_cast<int>(std::lround(v)), 0, 5);
      }
      indices.push_back(static_cast<std::uint8_t>(level[0] * 36 + level[1] * 6 + level[2]));
    }
  }
  return indices;
}

const std::vector<BmpColour>& SixteenColours() {
  static const std::vector<BmpColour> palette = {
      {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
      {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
      {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};
  return palette;
}

std::vector<std::uint8_t> NearestOf16(const Image& image) {
  const std::vector<std::uint8_t> rgb = image.Rgb();
  std::vector<std::uint8_t> indices;
  for (std::size_t at = 0; at < rgb.size(); at += 3) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
      const BmpColour& c = SixteenColours()[static_cast<std::size_t>(i)];
      const int dr = rgb[at] - c.red;
      const int dg = rgb[at + 1] - c.green;
      const int db = rgb[at + 2] - c.blue;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    indices.push_back(static_cast<std::uint8_t>(best));
  }
  return indices;
}

enum class Depth { Bits24, Bits8, Bits8With16Colours };

std::string BmpOf(const Image& image, Depth depth) {
  const auto w = static_cast<std::uint32_t>(image.Width());
  const auto h = static_cast<std::uint32_t>(image.Height());
  switch (depth) {
    case Depth::Bits24:
      return pictorix::WriteBmp24(w, h, image.Rgb());
    case Depth::Bits8:
      return pictorix::WriteBmp8(w, h, DitherToCube(image), CubePalette());
    case Depth::Bits8With16Colours:
      return pictorix::WriteBmp8(w, h, NearestOf16(image), SixteenColours());
  }
  return {};
}

// ---------------------------------------------------------------------------
// The folder's files

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct PictureFile {
  std::string name;
  int width;
  int height;
  Depth depth;
  std::function<void(Image&, Random&)> draw;
};

ShipShape ShipOfSeed(std::uint64_t seed) {
  Random random(seed * 7919 + 3);
  static const Colour kHulls[] = {
      {175, 180, 195}, {150, 160, 120}, {190, 170, 140}, {120, 140, 170}, {200, 200, 205}};
  static const Colour kTrims[] = {
      {190, 50, 40}, {40, 110, 200}, {220, 170, 40}, {60, 160, 80}, {150, 60, 170}};
  ShipShape s;
  s.nose = random.Between(0.4, 1.4);
  s.thickness = random.Between(0.2, 0.34);
  s.span = random.Between(0.35, 0.9);
  s.sweep = random.Between(0.2, 0.9);
  s.engines = 1 + static_cast<int>(random.Next() % 3);
  s.hull = kHulls[random.Next() % 5];
  s.trim = kTrims[random.Next() % 5];
  return s;
}

PictureFile Ship(const std::string& name, int width, int height, Depth depth, std::uint64_t seed,
                 double boxy = 0) {
  return {name, width, height, depth, [=](Image& image, Random& random) {
            DrawSpace(image, random, {4, 6, 24}, {0, 0, 6}, {30, 15, 50}, 1, width * height / 60);
            ShipShape shape = ShipOfSeed(seed);
            shape.boxy = boxy;
            DrawShip(image, width * 0.52, height * 0.5, width * 0.82, height * 0.8, shape);
          }};
}

PictureFile Fighter(const std::string& name, int width, int height, Depth depth,
                    std::uint64_t seed) {
  return {name, width, height, depth, [=](Image& image, Random& random) {
            DrawSpace(image, random, {10, 4, 4}, {0, 0, 0}, {50, 20, 10}, 1, width * height / 80);
            ShipShape shape = ShipOfSeed(seed + 100);
            shape.thickness = 0.18;
            shape.span = 0.95;
            shape.sweep = 0.8;
            shape.engines = 1;
            DrawShip(image, width * 0.5, height * 0.5, width * 0.7, height * 0.85, shape);
          }};
}

PictureFile Member(const std::string& name, int width, int height, Depth depth, int race) {
  return {
      name, width, height, depth, [=](Image& image, Random& random) {
        static const Colour kSkins[] = {{205, 165, 125}, {120, 180, 110}, {110, 140, 200},
                                        {170, 170, 175}, {210, 120, 90},  {190, 190, 120},
                                        {150, 110, 170}, {230, 210, 190}, {100, 160, 160},
                                        {180, 140, 100}, {200, 90, 130}};
        Portrait p;
        p.skin = kSkins[race - 1];
        p.backdropTop = {random.Between(20, 70), random.Between(20, 70), random.Between(50, 110)};
        p.clothing = {random.Between(40, 120), random.Between(40, 120), random.Between(40, 120)};
        p.headWidth = random.Between(0.17, 0.25);
        p.headHeight = random.Between(0.24, 0.33);
        p.antennae = race % 3 == 1;
        p.crest = race % 4 == 2;
        p.bigEyes = race % 2 == 0;
        DrawPortrait(image, p);
      }};
}

std::vector<PictureFile> Pictures() {
  using D = Depth;
  std::vector<PictureFile> files = {
      // Ship pictures of kv.res members 1001..1042 and of hullspec.dat.
      Ship("vpl1.bmp", 105, 93, D::Bits24, 1),
      Ship("vpl2.bmp", 105, 93, D::Bits8, 2),
      Ship("vpl3.bmp", 160, 120, D::Bits8, 3),             // larger: the centre is used
      Ship("vpl5.bmp", 64, 48, D::Bits8With16Colours, 5),  // smaller: top left corner
      Ship("vpl7.bmp", 105, 93, D::Bits8, 7, 1),           // a freighter, only in hullspec.dat
      Ship("vpl15.bmp", 140, 110, D::Bits8, 15),
      Ship("vpl20.bmp", 105, 93, D::Bits24, 20),
      Ship("vpl42.bmp", 80, 60, D::Bits24, 42),
      // The control file gives member 1002 this picture instead of vpl2.bmp.
      Ship("refit2.bmp", 105, 93, D::Bits8, 202, 0.4),
      // Fighters of the races 1..11; races 3 and 4 share picture 82.
      Fighter("vpl34.bmp", 72, 64, D::Bits8, 34),
      Fighter("vpl81.bmp", 72, 64, D::Bits8, 81),
      Fighter("vpl82.bmp", 105, 93, D::Bits24, 82),
      Fighter("vpl80.bmp", 72, 64, D::Bits8, 80),
      Fighter("vpl92.bmp", 72, 64, D::Bits8, 92),
      Fighter("vpl96.bmp", 72, 64, D::Bits8, 96),
      Fighter("vpl111.bmp", 72, 64, D::Bits8, 111),
      Fighter("vpl125.bmp", 72, 64, D::Bits8, 125),
      Fighter("vpl130.bmp", 72, 64, D::Bits8, 130),
      Fighter("vpl145.bmp", 72, 64, D::Bits8, 145),
  };
  // Race members ("people") of the races 1..11.
  const int memberPictures[] = {22, 44, 53, 70, 75, 91, 95, 116, 127, 139, 150};
  for (int race = 1; race <= 11; ++race) {
    const std::string name = "vpl" + std::to_string(memberPictures[race - 1]) + ".bmp";
    if (race == 11) {
      files.push_back(Member(name, 96, 80, Depth::Bits24, race));
    } else {
      files.push_back(Member(name, 105, 93, Depth::Bits8, race));
    }
  }
  // Backgrounds named by the control file.
  files.push_back({"starbase.bmp", 105, 93, Depth::Bits24,
                   [](Image& image, Random& random) { DrawStarbase(image, random); }});
  files.push_back({"nebula.bmp", 128, 96, Depth::Bits8, [](Image& image, Random& random) {
                     DrawSpace(image, random, {10, 0, 30}, {0, 10, 20}, {120, 40, 90}, 5, 150);
                   }});
  return files;
}

// kv.res: the directory the missing-picture scan walks. Entries marked
// `shared` get the bytes of member 100, the game's placeholder picture.
struct KvMember {
  std::uint16_t id;
  bool shared;
};

const KvMember kKvMembers[] = {
    {100, false},
    // Ships: picture number = id - 1000; 1003 and 1020 show the placeholder.
    {1001, false},
    {1002, false},
    {1003, true},
    {1005, false},
    {1015, false},
    {1020, true},
    {1042, false},
    // 1200 lies in the ship range but is no ship picture; 2000 is outside it.
    {1200, false},
    {2000, false},
    {303, false},
    // Fighters of the races 1..11; 4005 and 4009 show the placeholder.
    {4001, false},
    {4002, false},
    {4003, false},
    {4004, false},
    {4005, true},
    {4006, false},
    {4007, false},
    {4008, false},
    {4009, true},
    {4010, false},
    {4011, false},
    // Race members of the races 1..11; 203 and 207 show the placeholder.
    {201, false},
    {202, false},
    {203, true},
    {204, false},
    {205, false},
    {206, false},
    {207, true},
    {208, false},
    {209, false},
    {210, false},
    {211, false},
};

void WriteKvRes(const std::filesystem::path& path) {
  const std::string name = path.string();
  auto writer = pictorix::ResourceWriter::Create(
      std::make_unique<pictorix::DosStream>(name, pictorix::kCreateOrTruncate));
  if (!writer) throw std::runtime_error("cannot create " + name);
  for (const KvMember& member : kKvMembers) {
    writer->OpenMember(member.id);
    if (member.shared) continue;
    const std::string filler = member.id == 100 ? std::string("example placeholder picture")
                                                : "example member " + std::to_string(member.id);
    writer->WriteExact(filler.data(), static_cast<std::uint16_t>(filler.size()));
  }
  if (!writer->Done()) throw std::runtime_error("cannot write " + name);

  // Point the shared entries at member 100's bytes.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
    return v;
  };
  const std::size_t directory = u32(2);
  const std::size_t placeholder = directory;  // member 100 is the first entry
  for (std::size_t i = 0; i < std::size(kKvMembers); ++i) {
    if (!kKvMembers[i].shared) continue;
    bytes.replace(directory + i * 10 + 2, 8, bytes.substr(placeholder + 2, 8));
  }
  file.seekp(0);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + name);
}

// hullspec.dat: 60-byte records of a 30-byte name, the 16-bit picture
// number and 28 bytes of hull data that the converter does not read.
void WriteHullSpec(const std::filesystem::path& path) {
  struct Hull {
    const char* name;
    std::int16_t picture;
  };
  const Hull hulls[] = {{"Scout", 1},     {"Corvette", 2}, {"Frigate", 5},     {"Heavy Frigate", 5},
                        {"Freighter", 7}, {"Cruiser", 15}, {"Prototype", 300}, {"Dreadnought", 42}};
  std::string bytes;
  Random random(60);
  for (const Hull& hull : hulls) {
    std::string record(hull.name);
    record.resize(30, ' ');
    const auto picture = static_cast<std::uint16_t>(hull.picture);
    record.push_back(static_cast<char>(picture & 0xFF));
    record.push_back(static_cast<char>(picture >> 8));
    for (int i = 0; i < 28; ++i) record.push_back(static_cast<char>(random.Next() & 0xFF));
    bytes += record;
  }
  WriteFile(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "examples/korvath";
    std::filesystem::create_directories(folder / "bmp");
    WriteHullSpec(folder / "hullspec.dat");
    WriteFile(folder / "pictorix.ctl",
              "; Pictorix control file of the example Korvath folder.\r\n"
              "; Each line: picture id = BMP file in the source folder.\r\n"
              "\r\n"
              "1002 = refit2.bmp\r\n"
              "4600 = starbase.bmp\r\n"
              "303 = nebula.bmp\r\n");
    WriteFile(folder / "kv-res.cfg",
              "; Korvath Resource Configuration File\r\n"
              "voices.res        ; speech of the race members\r\n");
    std::uint64_t seed = 1;
    for (const PictureFile& picture : Pictures()) {
      Image image(picture.width, picture.height);
      Random random(seed++);
      picture.draw(image, random);
      WriteFile(folder / "bmp" / picture.name, BmpOf(image, picture.depth));
    }
    WriteKvRes(folder / "kv.res");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_examples: %s\n", failure.what());
    return 1;
  }
  return 0;
}
