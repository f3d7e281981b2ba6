// The whole conversion of one BMP file, as the driver runs it per to-do
// entry: reading the file, both palettes, both dithering passes and both
// stored members, on the kinds of picture of picture_bench.cpp.
//
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/pictorix_bench --benchmark_filter=ConvertPicture
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "picture/converter.h"
#include "picture/member/picture_encoder.h"
#include "support/bmp_builder.h"
#include "support/generated_pictures.h"
#include "support/memory_stream.h"

namespace pictorix {
namespace {

// Takes the members and keeps only their size.
class CountingSink final : public MemberSink {
 public:
  bool OpenMember(std::uint16_t) override { return true; }
  void WriteExact(std::span<const std::uint8_t> bytes) override { stored += bytes.size(); }
  std::size_t stored = 0;
};

struct SourceKind {
  const char* name;
  PixelFrame6 (*make)();
};

const SourceKind kSourceKinds[] = {
    {"flat",
     [] {
       return testing::FlatPicture({40, 20, 10});
     }},
    {"photo_like", [] { return testing::PhotoLikePicture(1); }},
    {"noise", [] { return testing::NoisePicture(1); }},
    {"near_base", [] { return testing::NearBasePicture(1); }},
};

const bool kRegistered = [] {
  for (const SourceKind& kind : kSourceKinds) {
    auto file = std::make_shared<const std::string>(testing::BmpOfFrame(kind.make()));
    benchmark::RegisterBenchmark(
        (std::string("ConvertPicture/") + kind.name).c_str(),
        [file](benchmark::State& state) {
          PictureConverter converter;
          testing::MemoryStream input(*file);
          CountingSink sink;
          for (auto _ : state) {
            input.Seek(0);
            converter.ConvertPicture(input, 1234, "pic.bmp", sink, PictureForms::Both);
          }
          benchmark::DoNotOptimize(sink.stored);
          state.counters["stored_bytes"] = benchmark::Counter(static_cast<double>(sink.stored),
                                                              benchmark::Counter::kAvgIterations);
        })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace pictorix
