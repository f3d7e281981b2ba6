#include "picture/input/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/bmp_fixtures.h"
#include "picture/input/picture_input.h"
#include "stream/byte_stream.h"

namespace pictorix {
namespace {

using testing::Bmp24;
using testing::Bmp8;
using testing::LoggedStream;

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 19;

std::uint8_t Noise(std::size_t k) { return static_cast<std::uint8_t>((k * 2654435761u) >> 13 ^ k); }

// An output row between guard bytes that no conversion may touch.
struct GuardedRow {
  explicit GuardedRow(std::size_t pixels) : bytes(pixels * 3 + 2 * kGuardBytes, kGuard) {}
  std::uint8_t* Pixels() { return bytes.data() + kGuardBytes; }
  std::vector<std::uint8_t> bytes;
};

// ---- rows against the plain loop

// Widths around the vector steps (groups of 16 pixels for SSE2, 32 for
// AVX2), the frame's, and rows that start at any byte offset of the input.
TEST(BgrRows, EveryPathGivesThePlainLoopsBytes) {
  const std::size_t widths[] = {0,  1,  2,  5,  15, 16, 17, 18, 19, 31, 32,  33,  34,  35, 47,
                                48, 49, 63, 64, 65, 66, 67, 95, 96, 97, 104, 105, 106, 333};
  for (const KernelPath path : AvailableKernelPaths()) {
    for (const std::size_t pixels : widths) {
      for (const std::size_t offset : {0, 1, 2, 3}) {
        for (const bool withReduced : {true, false}) {
          SCOPED_TRACE(::testing::Message()
                       << KernelPathName(path) << ", " << pixels << " pixels at offset " << offset
                       << (withReduced ? ", with 6 bits" : ""));
          // The input has exactly the row's bytes behind the offset, so a
          // sanitizer sees any read beyond them.
          std::vector<std::uint8_t> input(offset + pixels * 3);
          for (std::size_t k = 0; k < input.size(); ++k) input[k] = Noise(k + pixels);
          const std::uint8_t* bgr = input.data() + offset;

          GuardedRow plain(pixels);
          GuardedRow plainReduced(pixels);
          ConvertBgrRow(bgr, pixels, plain.Pixels(), plainReduced.Pixels(), KernelPath::Portable);
          GuardedRow values(pixels);
          GuardedRow reduced(pixels);
          ConvertBgrRow(bgr, pixels, values.Pixels(), withReduced ? reduced.Pixels() : nullptr,
                        path);

          EXPECT_EQ(values.bytes, plain.bytes);
          EXPECT_EQ(reduced.bytes, withReduced ? plainReduced.bytes : GuardedRow(pixels).bytes);
        }
      }
    }
  }
}

TEST(BgrRows, PlainLoopSwapsBlueAndRedAndKeepsTheTopSixBits) {
  const std::uint8_t bgr[] = {0x03, 0x80, 0xFF, 0xFC, 0x41, 0x00};
  GuardedRow values(2);
  GuardedRow reduced(2);
  ConvertBgrRow(bgr, 2, values.Pixels(), reduced.Pixels(), KernelPath::Portable);
  EXPECT_EQ(std::vector<std::uint8_t>(values.Pixels(), values.Pixels() + 6),
            (std::vector<std::uint8_t>{0xFF, 0x80, 0x03, 0x00, 0x41, 0xFC}));
  EXPECT_EQ(std::vector<std::uint8_t>(reduced.Pixels(), reduced.Pixels() + 6),
            (std::vector<std::uint8_t>{63, 32, 0, 0, 16, 63}));
}

// Widths around the AVX2 steps of 8 pixels and the frame's; every entry
// has its own colour and the zero byte of a packed entry must never show.
TEST(IndexedRows, EveryPathWritesEachEntryAndNothingBeyondTheRow) {
  PackedColours colours{};
  for (std::size_t k = 0; k < 256; ++k) colours[k] = {Noise(k), Noise(k + 300), Noise(k + 600), 0};
  const std::size_t widths[] = {0,  1,  2,  7,  8,  9,  10, 11,  12,  15,  16, 17,
                                18, 19, 23, 24, 25, 26, 27, 104, 105, 106, 333};
  for (const KernelPath path : AvailableKernelPaths()) {
    for (const std::size_t pixels : widths) {
      for (const bool withReduced : {true, false}) {
        SCOPED_TRACE(::testing::Message() << KernelPathName(path) << ", " << pixels << " pixels"
                                          << (withReduced ? ", with 6 bits" : ""));
        std::vector<std::uint8_t> indices(pixels);
        for (std::size_t j = 0; j < pixels; ++j) indices[j] = Noise(j + 5);
        GuardedRow expected(pixels);
        GuardedRow expectedReduced(pixels);
        for (std::size_t j = 0; j < pixels; ++j) {
          for (std::size_t c = 0; c < 3; ++c) {
            expected.Pixels()[j * 3 + c] = colours[indices[j]][c];
            expectedReduced.Pixels()[j * 3 + c] =
                withReduced ? static_cast<std::uint8_t>(colours[indices[j]][c] >> 2) : kGuard;
          }
        }
        GuardedRow values(pixels);
        GuardedRow reduced(pixels);
        ConvertIndexedRow(indices.data(), pixels, colours, values.Pixels(),
                          withReduced ? reduced.Pixels() : nullptr, path);
        EXPECT_EQ(values.bytes, expected.bytes);
        EXPECT_EQ(reduced.bytes, expectedReduced.bytes);
      }
    }
  }
}

// ---- a file held in memory against the same file read row by row

Rgb Colour(int x, int y) {
  return Rgb{static_cast<std::uint8_t>((x * 5 + y) % 64), static_cast<std::uint8_t>(y % 61),
             static_cast<std::uint8_t>((x + 3 * y) % 59 + 1)};
}

std::vector<Rgb> Table() {
  std::vector<Rgb> table;
  for (int k = 0; k < 256; ++k) {
    table.push_back(Rgb{static_cast<std::uint8_t>(k % 64), static_cast<std::uint8_t>(k / 4),
                        static_cast<std::uint8_t>(63 - k % 32)});
  }
  return table;
}

struct Frames {
  LoadOutcome outcome;
  std::int16_t status = StatusOk;
  PixelFrame8 values;
  PixelFrame6 reduced{};
};

// Whatever the picture before left in both frames.
void Dirty(Frames& frames) {
  frames.values.bytes.fill(0x5A);
  frames.reduced.fill(0x2B);
}

// The way the reader has always gone: a stream that is no file in memory,
// the 8-bit frame alone, reduced afterwards.
Frames LoadRowByRow(const std::string& file) {
  Frames frames;
  Dirty(frames);
  LoggedStream input(file);
  frames.outcome = LoadPicture(input, frames.values, BestKernelPath());
  if (frames.outcome.Loaded()) ReduceToSixBits(frames.values, frames.reduced);
  frames.status = input.Status();
  return frames;
}

Frames LoadHeld(const std::string& file, bool reducedWhileReading) {
  Frames frames;
  Dirty(frames);
  const std::vector<std::uint8_t> bytes(file.begin(), file.end());
  ByteStream input(bytes);
  if (reducedWhileReading) {
    frames.outcome = LoadPicture(input, frames.values, frames.reduced, BestKernelPath());
  } else {
    frames.outcome = LoadPicture(input, frames.values, BestKernelPath());
    if (frames.outcome.Loaded()) ReduceToSixBits(frames.values, frames.reduced);
  }
  frames.status = input.Status();
  return frames;
}

Frames LoadRowByRowReduced(const std::string& file) {
  Frames frames;
  Dirty(frames);
  LoggedStream input(file);
  frames.outcome = LoadPicture(input, frames.values, frames.reduced, BestKernelPath());
  frames.status = input.Status();
  return frames;
}

// 24-bit and 8-bit files of widths around the vector steps and the frame's
// (with the padding each stride needs), bottom-up and top-down, larger and
// smaller than the frame, whole and cut short: read in place or row by
// row, reduced while reading or afterwards, the frames are the same.
TEST(HeldBmp, ReadsTheSameFramesAsRowByRow) {
  const std::int32_t widths[] = {0, 1, 3, 5, 17, 18, 19, 50, 104, 105, 106, 107, 200};
  const std::int32_t heights[] = {0, 1, 40, 93, 94, 150, -1, -40, -93, -150};
  const std::vector<Rgb> table = Table();
  for (const int bits : {24, 8}) {
    for (const std::int32_t width : widths) {
      for (const std::int32_t height : heights) {
        const std::int64_t stride = (std::int64_t{width} * bits + 31) / 32 * 4;
        const std::string whole =
            bits == 24 ? Bmp24(width, height, stride, Colour)
                       : Bmp8(width, height, stride, 40, table,
                              [](int x, int y) { return static_cast<std::uint8_t>(x * 7 + y); });
        const std::size_t cuts[] = {whole.size(), whole.size() - 1, whole.size() / 2,
                                    whole.size() / 3 + 1, 60};
        for (const std::size_t cut : cuts) {
          SCOPED_TRACE(::testing::Message() << bits << " bits, " << width << " x " << height << ", "
                                            << cut << " of " << whole.size() << " bytes");
          const std::string file = whole.substr(0, cut);
          const Frames expected = LoadRowByRow(file);
          for (const Frames& got :
               {LoadHeld(file, true), LoadHeld(file, false), LoadRowByRowReduced(file)}) {
            EXPECT_EQ(got.outcome.status, expected.outcome.status);
            EXPECT_EQ(got.status, expected.status);
            EXPECT_EQ(got.values.bytes, expected.values.bytes);
            EXPECT_EQ(got.reduced, expected.reduced);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pictorix
