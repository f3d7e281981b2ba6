#include "picture/fine/fine_conversion.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "picture/fine/fine_dither.h"
#include "picture/fine/fine_entries.h"
#include "picture/fine/fine_palette.h"
#include "picture/palette_map.h"

namespace pictorix {
namespace {

// The refinement leaves out pixels whose boxes are already well below the
// mean box error. With many entries a move gains less: the 256-colour
// picture's line is higher, and a second pass would gain it a thirtieth of
// its error for a fifteenth more time. Neighbours trading places gain the
// 16-colour picture, whose dithers are coarse, a tenth of its error, the
// 256-colour picture a twenty-fifth. The lines are where the time a picture
// may take is spent best.
constexpr FineRefinement kRefine256{1.0f, 1, true};
constexpr FineRefinement kRefine16{0.75f, 2, true};

// The 16-colour picture's five free colours are chosen with the dithers
// between a chosen colour and another entry in mind (ChooseFreeColours):
// with so few colours, where they go matters most. With the 256-colour
// picture's 64 the gain is small and the cost large.
constexpr float kGrain16 = 0.15f;

// A 256-colour picture of at most this many histogram cells has few
// colours, as a ramp or a gradient across the frame has: its free colours
// bracket its colours (ChooseColoursBetween) rather than each stand for a
// cell, which halves the error of a two-colour radial gradient. Pictures
// of more cells are served best by entries of their own.
constexpr std::size_t kFewCells = 256;
constexpr float kGrainBetween = 0.1f;

// A trade of a chosen colour for the colour of the cell served worst after
// the greedy choice (TradeFreeColours) takes a picture of flat areas and
// anti-aliased edges (a logo, a drawing: some hundreds to a thousand or
// two of cells) from 0.356 to 0.346 of the classic error. Further trades
// lower the cells' summed distance but not the error once dithered: 16
// rounds leave the logo and the netscape table as one does and the wizard
// drawing at 0.380 instead of 0.375, and trying on past a refused trade
// makes them worse. A photo or a plasma of many more cells gains a tenth as
// much, for several times the cost.
constexpr int kTradeRounds256 = 1;
constexpr std::size_t kTradeCells = 2048;

// The entries each form may store, in rising order: the fixed ones and,
// from `first` on, `free` entries of the picture's own. The 256-colour
// picture leaves 10..14 to the 16-colour picture and 16..47, which repeat
// the base colours, unused.
FineEntrySet FormEntries(bool colours256, const std::vector<Rgb>& chosen) {
  const Palette256& fixed = FixedPalette();
  std::vector<FineEntrySet::PaletteEntry> entries;
  const auto add = [&](int index, const Rgb& colour) {
    entries.push_back({static_cast<std::uint8_t>(index), colour});
  };
  for (int i = kSixteenColourEntries.first; i < kSixteenColourEntries.end; ++i) {
    if (!kOwnEntries16.Holds(i)) add(i, fixed[static_cast<std::size_t>(i)]);
  }
  if (colours256) {
    for (int i = kRepeatedBaseColours.end; i < kSearchedFixedEntries.end; ++i) {
      add(i, fixed[static_cast<std::size_t>(i)]);
    }
  }
  const int first = colours256 ? kOwnEntries256.first : kOwnEntries16.first;
  for (std::size_t k = 0; k < chosen.size(); ++k) add(first + static_cast<int>(k), chosen[k]);
  return FineEntrySet(entries);
}

const FineEntrySet& FixedEntries(bool colours256) {
  static const FineEntrySet fixed256 = FormEntries(true, {});
  static const FineEntrySet fixed16 = FormEntries(false, {});
  return colours256 ? fixed256 : fixed16;
}

// The free colours of a form, written into `palette` from its first free
// entry on (unused ones black), and the entries its pixels may take.
FineEntrySet ChooseForm(const FineHistogram& histogram, bool colours256, Palette256& palette) {
  const EntryRange own = colours256 ? kOwnEntries256 : kOwnEntries16;
  const int first = own.first;
  const int count = own.Count();
  const FineEntrySet& fixed = FixedEntries(colours256);
  std::vector<Rgb> chosen = !colours256 ? ChooseFreeColours(histogram, fixed, count, kGrain16)
                            : histogram.Cells().size() <= kFewCells
                                ? ChooseColoursBetween(histogram, fixed, count, kGrainBetween)
                                : ChooseFreeColours(histogram, fixed, count);
  if (colours256 && histogram.Cells().size() > kFewCells &&
      histogram.Cells().size() <= kTradeCells) {
    TradeFreeColours(histogram, fixed, chosen, kTradeRounds256);
  }
  for (int k = 0; k < count; ++k) {
    palette[static_cast<std::size_t>(first + k)] =
        k < static_cast<int>(chosen.size()) ? chosen[static_cast<std::size_t>(k)] : Rgb{};
  }
  return FormEntries(colours256, chosen);
}

Pixels16 Packed16(const PixelIndices& indices) {
  Pixels16 pixels{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      PutIndex16(pixels.data() + static_cast<std::size_t>(y) * kPixels16RowBytes, x,
                 indices[static_cast<std::size_t>(y * kFrameWidth + x)]);
    }
  }
  return pixels;
}

}  // namespace

