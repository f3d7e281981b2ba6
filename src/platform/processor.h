// What the processor the program runs on can do, for the conversion's
// vector paths.
#pragma once

namespace pictorix {

// True on an x86-64 processor whose system saves the 256-bit registers
// (AVX2). False on every other processor.
bool ProcessorHasAvx2();

}  // namespace pictorix
