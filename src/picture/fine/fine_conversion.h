// The fine conversion: the same two pictures as the classic one (the same
// fixed colours, the same members), made from the picture's 8-bit values
// to look as close to the source as the palettes allow. Its steps:
//
//   1. the free colours, chosen in OKLab beside the fixed ones (fine_palette.h);
//   2. an error diffusion in linear light, then passes of pixel changes
//      that lower the measured error (fine_dither.h);
//   3. for each form, the classic result instead where that one measures
//      closer (fine_measure.h), so no picture comes out worse.
//
// Every step is plain arithmetic whose results are the same on every host
// (fine_colour.h), so a picture gives the same bytes wherever it is made.
#pragma once

#include "picture/classic/palette_builder.h"
#include "picture/fine/fine_dither.h"
#include "picture/fine/fine_measure.h"
#include "picture/fine/fine_palette.h"
#include "picture/picture_types.h"

namespace pictorix {

// Entries 192..255 of `palette` (the rest of them black) and the pixels of
// the 256-colour picture, which stores only 0..9, 15 and 48..255.
void FineConvert256(const PixelFrame8& source, const PictureMeasure& measure, Palette256& palette,
                    Pixels256& pixels);

// Entries 10..14 of `palette` (the rest of them black) and the pixels of
// the 16-colour picture.
void FineConvert16(const PixelFrame8& source, const PictureMeasure& measure, Palette256& palette,
                   Pixels16& pixels);

// Which form came out of the fine method and which stayed classic.
struct FineChoice {
  bool fine256 = false;
  bool fine16 = false;
};

// The fine conversion's working planes and tables, kept from picture to
// picture: a converter holds one, so a run does not ask for and clear
// memory anew for each picture. One workspace serves one thread.
struct FineWorkspace {
  PictureMeasure measure;
  FineHistogram histogram256{6};
  FineHistogram histogram16{5};
  FineRefiner refiner;
};

// Takes the classic conversion of `source` (its palette entries and pixels,
// the 16-colour ones only when `with16`) and puts the fine result in the
// place of each form where that one measures closer to the source.
FineChoice ImproveByFineConversion(const PixelFrame8& source, bool with16, Palette256& palette,
                                   Pixels256& pixels256, Pixels16& pixels16);
FineChoice ImproveByFineConversion(const PixelFrame8& source, bool with16, Palette256& palette,
                                   Pixels256& pixels256, Pixels16& pixels16,
                                   FineWorkspace& workspace);

}  // namespace pictorix
