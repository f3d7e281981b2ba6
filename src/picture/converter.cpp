/*
 * Takes one picture through loading, colour counting, palette choice, dithering and, if asked, the
 * fine method, then stores the results. The stages share one WorkingData kept from picture to
 * picture, and each reads what earlier ones left there, so their order is fixed. The cube links
 * three of them: it holds colour counts, then the palette builder's marks, then the dithering's
 * cached answers.
 */
#include "picture/converter.h"

#include <array>
#include <cstddef>
#include <string>

#include "picture/classic/classic_dither.h"
#include "picture/classic/colour_distance.h"
#include "picture/classic/palette_builder.h"
#include "picture/fine/fine_conversion.h"
#include "picture/input/picture_input.h"
#include "picture/member/picture_encoder.h"
#include "picture/member/picture_member.h"
#include "picture/palette_map.h"
#include "picture/picture_types.h"
#include "stream/byte_stream.h"

namespace pictorix {
namespace {

// The picture's own palette entries as stored: red, green, blue per entry.
template <EntryRange kOwn>
std::array<std::uint8_t, kOwn.Count() * 3> PaletteExtension(const Palette256& palette) {
  // The size follows from the range alone, not from how many entries the picture filled: 64
  // entries give 192 bytes, 5 give 15. Unfilled slots are written too, with the colours they hold
  // in the palette.
  std::array<std::uint8_t, kOwn.Count() * 3> bytes{};
  for (std::size_t k = 0; k < static_cast<std::size_t>(kOwn.Count()); ++k) {
    const Rgb& c = palette[static_cast<std::size_t>(kOwn.first) + k];
    bytes[k * 3 + 0] = c.red;
    bytes[k * 3 + 1] = c.green;
    bytes[k * 3 + 2] = c.blue;
  }
  return bytes;
}

}  // namespace

constexpr std::size_t kWholeFileLimit = 64 * 1024;

// Single instances reused for every picture.
struct PictureConverter::WorkingData {
  PixelFrame8 decoded;
  PixelFrame6 frame{};
  ColourCube cube;
  PictureColours colours;
  Pixels256 pixels256{};
  Pixels16 pixels16{};
  SearchTables searchTables;
  // The vector steps of every stage: the fastest this processor has,
  // chosen once for the converter and handed to each stage.
  KernelPath path = BestKernelPath();
  // Built from path, so it must stay declared after it: members are initialised in declaration
  // order.
  PictureEncoder encoder{path};
  std::array<std::uint8_t, kWholeFileLimit> wholeFile{};
  FineWorkspace fine;
};

PictureConverter::PictureConverter(ConversionQuality quality, PictureFit fit)
    : work_(std::make_unique<WorkingData>()), quality_(quality), fit_(fit) {}

// Defined here because unique_ptr can delete WorkingData only where that type is complete.
PictureConverter::~PictureConverter() = default;

PictureReport PictureConverter::ConvertFile(DosStream& file, std::int16_t id,
                                            std::string_view fileName, MemberSink& output,
                                            PictureForms forms) {
  if (const auto length = file.ReadWholeSmallFile(work_->wholeFile)) {
    // The span stops at this file's length, since the reused buffer may still hold bytes of an
    // earlier, longer file.
    ByteStream whole(std::span<const std::uint8_t>(work_->wholeFile.data(), *length));
    return ConvertPicture(whole, id, fileName, output, forms);
  }
  return ConvertPicture(file, id, fileName, output, forms);
}

PictureReport PictureConverter::ConvertPicture(Stream& input, std::int16_t id,
                                               std::string_view fileName, MemberSink& sink,
                                               PictureForms forms) {
  WorkingData& w = *work_;
  PictureReport report;
  const LoadOutcome outcome = LoadPicture(input, w.decoded, w.frame, w.path, fit_);
  if (!outcome.Loaded()) {
    report.skipMessage = SkipMessage(fileName, outcome);
    return report;
  }
  const auto entryId = static_cast<std::uint16_t>(id);
  std::string& stages = report.stageLetters;

  stages += 'c';
  CountColours(w.frame, w.cube, w.path);
  stages += 'a';
  // Uses up the counts: a cell made into entry 200 now holds -200, which the dithering takes as a
  // ready answer, so the colours must be counted afresh for each picture.
  BuildPalettes(w.cube, w.colours, w.path);
  stages += 'd';
  // Both passes at once; the 16-colour picture waits in its array until
  // the 256-colour one is stored.
  const bool with16 = forms != PictureForms::Only256Colours;
  // With a null pointer pixels16 receives nothing from this pass and must not be stored.
  DitherPictures(w.frame, w.colours, w.cube, w.searchTables, w.pixels256,
                 with16 ? &w.pixels16 : nullptr, w.path);
  // The fine method starts from the classic pictures and keeps each where
  // it cannot do better.
  if (quality_ == ConversionQuality::Fine) {
    ImproveByFineConversion(w.decoded, with16, w.colours.palette, w.pixels256, w.pixels16, w.fine);
  }

  stages += 'w';
  {
    const auto header = MakePictureHeader(PictureKind::Colours256);
    const auto extension = PaletteExtension<kOwnEntries256>(w.colours.palette);
    w.encoder.StorePicture(sink, PictureMemberId(entryId, PictureKind::Colours256),
                           {header, extension, w.pixels256});
  }
  // The letters added so far are cadw; with the 16-colour picture they become cadwvw.
  if (!with16) return report;

  stages += 'v';
  stages += 'w';
  const auto header = MakePictureHeader(PictureKind::Colours16);
  const auto extension = PaletteExtension<kOwnEntries16>(w.colours.palette);
  w.encoder.StorePicture(sink, PictureMemberId(entryId, PictureKind::Colours16),
                         {header, extension, w.pixels16});
  return report;
}

}  // namespace pictorix
