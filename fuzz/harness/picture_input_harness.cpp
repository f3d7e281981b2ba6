// A picture file through LoadPicture and InspectPicture alone, many times
// faster than the whole conversion. The model: only a file that starts as
// a BMP, PNG, JPEG or GIF loads, and then its header alone is readable too and gives
// the same info; inspecting reads nothing a header check does not need and
// never finds a BMP fault that loading does not; every refusal has a
// message of its own kind, one line, that names the file; loading the same
// bytes again gives the same frame whatever the frame held before; the file
// held in memory and reduced to 6 bits while it is read gives the same
// frames as read through a stream and reduced afterwards; a BMP that loads
// still loads, with its info, when the file is cut anywhere after its first
// 138 bytes.
#include <algorithm>
#include <string>

#include "harness_support.h"
#include "picture/input/picture_input.h"
#include "stream/byte_stream.h"
#include "support/memory_stream.h"

namespace pictorix::fuzz {
namespace {

constexpr char kFileName[] = "fuzz.bmp";
constexpr std::size_t kHeadBytes = 138;

bool SameInfo(const PictureInfo& a, const PictureInfo& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height &&
         a.bitsPerPixel == b.bitsPerPixel;
}

bool Decoded(PictureFormat format) {
  return format == PictureFormat::Png || format == PictureFormat::Jpeg ||
         format == PictureFormat::Gif;
}

LoadOutcome Load(const std::string& file, PixelFrame8& frame) {
  testing::MemoryStream input(file);
  return LoadPicture(input, frame, BestKernelPath());
}

void CheckMessage(const LoadOutcome& outcome) {
  const std::string message = SkipMessage(kFileName, outcome);
  Expect(message.starts_with("  . `fuzz.bmp' "), "the message names the file");
  Expect(message.size() <= 255, "the message fits a line of text");
  Expect(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos,
         "the message is one line");
  Expect(message.ends_with(" -- skipped") || message.size() == 255,
         "the message says the file is skipped");
}

}  // namespace

void FuzzPictureInput(Bytes data) {
  static PixelFrame8 first;
  static PixelFrame8 second;
  const std::string file = AsText(data);
  const PictureFormat format = IdentifyFormat(data.first(std::min<std::size_t>(data.size(), 12)));

  first.bytes.fill(0x00);
  const LoadOutcome outcome = Load(file, first);
  testing::MemoryStream header(file);
  const LoadOutcome inspected = InspectPicture(header);
  Expect(outcome.info.format == inspected.info.format, "loading and inspecting agree on the kind");

  if (!outcome.Loaded()) {
    CheckMessage(outcome);
    Expect(outcome.status != LoadStatus::OtherFormat || format == PictureFormat::Tiff ||
               format == PictureFormat::WebP,
           "a format named in a refusal is one of those recognised");
    Expect(!Decoded(format) || outcome.status == inspected.status || inspected.Loaded(),
           "a refusal of a picture decoded whole is its header's or the decoder's");
    Expect(Decoded(format) || inspected.status == outcome.status,
           "a BMP's refusal comes from its header");
    return;
  }
  Expect(format == PictureFormat::Bmp || Decoded(format),
         "only a file that starts as a BMP, PNG, JPEG or GIF loads");
  Expect(inspected.Loaded() && SameInfo(inspected.info, outcome.info),
         "a picture that loads has a readable header with the same info");

  second.bytes.fill(0xFF);
  const LoadOutcome again = Load(file, second);
  Expect(again.Loaded() && first.bytes == second.bytes,
         "the frame holds the picture only, nothing that was there before");

  static PixelFrame6 reducedAfter;
  static PixelFrame6 reducedWhileReading;
  ReduceToSixBits(first, reducedAfter);
  second.bytes.fill(0xFF);
  reducedWhileReading.fill(0xFF);
  ByteStream held(data);
  const LoadOutcome inPlace = LoadPicture(held, second, reducedWhileReading, BestKernelPath());
  Expect(inPlace.Loaded() && first.bytes == second.bytes && reducedAfter == reducedWhileReading,
         "a file held in memory gives the same frames, reduced while read or afterwards");

  if (format == PictureFormat::Bmp && file.size() > kHeadBytes) {
    const std::size_t cut = kHeadBytes + (file.size() - kHeadBytes) / 2;
    const LoadOutcome shorter = Load(file.substr(0, cut), second);
    Expect(shorter.Loaded() && SameInfo(shorter.info, outcome.info),
           "a BMP that ends early still loads");
  }
}

}  // namespace pictorix::fuzz
