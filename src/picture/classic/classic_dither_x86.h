// What the plain dither (classic_dither.cpp) and its x86-64 paths
// (classic_dither_x86.cpp) share, and those paths.
#pragma once

#include <cstdint>

#include "picture/classic/classic_dither.h"

namespace pictorix::classic_dither {

// The lanes of a working pixel hold channel value + kLaneBias, so that 63
// is the top of a signed 16-bit lane: a saturating addition then keeps a
// channel within 63 by itself, and only the floor at 0 takes a step.
inline constexpr int kLaneBias = 32767 - 63;
inline std::int16_t Biased(int value) { return static_cast<std::int16_t>(value + kLaneBias); }

}  // namespace pictorix::classic_dither

namespace pictorix::x86 {

// As Nearest256, Nearest16 and DitherPictures after the tables are
// prepared: the cube's cells, the 256-colour pixels, and the 16-colour
// pixels or null.
int Nearest256Sse2(const SearchTables& tables, const Rgb& colour);
int Nearest256Avx2(const SearchTables& tables, const Rgb& colour);
int Nearest16Sse2(const SearchTables& tables, const Rgb& colour);
int Nearest16Avx2(const SearchTables& tables, const Rgb& colour);
void DitherSse2(const PixelFrame6& frame, const SearchTables& tables, std::int16_t* cube,
                std::uint8_t* pixels256, std::uint8_t* pixels16);
void DitherAvx2(const PixelFrame6& frame, const SearchTables& tables, std::int16_t* cube,
                std::uint8_t* pixels256, std::uint8_t* pixels16);

}  // namespace pictorix::x86
