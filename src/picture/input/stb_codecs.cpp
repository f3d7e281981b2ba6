#include "picture/input/stb_codecs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "util/big_endian.h"

namespace pictorix {
namespace {

// Set when the decoder asked for a block beyond the limit, so that its
// "out of memory" is told apart from a real shortage. One per thread, as
// the decoder's own failure reason is.
thread_local bool blockRefused = false;

// Every block the decoder takes carries its size in front of it, so that
// what the decoder holds at once can be counted, and so that it can start
// zeroed, and so can the part a block grows by: where a damaged file ends
// early, the decoder leaves parts of some blocks unwritten (the components
// of a JPEG whose scans never come), and those must read as the same black
// on every run and host, not as whatever the memory held. The header keeps
// the block aligned as malloc's own are.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);
thread_local std::uint64_t heldBytes = 0;
thread_local std::uint64_t mostHeldBytes = 0;

std::uint8_t* HeaderOf(void* block) { return static_cast<std::uint8_t*>(block) - kBlockHeader; }

std::size_t SizeOf(const std::uint8_t* header) {
  std::size_t size = 0;
  std::memcpy(&size, header, sizeof size);
  return size;
}

void* AllocateBlock(void* old, std::size_t size) {
  if (size > kLargestDecoderBlock) {
    blockRefused = true;
    return nullptr;
  }
  std::uint8_t* const oldHeader = old != nullptr ? HeaderOf(old) : nullptr;
  const std::size_t oldSize = oldHeader != nullptr ? SizeOf(oldHeader) : 0;
  auto* header = static_cast<std::uint8_t*>(std::realloc(oldHeader, kBlockHeader + size));
  if (header == nullptr) {
    // A real shortage ends the run as every other one does.
    if (const std::new_handler handler = std::get_new_handler()) handler();
    return nullptr;
  }
  std::memcpy(header, &size, sizeof size);
  if (size > oldSize) std::memset(header + kBlockHeader + oldSize, 0, size - oldSize);
  heldBytes = heldBytes - oldSize + size;
  mostHeldBytes = std::max(mostHeldBytes, heldBytes);
  return header + kBlockHeader;
}

}  // namespace

void FreeDecoderBlock(void* block) {
  if (block == nullptr) return;
  std::uint8_t* const header = HeaderOf(block);
  heldBytes -= std::min<std::uint64_t>(heldBytes, SizeOf(header));
  std::free(header);
}

}  // namespace pictorix

#define STBI_MALLOC(size) ::pictorix::AllocateBlock(nullptr, size)
#define STBI_REALLOC(block, size) ::pictorix::AllocateBlock(block, size)
#define STBI_FREE(block) ::pictorix::FreeDecoderBlock(block)
#define STBI_MAX_DIMENSIONS 16384
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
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

// The palette of a palette picture as the decoder is shown it: padded
// with black entries to 256. The decoder keeps its palette in a table of
// 256 entries and fills only as many as the file gives, so a pixel whose
// index lies beyond them would take whatever the table held: the padding
// makes it black, the same on every run.
struct PalettePadding {
  std::int64_t lengthField = -1;  // file position of the PLTE chunk's length
  std::int64_t dataEnd = 0;       // file position just behind its entries
  std::int64_t bytes = 0;         // zero bytes added there
};

// What the chunk headers up to the pixel data say: where the palette of a
// palette picture (colour type 3) is, and whether a chunk claims a length
// beyond 2^31 - 1, which the format forbids and which the decoder would
// take for a negative one, reading on from the wrong place.
struct ChunkWalk {
  PalettePadding padding;
  bool lengthBeyondLimit = false;
};

// Seeks over each chunk's data, so only the headers are read.
ChunkWalk WalkChunks(Stream& input) {
  ChunkWalk walk;
  std::array<std::uint8_t, 8 + 8 + 13> ihdr{};
  input.Seek(0);
  if (input.Read(ihdr.data(), static_cast<std::uint16_t>(ihdr.size())) != ihdr.size()) return walk;
  const bool palettePicture = ihdr[8 + 8 + 9] == 3;
  std::int64_t position = 8 + 8 + 13 + 4;
  while (position <= std::numeric_limits<std::int32_t>::max()) {
    std::array<std::uint8_t, 8> header{};
    input.Seek(static_cast<std::int32_t>(position));
    if (input.Read(header.data(), 8) != 8) break;
    const std::uint32_t length = LoadBigU32(header.data());
    if (length > 0x7FFFFFFF) {
      walk.lengthBeyondLimit = true;
      break;
    }
    if (std::memcmp(&header[4], "IDAT", 4) == 0 || std::memcmp(&header[4], "IEND", 4) == 0) break;
    // The first palette only; one the decoder refuses stays as it is.
    if (palettePicture && walk.padding.lengthField < 0 && std::memcmp(&header[4], "PLTE", 4) == 0 &&
        length % 3 == 0 && length < 256 * 3) {
      walk.padding.lengthField = position;
      walk.padding.dataEnd = position + 8 + length;
      walk.padding.bytes = 256 * 3 - length;
    }
    position += std::int64_t{8} + length + 4;
  }
  return walk;
}

