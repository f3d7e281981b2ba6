// Storing the two pictures of a conversion as members: the one pass that
// the program runs, and the steps by the plain rules, on the dithered
// pictures of each generated kind.
//
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/pictorix_bench --benchmark_filter=Store
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "picture/classic/classic_dither.h"
#include "picture/classic/palette_builder.h"
#include "picture/member/picture_encoder.h"
#include "picture/member/picture_member.h"
#include "picture/reference/streaming_encoder.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using namespace pictorix::testing;

// Takes the members and keeps only their size.
class CountingSink final : public MemberSink {
 public:
  bool OpenMember(std::uint16_t) override { return true; }
  void WriteExact(std::span<const std::uint8_t> bytes) override { bytes_ += bytes.size(); }
  // Keeps growing over all iterations of a benchmark; handing it to DoNotOptimize afterwards keeps
  // the stored output in use.
  std::size_t bytes_ = 0;
};

// The blocks of both pictures, as a conversion leaves them.
struct ConvertedPicture {
  // The two headers depend only on the picture kind, so they are set here and Convert fills in
  // just the other four blocks.
  std::array<std::uint8_t, kPictureHeaderSize> header256 =
      MakePictureHeader(PictureKind::Colours256);
  std::array<std::uint8_t, kPaletteExtension256Bytes> extension256{};
  Pixels256 pixels256{};
  std::array<std::uint8_t, kPictureHeaderSize> header16 = MakePictureHeader(PictureKind::Colours16);
  std::array<std::uint8_t, kPaletteExtension16Bytes> extension16{};
  Pixels16 pixels16{};
};

// The order is fixed: BuildPalettes works from the counts that CountColours leaves in the cube,
// and DitherPictures needs the finished palette and the same cube. The working data is freed on
// return; only the picture is kept.
std::shared_ptr<const ConvertedPicture> Convert(const PixelFrame6& frame) {
  auto cube = std::make_unique<ColourCube>();
  auto colours = std::make_unique<PictureColours>();
  auto tables = std::make_unique<SearchTables>();
  auto picture = std::make_shared<ConvertedPicture>();
  CountColours(frame, *cube, BestKernelPath());
  BuildPalettes(*cube, *colours, BestKernelPath());
  DitherPictures(frame, *colours, *cube, *tables, picture->pixels256, &picture->pixels16,
                 BestKernelPath());
  // Palette entries 192.. and 10.., red, green, blue each.
  for (std::size_t k = 0; k < picture->extension256.size(); ++k) {
    // Three bytes make one palette entry: k = 4 gives entry 192 + 1 = 193 and, as 4 % 3 is 1, its
    // green channel.
    const Rgb& c = colours->palette[192 + k / 3];
    picture->extension256[k] = k % 3 == 0 ? c.red : k % 3 == 1 ? c.green : c.blue;
  }
  for (std::size_t k = 0; k < picture->extension16.size(); ++k) {
    const Rgb& c = colours->palette[10 + k / 3];
    picture->extension16[k] = k % 3 == 0 ? c.red : k % 3 == 1 ? c.green : c.blue;
  }
  return picture;
}

void StoreInOnePass(benchmark::State& state, const ConvertedPicture& p) {
  // Made outside the timed loop, so that setting up the encoder is not measured; it serves both
  // pictures in every iteration.
  PictureEncoder encoder(BestKernelPath());
  CountingSink sink;
  for (auto _ : state) {
    // The 256-colour member takes the picture's id plus 20000, here 1234 + 20000.
    encoder.StorePicture(sink, 21234, {p.header256, p.extension256, p.pixels256});
    encoder.StorePicture(sink, 1234, {p.header16, p.extension16, p.pixels16});
  }
  benchmark::DoNotOptimize(sink.bytes_);
}

// Goes over the blocks twice: the first pass fills the histogram and adds up the size, both done
// before the stream begins, and the second packs the same bytes in the same order. The size is
// passed as 16 bits, so the blocks together must stay within 65535 bytes.
void StoreOneStepByStep(StreamingPictureEncoder& encoder, MemberSink& sink, std::uint16_t id,
                        std::initializer_list<std::span<const std::uint8_t>> blocks) {
  std::size_t size = 0;
  // The encoder is reused, so without this the counts of the picture before would be added to this
  // one's.
  encoder.ResetHistogram();
  for (const auto& block : blocks) {
    encoder.CountBytes(block);
    size += block.size();
  }
  encoder.BeginPictureStream(sink, id, static_cast<std::uint16_t>(size));
  for (const auto& block : blocks) encoder.PackBytes(block);
  encoder.FinishPictureStream();
}

// The plain rules: counting, then the bytes one at a time.
void StoreStepByStep(benchmark::State& state, const ConvertedPicture& p) {
  StreamingPictureEncoder encoder;
  CountingSink sink;
  for (auto _ : state) {
    StoreOneStepByStep(encoder, sink, 21234, {p.header256, p.extension256, p.pixels256});
    StoreOneStepByStep(encoder, sink, 1234, {p.header16, p.extension16, p.pixels16});
  }
  benchmark::DoNotOptimize(sink.bytes_);
}

struct Kind {
  const char* name;
  PixelFrame6 (*make)();
};

const Kind kKinds[] = {
    {"flat",
     [] {
       return FlatPicture({40, 20, 10});
     }},
    {"photo_like", [] { return PhotoLikePicture(1); }},
    {"noise", [] { return NoisePicture(1); }},
    {"near_base", [] { return NearBasePicture(1); }},
};

struct Way {
  const char* name;
  void (*run)(benchmark::State&, const ConvertedPicture&);
};

const Way kWays[] = {{"StoreInOnePass", StoreInOnePass}, {"StoreStepByStep", StoreStepByStep}};

// Initialising this constant registers the benchmarks, under names such as StoreInOnePass/flat.
const bool kRegistered = [] {
  for (const Kind& kind : kKinds) {
    // Converted once per kind, outside the timed loops; each lambda holds a shared pointer, so the
    // picture outlives this loop.
    const auto picture = Convert(kind.make());
    for (const Way& way : kWays) {
      benchmark::RegisterBenchmark(
          (std::string(way.name) + "/" + kind.name).c_str(),
          [picture, run = way.run](benchmark::State& state) { run(state, *picture); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace pictorix
