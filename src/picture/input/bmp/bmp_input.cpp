#include "picture/input/bmp/bmp_input.h"

#include <utility>
#include <vector>

#include "picture/fit/fit_into_frame.h"
#include "picture/input/bmp/bmp_parts.h"
#include "picture/input/decode_budget.h"
#include "picture/input/decoded_input.h"

namespace pictorix {
namespace {

// Reads the rows of the picture's part that `header.placement` names into
// `frames`.
void ReadPixels(Stream& input, const bmp::BmpHeader& header, const bmp::FrameTargets& frames) {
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
      std::fill(frames.values, frames.values + frames.RowBytes() * frames.rows, 0);
      bmp::ReadRunLengthPixels(input, header, frames);
      break;
  }
}

// A fit that scales needs the whole picture: it is read as the frame would
// be, into a picture of its own size, and then fitted into the frame.
LoadOutcome LoadWhole(Stream& input, bmp::BmpHeader& header, const LoadOutcome& outcome,
                      PictureFit fit, PixelFrame8& frame, PixelFrame6* reduced, KernelPath path) {
  const PictureInfo& info = outcome.info;
  if (auto refused = RefuseBeyondLimits(info.width, info.height, info)) return *refused;
  // The whole picture, an alpha plane beside it for masked pixels, and what
  // the fitting holds: a claim on the budget every worker's decodes share.
  const std::uint64_t pixels = std::uint64_t{info.width} * info.height;
  const DecodeBudget::Share share =
      SharedDecodeBudget().Claim(pixels * 4 + FittingMemory(info, fit));
  std::vector<std::uint8_t> whole(pixels * 3);
  header.placement = FramePlacement{info.width, info.height, 0, 0, info.width};
  const bmp::FrameTargets targets{whole.data(), info.width, static_cast<int>(info.height), nullptr,
                                  path};
  ReadPixels(input, header, targets);
  FitIntoFrame({whole.data(), info.width, info.height, 3}, fit, frame);
  if (reduced != nullptr) ReduceToSixBits(frame, *reduced);
  return outcome;
}

}  // namespace

LoadOutcome LoadBmp(Stream& input, std::span<const std::uint8_t> head, PixelFrame8* frame,
                    PixelFrame6* reduced, KernelPath path, PictureFit fit) {
  bmp::BmpHeader header;
  PictureInfo info;
  if (auto refused = bmp::ParseHeader(head, header, info)) return *std::move(refused);
  LoadOutcome outcome;
  outcome.status = LoadStatus::Loaded;
  outcome.info = info;
  if (frame == nullptr) return outcome;
  if (fit != PictureFit::None) {
    return LoadWhole(input, header, outcome, fit, *frame, reduced, path);
  }

  const bool reducedHere = reduced != nullptr && bmp::ReducesAsItReads(header);
  const bmp::FrameTargets frames{frame->bytes.data(), kFrameWidth, kFrameHeight,
                                 reducedHere ? reduced : nullptr, path};
  ReadPixels(input, header, frames);
  if (reduced != nullptr && !reducedHere) ReduceToSixBits(*frame, *reduced);
  return outcome;
}

}  // namespace pictorix
