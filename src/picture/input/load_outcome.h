// What loading a picture file found: the outcome that every decoder gives
// back and that the caller turns into words (picture_input.h). Kept apart
// from the dispatcher, so that the decoders need not include it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
};

enum class LoadStatus {
  Loaded,            // the frame holds the picture
  NotAPicture,       // none of the kinds above: "is not a BMP file"
  UnsupportedDepth,  // a BMP of a depth other than 1, 4, 8, 16, 24 and 32
  OtherFormat,       // a JPEG, GIF, TIFF or WebP file (info.format)
  BmpHoldsOther,     // a BMP whose pixels are a JPEG or PNG (`detail` names it)
  DamagedBmp,        // a header that makes no sense; `detail` says what was found
  PngTooLarge,       // refused before anything is allocated for it
  DamagedPng,        // a header that makes no sense or data that does not decode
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
