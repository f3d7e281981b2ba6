/*
 * Paints pairs of pictures onto a 24-bit canvas held in memory. DrawSheet asks PlanSheet for the
 * grid and the size, makes a Canvas filled with the background, then adds captions, pictures and
 * ids at the places PairX and PairY give. Text goes from sign to glyph to Fill, and both Fill and
 * the pictures end in Put, which clips and writes each pixel. PlanSheet and the drawing loop cap
 * the number of pairs separately, and the two limits must stay equal.
 */
#include "kvres/sheet.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace pictorix::kvres {
namespace {

// Each row of a glyph is three bits, the leftmost pixel in the highest:
// the digits of the ids and the letters of the captions.
using Glyph = std::array<std::uint8_t, kDigitHeight>;
// Indexed by the digit's value, so the rows must stay in the order 0 to 9.
constexpr std::array<Glyph, 10> kDigits = {{
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 7, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 2, 2},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
}};
struct Letter {
  char letter;
  Glyph glyph;
};
// Holds just the signs that kSheetCaptions needs besides digits; a caption with a new letter needs
// its glyph here or shows a gap.
constexpr Letter kLetters[] = {
    {' ', {0, 0, 0, 0, 0}}, {'c', {0, 7, 4, 4, 7}}, {'l', {6, 2, 2, 2, 7}}, {'o', {0, 7, 5, 5, 7}},
    {'r', {0, 7, 4, 4, 4}}, {'s', {0, 3, 4, 1, 6}}, {'u', {0, 5, 5, 5, 7}},
};

// A sign without a glyph of its own is drawn blank.
Glyph GlyphOf(char sign) {
  if (sign >= '0' && sign <= '9') return kDigits[static_cast<std::size_t>(sign - '0')];
  for (const Letter& letter : kLetters) {
    if (letter.letter == sign) return letter.glyph;
  }
  return {};
}

constexpr BmpColour kBackground{28, 30, 38};
constexpr BmpColour kLabel{230, 230, 230};
constexpr BmpColour kCaption{150, 160, 180};  // dimmer than the ids it heads
// A missing form shows as grey stripes, which no converted picture has.
constexpr BmpColour kMissingDark{48, 48, 48};
constexpr BmpColour kMissingLight{80, 80, 80};

constexpr std::uint32_t kPairWidth = 2 * kFrameWidth + kSheetPairGap;
constexpr std::uint32_t kPairHeight = kFrameHeight + kSheetLabelHeight;

void DrawImage(Canvas& canvas, std::uint32_t left, std::uint32_t top,
               const std::optional<PictureImage>& image) {
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // Diagonal bands: x + y from 0 to 5 is dark, 6 to 11 light, 12 to 17 dark again.
      BmpColour colour = (x + y) / 6 % 2 == 0 ? kMissingDark : kMissingLight;
      if (image) colour = image->colours[image->indices[y * kFrameWidth + x]];
      canvas.Put(left + x, top + y, colour);
    }
  }
}

}  // namespace

// The byte count is multiplied as std::size_t, because width * height * 3 in 32 bits could wrap
// for a large canvas.
Canvas::Canvas(std::uint32_t width, std::uint32_t height, BmpColour background)
    : width_(width), height_(height), rgb_(std::size_t{width} * height * 3) {
  Fill(0, 0, width, height, background);
}

// Coordinates are signed and 64 bits wide so that a place left of or above the canvas arrives as a
// negative number and is dropped, not wrapped into a large one.
void Canvas::Put(std::int64_t x, std::int64_t y, BmpColour colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const std::size_t at = (static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)) * 3;
  rgb_[at] = colour.red;
  rgb_[at + 1] = colour.green;
  rgb_[at + 2] = colour.blue;
}

// Does not clip as Put does: x must be below the width, since at() checks only the offset into the
// whole buffer and throws past its end.
BmpColour Canvas::At(std::uint32_t x, std::uint32_t y) const {
  const std::size_t at = (std::size_t{y} * width_ + x) * 3;
  return {rgb_.at(at), rgb_.at(at + 1), rgb_.at(at + 2)};
}

void Canvas::Fill(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                  BmpColour colour) {
  // Clipped before the loops, so that a rectangle far larger than the canvas costs no steps
  // outside it. A width or height of zero or less paints nothing.
  const std::int64_t right = std::min<std::int64_t>(x + width, width_);
  const std::int64_t bottom = std::min<std::int64_t>(y + height, height_);
  for (std::int64_t row = std::max<std::int64_t>(y, 0); row < bottom; ++row) {
    for (std::int64_t column = std::max<std::int64_t>(x, 0); column < right; ++column) {
      Put(column, row, colour);
    }
  }
}

