/*
 * Reads a BMP into the 8-bit frame and, if asked, the 6-bit one. The header picks the row reader;
 * a null frame stops after the header, with the stream untouched.
 */
#include "picture/input/bmp_input.h"

#include <utility>

#include "picture/input/bmp_parts.h"

namespace pictorix {

LoadOutcome LoadBmp(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PixelFrame6* reduced, KernelPath path) {
  bmp::BmpHeader header;
  PictureInfo info;
  if (auto refused = bmp::ParseHeader(head, header, info)) return *std::move(refused);
  LoadOutcome outcome;
  outcome.status = LoadStatus::Loaded;
  outcome.info = info;
  if (frame == nullptr) return outcome;

  // When false, the 6-bit frame is filled from the finished 8-bit one at the end.
  const bool reducedHere = reduced != nullptr && bmp::ReducesAsItReads(header);
  const bmp::FrameTargets frames{*frame, reducedHere ? reduced : nullptr, path};
  const bmp::RowGeometry rows = bmp::MeasureRows(header.placement, header.bitsPerPixel);
  switch (header.kind) {
    case bmp::PixelKind::Palette:
      bmp::ReadPalettePixels(input, header, rows, frames);
      break;
    case bmp::PixelKind::Direct24:
      bmp::ReadDirectPixels(input, header, rows, frames);
      break;
    case bmp::PixelKind::Masked:
      bmp::ReadMaskedPixels(input, header, rows, frames);
      break;
    case bmp::PixelKind::Rle8:
    case bmp::PixelKind::Rle4:
      // The run-length reader writes only the pixels its data give, so black must be there first;
      // the other readers blank the rest themselves.
      frame->bytes.fill(0);
      bmp::ReadRunLengthPixels(input, header, *frame);
      break;
  }
  if (reduced != nullptr && !reducedHere) ReduceToSixBits(*frame, *reduced);
  return outcome;
}

}  // namespace pictorix
