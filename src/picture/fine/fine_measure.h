// How close a converted picture looks to its source: both are turned into
// linear light and blurred with a 3 x 3 box (clipped at the frame's edges),
// so that a dither pattern counts as the eye averages it, and the error is
// the mean Euclidean OKLab distance between the two over the 105 x 93
// frame. The fine conversion steers by it, keeps the classic result of a
// form when that one scores better, and the measuring tool reports it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "picture/fine/fine_colour.h"
#include "picture/picture_types.h"

namespace pictorix {

// One palette index per pixel, rows top to bottom, as the 256-colour
// picture stores them; the 16-colour picture's two-to-a-byte packing undone.
using PixelIndices = Pixels256;
PixelIndices UnpackPixels16(const Pixels16& packed);

// Linear light of every pixel.
std::vector<LinearRgb> LinearFrame(const PixelFrame8& source);
// The 3 x 3 box means of a linear picture, in OKLab.
std::vector<OkLab> BlurredLab(std::span<const LinearRgb> picture);

// A picture's channels as the measure blurs them.
class BlurPlanes;

// The measure of results against one source picture. It keeps its working
// planes from picture to picture (Reset), and a measure serves one thread
// at a time.
class PictureMeasure {
 public:
  PictureMeasure();
  explicit PictureMeasure(const PixelFrame8& source);
  ~PictureMeasure();
  PictureMeasure(const PictureMeasure&) = delete;
  PictureMeasure& operator=(const PictureMeasure&) = delete;

  // Measures against `source` from now on.
  void Reset(const PixelFrame8& source);

  // The mean distance of a result, given as its palette and indices.
  double ErrorOf(const Palette256& palette, const PixelIndices& indices) const;
  double ErrorOf(const Palette256& palette, const Pixels16& pixels) const;
  // The same for any picture in linear light.
  double ErrorOf(std::span<const LinearRgb> result) const;

  std::span<const LinearRgb> SourceLinear() const { return linear_; }
  std::span<const OkLab> BlurredSource() const { return blurred_; }

 private:
  // The error of the picture in the planes' channels.
  double ErrorOfPlanes() const;

  std::unique_ptr<BlurPlanes> planes_;  // the scratch of every measure

  std::vector<LinearRgb> linear_;
  std::vector<OkLab> blurred_;
  // The same, one plane per coordinate, for four lanes at a time.
  std::array<std::vector<float>, 3> blurredPlanes_;
};

}  // namespace pictorix
