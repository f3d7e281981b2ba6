/*
 * Paints spaceships, faces, starfields and a station pixel by pixel from formulas, with no image
 * data as input. Shapes are tested in coordinates scaled to the object, so they grow with the
 * image or the size passed in. The starfield and the portrait overwrite the whole image, whereas
 * the ship covers only its own pixels and adds its glow to what is there, so a background must be
 * painted first. The station paints its own starfield before anything else.
 */
#include "example_drawing.h"

namespace examples {
namespace {

// Which part of a ship covers a pixel; kNone means the background shows through.
enum Part : std::uint8_t { kNone, kHull, kWing, kEngine, kCockpit };

}  // namespace

// Lays down a vertical gradient, then adds clouds, then stars on top. Each cloud takes five random
// numbers and each star four, in a fixed order, so changing the number of clouds or the order of
// the draws moves everything that follows for the same seed.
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
        // Stays between 0.5 and 1, so the ripple varies a cloud's brightness without cutting holes
        // in it.
        const double ripple =
            0.75 + 0.25 * std::sin(3 * dx + 2 * dy + phase) * std::cos(2 * dx - 3 * dy + phase);
        // Falls off smoothly from the centre; one radius away, exp(-2) leaves about 14% of the
        // strength.
        const double glow = std::exp(-(dx * dx + dy * dy) * 2) * ripple * strength;
        image.Add(x, y, Scaled(nebula, glow));
      }
    }
  }
  for (int i = 0; i < stars; ++i) {
    const int x = static_cast<int>(random.Between(0, w));
    const int y = static_cast<int>(random.Between(0, h));
    const double bright = random.Between(90, 255);
    // A slight blue tint, capped at 255: brightness 240 would otherwise give 264.
    const Colour star{bright, bright, std::min(255.0, bright * 1.1)};
    image.Blend(x, y, star, 1);
    if (random.Unit() < 0.08) {
      // About one star in twelve gets half-strength arms on its four sides.
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        image.Blend(x + dx, y + dy, star, 0.5);
      }
    }
  }
}