// The stream as the decoder's callbacks read it: from the start, with the
// palette padded, counting what was read so that no file beyond the limit
// is taken in. `position` is the place in the file as the decoder sees it.
class StreamSource {
 public:
  StreamSource(Stream& input, const PalettePadding& padding) : input_(input), padding_(padding) {}

  int Read(std::uint8_t* data, int size) {
    int done = 0;
    while (done < size && !ended_) {
      if (total_ >= kLargestDecoderBlock) {
        tooLong_ = true;
        ended_ = true;
        break;
      }
      const std::int64_t want = std::min<std::int64_t>(
          {size - done, 0xFFFF, static_cast<std::int64_t>(kLargestDecoderBlock - total_)});
      const std::int64_t got = ReadPiece(data + done, want);
      done += static_cast<int>(got);
      total_ += static_cast<std::uint64_t>(got);
      position_ += got;
    }
    return done;
  }

  // The decoder skips chunks it has no use for.
  void Skip(int count) { position_ += std::max(count, 0); }

  bool Ended() const { return ended_; }
  bool TooLong() const { return tooLong_; }

 private:
  // Up to `want` bytes from `position_` on, in one piece of the file, of
  // the padding or of the palette's length field.
  std::int64_t ReadPiece(std::uint8_t* data, std::int64_t want) {
    const PalettePadding& pad = padding_;
    if (pad.lengthField >= 0) {
      if (position_ >= pad.lengthField && position_ < pad.lengthField + 4) {
        static constexpr std::uint8_t kFullPalette[4] = {0, 0, 3, 0};  // 768
        const std::int64_t n = std::min(want, pad.lengthField + 4 - position_);
        std::memcpy(data, kFullPalette + (position_ - pad.lengthField),
                    static_cast<std::size_t>(n));
        return n;
      }
      if (position_ >= pad.dataEnd && position_ < pad.dataEnd + pad.bytes) {
        const std::int64_t n = std::min(want, pad.dataEnd + pad.bytes - position_);
        std::memset(data, 0, static_cast<std::size_t>(n));
        return n;
      }
    }
    std::int64_t filePosition = position_;
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
    if (pad.lengthField >= 0) {
      if (position_ < pad.lengthField) {
        end = pad.lengthField;
      } else if (position_ < pad.dataEnd) {
        end = pad.dataEnd;
      } else {
        filePosition -= pad.bytes;
      }
    }
    want = std::min(want, end - position_);
    if (filePosition > std::numeric_limits<std::int32_t>::max()) {
      ended_ = true;
      return 0;
    }
    if (filePosition != filePosition_) input_.Seek(static_cast<std::int32_t>(filePosition));
    const std::uint16_t got = input_.Read(data, static_cast<std::uint16_t>(want));
    filePosition_ = filePosition + got;
    if (got < want) ended_ = true;
    return got;
  }

  Stream& input_;
  PalettePadding padding_;
  std::int64_t position_ = 0;
  std::int64_t filePosition_ = -1;  // where the stream stands, when known
  std::uint64_t total_ = 0;
  bool ended_ = false;
  bool tooLong_ = false;
};

int ReadBytes(void* user, char* data, int size) {
  return static_cast<StreamSource*>(user)->Read(reinterpret_cast<std::uint8_t*>(data), size);
}

void SkipBytes(void* user, int count) { static_cast<StreamSource*>(user)->Skip(count); }

int AtEnd(void* user) { return static_cast<StreamSource*>(user)->Ended() ? 1 : 0; }

void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

// The decoder over the stream, from its start; `channels` 0 keeps the
// file's own. Each format's first bytes tell the decoder which one it is,
// and the callers have checked them.
DecodedImage Decode(Stream& input, const PalettePadding& padding, int channels) {
  DecodedImage decoded;
  StreamSource source(input, padding);
  const stbi_io_callbacks callbacks{ReadBytes, SkipBytes, AtEnd};
  blockRefused = false;
  const std::uint64_t heldBefore = heldBytes;
  mostHeldBytes = heldBytes;
  int width = 0;
  int height = 0;
  int fileChannels = 0;
  decoded.pixels.reset(
      stbi_load_from_callbacks(&callbacks, &source, &width, &height, &fileChannels, channels));
  decoded.peakBytes = mostHeldBytes - heldBefore;
  if (!decoded.pixels) {
    decoded.tooLarge = source.TooLong() || blockRefused;
    const char* reason = stbi_failure_reason();
    decoded.failure = reason != nullptr ? reason : "unknown fault";
    return decoded;
  }
  decoded.width = static_cast<std::uint32_t>(width);
  decoded.height = static_cast<std::uint32_t>(height);
  decoded.channels = channels != 0 ? channels : fileChannels;
  return decoded;
}

}  // namespace

DecodedImage DecodePng(Stream& input) {
  const ChunkWalk walk = WalkChunks(input);
  if (walk.lengthBeyondLimit) {
    DecodedImage decoded;
    decoded.failure = "a chunk length beyond 2147483647";
    return decoded;
  }
  return Decode(input, walk.padding, 0);
}

DecodedImage DecodeJpeg(Stream& input) { return Decode(input, PalettePadding{}, 0); }

DecodedImage DecodeGif(Stream& input) { return Decode(input, PalettePadding{}, 4); }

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
