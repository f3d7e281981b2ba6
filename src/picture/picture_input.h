// Reads one picture file into the 105 x 93 frame of 8-bit channel values.
//
// The kind of file is decided by its first bytes, never by its name:
//
//   bytes 0..1   "BM"                        BMP (read, bmp_input.h)
//   bytes 0..7   89 "PNG" 0D 0A 1A 0A        PNG (read, png_input.h)
//   bytes 0..2   FF D8 FF                    JPEG (read, jpeg_input.h)
//   bytes 0..3   "GIF8"                      GIF (read, gif_input.h)
//   bytes 0..3   "II*" 0 or "MM" 0 "*"       TIFF   recognised and named in
//   bytes 0..3   "RIFF", bytes 8..11 "WEBP"  WebP   the refusal, so that the
//                                                   user knows what to do
//   anything else                            "is not a BMP file"
//
// Placement, the same for every kind, as the fit says (picture_fit.h); by
// default a picture larger than the frame is cut to its centre part (the
// odd column or row going to the right or bottom) and a smaller one lies
// in the top-left corner on black. Colours with an alpha channel are put
// on black: each channel becomes (c * a + 127) / 255.
//
// Loading never writes to the console: it gives a LoadOutcome, which says
// what happened and what was found, and SkipMessage turns a refusal into the
// one line the user sees.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "picture/exif_orientation.h"
#include "picture/picture_fit.h"
#include "picture/picture_types.h"
#include "stream/stream.h"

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

// What happened, as the words that follow the file name in a message:
// "is not a BMP file", "is a damaged BMP file (RLE8 at 4 bits)", ...
std::string DescribeLoadOutcome(const LoadOutcome& outcome);

// The line shown for a refused file: "  . `NAME' <description> -- skipped",
// held to 255 characters.
std::string SkipMessage(std::string_view fileName, const LoadOutcome& outcome);

// "BMP, 105 x 93, 24 bits": the picture as a listing names it.
std::string DescribePictureInfo(const PictureInfo& info);

// Reads the picture from `input`, which stands at the start of the file,
// into `frame`, placed as `fit` says. A refused file leaves the frame in no
// particular state.
LoadOutcome LoadPicture(Stream& input, PixelFrame8& frame, PictureFit fit = PictureFit::None);
// The same, with the picture reduced to 6 bits in `reduced` as well, as the
// classic conversion takes it; the common BMP kinds fill both in one pass.
LoadOutcome LoadPicture(Stream& input, PixelFrame8& frame, PixelFrame& reduced,
                        PictureFit fit = PictureFit::None);

// Reads only the file's header: its info, and whether it would be refused
// for what the header says. Loaded here means "the header is readable"; a
// PNG whose data is damaged is found out only by LoadPicture.
LoadOutcome InspectPicture(Stream& input);

// The kind of file that starts with `head` (the first bytes, as many as the
// file has up to 12).
PictureFormat IdentifyFormat(std::span<const std::uint8_t> head);

}  // namespace pictorix
