// The JPEG and GIF readers and the EXIF parser over bytes of any kind.
//
// EXIF: the orientation is 1..8, and the same block inside a JPEG's APP1
// segment gives the same orientation through the segment walk.
//
// JPEG and GIF: the bytes are the file, behind the format's first bytes
// where they lack them, so that every input reaches the reader. The model:
// loading and inspecting agree on the kind and the info, and a refusal of
// the header is the same for both; a picture that loads has a size within
// the limits of a picture decoded whole (upright for a JPEG) and loads the
// same frame again; under every fit it loads or is refused alike, each
// fit's frame the same on a second load; a frame is never left with what
// it held before.
#include <algorithm>
#include <string>

#include "harness_support.h"
#include "picture/input/decoded_input.h"
#include "picture/input/jpeg/exif_orientation.h"
#include "picture/input/jpeg/jpeg_header.h"
#include "picture/input/picture_input.h"
#include "support/memory_stream.h"

namespace pictorix::fuzz {
namespace {

constexpr PictureFit kFits[] = {PictureFit::None, PictureFit::Contain, PictureFit::Cover,
                                PictureFit::Fill};

bool SameInfo(const PictureInfo& a, const PictureInfo& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height &&
         a.bitsPerPixel == b.bitsPerPixel && a.orientation == b.orientation;
}

LoadOutcome Load(const std::string& file, PixelFrame8& frame, PictureFit fit) {
  testing::MemoryStream input(file);
  return LoadPicture(input, frame, BestKernelPath(), fit);
}

void CheckPhoto(const std::string& file, PictureFormat format) {
  static PixelFrame8 first;
  static PixelFrame8 second;
  testing::MemoryStream header(file);
  const LoadOutcome inspected = InspectPicture(header);
  Expect(inspected.info.format == format, "the file is taken for its kind");

  first.bytes.fill(0x00);
  const LoadOutcome outcome = Load(file, first, PictureFit::None);
  Expect(outcome.info.format == format, "loading and inspecting agree on the kind");
  Expect(SameInfo(outcome.info, inspected.info), "loading and inspecting agree on the info");
  Expect(inspected.Loaded() || inspected.status == outcome.status,
         "a refusal of the header is the same when loading");
  const std::string message = SkipMessage("fuzz.jpg", outcome);
  Expect(message.size() <= 255 && message.find('\n') == std::string::npos &&
             message.find('\r') == std::string::npos,
         "the message is one line of text");
  if (!outcome.Loaded()) {
    Expect(outcome.status == LoadStatus::Damaged || outcome.status == LoadStatus::TooLarge ||
               outcome.status == LoadStatus::UnreadKind,
           "a JPEG or GIF is refused as damaged, too large or of a kind not read");
    Expect(format == PictureFormat::Jpeg || outcome.status != LoadStatus::UnreadKind,
           "only a JPEG is of a kind not read");
    return;
  }
  Expect(outcome.info.width <= kLargestDecodedSide && outcome.info.height <= kLargestDecodedSide &&
             std::uint64_t{outcome.info.width} * outcome.info.height <= kLargestDecodedPixels,
         "a picture that loads is within the limits");
  for (const PictureFit fit : kFits) {
    first.bytes.fill(0x00);
    const LoadOutcome fitted = Load(file, first, fit);
    second.bytes.fill(0xFF);
    const LoadOutcome again = Load(file, second, fit);
    Expect(fitted.Loaded() && again.Loaded(), "a picture that loads loads under every fit");
    Expect(first.bytes == second.bytes, "a fitted frame holds the picture only, the same again");
  }
}

}  // namespace

void FuzzExifOrientation(Bytes data) {
  const ExifOrientation orientation = ReadExifOrientation(data);
  Expect(orientation >= 1 && orientation <= 8, "the orientation is one of the eight");
  if (data.size() > 0xFFFF - 2) return;
  // SOI, the block as an APP1 segment, a frame header and a scan.
  std::string file("\xFF\xD8\xFF\xE1", 4);
  const std::size_t length = data.size() + 2;
  file += static_cast<char>(length >> 8);
  file += static_cast<char>(length & 0xFF);
  file += AsText(data);
  file += std::string("\xFF\xC0\x00\x0B\x08\x00\x10\x00\x20\x01\x01\x11\x00\xFF\xDA", 15);
  testing::MemoryStream input(file);
  const JpegHeader header = ReadJpegHeader(input);
  const bool exif = data.size() >= 6 && std::equal(data.begin(), data.begin() + 6, "Exif\0\0");
  Expect(header.orientation == (exif ? orientation : kUpright),
         "the segment walk finds the block's orientation");
  Expect(header.frameMarker == 0xC0 && header.width == 32 && header.height == 16,
         "the frame header behind the block is read");
}

void FuzzJpegInput(Bytes data) {
  const std::string text = AsText(data);
  const bool marked = text.size() >= 3 && text.compare(0, 3, "\xFF\xD8\xFF") == 0;
  CheckPhoto(marked ? text : std::string("\xFF\xD8\xFF", 3) + text, PictureFormat::Jpeg);
}

void FuzzGifInput(Bytes data) {
  const std::string text = AsText(data);
  const bool marked = text.starts_with("GIF8");
  CheckPhoto(marked ? text : "GIF89a" + text, PictureFormat::Gif);
}

}  // namespace pictorix::fuzz
