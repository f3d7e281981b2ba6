// The drawing of the example folder's pictures: deep space, ships seen from
// the side, head-and-shoulders portraits of the races and a space station,
// in colours of 0..255 per channel. The same seed draws the same picture on
// every host.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace examples {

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

inline Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
          a.blue + (b.blue - a.blue) * t};
}
inline Colour Scaled(const Colour& c, double f) { return {c.red * f, c.green * f, c.blue * f}; }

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
               const Colour& nebula, int clouds, int stars);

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

void DrawShip(Image& image, double cx, double cy, double length, double height, const ShipShape& s);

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

void DrawPortrait(Image& image, const Portrait& p);

// A space station: a lit ring on spokes around a hub.
void DrawStarbase(Image& image, Random& random);

}  // namespace examples
