// What the encoder's plain packing (picture_encoder.cpp) and its x86-64
// vector steps (picture_encoder_x86.cpp) share, and those steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/member/picture_encoder.h"

namespace pictorix::packing {

inline std::uint8_t* PutTriples(std::uint8_t* out, std::uint8_t escape, std::uint8_t b,
                                std::size_t n) {
  // Every piece of a run that qualifies is a triple, a last piece of one
  // or two copies included.
  for (; n > kLongestTriple; n -= kLongestTriple) {
    out[0] = escape;
    out[1] = static_cast<std::uint8_t>(kLongestTriple);
    out[2] = b;
    out += 3;
  }
  out[0] = escape;
  out[1] = static_cast<std::uint8_t>(n);
  out[2] = b;
  return out + 3;
}

inline std::uint8_t* PutRun(std::uint8_t* out, std::uint8_t escape, std::uint8_t b, std::size_t n) {
  if (n == 0) return out;
  if (b == escape || n >= kShortestRunTriple) return PutTriples(out, escape, b, n);
  // One or two bytes as they are.
  *out++ = b;
  if (n == 2) *out++ = b;
  return out;
}

// Where the packing of a member stands between its blocks.
struct PackingState {
  std::uint8_t escape;
  bool escapeOccurs;          // false: no byte of the picture is the escape byte
  std::uint8_t* out;          // the end of the data so far
  std::uint8_t runByte = 0;   // a run that reached the end of a block
  std::size_t runLength = 0;  // and may go on in the next; 0: none
};

// The end of the run that holds in[j]: the first position after j with
// another byte, or `size`.
inline std::size_t RunEndByBytes(const std::uint8_t* in, std::size_t j, std::size_t size) {
  while (j + 1 < size && in[j + 1] == in[j]) ++j;
  return j + 1;
}

}  // namespace pictorix::packing

namespace pictorix::x86 {

// ChooseEscapeByte, eight counts a step.
std::uint8_t ChooseEscapeByteSse2(const ByteHistogram& histogram);

// The end of the run that holds in[j]: the first position after j with
// another byte, or `size`.
std::size_t RunEndSse2(const std::uint8_t* in, std::size_t j, std::size_t size);
std::size_t RunEndAvx2(const std::uint8_t* in, std::size_t j, std::size_t size);

// The packing of a block from `i`, where a run begins, in whole steps as
// far as they reach; gives where the packing goes on (picture_encoder_body.inc).
std::size_t PackInStepsSse2(const std::uint8_t* in, std::size_t i, std::size_t size,
                            packing::PackingState& state);
std::size_t PackInStepsAvx2(const std::uint8_t* in, std::size_t i, std::size_t size,
                            packing::PackingState& state);

}  // namespace pictorix::x86
