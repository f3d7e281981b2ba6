// A picture as Korvath shows it: 105 x 93 palette indices and the colours
// they stand for, from the fixed palette and the picture's own extension.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "picture/member/picture_framing.h"
#include "picture/output/bmp_writer.h"
#include "picture/picture_types.h"

namespace pictorix::kvres {

struct PictureImage {
  PictureKind kind = PictureKind::Colours256;
  // One index per pixel, top row first; below 16 in a 16-colour picture.
  std::array<std::uint8_t, kPixels256Bytes> indices{};
  // 256 entries; a 16-colour picture uses the first 16, the rest are black.
  std::array<BmpColour, 256> colours{};
};

// `picture` holds the complete uncompressed bytes of a picture of `kind`;
// anything less throws std::invalid_argument.
PictureImage ImageOfPicture(PictureKind kind, std::span<const std::uint8_t> picture);

// The image as an 8-bit BMP of 105 x 93 with a full table of 256 colours.
std::string ImageAsBmp(const PictureImage& image);

// The image as a PNG of 105 x 93 RGB pixels, the palette applied: the PNG
// writer has no indexed form.
std::string ImageAsPng(const PictureImage& image);

}  // namespace pictorix::kvres
