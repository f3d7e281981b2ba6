/*
 * Turns the uncompressed bytes of a picture into palette indices with their colours, and those
 * into the bytes of a BMP or PNG. ImageOfPicture lays the picture's own entries over the fixed
 * palette, then unpacks the pixels to one index each; both writers work from its result alone.
 */
#include "kvres/picture_image.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "picture/input/stb_codecs.h"
#include "picture/palette_map.h"

namespace pictorix::kvres {
namespace {

BmpColour EightBitColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return {EightBitLevel(red), EightBitLevel(green), EightBitLevel(blue)};
}

// Overlays the picture's own entries, red, green, blue each, from
// `extension` on the palette.
void ApplyExtension(Palette256& palette, EntryRange own, std::span<const std::uint8_t> extension) {
  // The extension must hold three bytes per own entry. If the own entries begin at 192, bytes 3 to
  // 5 set entry 193.
  for (std::size_t i = 0; i < static_cast<std::size_t>(own.Count()); ++i) {
    palette[static_cast<std::size_t>(own.first) + i] = {extension[3 * i], extension[3 * i + 1],
                                                        extension[3 * i + 2]};
  }
}

}  // namespace

PictureImage ImageOfPicture(PictureKind kind, std::span<const std::uint8_t> picture) {
  // Everything below cuts the data by fixed lengths and relies on this test: 6 + 192 + 105 x 93 =
  // 9963 bytes, or 6 + 15 + 53 x 93 = 4950.
  if (picture.size() < PictureSize(kind)) {
    throw std::invalid_argument("not a complete picture");
  }
  PictureImage image;
  image.kind = kind;
  Palette256 palette = FixedPalette();
  const auto extension = picture.subspan(kPictureHeaderSize);
  std::size_t used = kPaletteEntries;
  if (kind == PictureKind::Colours256) {
    ApplyExtension(palette, kOwnEntries256, extension);
    const auto pixels = extension.subspan(kPaletteExtension256Bytes, kPixels256Bytes);
    std::copy(pixels.begin(), pixels.end(), image.indices.begin());
  } else {
    ApplyExtension(palette, kOwnEntries16, extension);
    used = kSixteenColourEntries.Count();
    const auto packed = extension.subspan(kPaletteExtension16Bytes, kPixels16Bytes);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        // Two pixels share a byte, and a row of 105 fills 53 bytes, so each row starts on a byte
        // of its own.
        image.indices[y * kFrameWidth + x] = Index16At(packed.data() + y * kPixels16RowBytes, x);
      }
    }
  }
  // Must follow the overlay, or the own entries would be missing. Colours from `used` on keep
  // their initial black.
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
