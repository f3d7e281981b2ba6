/*
 * Picks the loader that fits a file's first bytes, runs it and puts the outcome into words. Both
 * forms of LoadPicture, and InspectPicture, go through Load and differ in the frames they hand it:
 * without `frame` the file is only checked, without `reduced` no 6-bit copy is made. The loaders
 * report refusals through the LoadOutcome, which the describing functions below turn into text
 * without touching the file again.
 */
#include "picture/input/picture_input.h"

#include <array>
#include <cstring>

#include "picture/input/bmp/bmp_input.h"
#include "picture/input/gif_input.h"
#include "picture/input/jpeg/jpeg_input.h"
#include "picture/input/png_input.h"
#include "util/text.h"

namespace pictorix {
namespace {

// The length is checked first, so a file too short for the mark simply does not match: "WEBP" at 8
// needs 12 bytes.
bool StartsWith(std::span<const std::uint8_t> head, std::size_t at, std::string_view bytes) {
  return head.size() >= at + bytes.size() &&
         std::memcmp(head.data() + at, bytes.data(), bytes.size()) == 0;
}

// The first bytes of a file, with one Read: as many as the largest header
// read from them needs.
struct Head {
  std::array<std::uint8_t, kBmpHeadBytes> bytes{};
  std::uint16_t count = 0;
  // Covers only the bytes that were read, not the zeros behind them. The span points into this
  // Head, which must outlive it; Load keeps its Head until the loader has returned.
  std::span<const std::uint8_t> View() const { return {bytes.data(), count}; }
};

Head ReadHead(Stream& input) {
  Head head;
  head.count = input.Read(head.bytes.data(), kBmpHeadBytes);
  return head;
}

// The formats decoded whole, reduced to 6 bits afterwards.
LoadOutcome LoadDecoded(Stream& input, const Head& head, PictureFormat format, PixelFrame8* frame,
                        PixelFrame6* reduced, PictureFit fit) {
  LoadOutcome outcome;
  if (format == PictureFormat::Png) {
    outcome = LoadPng(input, head.View(), frame, fit);
  } else if (format == PictureFormat::Jpeg) {
    // Takes no head, as ReadJpegHeader seeks back to the start of the file itself.
    outcome = LoadJpeg(input, frame, fit);
  } else {
    outcome = LoadGif(input, head.View(), frame, fit);
  }
  // `reduced` may be given only together with `frame`, which is read here. A refused file leaves
  // `reduced` untouched, since its frame may hold anything.
  if (reduced != nullptr && outcome.Loaded()) ReduceToSixBits(*frame, *reduced);
  return outcome;
}

LoadOutcome Load(Stream& input, PixelFrame8* frame, PixelFrame6* reduced, KernelPath path,
                 PictureFit fit) {
  const Head head = ReadHead(input);
  const PictureFormat format = IdentifyFormat(head.View());
  switch (format) {
    case PictureFormat::Bmp:
      // BMP alone gets `reduced` and `path`, because it fills both frames itself; the other
      // formats are reduced in LoadDecoded.
      return LoadBmp(input, head.View(), frame, reduced, path, fit);
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
    case PictureFormat::Gif:
      return LoadDecoded(input, head, format, frame, reduced, fit);
    case PictureFormat::Unknown:
      // A default LoadOutcome already says NotAPicture with an Unknown format.
      return LoadOutcome{};
    // Of what IdentifyFormat returns, only Tiff and WebP are left here.
    default: {
      LoadOutcome outcome;
      outcome.status = LoadStatus::OtherFormat;
      outcome.info.format = format;
      return outcome;
    }
  }
}

}  // namespace

std::string_view FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Bmp:
      return "BMP";
    case PictureFormat::Png:
      return "PNG";
    case PictureFormat::Jpeg:
      return "JPEG";
    case PictureFormat::Gif:
      return "GIF";
    case PictureFormat::Tiff:
      return "TIFF";
    case PictureFormat::WebP:
      return "WebP";
    case PictureFormat::Unknown:
      break;
  }
  return "unknown";
}