// Works in two passes: the first decides part and brightness for every pixel, the second colours
// them. The outline needs the neighbours to the right and below, which a single pass would not
// know yet.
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
      // u reaches 1.05 in size, where 1 - u * u is about -0.10; the clamp keeps the square root
      // real.
      const double along = std::max(0.0, 1 - u * u);
      const double round = std::sqrt(along) * (u > 0 ? std::pow(1 - u, s.nose * 0.5) : 1);
      // The boxy profile is full up to u = 0.7 and shrinks to nothing at 1.05, so u = 0.875 gives
      // one half.
      const double box = u > 0.7 ? (1.05 - u) / 0.35 : 1;
      // Half the hull's height at this u, blended from the round profile (boxy 0) to the square
      // one (boxy 1).
      const double half = s.thickness * (round * (1 - s.boxy) + std::clamp(box, 0.0, 1.0) * s.boxy);
      Part part = kNone;
      const double du = (u - 0.42) / 0.16;
      const double dv = (v + s.thickness * 0.35) / (s.thickness * 0.45);
      // Tested before the hull because the cockpit lies inside it; the second condition stops it
      // from sticking out of the top.
      if (du * du + dv * dv < 1 && std::abs(v) < half) {
        part = kCockpit;
      } else if (std::abs(v) < half) {
        part = kHull;
      } else {
        // The wing: a swept quadrilateral from the hull's middle.
        const double root = 0.25 - s.sweep * 0.2;
        // Grows from 0 at the wing's root towards the stern and is capped at 1 below. With sweep
        // 0.5 the root is at 0.15 and the full span is reached at u = -0.70.
        const double reach = (root - u) / (s.sweep + 0.35);
        if (u < root && u > -0.75 && reach > 0 &&
            std::abs(v) < half + s.span * std::min(1.0, reach) && std::abs(v) > half * 0.5) {
          part = kWing;
        }
      }
      if (part == kNone && u < -0.88 && u > -1.02) {
        // Engine blocks at the stern.
        for (int e = 0; e < s.engines; ++e) {
          // Spreads the engines evenly about the centre line: three give -0.6, 0 and 0.6 times the
          // thickness. One engine is handled apart because the formula would divide by zero.
          const double centre =
              s.engines == 1 ? 0 : (e / (s.engines - 1.0) * 2 - 1) * s.thickness * 0.6;
          if (std::abs(v - centre) < s.thickness * 0.28) part = kEngine;
        }
      }
      const std::size_t at = static_cast<std::size_t>(y * w + x);
      parts[at] = part;
      // Light from above: brighter near the top edge of each part.
      shade[at] = 0.55 + 0.45 * std::clamp(0.5 - v / (2 * std::max(half, 0.05)), 0.0, 1.0);
      // Darkens a thin seam every 0.22 units along the hull.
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
      // A pixel is an edge if one of its four neighbours is empty. partAt reports kNone outside
      // the image, so a ship cut off by the border is outlined there too.
      const bool edge = partAt(x - 1, y) == kNone || partAt(x + 1, y) == kNone ||
                        partAt(x, y - 1) == kNone || partAt(x, y + 1) == kNone;
      image.At(x, y) = edge ? Scaled(c, 0.45) : c;
    }
  }
  // Exhaust glow behind the engines.
  for (int e = 0; e < s.engines; ++e) {
    // Must stay the same formula as for the engine blocks, or the glow would no longer line up
    // with them.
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

// Goes through the features from back to front for each pixel, each one replacing the colour
// chosen so far, so the order of the tests decides what covers what.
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
      // The centre lies just below the image, so the shoulders reach up to 0.70 of the height and
      // meet the neck, which ends at 0.8.
      const double sy = (y - h * 1.02) / (h * 0.32);
      if (sx * sx + sy * sy < 1) c = Scaled(p.clothing, 0.7 + 0.3 * (1 - std::abs(sx)));
      // Neck.
      if (std::abs(x - hx) < w * p.headWidth * 0.45 && y > hy && y < h * 0.8) {
        c = Scaled(p.skin, 0.8);
      }
      // Head coordinates: the head's outline is at distance 1, and crest, eyes and mouth are
      // placed in the same units so that they follow its size.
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
          // Zero along a line that leans outwards as it rises. The tip below uses the same slope
          // of 0.35, which keeps the ball on the end of the stalk.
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
          // Undoes the division by the eye's size, so the pupil keeps its own width of 0.07 head
          // units to either side.
          const double px = ex * eye / 0.07;
          const double py = ey * eye / 0.07;
          if (!p.bigEyes && px * px + py * py < 1) c = Colour{30, 60, 40};
          // The highlight comes last so that it stays visible over the pupil.
          if ((ex + 0.35) * (ex + 0.35) + (ey + 0.35) * (ey + 0.35) < 0.06)
            c = Colour{255, 255, 255};
        }
      }
      if (std::abs(dx) < 0.3 && std::abs(dy - 0.45) < 0.035) c = Scaled(p.skin, 0.45);
      image.At(x, y) = c;
    }
  }
}

void DrawStarbase(Image& image, Random& random) {
  DrawSpace(image, random, {5, 5, 20}, {0, 0, 5}, {40, 20, 60}, 2, 60);
  const double cx = image.Width() / 2.0;
  const double cy = image.Height() / 2.0;
  const double ring = std::min(cx, cy) * 0.78;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      // The ring is tilted: an ellipse flattened to 60%.
      const double dx = x + 0.5 - cx;
      // Dividing by 0.6 stretches the ellipse back into a circle: 30 pixels up count as 50, and
      // plain distances work from here on.
      const double dy = (y + 0.5 - cy) / 0.6;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double angle = std::atan2(dy, dx);
      const double light = 0.6 + 0.4 * std::clamp(-dy / ring, -1.0, 1.0);
      if (std::abs(r - ring) < ring * 0.12) {
        // atan2 gives -pi to pi; adding 10 keeps the argument of fmod positive, so the windows
        // repeat evenly every 0.26 radians. They fill only the middle third of the ring's width.
        const bool window = std::fmod(angle + 10, 0.26) < 0.06 && std::abs(r - ring) < ring * 0.04;
        image.At(x, y) = window ? Colour{255, 230, 150} : Scaled(Colour{150, 160, 175}, light);
      } else if (r < ring && std::fmod(angle + 10, 1.5708) < 0.08) {
        image.At(x, y) = Scaled(Colour{110, 115, 125}, light);
      }
      // Hub and core are painted after the spokes to cover the point where they meet.
      if (r < ring * 0.28) image.At(x, y) = Scaled(Colour{190, 190, 200}, 0.5 + 0.5 * light);
      if (r < ring * 0.1) image.At(x, y) = Colour{120, 220, 255};
    }
  }
}

}  // namespace examples
