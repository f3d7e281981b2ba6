#include "kvres/picture_image.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "picture/classic/palette_builder.h"
#include "picture/input/stb_codecs.h"

namespace pictorix::kvres {
namespace {

BmpColour EightBitColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return {EightBitChannel(red), EightBitChannel(green), EightBitChannel(blue)};
}

// Overlays `count` entries of red, green, blue from `extension` on the
// palette from entry `first` on.
void ApplyExtension(Palette256& palette, std::size_t first, std::size_t count,
                    std::span<const std::uint8_t> extension) {
  for (std::size_t i = 0; i < count; ++i) {
    palette[first + i] = {extension[3 * i], extension[3 * i + 1], extension[3 * i + 2]};
  }
}

}  // namespace

std::uint8_t EightBitChannel(std::uint8_t sixBit) {
  const unsigned v = std::min<unsigned>(sixBit, 63);
  // v * 255 / 63 is v * 85 / 21, whose fraction is never one half.
  return static_cast<std::uint8_t>((v * 85 + 10) / 21);
}

PictureImage ImageOfPicture(PictureKind kind, std::span<const std::uint8_t> picture) {
  if (picture.size() < PictureSize(kind)) {
    throw std::invalid_argument("not a complete picture");
  }
  PictureImage image;
  image.kind = kind;
  Palette256 palette = FixedPalette();
  const auto extension = picture.subspan(kPictureHeaderSize);
  std::size_t used = 256;
  if (kind == PictureKind::Colours256) {
    ApplyExtension(palette, 192, 64, extension);
    const auto pixels = extension.subspan(kPaletteExtension256Bytes, kPixels256Bytes);
    std::copy(pixels.begin(), pixels.end(), image.indices.begin());
  } else {
    ApplyExtension(palette, 10, 5, extension);
    used = 16;
    const auto packed = extension.subspan(kPaletteExtension16Bytes, kPixels16Bytes);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const std::uint8_t pair = packed[y * kPixels16RowBytes + x / 2];
        image.indices[y * kFrameWidth + x] =
            static_cast<std::uint8_t>(x % 2 == 0 ? pair & 0x0F : pair >> 4);
      }
    }
  }
  for (std::size_t i = 0; i < used; ++i) {
    image.colours[i] = EightBitColour(palette[i].red, palette[i].green, palette[i].blue);
  }
  return image;
}

std::string ImageAsBmp(const PictureImage& image) {
  return WriteBmp8(kFrameWidth, kFrameHeight, image.indices, image.colours);
}

std::string ImageAsPng(const PictureImage& image) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(kPixels256Bytes * 3);
  for (const std::uint8_t index : image.indices) {
    const BmpColour& c = image.colours[index];
    rgb.insert(rgb.end(), {c.red, c.green, c.blue});
  }
  return EncodePng(kFrameWidth, kFrameHeight, 3, rgb);
}

}  // namespace pictorix::kvres