void FineConvert256(const PixelFrame8& source, const PictureMeasure& measure, Palette256& palette,
                    Pixels256& pixels) {
  FineHistogram histogram(6);
  histogram.Count(source, measure.SourceLinear());
  const FineEntrySet entries = ChooseForm(histogram, true, palette);
  DiffuseFine(measure.SourceLinear(), entries, pixels);
  RefineFine(measure.SourceLinear(), measure.BlurredSource(), entries, kRefine256, pixels);
}

void FineConvert16(const PixelFrame8& source, const PictureMeasure& measure, Palette256& palette,
                   Pixels16& pixels) {
  FineHistogram histogram(5);
  histogram.Count(source, measure.SourceLinear());
  const FineEntrySet entries = ChooseForm(histogram, false, palette);
  PixelIndices indices{};
  DiffuseFine(measure.SourceLinear(), entries, indices);
  RefineFine(measure.SourceLinear(), measure.BlurredSource(), entries, kRefine16, indices);
  pixels = Packed16(indices);
}

FineChoice ImproveByFineConversion(const PixelFrame8& source, bool with16, Palette256& palette,
                                   Pixels256& pixels256, Pixels16& pixels16) {
  FineWorkspace workspace;
  return ImproveByFineConversion(source, with16, palette, pixels256, pixels16, workspace);
}

FineChoice ImproveByFineConversion(const PixelFrame8& source, bool with16, Palette256& palette,
                                   Pixels256& pixels256, Pixels16& pixels16,
                                   FineWorkspace& workspace) {
  PictureMeasure& measure = workspace.measure;
  measure.Reset(source);
  workspace.histogram256.Count(source, measure.SourceLinear());
  if (with16) workspace.histogram16.Count(source, measure.SourceLinear());
  // The fine results go into a copy of the palette: each form's entries are
  // its own (192..255, 10..14), so the form that stays classic keeps its.
  Palette256 fine = palette;
  const FineEntrySet entries256 = ChooseForm(workspace.histogram256, true, fine);
  std::optional<FineEntrySet> entries16;
  if (with16) entries16.emplace(ChooseForm(workspace.histogram16, false, fine));
  // Both pictures diffused side by side, the same bytes as one by one.
  Pixels256 fine256{};
  PixelIndices fine16{};
  std::vector<FineForm> forms{{&entries256, &fine256}};
  if (with16) forms.push_back({&*entries16, &fine16});
  DiffuseFine(measure.SourceLinear(), forms);

  FineChoice choice;
  workspace.refiner.SetSource(measure.SourceLinear(), measure.BlurredSource());
  const double error256 = workspace.refiner.Refine(entries256, kRefine256, fine256);
  choice.fine256 = error256 < measure.ErrorOf(palette, pixels256);
  if (choice.fine256) {
    std::copy(fine.begin() + kOwnEntries256.first, fine.begin() + kOwnEntries256.end,
              palette.begin() + kOwnEntries256.first);
    pixels256 = fine256;
  }
  if (with16) {
    const double error16 = workspace.refiner.Refine(*entries16, kRefine16, fine16);
    const Pixels16 packed = Packed16(fine16);
    choice.fine16 = error16 < measure.ErrorOf(palette, pixels16);
    if (choice.fine16) {
      std::copy(fine.begin() + kOwnEntries16.first, fine.begin() + kOwnEntries16.end,
                palette.begin() + kOwnEntries16.first);
      pixels16 = packed;
    }
  }
  return choice;
}

}  // namespace pictorix
