// Error-diffusion dithering of the working frame into the two pixel arrays.
#pragma once

#include "picture/palette_builder.h"
#include "picture/picture_types.h"

namespace pictorix {

// Nearest entries from 32 on, cached per cube cell; reads the counts and
// cache entries BuildPalettes left and adds its own.
void Dither256(const PixelFrame& frame, const PictureColours& colours, ColourCube& cube,
               Pixels256& pixels);

// Nearest of the 16 entries, no cache.
void Dither16(const PixelFrame& frame, const PictureColours& colours, Pixels16& pixels);

}  // namespace pictorix
