#include "picture/stb_codecs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace pictorix {
namespace {

// Set when the decoder asked for a block beyond the limit, so that its
// "out of memory" is told apart from a real shortage. One per thread, as
// the decoder's own failure reason is.
thread_local bool blockRefused = false;

void* AllocateBlock(void* old, std::size_t size) {
  if (size > kLargestPngBlock) {
    blockRefused = true;
    return nullptr;
  }
  void* block = std::realloc(old, size == 0 ? 1 : size);
  if (block == nullptr) {
    // A real shortage ends the run as every other one does.
    if (const std::new_handler handler = std::get_new_handler()) handler();
  }
  return block;
}

}  // namespace
}  // namespace pictorix

#define STBI_MALLOC(size) ::pictorix::AllocateBlock(nullptr, size)
#define STBI_REALLOC(block, size) ::pictorix::AllocateBlock(block, size)
#define STBI_FREE(block) std::free(block)
#define STBI_MAX_DIMENSIONS 16384
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBIW_MALLOC(size) std::malloc(size)
#define STBIW_REALLOC(block, size) std::realloc(block, size)
#define STBIW_FREE(block) std::free(block)
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace pictorix {
namespace {

// The stream as the decoder's callbacks read it: from the start, counting
// what was read so that no file beyond the limit is taken in.
struct StreamSource {
  Stream& input;
  std::int64_t position = 0;
  std::uint64_t total = 0;
  bool ended = false;
  bool tooLong = false;
};

int ReadBytes(void* user, char* data, int size) {
  auto& source = *static_cast<StreamSource*>(user);
  int done = 0;
  while (done < size && !source.ended) {
    if (source.total >= kLargestPngBlock) {
      source.tooLong = true;
      source.ended = true;
      break;
    }
    const auto want = static_cast<std::uint16_t>(std::min<std::uint64_t>(
        {static_cast<std::uint64_t>(size - done), 0xFFFF, kLargestPngBlock - source.total}));
    const std::uint16_t got = source.input.Read(data + done, want);
    done += got;
    source.total += got;
    source.position += got;
    if (got < want) source.ended = true;
  }
  return done;
}

// The decoder skips chunks it has no use for; a position beyond the reach
// of Seek is the end of the file.
void SkipBytes(void* user, int count) {
  auto& source = *static_cast<StreamSource*>(user);
  source.position += std::max(count, 0);
  if (source.position > std::numeric_limits<std::int32_t>::max()) {
    source.ended = true;
    return;
  }
  source.input.Seek(static_cast<std::int32_t>(source.position));
}

int AtEnd(void* user) { return static_cast<StreamSource*>(user)->ended ? 1 : 0; }

void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

DecodedPng DecodePng(Stream& input) {
  input.Seek(0);
  StreamSource source{input};
  const stbi_io_callbacks callbacks{ReadBytes, SkipBytes, AtEnd};
  blockRefused = false;
  int width = 0;
  int height = 0;
  int channels = 0;
  DecodedPng decoded;
  decoded.pixels.reset(
      stbi_load_from_callbacks(&callbacks, &source, &width, &height, &channels, 0));
  if (!decoded.pixels) {
    decoded.tooLarge = source.tooLong || blockRefused;
    const char* reason = stbi_failure_reason();
    decoded.failure = reason != nullptr ? reason : "unknown fault";
    return decoded;
  }
  decoded.width = static_cast<std::uint32_t>(width);
  decoded.height = static_cast<std::uint32_t>(height);
  decoded.channels = channels;
  return decoded;
}

std::string EncodePng(std::uint32_t width, std::uint32_t height, int channels,
                      std::span<const std::uint8_t> pixels) {
  std::string file;
  const std::uint64_t rowBytes = std::uint64_t{width} * static_cast<std::uint64_t>(channels);
  if (width == 0 || height == 0 || rowBytes > std::numeric_limits<int>::max() ||
      height > std::numeric_limits<int>::max() || pixels.size() / rowBytes < height) {
    return file;
  }
  if (stbi_write_png_to_func(AppendBytes, &file, static_cast<int>(width), static_cast<int>(height),
                             channels, pixels.data(), static_cast<int>(rowBytes)) == 0) {
    file.clear();
  }
  return file;
}

}  // namespace pictorix
