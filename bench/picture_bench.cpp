// The picture conversion on the kinds of picture that cost it most
// differently. Every stage runs on every kind; a stage or a kind is one line
// in its table below.
//
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/pictorix_bench
//
// BuildAndDither is the plain rules, BuildAndDitherFused the conversion as
// the program runs it, on each path this processor has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "picture/classic/classic_dither.h"
#include "picture/classic/palette_builder.h"
#include "picture/reference/dither.h"
#include "picture/reference/literal_palettes.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using namespace pictorix::testing;

struct PictureKind {
  const char* name;
  PixelFrame6 (*make)();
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

void BuildPalettesStage(benchmark::State& state, const PixelFrame6& frame, Work& work) {
  for (auto _ : state) {
    CountColours(frame, work.cube, BestKernelPath());
    BuildPalettes(work.cube, work.colours, BestKernelPath());
    benchmark::DoNotOptimize(work.colours);
  }
}

// The baseline: a full scan of the cube for every candidate.
void BuildPalettesLiteralStage(benchmark::State& state, const PixelFrame6& frame, Work& work) {
  for (auto _ : state) {
    CountColours(frame, work.cube, BestKernelPath());
    BuildPalettesLiteral(work.cube, work.colours);
    benchmark::DoNotOptimize(work.colours);
  }
}

// Everything between the loaded frame and the encoding, by the plain
// rules: the two passes one after the other, as before the fused loop.
void BuildAndDitherStage(benchmark::State& state, const PixelFrame6& frame, Work& work) {
  for (auto _ : state) {
    CountColours(frame, work.cube, BestKernelPath());
    BuildPalettes(work.cube, work.colours, BestKernelPath());
    Dither256(frame, work.colours, work.cube, work.pixels256);
    Dither16(frame, work.colours, work.pixels16);
    benchmark::DoNotOptimize(work.pixels256);
    benchmark::DoNotOptimize(work.pixels16);
  }
}

// The same with both passes in the fused loop, on one path.
template <KernelPath kPath>
void BuildAndDitherFusedStage(benchmark::State& state, const PixelFrame6& frame, Work& work) {
  auto tables = std::make_unique<SearchTables>();
  for (auto _ : state) {
    CountColours(frame, work.cube, BestKernelPath());
    BuildPalettes(work.cube, work.colours, BestKernelPath());
    DitherPictures(frame, work.colours, work.cube, *tables, work.pixels256, &work.pixels16, kPath);
    benchmark::DoNotOptimize(work.pixels256);
    benchmark::DoNotOptimize(work.pixels16);
  }
}

struct Stage {
  const char* name;
  void (*run)(benchmark::State&, const PixelFrame6&, Work&);
  KernelPath path = KernelPath::Portable;  // the path it needs
};

const Stage kStages[] = {
    {"BuildPalettes", BuildPalettesStage},
    {"BuildPalettesLiteral", BuildPalettesLiteralStage},
    {"BuildAndDither", BuildAndDitherStage},
    {"BuildAndDitherFused/portable", BuildAndDitherFusedStage<KernelPath::Portable>},
    {"BuildAndDitherFused/sse2", BuildAndDitherFusedStage<KernelPath::Sse2>, KernelPath::Sse2},
    {"BuildAndDitherFused/avx2", BuildAndDitherFusedStage<KernelPath::Avx2>, KernelPath::Avx2},
};

// How many cells the palette loop offers for a picture: every one that it
// leaves at 0 or as a cache entry.
int OfferedCells(const PixelFrame6& frame) {
  Work work;
  CountColours(frame, work.cube, BestKernelPath());
  int occupied = 0;
  for (int cell = 0; cell < ColourCube::kCellCount; ++cell) occupied += work.cube.Data()[cell] > 0;
  BuildPalettes(work.cube, work.colours, BestKernelPath());
  int left = 0;
  for (int cell = 0; cell < ColourCube::kCellCount; ++cell) left += work.cube.Data()[cell] > 0;
  return occupied - left;
}

const bool kRegistered = [] {
  for (const PictureKind& kind : kPictureKinds) {
    auto frame = std::make_shared<const PixelFrame6>(kind.make());
    const double offered = OfferedCells(*frame);
    const std::vector<KernelPath> paths = AvailableKernelPaths();
    for (const Stage& stage : kStages) {
      if (std::find(paths.begin(), paths.end(), stage.path) == paths.end()) continue;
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
