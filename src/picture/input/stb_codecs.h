// The PNG, JPEG and GIF decoders of stb_image and the PNG encoder of
// stb_image_write (Debian's libstb-dev, header-only, the same files for
// the Linux and the Windows programs, so that both decode every file to
// the same pixels), behind plain functions so that only stb_codecs.cpp
// includes them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "stream/stream.h"

namespace pictorix {

// No file beyond this many bytes is read, and no single working block
// beyond it is taken: a 2^24-pixel picture of 16-bit RGBA needs half.
inline constexpr std::uint64_t kLargestDecoderBlock = std::uint64_t{1} << 28;

// Frees a block the decoder gave.
void FreeDecoderBlock(void* block);

struct FreeStbBlock {
  void operator()(std::uint8_t* block) const { FreeDecoderBlock(block); }
};

struct DecodedImage {
  // width x height pixels of `channels` bytes (1 grey, 2 grey and alpha,
  // 3 RGB, 4 RGBA), top row first; empty when the file did not decode.
  std::unique_ptr<std::uint8_t, FreeStbBlock> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0;
  bool tooLarge = false;  // the file or a working block passed kLargestDecoderBlock
  std::string failure;    // the decoder's reason when it failed
  // The most the decoder held at once, the pixels included: what the
  // claim on the decode budget (decode_budget.h) must cover.
  std::uint64_t peakBytes = 0;
};

// Decode the PNG, the JPEG or the GIF that `input` holds from its start,
// reading it through the stream. A JPEG gives 1 or 3 channels as stored
// (CMYK and YCCK become RGB); a GIF its first frame in 4 channels, the
// transparent colour's pixels (0, 0, 0, 0).
DecodedImage DecodePng(Stream& input);
DecodedImage DecodeJpeg(Stream& input);
DecodedImage DecodeGif(Stream& input);

// The PNG file of width x height pixels of `channels` bytes each (3 RGB),
// top row first; empty when it cannot be made.
std::string EncodePng(std::uint32_t width, std::uint32_t height, int channels,
                      std::span<const std::uint8_t> pixels);

}  // namespace pictorix
