// The picture conversion on the kinds of picture that cost it most
// differently. Every stage runs on every kind; a stage or a kind is one line
// in its table below.
//
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/pictorix_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "picture/dither.h"
#include "picture/palette_builder.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using namespace pictorix::testing;

struct PictureKind {
  const char* name;
  PixelFrame (*make)();
};

const PictureKind kPictureKinds[] = {
    {"flat",
     [] {
       return FlatPicture({40, 20, 10});
     }},
    {"photo_like", [] { return PhotoLikePicture(1); }},
    {"noise", [] { return NoisePicture(1); }},
    // the slow case of the plain rules: the 16-colour palette never fills,
    // so every occupied cell is offered
    {"near_base", [] { return NearBasePicture(1); }},
};

// The working data of one conversion, made once per benchmark.
struct Work {
  ColourCube cube;
  PictureColours colours;
  Pixels256 pixels256{};
  Pixels16 pixels16{};
};

void BuildPalettesStage(benchmark::State& state, const PixelFrame& frame, Work& work) {
  for (auto _ : state) {
    CountColours(frame, work.cube);
    BuildPalettes(work.cube, work.colours);
    benchmark::DoNotOptimize(work.colours);
  }
}

// The baseline: a full scan of the cube for every candidate.
void BuildPalettesLiteralStage(benchmark::State& state, const PixelFrame& frame, Work& work) {
  for (auto _ : state) {
    CountColours(frame, work.cube);
    BuildPalettesLiteral(work.cube, work.colours);
    benchmark::DoNotOptimize(work.colours);
  }
}

// Everything between the loaded frame and the encoding.
void BuildAndDitherStage(benchmark::State& state, const PixelFrame& frame, Work& work) {
  for (auto _ : state) {
    CountColours(frame, work.cube);
    BuildPalettes(work.cube, work.colours);
    Dither256(frame, work.colours, work.cube, work.pixels256);
    Dither16(frame, work.colours, work.pixels16);
    benchmark::DoNotOptimize(work.pixels256);
    benchmark::DoNotOptimize(work.pixels16);
  }
}

struct Stage {
  const char* name;
  void (*run)(benchmark::State&, const PixelFrame&, Work&);
};

const Stage kStages[] = {
    {"BuildPalettes", BuildPalettesStage},
    {"BuildPalettesLiteral", BuildPalettesLiteralStage},
    {"BuildAndDither", BuildAndDitherStage},
};

// How many cells the palette loop offers for a picture: every one that it
// leaves at 0 or as a cache entry.
int OfferedCells(const PixelFrame& frame) {
  Work work;
  CountColours(frame, work.cube);
  int occupied = 0;
  for (int cell = 0; cell < 32 * 32 * 32; ++cell) occupied += work.cube.Data()[cell] > 0;
  BuildPalettes(work.cube, work.colours);
  int left = 0;
  for (int cell = 0; cell < 32 * 32 * 32; ++cell) left += work.cube.Data()[cell] > 0;
  return occupied - left;
}

const bool kRegistered = [] {
  for (const PictureKind& kind : kPictureKinds) {
    auto frame = std::make_shared<const PixelFrame>(kind.make());
    const double offered = OfferedCells(*frame);
    for (const Stage& stage : kStages) {
      benchmark::RegisterBenchmark((std::string(stage.name) + "/" + kind.name).c_str(),
                                   [frame, offered, run = stage.run](benchmark::State& state) {
                                     auto work = std::make_unique<Work>();
                                     run(state, *frame, *work);
                                     state.counters["offered"] = offered;
                                   })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace pictorix
