/*
 * libFuzzer's entry point: passes each input, whole and unchanged, to FuzzExifOrientation.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pictorix::fuzz::FuzzExifOrientation({data, size});
  return 0;
}
