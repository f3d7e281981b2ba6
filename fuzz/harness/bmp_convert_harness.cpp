// A picture file through LoadPicture and the whole conversion into a
// resource file. The model: only a file that starts as a BMP or a PNG
// loads; a refused one makes no member, and the conversion's report holds
// the message of its outcome; a picture that loads has a header that is
// readable alone, with the same info, and only a PNG's decoding can refuse
// what its header allowed; every channel of the 6-bit frame is 0..63; a
// loaded file becomes member id + 20000 (256 colours) and, without option
// V, member id (16
// colours), each decoding to a picture of its kind in which the 256-colour
// pixels never use the entries 10 to 47, the 16-colour rows leave the high
// half of their last byte 0, and every palette extension channel is
// 0..63. Converting another picture in between changes nothing of a
// picture's members, and the quick palette builder agrees with the plain
// rules.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/writer_sink.h"
#include "console/progress.h"
#include "harness_support.h"
#include "picture/classic/palette_builder.h"
#include "picture/converter.h"
#include "picture/input/picture_input.h"
#include "picture/member/picture_member.h"
#include "picture/reference/literal_palettes.h"
#include "resource/resource_reader.h"
#include "resource/resource_writer.h"
#include "support/memory_stream.h"

namespace pictorix::fuzz {
namespace {

constexpr std::int16_t kEntryId = 1015;
constexpr char kFileName[] = "fuzz.bmp";

bool MayLoad(Bytes data) {
  const PictureFormat format = IdentifyFormat(data.first(std::min<std::size_t>(data.size(), 12)));
  return format == PictureFormat::Bmp || format == PictureFormat::Png ||
         format == PictureFormat::Jpeg || format == PictureFormat::Gif;
}

bool SameInfo(const PictureInfo& a, const PictureInfo& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height &&
         a.bitsPerPixel == b.bitsPerPixel;
}

// A small picture of many colours, converted before a second conversion
// of the fuzzed file: it leaves its own palette entries and cube cache
// behind.
const std::string& OtherPicture() {
  static const std::string bmp = [] {
    constexpr int kSide = 16;
    constexpr int kStride = kSide * 3;
    std::string file(54 + kStride * kSide, '\0');
    const auto put32 = [&file](std::size_t at, std::uint32_t value) {
      for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const std::size_t at = 54 + static_cast<std::size_t>(y * kStride + x * 3);
        file[at] = static_cast<char>(x * 16);
        file[at + 1] = static_cast<char>(y * 16);
        file[at + 2] = static_cast<char>((x * y) & 0xFF);
      }
    }
    return file;
  }();
  return bmp;
}

// The conversion of `file` into a fresh resource file; its bytes.
std::string ConvertToResourceFile(PictureConverter& converter, const std::string& file,
                                  PictureForms forms, PictureReport& report) {
  auto bytes = std::make_shared<std::string>();
  auto writer = ResourceWriter::Create(std::make_unique<SharedBytesStream>(bytes));
  Expect(writer != nullptr, "the writer is built");
  WriterSink sink(*writer);
  testing::MemoryStream input(file);
  report = converter.ConvertPicture(input, kEntryId, kFileName, sink, forms);
  Expect(writer->Done(), "the resource file is completed");
  return *bytes;
}

void CheckReport(const PictureReport& report, bool loaded, PictureForms forms) {
  const char* stages = !loaded ? "" : forms == PictureForms::Both ? "cadwvw" : "cadw";
  Expect(report.stageLetters == stages, "the report names the stages that ran");
  Expect(report.skipMessage.has_value() == !loaded, "only a skipped file has a message");
}

void CheckPalette(std::span<const std::uint8_t> extension, std::string_view what) {
  for (const std::uint8_t channel : extension) {
    Expect(channel <= 63, std::string(what) + ": palette channels are 0..63");
  }
}

void CheckPicture(const std::vector<std::uint8_t>& picture, PictureKind kind) {
  Expect(IdentifyPicture(picture) == kind, "the member holds a picture of its kind");
  if (kind == PictureKind::Colours256) {
    CheckPalette(std::span(picture).subspan(kPictureHeaderSize, kPaletteExtension256Bytes),
                 "256 colours");
    for (std::size_t i = kPictureHeaderSize + kPaletteExtension256Bytes; i < picture.size(); ++i) {
      const std::uint8_t index = picture[i];
      Expect(index < 10 || index == 15 || index >= 48,
             "256-colour pixels never use the per-picture 16-colour slots or the repeats");
    }
    return;
  }
  CheckPalette(std::span(picture).subspan(kPictureHeaderSize, kPaletteExtension16Bytes),
               "16 colours");
  const std::size_t pixels = kPictureHeaderSize + kPaletteExtension16Bytes;
  for (std::size_t row = 0; row < kFrameHeight; ++row) {
    const std::uint8_t last = picture[pixels + row * kPixels16RowBytes + kPixels16RowBytes - 1];
    Expect((last & 0xF0) == 0, "the high half of a 16-colour row's last byte is 0");
  }
}

void CheckResourceFile(const std::string& file, bool loaded, PictureForms forms) {
  auto reader = ResourceReader::Create(std::make_unique<testing::MemoryStream>(file));
  Expect(reader != nullptr && file.substr(0, 2) == "RZ", "a complete resource file");
  std::vector<std::uint16_t> ids;
  for (const DirectoryEntry& entry : reader->Directory()) ids.push_back(entry.id);
  std::vector<std::uint16_t> expected;
  if (loaded) expected.push_back(kEntryId + kColour256IdOffset);
  if (loaded && forms == PictureForms::Both) expected.push_back(kEntryId);
  Expect(ids == expected, "the members of a converted picture");
  for (const DirectoryEntry& entry : reader->Directory()) {
    Expect(entry.position <= file.size() && entry.length <= file.size() - entry.position,
           "members lie inside the file");
    const auto* start = reinterpret_cast<const std::uint8_t*>(file.data()) + entry.position;
    const MemberDecodeResult decoded = DecodePictureMember({start, entry.length});
    Expect(decoded.status == MemberDecodeStatus::Ok, "the member decodes exactly");
    CheckPicture(decoded.bytes,
                 entry.id == kEntryId ? PictureKind::Colours16 : PictureKind::Colours256);
  }
}

// The quick palette builder and the plain rules, on the same frame. The
// plain rules scan the whole cube per candidate, so only frames of few
// colours are compared; fuzzed frames of many colours reach the same code.
void ComparePaletteBuilders(const PixelFrame6& frame) {
  static ColourCube quick;
  static ColourCube plain;
  CountColours(frame, quick, BestKernelPath());
  int occupied = 0;
  for (int cell = 0; cell < ColourCube::kSide * ColourCube::kSide * ColourCube::kSide; ++cell) {
    occupied += quick.Data()[cell] > 0 ? 1 : 0;
  }
  if (occupied > 64) return;
  CountColours(frame, plain, BestKernelPath());
  PictureColours quickColours;
  PictureColours plainColours;
  BuildPalettes(quick, quickColours, BestKernelPath());
  BuildPalettesLiteral(plain, plainColours);
  Expect(quickColours.paletteCount == plainColours.paletteCount &&
             quickColours.palette == plainColours.palette,
         "the quick palette builder chooses what the plain rules choose");
  Expect(std::equal(quick.Data(), quick.Data() + ColourCube::kCellCount, plain.Data()),
         "both palette builders leave the same cube");
}

}  // namespace

