// The free colours of a fine picture, chosen one by one beside the fixed
// entries. The picture is counted in a 5-bit-per-channel histogram whose
// cells keep their mean colour in linear light; each time the cell that the
// entries so far serve worst (pixel count x squared OKLab distance to its
// nearest entry) gets a colour of its own. So a large area a little off
// weighs as much as a small one far off, and colours the fixed palette
// already shows well get none.
#pragma once

#include <span>
#include <vector>

#include "picture/fine_entries.h"
#include "picture/fine_measure.h"

namespace pictorix {

// Up to `count` 6-bit colours, none equal to an entry of `fixed`, in the
// order chosen. `linear` is the picture in linear light.
std::vector<Rgb> ChooseFreeColours(const PixelFrame8& source, std::span<const LinearRgb> linear,
                                   const FineEntrySet& fixed, int count);

// The 6-bit colour nearest to a linear colour in OKLab, among the 27 around
// the per-channel nearest one.
Rgb RoundToSixBit(const LinearRgb& colour);

}  // namespace pictorix
