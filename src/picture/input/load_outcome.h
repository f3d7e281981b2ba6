// What loading a picture file found: the outcome that every decoder gives
// back and that the caller turns into words (picture_input.h). Kept apart
// from the dispatcher, so that the decoders need not include it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "picture/input/jpeg/exif_orientation.h"

namespace pictorix {

enum class PictureFormat { Unknown, Bmp, Png, Jpeg, Gif, Tiff, WebP };

// The format's usual name: "BMP", "PNG", "JPEG", ...; "unknown" for Unknown.
std::string_view FormatName(PictureFormat format);

// What a listing shows about a picture file. Width and height are 0 and
// the depth 0 where the header was not understood that far.
struct PictureInfo {
  PictureFormat format = PictureFormat::Unknown;
  std::uint32_t width = 0;
  std::uint32_t height = 0;        // rows, whatever their order in the file
  std::uint16_t bitsPerPixel = 0;  // as stored: a PNG's bit depth x channels
  // A JPEG's EXIF orientation; width and height are those of the picture
  // turned upright.
  ExifOrientation orientation = kUpright;
};

enum class LoadStatus {
  Loaded,            // the frame holds the picture
  NotAPicture,       // none of the kinds above: "is not a BMP file"
  UnsupportedDepth,  // a BMP of a depth other than 1, 4, 8, 16, 24 and 32
  OtherFormat,       // a TIFF or WebP file (info.format)
  BmpHoldsOther,     // a BMP whose pixels are a JPEG or PNG (`detail` names it)
  DamagedBmp,        // a header that makes no sense; `detail` says what was found
  TooLarge,          // a PNG, JPEG or GIF refused before anything is allocated for it
  Damaged,           // a PNG, JPEG or GIF whose header makes no sense or whose data
                     // does not decode
  UnreadKind,        // a JPEG of a kind the decoder does not read (`detail` names it)
};

struct LoadOutcome {
  LoadStatus status = LoadStatus::NotAPicture;
  PictureInfo info;
  std::string detail;  // what was found, for the refusals that name it

  bool Loaded() const { return status == LoadStatus::Loaded; }
};

// The outcome a decoder gives back, from its three parts.
inline LoadOutcome OutcomeOf(LoadStatus status, const PictureInfo& info, std::string detail = {}) {
  LoadOutcome outcome;
  outcome.status = status;
  outcome.info = info;
  outcome.detail = std::move(detail);
  return outcome;
}

}  // namespace pictorix
