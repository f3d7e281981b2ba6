#include "picture/fit/picture_fit.h"

#include <algorithm>
#include <array>

#include "picture/fit/frame_placement.h"
#include "picture/picture_types.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr std::array<std::string_view, 4> kFitNames = {"none", "contain", "cover", "fill"};

// `side` x numerator / denominator rounded to the nearest whole number
// (halves up), at least 1. The sides are below 2^32 and the frame's sides
// below 2^7, so no product passes 64 bits.
std::int64_t ScaledSide(std::int64_t side, std::int64_t numerator, std::int64_t denominator) {
  return std::max<std::int64_t>(1, (2 * side * numerator + denominator) / (2 * denominator));
}

}  // namespace

std::string_view FitName(PictureFit fit) { return kFitNames[static_cast<std::size_t>(fit)]; }

std::optional<PictureFit> FitOfName(std::string_view name) {
  const std::string key = UpperCase(name);
  for (std::size_t k = 0; k < kFitNames.size(); ++k) {
    if (key == UpperCase(kFitNames[k])) return static_cast<PictureFit>(k);
  }
  return std::nullopt;
}

FitGeometry FitInFrame(PictureFit fit, std::uint32_t width, std::uint32_t height) {
  FitGeometry geometry;
  const std::int64_t w = width;
  const std::int64_t h = height;
  if (fit == PictureFit::None || w == 0 || h == 0) {
    const FramePlacement place = PlaceInFrame(width, height);
    geometry.width = w;
    geometry.height = h;
    geometry.left = -place.startColumn;
    geometry.top = -place.startRow;
    return geometry;
  }
  if (fit == PictureFit::Fill) {
    geometry.width = kFrameWidth;
    geometry.height = kFrameHeight;
    return geometry;
  }
  // The width decides when the picture is relatively wider than the frame
  // (contain) or narrower (cover): w / h against 105 / 93.
  const bool wider = w * kFrameHeight > h * kFrameWidth;
  const bool byWidth = fit == PictureFit::Contain ? wider : !wider;
  if (byWidth) {
    geometry.width = kFrameWidth;
    geometry.height = w == kFrameWidth ? h : ScaledSide(h, kFrameWidth, w);
  } else {
    geometry.height = kFrameHeight;
    geometry.width = h == kFrameHeight ? w : ScaledSide(w, kFrameHeight, h);
  }
  // Centred, the offset rounded down: from the frame's edge where the
  // picture is smaller, into the picture where it is larger.
  const auto offset = [](std::int64_t frame, std::int64_t side) {
    return side <= frame ? (frame - side) / 2 : -((side - frame) / 2);
  };
  geometry.left = offset(kFrameWidth, geometry.width);
  geometry.top = offset(kFrameHeight, geometry.height);
  return geometry;
}

std::string DescribeFit(PictureFit fit, std::uint32_t width, std::uint32_t height) {
  const FitGeometry g = FitInFrame(fit, width, height);
  const bool larger = g.width > kFrameWidth || g.height > kFrameHeight;
  const bool smaller = g.width < kFrameWidth || g.height < kFrameHeight;
  if (fit == PictureFit::None || (g.width == width && g.height == height && !smaller)) {
    // Unscaled: the classic words.
    if (larger) return " cropped";
    if (smaller) return " placed top-left";
    return "";
  }
  const std::string from = std::to_string(width) + "x" + std::to_string(height);
  const std::string to = std::to_string(g.width) + "x" + std::to_string(g.height);
  if (g.width == width && g.height == height) return " centred";
  if (fit == PictureFit::Fill) return " stretched " + from + " to " + to;
  std::string text = " scaled " + from + " to " + to;
  if (smaller) text += ", centred";
  if (larger) text += ", cropped";
  return text;
}

}  // namespace pictorix
