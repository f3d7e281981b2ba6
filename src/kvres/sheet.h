// A contact sheet: every picture of a resource file on one 24-bit picture,
// the 256-colour and the 16-colour form of each id side by side, the id
// written under the pair in a tiny font, a caption row on top naming the
// two forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvres/picture_image.h"

namespace pictorix::kvres {

// A picture on the sheet: a 24-bit canvas of red, green, blue, top row first.
class Canvas {
 public:
  Canvas(std::uint32_t width, std::uint32_t height, BmpColour background);
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  // Pixels outside the canvas are left out.
  void Put(std::int64_t x, std::int64_t y, BmpColour colour);
  BmpColour At(std::uint32_t x, std::uint32_t y) const;
  void Fill(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
            BmpColour colour);
  const std::vector<std::uint8_t>& Rgb() const { return rgb_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> rgb_;
};

// Digits and the captions' letters, 3 pixels wide and 5 high, drawn
// `scale` times as large, one blank column of the same scale between signs.
inline constexpr int kDigitWidth = 3;
inline constexpr int kDigitHeight = 5;
std::int64_t TextWidth(std::string_view text, int scale);
std::int64_t NumberWidth(std::uint32_t number, int scale);
void DrawText(Canvas& canvas, std::int64_t x, std::int64_t y, std::string_view text, int scale,
              BmpColour colour);
void DrawNumber(Canvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t number, int scale,
                BmpColour colour);

// The two forms of one picture id; either may be missing.
struct SheetPair {
  std::uint16_t id = 0;
  std::optional<PictureImage> colours256;
  std::optional<PictureImage> colours16;
};

// The place of each pair: a grid of up to kSheetColumns pairs per row.
struct SheetLayout {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t PairX(std::size_t index) const;
  std::uint32_t PairY(std::size_t index) const;
};

inline constexpr std::uint32_t kSheetColumns = 8;
// Beyond this a sheet would grow past some 80 MB; the rest is left out.
inline constexpr std::size_t kSheetMostPairs = 1000;
inline constexpr std::uint32_t kSheetMargin = 8;
inline constexpr std::uint32_t kSheetPairGap = 3;  // between the two forms
inline constexpr int kSheetLabelScale = 2;
inline constexpr std::uint32_t kSheetLabelHeight = kDigitHeight * kSheetLabelScale + 6;
// Over the pairs: the captions of the left and the right form.
inline constexpr std::uint32_t kSheetCaptionHeight = kSheetLabelHeight;
inline constexpr std::string_view kSheetCaptions[2] = {"256 colours", "16 colours"};

SheetLayout PlanSheet(std::size_t pairs);

// The sheet of the pairs in the order given, at most kSheetMostPairs.
Canvas DrawSheet(const std::vector<SheetPair>& pairs);

}  // namespace pictorix::kvres