void FuzzBmpConversion(Bytes data) {
  static PictureConverter converter;
  const std::string file = AsText(data);
  // Option V for inputs of odd length: the 16-colour picture is left out.
  const PictureForms forms =
      data.size() % 2 == 1 ? PictureForms::Only256Colours : PictureForms::Both;

  static PixelFrame8 decoded;
  testing::MemoryStream input(file);
  const LoadOutcome outcome = LoadPicture(input, decoded, BestKernelPath());
  const bool loaded = outcome.Loaded();
  Expect(!loaded || MayLoad(data), "only a file that starts as a BMP, PNG, JPEG or GIF loads");
  testing::MemoryStream header(file);
  const LoadOutcome inspected = InspectPicture(header);
  Expect(!loaded || inspected.Loaded(), "a picture that loads has a readable header");
  Expect(!inspected.Loaded() || outcome.status == LoadStatus::Loaded ||
             outcome.status == LoadStatus::Damaged || outcome.status == LoadStatus::TooLarge,
         "only the decoding of a PNG, JPEG or GIF finds more than its header shows");
  Expect(!loaded || SameInfo(inspected.info, outcome.info), "inspecting gives the loaded info");
  if (loaded) {
    PixelFrame6 frame{};
    ReduceToSixBits(decoded, frame);
    Expect(std::all_of(frame.begin(), frame.end(), [](std::uint8_t c) { return c <= 63; }),
           "frame channels are 0..63");
    ComparePaletteBuilders(frame);
  }

  PictureReport report;
  const std::string first = ConvertToResourceFile(converter, file, forms, report);
  CheckReport(report, loaded, forms);
  CheckResourceFile(first, loaded, forms);
  if (!loaded) {
    Expect(report.skipMessage == SkipMessage(kFileName, outcome),
           "a refused file is reported with the message of its outcome");
    const std::string description = DescribeLoadOutcome(outcome);
    Expect(description.starts_with("is not a BMP file") || description.starts_with("has an ") ||
               description.starts_with("is a "),
           "the message says what the file is");
  }
  // A third of the inputs (by length, apart from the choice of option V)
  // are converted again after another picture, which doubles their cost.
  if (!loaded || data.size() % 3 != 0) return;
  PictureReport ignored;
  ConvertToResourceFile(converter, OtherPicture(), forms, ignored);
  const std::string again = ConvertToResourceFile(converter, file, forms, ignored);
  Expect(again == first, "nothing of one picture reaches the next");
}

}  // namespace pictorix::fuzz
