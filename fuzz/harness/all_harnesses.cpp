/*
 * Gathers the fuzz harness functions, each under a name, in one table that is handed out as a
 * read-only span.
 */
#include <array>

#include "fuzz_harness.h"

namespace pictorix::fuzz {

std::span<const Harness> AllHarnesses() {
  // Static, because the returned span only points at the array, which must still exist after the
  // call.
  static constexpr std::array kHarnesses = {
      Harness{"resource_directory", FuzzResourceDirectory},
      Harness{"hull_spec", FuzzHullSpecification},
      Harness{"control_file", FuzzControlFile},
      Harness{"resource_config", FuzzResourceConfig},
      Harness{"bmp_convert", FuzzBmpConversion},
      Harness{"picture_input", FuzzPictureInput},
      Harness{"exif_orientation", FuzzExifOrientation},
      Harness{"jpeg_input", FuzzJpegInput},
      Harness{"gif_input", FuzzGifInput},
      Harness{"kvres", FuzzKvres},
  };
  return kHarnesses;
}

}  // namespace pictorix::fuzz
