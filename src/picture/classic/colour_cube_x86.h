// The x86-64 forms of the colour cube's clearing and counting
// (colour_cube_x86.cpp), which colour_cube.cpp chooses by the path.
#pragma once

#include <cstdint>

#include "picture/classic/colour_cube.h"

namespace pictorix::x86 {

// All kCellCount cells 0.
void ClearCellsSse2(std::int16_t* cells);
void ClearCellsAvx2(std::int16_t* cells);

// Counts the frame's pixels in the cleared cells, eight at a time; gives
// the number of pixels counted (all but the last few).
int CountAvx2(const PixelFrame6& frame, std::int16_t* cells);

}  // namespace pictorix::x86