// A sign takes four columns, but the blank one after the last is not counted: "16" at scale 2 is 2
// * 4 * 2 - 2 = 14 pixels. Empty text gives -scale.
std::int64_t TextWidth(std::string_view text, int scale) {
  return static_cast<std::int64_t>(text.size()) * (kDigitWidth + 1) * scale - scale;
}

std::int64_t NumberWidth(std::uint32_t number, int scale) {
  return TextWidth(std::to_string(number), scale);
}

void DrawText(Canvas& canvas, std::int64_t x, std::int64_t y, std::string_view text, int scale,
              BmpColour colour) {
  for (const char sign : text) {
    const Glyph glyph = GlyphOf(sign);
    for (int row = 0; row < kDigitHeight; ++row) {
      for (int column = 0; column < kDigitWidth; ++column) {
        // Column 0 tests bit 2: a row value of 6, binary 110, paints the left and middle squares
        // and leaves the right one as it was.
        if ((glyph[static_cast<std::size_t>(row)] >> (kDigitWidth - 1 - column) & 1) != 0) {
          canvas.Fill(x + column * scale, y + row * scale, scale, scale, colour);
        }
      }
    }
    x += (kDigitWidth + 1) * scale;
  }
}

void DrawNumber(Canvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t number, int scale,
                BmpColour colour) {
  DrawText(canvas, x, y, std::to_string(number), scale, colour);
}

// Needs at least one column, as does PairY, since both divide by the count. With 8 columns, index
// 9 lands in column 1 of row 1.
std::uint32_t SheetLayout::PairX(std::size_t index) const {
  return kSheetMargin + static_cast<std::uint32_t>(index % columns) * (kPairWidth + kSheetMargin);
}

std::uint32_t SheetLayout::PairY(std::size_t index) const {
  return kSheetMargin + kSheetCaptionHeight +
         static_cast<std::uint32_t>(index / columns) * (kPairHeight + kSheetMargin);
}

SheetLayout PlanSheet(std::size_t pairs) {
  pairs = std::min(pairs, kSheetMostPairs);
  SheetLayout layout;
  // Fewer than a full row of pairs makes a narrower sheet. No pairs give 0 columns, which the row
  // count must test before it divides; 10 pairs give 8 columns and (10 + 7) / 8 = 2 rows.
  layout.columns = static_cast<std::uint32_t>(std::min<std::size_t>(pairs, kSheetColumns));
  layout.rows = layout.columns == 0
                    ? 0
                    : static_cast<std::uint32_t>((pairs + layout.columns - 1) / layout.columns);
  layout.width = kSheetMargin + layout.columns * (kPairWidth + kSheetMargin);
  layout.height = kSheetMargin + kSheetCaptionHeight + layout.rows * (kPairHeight + kSheetMargin);
  return layout;
}

Canvas DrawSheet(const std::vector<SheetPair>& pairs) {
  const SheetLayout layout = PlanSheet(pairs.size());
  Canvas canvas(layout.width, layout.height, kBackground);
  // The caption row names the two forms over every column of pairs.
  for (std::uint32_t column = 0; column < layout.columns; ++column) {
    const std::uint32_t left = layout.PairX(column);
    const std::uint32_t forms[] = {left, left + kFrameWidth + kSheetPairGap};
    for (std::size_t form = 0; form < 2; ++form) {
      const std::string_view caption = kSheetCaptions[form];
      DrawText(canvas, forms[form] + (kFrameWidth - TextWidth(caption, kSheetLabelScale)) / 2,
               kSheetMargin, caption, kSheetLabelScale, kCaption);
    }
  }
  const std::size_t shown = std::min(pairs.size(), kSheetMostPairs);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::uint32_t left = layout.PairX(i);
    const std::uint32_t top = layout.PairY(i);
    DrawImage(canvas, left, top, pairs[i].colours256);
    DrawImage(canvas, left + kFrameWidth + kSheetPairGap, top, pairs[i].colours16);
    const std::int64_t labelWidth = NumberWidth(pairs[i].id, kSheetLabelScale);
    // Centred under both forms together. The 3 pixels above the digits and 3 below are the 6 that
    // kSheetLabelHeight adds to the digits' height.
    DrawNumber(canvas, left + (kPairWidth - labelWidth) / 2, top + kFrameHeight + 3, pairs[i].id,
               kSheetLabelScale, kLabel);
  }
  return canvas;
}

}  // namespace pictorix::kvres