PictureFormat IdentifyFormat(std::span<const std::uint8_t> head) {
  if (StartsWith(head, 0, "BM")) return PictureFormat::Bmp;
  if (StartsWith(head, 0, "\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
  if (StartsWith(head, 0, "\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (StartsWith(head, 0, "GIF8")) return PictureFormat::Gif;
  // The length 4 is given because a string_view made from the bare literal ends at its first zero:
  // "MM\0*" would shrink to "MM" and match far more files.
  if (StartsWith(head, 0, std::string_view("II*\0", 4)) ||
      StartsWith(head, 0, std::string_view("MM\0*", 4))) {
    return PictureFormat::Tiff;
  }
  // RIFF also contains other kinds, such as WAV, so the name at byte 8 has to match as well; bytes
  // 4 to 7 are a length.
  if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WEBP")) return PictureFormat::WebP;
  return PictureFormat::Unknown;
}

// `detail` is used only for the statuses that put it in their sentence: Damaged with "width 0" on
// a JPEG gives "is a damaged JPEG file (width 0)".
std::string DescribeLoadOutcome(const LoadOutcome& outcome) {
  const std::string format(FormatName(outcome.info.format));
  switch (outcome.status) {
    case LoadStatus::Loaded:
      return "is a " + format + " file that loads";
    case LoadStatus::NotAPicture:
      return "is not a BMP file";
    case LoadStatus::UnsupportedDepth:
      return "has an unsupported bit depth";
    case LoadStatus::OtherFormat:
      return "is a " + format + " file; save it as PNG or BMP";
    case LoadStatus::BmpHoldsOther:
      return "is a BMP file that holds a " + outcome.detail +
             " picture; save it as PNG or as an uncompressed BMP";
    case LoadStatus::DamagedBmp:
      return "is a damaged BMP file (" + outcome.detail + ")";
    case LoadStatus::TooLarge:
      return "is a " + format + " file too large to read (" + outcome.detail + ")";
    case LoadStatus::Damaged:
      return "is a damaged " + format + " file (" + outcome.detail + ")";
    case LoadStatus::UnreadKind:
      return "is a " + format + " file of a kind not read (" + outcome.detail +
             "); save it as PNG or as a baseline JPEG";
  }
  // Each status above returns, so only a value outside the enum gets here.
  return "is not a BMP file";
}

std::string SkipMessage(std::string_view fileName, const LoadOutcome& outcome) {
  // ShortText is given the finished line, so a long file name counts towards its limit too.
  return ShortText("  . `" + std::string(fileName) + "' " + DescribeLoadOutcome(outcome) +
                   " -- skipped");
}

std::string DescribePictureInfo(const PictureInfo& info) {
  std::string text(FormatName(info.format));
  // The format stands alone only when all three numbers are 0, as for a JPEG without a frame
  // header. One known number is enough for the full text, such as "JPEG, 0 x 50, 24 bits".
  if (info.width == 0 && info.height == 0 && info.bitsPerPixel == 0) return text;
  return text + ", " + std::to_string(info.width) + " x " + std::to_string(info.height) + ", " +
         std::to_string(info.bitsPerPixel) + (info.bitsPerPixel == 1 ? " bit" : " bits");
}

LoadOutcome LoadPicture(Stream& input, PixelFrame8& frame, KernelPath path, PictureFit fit) {
  return Load(input, &frame, nullptr, path, fit);
}

LoadOutcome LoadPicture(Stream& input, PixelFrame8& frame, PixelFrame6& reduced, KernelPath path,
                        PictureFit fit) {
  return Load(input, &frame, &reduced, path, fit);
}

// The header alone: no row is read, so no path has anything to do.
LoadOutcome InspectPicture(Stream& input) {
  return Load(input, nullptr, nullptr, KernelPath::Portable, PictureFit::None);
}

}  // namespace pictorix
