#include "picture/fit/fit_into_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace pictorix {
namespace {

// The resampler's working memory; a shortage ends the run as every other
// one does.
void* ResamplerBlock(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    if (const std::new_handler handler = std::get_new_handler()) handler();
  }
  return block;
}

}  // namespace
}  // namespace pictorix

#define STBIR_MALLOC(size, context) ((void)(context), ::pictorix::ResamplerBlock(size))
#define STBIR_FREE(block, context) ((void)(context), std::free(block))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include "picture/fit/frame_placement.h"

namespace pictorix {
namespace {

// The part of the scaled picture that the frame shows, in its own columns
// and rows: [first, first + count).
struct Window {
  std::int64_t firstColumn = 0;
  std::int64_t firstRow = 0;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};

Window ShownPart(const FitGeometry& g) {
  Window w;
  w.firstColumn = std::max<std::int64_t>(0, -g.left);
  w.firstRow = std::max<std::int64_t>(0, -g.top);
  w.columns = std::min<std::int64_t>(g.width, kFrameWidth - g.left) - w.firstColumn;
  w.rows = std::min<std::int64_t>(g.height, kFrameHeight - g.top) - w.firstRow;
  w.columns = std::max<std::int64_t>(0, w.columns);
  w.rows = std::max<std::int64_t>(0, w.rows);
  return w;
}

// The picture with alpha put on black: 1 or 3 channels. A picture without
// alpha is used in place.
struct OpaquePicture {
  std::vector<std::uint8_t> held;
  const std::uint8_t* pixels = nullptr;
  int channels = 3;
};

OpaquePicture PutOnBlack(const ImageView& image) {
  OpaquePicture opaque;
  if (image.channels == 1 || image.channels == 3) {
    opaque.pixels = image.pixels;
    opaque.channels = image.channels;
    return opaque;
  }
  const std::size_t count = std::size_t{image.width} * image.height;
  const auto in = static_cast<std::size_t>(image.channels);
  opaque.channels = image.channels - 1;
  const auto out = static_cast<std::size_t>(opaque.channels);
  opaque.held.resize(count * out);
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint8_t* from = image.pixels + p * in;
    for (std::size_t c = 0; c < out; ++c) opaque.held[p * out + c] = OnBlack(from[c], from[in - 1]);
  }
  opaque.pixels = opaque.held.data();
  return opaque;
}

// `columns` pixels of `channels` bytes into the frame from (frameRow,
// frameColumn) on: grey spread to the three channels, alpha put on black.
void StoreRow(const std::uint8_t* in, std::int64_t columns, int channels, std::int64_t frameRow,
              std::int64_t frameColumn, PixelFrame8& frame) {
  std::uint8_t* out = frame.bytes.data() + static_cast<std::size_t>(frameRow) * kFrameRowBytes +
                      static_cast<std::size_t>(frameColumn) * 3;
  const auto step = static_cast<std::size_t>(channels);
  if (channels == 3) {
    std::memcpy(out, in, static_cast<std::size_t>(columns) * 3);
    return;
  }
  for (std::int64_t j = 0; j < columns; ++j, in += step, out += 3) {
    const bool grey = channels <= 2;
    const unsigned alpha = channels == 2 || channels == 4 ? in[step - 1] : 255;
    out[0] = OnBlack(in[0], alpha);
    out[1] = OnBlack(grey ? in[0] : in[1], alpha);
    out[2] = OnBlack(grey ? in[0] : in[2], alpha);
  }
}

}  // namespace

void FitIntoFrame(const ImageView& image, PictureFit fit, PixelFrame8& frame) {
  frame.bytes.fill(0);
  const FitGeometry g = FitInFrame(fit, image.width, image.height);
  const Window shown = ShownPart(g);
  if (shown.columns == 0 || shown.rows == 0) return;
  const std::int64_t frameColumn = g.left + shown.firstColumn;
  const std::int64_t frameRow = g.top + shown.firstRow;

  if (g.width == image.width && g.height == image.height) {
    // Nothing to scale: the shown part as it is.
    const auto step = static_cast<std::size_t>(image.channels);
    for (std::int64_t i = 0; i < shown.rows; ++i) {
      const std::uint8_t* in =
          image.pixels + (static_cast<std::size_t>(shown.firstRow + i) * image.width +
                          static_cast<std::size_t>(shown.firstColumn)) *
                             step;
      StoreRow(in, shown.columns, image.channels, frameRow + i, frameColumn, frame);
    }
    return;
  }

  const OpaquePicture opaque = PutOnBlack(image);
  const auto channels = static_cast<std::size_t>(opaque.channels);

  // The shown window of the scaled picture: its pixel (i, j) is pixel
  // (firstRow + i, firstColumn + j) of the whole picture scaled to
  // g.width x g.height. A side that keeps its size is scaled by exactly 1,
  // which the interpolating filter leaves as it is.
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(shown.columns * shown.rows) * channels);
  const auto xScale = static_cast<float>(static_cast<double>(g.width) / image.width);
  const auto yScale = static_cast<float>(static_cast<double>(g.height) / image.height);
  const int done = stbir_resize_subpixel(
      opaque.pixels, static_cast<int>(image.width), static_cast<int>(image.height),
      static_cast<int>(image.width * channels), scaled.data(), static_cast<int>(shown.columns),
      static_cast<int>(shown.rows),
      static_cast<int>(static_cast<std::size_t>(shown.columns) * channels), STBIR_TYPE_UINT8,
      opaque.channels, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
      STBIR_FILTER_CATMULLROM, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_SRGB, nullptr, xScale,
      yScale, static_cast<float>(shown.firstColumn), static_cast<float>(shown.firstRow));
  if (done == 0) return;  // no working memory: the frame stays black
  for (std::int64_t i = 0; i < shown.rows; ++i) {
    StoreRow(scaled.data() + static_cast<std::size_t>(i * shown.columns) * channels, shown.columns,
             opaque.channels, frameRow + i, frameColumn, frame);
  }
}

}  // namespace pictorix
