// How closely a picture's members follow the source: the classic method
// of the original converter, byte for byte, or the finer one a player asks
// for with --quality=fine.
#pragma once

namespace pictorix {

enum class ConversionQuality { Classic, Fine };

}  // namespace pictorix
